// NetSync messages over a stream.
#include "link/netsync_framing.h"

#include <algorithm>

namespace {

// Reads exactly size bytes, all of them by the deadline.
LinkStatus ReadExactly(ByteStream *stream, uint8_t *data, size_t size, Deadline deadline) {
    size_t done = 0;
    while (done < size) {
        size_t got = 0;
        LinkStatus status = ReadSome(stream, data + done, size - done, &got, deadline);
        if (status != LINK_OK)
            return status;
        done += got;
    }
    return LINK_OK;
}

} // namespace

void EncodeNetSyncHeader(const NetSyncHeader &header, uint8_t out[NETSYNC_HEADER_SIZE]) {
    out[0] = header.type;
    out[1] = header.transaction;
    PutBigEndian32(out + 2, header.length);
}

void DecodeNetSyncHeader(const uint8_t data[NETSYNC_HEADER_SIZE], NetSyncHeader *header) {
    header->type = data[0];
    header->transaction = data[1];
    header->length = BigEndian32(data + 2);
}

LinkStatus ReadNetSyncMessage(ByteStream *stream, Deadline firstDeadline, int replyMs, uint8_t *transaction,
                              LinkMessage *message) {
    uint8_t bytes[NETSYNC_HEADER_SIZE];
    LinkStatus status = ReadExactly(stream, bytes, sizeof bytes, firstDeadline);
    if (status != LINK_OK)
        return status;
    NetSyncHeader header;
    DecodeNetSyncHeader(bytes, &header);
    if (header.type != NETSYNC_DATA)
        return LINK_GARBLED;
    if (header.length > LINK_MAX_MESSAGE_SIZE)
        return LINK_TOO_LARGE;
    message->resize(header.length);
    *transaction = header.transaction;
    return ReadExactly(stream, message->data(), header.length, DeadlineAfter(MessageAllowanceMs(replyMs, header.length)));
}

LinkStatus WriteNetSyncMessage(ByteStream *stream, uint8_t transaction, const uint8_t *message, size_t size,
                                  int replyMs) {
    LinkMessage bytes(NETSYNC_HEADER_SIZE + size);
    EncodeNetSyncHeader(NetSyncHeader{NETSYNC_DATA, transaction, (uint32_t)size}, bytes.data());
    std::copy(message, message + size, bytes.begin() + NETSYNC_HEADER_SIZE);
    return WriteAll(stream, bytes.data(), bytes.size(), DeadlineAfter(replyMs));
}
