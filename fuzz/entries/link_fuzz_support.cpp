// The connection of the protocol fuzz targets.
#include "fuzz/entries/link_fuzz_support.h"

ByteStream FuzzConnection(const uint8_t *data, size_t size) {
    ByteStream stream;
    OpenMemoryByteStream(data, size, &stream);
    return stream;
}

LinkTiming FuzzLinkTiming(void) {
    LinkTiming timing;
    timing.ackTimeoutMs = 2;
    timing.sendTries = 2;
    timing.replyTimeoutMs = 5;
    timing.openingTimeoutMs = 5;
    timing.keepAliveMs = 60000;
    return timing;
}
