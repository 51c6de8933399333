// The framing of a network HotSync (and of the data stream of a handheld on
// USB): each message goes behind a 6-byte header (data type 1, transaction id,
// 32-bit big-endian length) over a reliable stream, so there are no
// acknowledgements. The session's opening exchanges are netsync_opening.h's.
#pragma once

#include "link/byte_stream.h"
#include "link/link_message.h"
#include "link/link_timing.h"

#include <cstddef>
#include <cstdint>

const size_t NETSYNC_HEADER_SIZE = 6;
const uint8_t NETSYNC_DATA = 1;

struct NetSyncHeader {
    uint8_t type;
    uint8_t transaction;
    uint32_t length;
};

void EncodeNetSyncHeader(const NetSyncHeader &header, uint8_t out[NETSYNC_HEADER_SIZE]);
void DecodeNetSyncHeader(const uint8_t data[NETSYNC_HEADER_SIZE], NetSyncHeader *header);

// The statuses are the stream's, and these of its own: LINK_TOO_LARGE (a
// length past LINK_MAX_MESSAGE_SIZE, refused before anything is allocated)
// and LINK_GARBLED (a header of another data type).

// Reads one message. The header must have come by firstDeadline, the body
// within the allowance of its length after it (MessageAllowanceMs with the
// reply time-out replyMs), however its pieces come.
LinkStatus ReadNetSyncMessage(ByteStream *stream, Deadline firstDeadline, int replyMs, uint8_t *transaction,
                              LinkMessage *message);
LinkStatus WriteNetSyncMessage(ByteStream *stream, uint8_t transaction, const uint8_t *message, size_t size,
                               int replyMs);
