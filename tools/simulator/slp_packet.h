// Serial Link Protocol packets, the frames of a serial HotSync: a 10-byte
// header (signature BE EF ED, destination and source socket, type, body
// length, transaction id, a checksum of the header), the body, and a CRC-16
// of header and body. The reader takes whole packets out of the bytes as they
// arrive and passes over anything that is not one.
#pragma once

#include "tools/simulator/byte_order.h"

const size_t SLP_HEADER_SIZE = 10;
const size_t SLP_CRC_SIZE = 2;
// The largest body the handheld takes: a PADP fragment of 1024 bytes under
// its long header.
const size_t SLP_MAX_BODY = 1030;
const uint8_t SLP_SOCKET_DLP = 3;
const uint8_t SLP_TYPE_PADP = 2;
const uint8_t SLP_TYPE_LOOPBACK = 3;

// Where the header's fields lie.
const size_t SLP_SIZE_AT = 6;
const size_t SLP_CHECKSUM_AT = 9;

struct SlpPacket {
    uint8_t destination;
    uint8_t source;
    uint8_t type;
    uint8_t transaction;
    Bytes body;
};

Bytes EncodeSlpPacket(const SlpPacket &packet);

// The CRC-16 of the protocol (polynomial 0x1021, starting from 0), as the
// packet's last two bytes carry it.
uint16_t SlpCrc(const unsigned char *bytes, size_t size);
// The sum of the header's first nine bytes, modulo 256.
uint8_t SlpChecksum(const unsigned char *header);

struct SlpReader {
    Bytes pending;       // received, not yet taken
    unsigned badHeaders; // checksum wrong, or a body longer than SLP_MAX_BODY
    unsigned badCrcs;
};

// Takes the next whole, intact packet out of reader->pending. False when the
// bytes there hold none yet; what cannot begin a packet is dropped.
bool TakeSlpPacket(SlpReader *reader, SlpPacket *packet);
