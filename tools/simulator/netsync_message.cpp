// Encoding and taking NetSync messages.
#include "tools/simulator/netsync_message.h"

Bytes EncodeNetSyncMessage(uint8_t transaction, const Bytes &message) {
    Bytes bytes{NETSYNC_DATA_TYPE, transaction};
    AppendDWord(&bytes, (uint32_t)message.size());
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

NetSyncTake TakeNetSyncMessage(Bytes *pending, uint8_t *transaction, Bytes *message) {
    if (pending->size() < NETSYNC_HEADER_SIZE)
        return NETSYNC_NEED_MORE;
    uint32_t length = GetDWord(pending->data() + NETSYNC_LENGTH_AT);
    if ((*pending)[0] != NETSYNC_DATA_TYPE || length > MAX_MESSAGE_SIZE)
        return NETSYNC_BAD_HEADER;
    if (pending->size() - NETSYNC_HEADER_SIZE < length)
        return NETSYNC_NEED_MORE;
    *transaction = (*pending)[1];
    auto body = pending->begin() + (long)NETSYNC_HEADER_SIZE;
    message->assign(body, body + (long)length);
    pending->erase(pending->begin(), body + (long)length);
    return NETSYNC_MESSAGE;
}
