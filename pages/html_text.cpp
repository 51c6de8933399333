// The HTML conversion of user texts: markup characters become character
// references in both modes; in element content, line breaks, tabs and runs of
// blanks are turned into markup that shows them.
#include "pages/html_text.h"

#include "conduit/status.h"
#include "pages/markup_entities.h"

#include <cstring>

namespace {

const char ELEMENT_LINE_BREAK[] = "<BR>\n      ";
const char ELEMENT_TAB[] = "&nbsp;&nbsp;&nbsp;&nbsp;";

// The text that stands for the source byte at position, in the given mode;
// a byte that stays as it is stands for itself in single.
const char *Replacement(const char *position, bool elementContent, char single[2]) {
    if (const char *entity = MarkupEntity(*position))
        return entity;
    if (elementContent) {
        switch (*position) {
        case '\n':
        case '\r':
            return ELEMENT_LINE_BREAK;
        case '\t':
            return ELEMENT_TAB;
        case ' ':
            // Only the last blank of a run stays a blank, so browsers keep the run.
            return position[1] == ' ' ? "&nbsp;" : " ";
        }
    }
    single[0] = *position;
    single[1] = '\0';
    return single;
}

// A byte that stands for itself: most bytes of every text, copied as they are.
bool StandsForItself(const char *position, bool elementContent) {
    switch (*position) {
    case '"':
    case '&':
    case '<':
    case '>':
        return false;
    case '\n':
    case '\r':
    case '\t':
        return !elementContent;
    case ' ':
        return !elementContent || position[1] != ' ';
    default:
        return true;
    }
}

} // namespace

static_assert(sizeof ELEMENT_TAB - 1 == HTML_LONGEST_REPLACEMENT, "the tab is the longest replacement");

StepResult ConvertForHtml(const char *source, char *destination, size_t room, int mode) {
    char *end = destination + std::strlen(destination);
    // What this call appends must leave room for the terminating NUL.
    size_t limit = room > 0 ? room - 1 : 0;
    size_t appended = 0;
    bool elementContent = mode == HTML_TEXT;
    for (const char *position = source; *position != '\0';) {
        // The run of bytes that stand for themselves, copied at once: every
        // byte above '>' does.
        const char *run = position;
        while ((unsigned char)*position > '>' || (*position != '\0' && StandsForItself(position, elementContent)))
            ++position;
        size_t length = (size_t)(position - run);
        size_t fits = length < limit - appended ? length : limit - appended;
        std::memcpy(end + appended, run, fits);
        appended += fits;
        if (fits < length) {
            end[appended] = '\0';
            return RESULT_NEXT_MAP;
        }
        if (*position == '\0')
            break;
        char single[2];
        const char *piece = Replacement(position, elementContent, single);
        size_t pieceLength = piece == single ? 1 : std::strlen(piece);
        if (appended + pieceLength > limit) {
            end[appended] = '\0';
            return RESULT_NEXT_MAP;
        }
        std::memcpy(end + appended, piece, pieceLength);
        appended += pieceLength;
        ++position;
    }
    end[appended] = '\0';
    return RESULT_OK;
}
