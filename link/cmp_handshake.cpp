// The CMP wake-up and init exchange.
#include "link/cmp_handshake.h"
#include "link/serial_port.h"

#include <cstring>

bool DecodeCmpPacket(const uint8_t *data, size_t size, CmpPacket *packet) {
    if (size < CMP_SIZE)
        return false;
    packet->type = data[0];
    packet->flags = data[1];
    packet->major = data[2];
    packet->minor = data[3];
    packet->baud = BigEndian32(data + 6);
    return true;
}

void EncodeCmpPacket(const CmpPacket &packet, uint8_t out[CMP_SIZE]) {
    std::memset(out, 0, CMP_SIZE);
    out[0] = packet.type;
    out[1] = packet.flags;
    out[2] = packet.major;
    out[3] = packet.minor;
    PutBigEndian32(out + 6, packet.baud);
}

CmpPacket InitForWakeup(const CmpPacket &wakeup, uint32_t maxBaud) {
    uint32_t offered = wakeup.baud == 0 ? SERIAL_START_BAUD : wakeup.baud;
    uint32_t baud = SerialSpeedAtMost(offered < maxBaud ? offered : maxBaud);
    CmpPacket init{CMP_INIT, 0, CMP_DESKTOP_MAJOR, CMP_DESKTOP_MINOR, baud};
    if (baud != SERIAL_START_BAUD)
        init.flags = CMP_CHANGE_SPEED;
    return init;
}

LinkStatus AnswerCmpWakeup(PadpLink *link, uint32_t maxBaud, Deadline wakeupDeadline, CmpOpening *opening) {
    *opening = CmpOpening();
    uint8_t transaction = 0;
    while (true) {
        LinkMessage message;
        LinkStatus status = ReceivePadpMessage(link, true, &transaction, &message, wakeupDeadline);
        if (status != LINK_OK)
            return status;
        if (DecodeCmpPacket(message.data(), message.size(), &opening->wakeup) && opening->wakeup.type == CMP_WAKEUP)
            break;
    }
    opening->wokeUp = true;
    link->stream->replaceableAt = NO_DEADLINE; // a HotSync has begun on it
    uint8_t answer[CMP_SIZE];
    if (opening->wakeup.major != CMP_DESKTOP_MAJOR) {
        CmpPacket abort{CMP_ABORT, 0, CMP_DESKTOP_MAJOR, CMP_DESKTOP_MINOR, 0};
        EncodeCmpPacket(abort, answer);
        SendPadpMessage(link, transaction, answer, sizeof answer);
        return LINK_UNKNOWN_VERSION;
    }
    CmpPacket init = InitForWakeup(opening->wakeup, maxBaud);
    EncodeCmpPacket(init, answer);
    LinkStatus status = SendPadpMessage(link, transaction, answer, sizeof answer);
    if (status == LINK_OK)
        opening->baud = init.baud;
    return status;
}
