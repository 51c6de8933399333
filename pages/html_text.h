// Making user texts (map names, authors) safe to put into a web page, so that
// they cannot break the markup and still show as typed.
#pragma once

#include "conduit/status.h"

#include <cstddef>

enum HtmlMode {
    HTML_TEXT = 0,      // element content: headings, link texts, table cells
    HTML_ATTRIBUTE = 1, // attribute values and the page title
};

// The longest replacement of one source byte (a tab in element content), so
// that a caller can tell how much room a text may need at most.
const size_t HTML_LONGEST_REPLACEMENT = 24;

// Appends the converted source to the end of the NUL-terminated destination,
// whose buffer has room bytes left after its current text (the NUL included).
// Any mode other than HTML_TEXT acts as HTML_ATTRIBUTE. RESULT_OK when all of
// the source was appended; RESULT_NEXT_MAP when a replacement did not fit, with
// what came before it appended and the destination still NUL-terminated.
StepResult ConvertForHtml(const char *source, char *destination, size_t room, int mode);
