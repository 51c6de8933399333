// Telling the conduit's log entries apart by their fixed words.
#include "conduit_log_forms.h"

#include <cctype>

namespace {

bool StartsWith(const std::string &text, const char *start) { return text.rfind(start, 0) == 0; }

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

bool NamesAMap(const std::string &text) { return StartsWith(text, MAP_LINE_START); }

bool IsMapSkipped(const std::string &text) { return NamesAMap(text) && EndsWith(text, MAP_SKIPPED_END); }

bool IsRefusedRecord(const std::string &text) { return StartsWith(text, INVALID_RECORD_START); }

bool IsUnreadableRecord(const std::string &text) { return StartsWith(text, UNREADABLE_RECORD_START); }

bool IsNumberedError(const std::string &text) {
    const std::string mark = " (Err #";
    size_t at = text.rfind(mark);
    if (!StartsWith(text, "> ") || at == std::string::npos || !EndsWith(text, ")"))
        return false;
    size_t digits = at + mark.size();
    if (digits < text.size() && text[digits] == '-')
        ++digits;
    if (digits + 1 >= text.size())
        return false;
    for (size_t i = digits; i + 1 < text.size(); ++i)
        if (!std::isdigit((unsigned char)text[i]))
            return false;
    return true;
}
