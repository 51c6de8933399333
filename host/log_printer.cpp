// Printing log entries for a person: the start and the end of the session
// stand out, error entries keep their line breaks as separate lines.
#include "log_printer.h"

#include "platform/hotsync_log.h"

#include <cstring>

namespace {

// Prints text line by line, each line after the prefix.
void PrintLines(FILE *out, const char *prefix, const char *text) {
    const char *line = text;
    while (true) {
        const char *end = std::strchr(line, '\n');
        size_t length = end != nullptr ? (size_t)(end - line) : std::strlen(line);
        std::fprintf(out, "%s%.*s\n", prefix, (int)length, line);
        if (end == nullptr)
            break;
        line = end + 1;
    }
}

} // namespace

void PrintLogEntry(FILE *out, int32_t activity, const char *text) {
    switch (activity) {
    case LOG_SYNC_START:
        std::fputs("-- HotSync started\n", out);
        break;
    case LOG_SYNC_DONE:
        std::fprintf(out, "-- HotSync finished: OK %s\n", text);
        break;
    case LOG_SYNC_FAILED:
        std::fprintf(out, "-- HotSync finished: %s sync failed\n", text);
        break;
    default:
        PrintLines(out, "", text);
    }
}
