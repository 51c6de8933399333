// Escaping control bytes and converting code page 1252 with iconv.
#include "terminal_text.h"

#include <cerrno>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

namespace {

const char HANDHELD_CHARSET[] = "CP1252";
const char ASCII_CHARSET[] = "ANSI_X3.4-1968"; // the "C" locale's
const char UNSHOWN[] = "?";
const iconv_t NO_CONVERSION = (iconv_t)-1;

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The bytes to which code page 1252 gives no character.
bool IsUndefinedInCodePage(unsigned char c) { return c == 0x81 || c == 0x8d || c == 0x8f || c == 0x90 || c == 0x9d; }

bool IsAscii(const std::string &text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// The character set that the user's locale uses for text.
std::string LocaleCodeset(void) {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    if (locale == (locale_t)0)
        return ASCII_CHARSET;
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
}

} // namespace

std::string EscapeControlBytes(const std::string &text, LineBreaks lineBreaks) {
    std::string escaped;
    for (unsigned char c : text) {
        if (c == '\n' && lineBreaks == KEEP_LINE_BREAKS) {
            escaped += '\n';
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == 0x1b) {
            escaped += "^[";
        } else if (IsControlByte(c) || IsUndefinedInCodePage(c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            escaped += hex;
        } else {
            escaped += (char)c;
        }
    }
    return escaped;
}

void CloseLocaleCharset(LocaleCharset *charset) {
    if (charset->conversion != NO_CONVERSION)
        iconv_close(charset->conversion);
    charset->conversion = NO_CONVERSION;
    charset->opened = false;
}

std::string ToLocaleCharset(const LocaleCharset &charset, const std::string &text) {
    if (IsAscii(text))
        return text;
    if (!charset.opened) {
        charset.conversion = iconv_open(LocaleCodeset().c_str(), HANDHELD_CHARSET);
        charset.opened = true;
    }
    std::string shown;
    if (charset.conversion == NO_CONVERSION) {
        for (unsigned char c : text)
            shown += c < 0x80 ? std::string(1, (char)c) : UNSHOWN;
        return shown;
    }
    // Code page 1252 has one byte per character: a byte the conversion
    // refuses is one character the locale cannot show.
    iconv(charset.conversion, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    char chunk[256];
    while (inLeft > 0) {
        char *out = chunk;
        size_t outLeft = sizeof chunk;
        size_t done = iconv(charset.conversion, &in, &inLeft, &out, &outLeft);
        shown.append(chunk, (size_t)(out - chunk));
        if (done == (size_t)-1 && errno != E2BIG) {
            shown += UNSHOWN;
            ++in;
            --inLeft;
        }
    }
    char *out = chunk;
    size_t outLeft = sizeof chunk;
    iconv(charset.conversion, nullptr, nullptr, &out, &outLeft);
    shown.append(chunk, (size_t)(out - chunk));
    return shown;
}

bool ToHandheldCharset(const std::string &text, std::string *converted) {
    converted->clear();
    if (IsAscii(text)) {
        *converted = text;
        return true;
    }
    iconv_t conversion = iconv_open(HANDHELD_CHARSET, LocaleCodeset().c_str());
    if (conversion == NO_CONVERSION)
        return false;
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    // Code page 1252 never takes more bytes than the locale's text.
    std::string out(text.size(), '\0');
    char *at = &out[0];
    size_t outLeft = out.size();
    bool whole = iconv(conversion, &in, &inLeft, &at, &outLeft) != (size_t)-1 &&
                 iconv(conversion, nullptr, nullptr, &at, &outLeft) != (size_t)-1;
    iconv_close(conversion);
    if (whole)
        *converted = out.substr(0, out.size() - outLeft);
    return whole;
}
