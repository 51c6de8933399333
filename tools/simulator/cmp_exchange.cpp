// The handheld's side of the CMP exchange.
#include "tools/simulator/cmp_exchange.h"

#include <cmath>

namespace {

// The CMP version a handheld of Palm OS 4 announces.
const uint8_t CMP_MAJOR_VERSION = 1;
const uint8_t CMP_MINOR_VERSION = 3;

LinkResult SendLoopbackTests(SerialLink *link, unsigned count) {
    for (unsigned i = 1; i <= count; ++i) {
        LinkResult sent = SendSlpPacket(link, SlpPacket{SLP_SOCKET_DLP, SLP_SOCKET_DLP, SLP_TYPE_LOOPBACK,
                                                        (uint8_t)i, {}});
        if (sent != LINK_OK)
            return sent;
    }
    return LINK_OK;
}

// Sends of the wake-up that fill the connect wait.
unsigned WakeupAttempts(const LinkTiming &timing) {
    double attempts = std::ceil(timing.connectWait / timing.ackTimeout);
    return attempts < 1 ? 1 : (unsigned)attempts;
}

} // namespace

Bytes EncodeCmpPacket(const CmpPacket &packet) {
    Bytes bytes{packet.type, packet.flags, packet.majorVersion, packet.minorVersion, 0, 0};
    AppendDWord(&bytes, packet.baud);
    return bytes;
}

bool DecodeCmpPacket(const Bytes &bytes, CmpPacket *packet) {
    if (bytes.size() < CMP_SIZE)
        return false;
    *packet = CmpPacket{bytes[0], bytes[1], bytes[2], bytes[3], GetDWord(bytes.data() + 6)};
    return true;
}

LinkResult OpenSerialLink(SerialLink *link, uint32_t maxBaud, unsigned loopbacks) {
    LinkResult opened = SendLoopbackTests(link, loopbacks);
    if (opened != LINK_OK)
        return opened;
    Bytes wakeup = EncodeCmpPacket({CMP_WAKEUP, CMP_LONG_FORM, CMP_MAJOR_VERSION, CMP_MINOR_VERSION, maxBaud});
    opened = SendSerialMessage(link, CMP_TRANSACTION, wakeup, WakeupAttempts(link->timing));
    if (opened != LINK_OK)
        return opened;
    Bytes answer;
    uint8_t transaction = 0;
    opened = ReceiveSerialMessage(link, &answer, &transaction);
    if (opened != LINK_OK)
        return opened;
    CmpPacket init;
    if (!DecodeCmpPacket(answer, &init) || (init.type != CMP_INIT && init.type != CMP_ABORT))
        return Failed(&link->failure, "the desktop answered the wake-up with something other than CMP init");
    if (init.type == CMP_ABORT)
        return Failed(&link->failure, "the desktop refused the connection (CMP abort)");
    link->longForm = (init.flags & CMP_LONG_FORM) != 0;
    if ((init.flags & CMP_CHANGE_SPEED) == 0)
        return LINK_OK;
    if (init.baud > maxBaud)
        return Failed(&link->failure, "the desktop chose " + std::to_string(init.baud) + " baud, more than the " +
                              std::to_string(maxBaud) + " offered");
    if (!SetLineSpeed(link->transport, init.baud))
        return Failed(&link->failure, "the line cannot change to " + std::to_string(init.baud) + " baud");
    return LINK_OK;
}
