// What the Windows scene dumper needs besides the real Win32: the conduit's
// map code calls the HotSync log and the Sync Manager's byte-order helpers,
// which the HotSync Manager's libraries provide to the real conduit. Here the
// log goes to the standard error stream and the byte order is converted in
// place; nothing else of those libraries is used.
#include "platform/hotsync_log.h"
#include "platform/sync_manager.h"

#include <cstdio>

extern "C" int32_t LogAddEntry(const char *text, int32_t activity, uint8_t timeStamp) {
    (void)timeStamp;
    std::fprintf(stderr, "log %ld: %s\n", (long)activity, text);
    return 0;
}

extern "C" uint16_t SyncHHToHostWord(uint16_t value) { return (uint16_t)(value >> 8 | value << 8); }

extern "C" uint32_t SyncHHToHostDWord(uint32_t value) {
    return value >> 24 | (value >> 8 & 0xff00u) | (value << 8 & 0xff0000u) | value << 24;
}
