// Packet Assembly/Disassembly Protocol fragments, carried in SLP packets: a
// type (data, acknowledgement, tickle, abort), flags, and a size field that
// the first fragment of a message fills with the message's length and every
// later one with its offset in the message. The short header holds the size
// in two bytes, the long one (flag 0x10, once both sides agreed to it) in
// four. A message travels in fragments of at most 1024 bytes.
#pragma once

#include "tools/simulator/byte_order.h"

const uint8_t PADP_DATA = 1;
const uint8_t PADP_ACK = 2;
const uint8_t PADP_TICKLE = 4;
const uint8_t PADP_ABORT = 8;

const uint8_t PADP_FIRST = 0x80;
const uint8_t PADP_LAST = 0x40;
const uint8_t PADP_MEMORY_ERROR = 0x20;
const uint8_t PADP_LONG_FORM = 0x10;

const size_t PADP_SHORT_HEADER_SIZE = 4;
const size_t PADP_LONG_HEADER_SIZE = 6;
const size_t PADP_MAX_FRAGMENT = 1024;

struct PadpHeader {
    uint8_t type;
    uint8_t flags;
    uint32_t size; // the message's length in a first fragment, else the offset
};

// The header at the front of an SLP body, and where the fragment's data
// begins. False when the body is too short for the header its flags announce.
bool DecodePadpHeader(const Bytes &body, PadpHeader *header, size_t *dataAt);

// A data fragment: the header (long when its flags say so) and the data.
Bytes EncodePadpFragment(const PadpHeader &header, const unsigned char *data, size_t size);

// The acknowledgement of a fragment, as the handheld sends it: its flags and
// size field repeated, always six bytes (the short header's two last bytes
// are unused and sent as zero).
Bytes EncodePadpAck(const PadpHeader &fragment, bool longForm);
