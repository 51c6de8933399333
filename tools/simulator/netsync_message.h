// NetSync messages, the frames of a network HotSync: a 6-byte header (data
// type 1, transaction id, 32-bit length) before each DLP message. The reader
// takes whole messages out of the bytes as they arrive and refuses a header
// it cannot believe before waiting for the body it announces.
#pragma once

#include "tools/simulator/byte_order.h"
#include "tools/simulator/message_limit.h"

const size_t NETSYNC_HEADER_SIZE = 6;
const size_t NETSYNC_LENGTH_AT = 2;
const uint8_t NETSYNC_DATA_TYPE = 1;

Bytes EncodeNetSyncMessage(uint8_t transaction, const Bytes &message);

enum NetSyncTake {
    NETSYNC_MESSAGE,
    NETSYNC_NEED_MORE,
    NETSYNC_BAD_HEADER, // another data type, or a length past MAX_MESSAGE_SIZE
};

// The next whole message of pending, taken out of it.
NetSyncTake TakeNetSyncMessage(Bytes *pending, uint8_t *transaction, Bytes *message);
