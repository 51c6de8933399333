// Reading VELTRIN_LINK_TIMEOUTS.
#include "link_timing_setting.h"

#include <cstdlib>
#include <sstream>

namespace {

// The field of the part's name, or nullptr.
int *Field(LinkTiming *timing, const std::string &name) {
    if (name == "ack")
        return &timing->ackTimeoutMs;
    if (name == "tries")
        return &timing->sendTries;
    if (name == "reply")
        return &timing->replyTimeoutMs;
    if (name == "opening")
        return &timing->openingTimeoutMs;
    if (name == "keepalive")
        return &timing->keepAliveMs;
    if (name == "replace")
        return &timing->replaceAfterMs;
    return nullptr;
}

// A whole number from 1 to a day's milliseconds.
bool ParseValue(const std::string &text, int *value) {
    char *end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 1 || number > 86400000)
        return false;
    *value = (int)number;
    return true;
}

} // namespace

LinkTiming LinkTimingFromEnvironment(std::string *warning) {
    LinkTiming timing;
    const char *setting = std::getenv("VELTRIN_LINK_TIMEOUTS");
    if (setting == nullptr)
        return timing;
    std::istringstream parts(setting);
    std::string part;
    while (std::getline(parts, part, ',')) {
        size_t equals = part.find('=');
        int *field = equals == std::string::npos ? nullptr : Field(&timing, part.substr(0, equals));
        if (field == nullptr || !ParseValue(part.substr(equals + 1), field))
            *warning += (warning->empty() ? "" : ", ") + part;
    }
    return timing;
}
