// Texts of the HotSync log made fit for a person's terminal, a pipe or a text
// file: control bytes escaped, so that no text from the handheld can move the
// cursor or start a line of its own, and the handheld's character set
// (Windows code page 1252) converted to that of the user's locale.
#pragma once

#include <iconv.h>
#include <string>

enum LineBreaks { KEEP_LINE_BREAKS, ESCAPE_LINE_BREAKS };

// Every control byte written out in printable characters: escape as ^[, line
// feed as \n (unless kept), every other one, and the five bytes that code
// page 1252 leaves undefined, as \xNN in hexadecimal.
std::string EscapeControlBytes(const std::string &text, LineBreaks lineBreaks);

// The conversion from code page 1252 to the character set of the locale that
// LC_ALL, LC_CTYPE and LANG name. It is opened when the first text that is
// not ASCII is converted, without changing the program's own locale, which
// stays "C" for the conduit: most HotSyncs show no such text, and opening it
// reads the locale and loads iconv's module for the code page.
struct LocaleCharset {
    mutable bool opened = false;
    mutable iconv_t conversion = (iconv_t)-1; // (iconv_t)-1 when iconv knows no such conversion
};

// Closes the conversion when it was opened; the charset can be used again.
void CloseLocaleCharset(LocaleCharset *charset);

// text in the locale's character set; a character the locale cannot show
// becomes "?". Without a conversion, only ASCII is kept.
std::string ToLocaleCharset(const LocaleCharset &charset, const std::string &text);
// A text of the user's (in the locale's character set) as the handheld
// writes it, in code page 1252; false when a character of it has no place
// there, or the locale's character set is not known.
bool ToHandheldCharset(const std::string &text, std::string *converted);
