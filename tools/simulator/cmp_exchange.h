// The Connection Management Protocol exchange that opens a serial HotSync:
// the handheld wakes the desktop up (CMP wake-up: its version and the highest
// speed it offers), the desktop answers with CMP init (the speed to change
// to, and whether the long PADP header is to be used) or refuses with CMP
// abort. Both are one-message PADP exchanges with transaction id 0xFF.
#pragma once

#include "tools/simulator/serial_link.h"

const uint8_t CMP_WAKEUP = 1;
const uint8_t CMP_INIT = 2;
const uint8_t CMP_ABORT = 3;

const uint8_t CMP_CHANGE_SPEED = 0x80;
const uint8_t CMP_LONG_FORM = 0x10; // in a wake-up: offered; in an init: to be used

const uint8_t CMP_TRANSACTION = 0xFF;
const size_t CMP_SIZE = 10;

struct CmpPacket {
    uint8_t type;
    uint8_t flags;
    uint8_t majorVersion;
    uint8_t minorVersion;
    uint32_t baud;
};

Bytes EncodeCmpPacket(const CmpPacket &packet);
bool DecodeCmpPacket(const Bytes &bytes, CmpPacket *packet);

// The handheld's opening of the line: first loopbacks loop-back test packets,
// as a handheld sends them when its HotSync starts, then the wake-up, sent
// again until the desktop answers or the connect wait is over, then the
// desktop's answer; at the speed it chose from then on.
LinkResult OpenSerialLink(SerialLink *link, uint32_t maxBaud, unsigned loopbacks);
