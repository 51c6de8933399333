// The framing of a HotSync as the published descriptions give it, written
// by the tests for themselves: the oracle that both the desktop's protocol
// code and the handheld simulator are held against, so it shares no code
// with either. Bytes are held in std::string.
//
// Serial: SLP packets of a 10-byte header (signature BE EF ED, destination
// and source socket, type, 16-bit body length, transaction id, the low byte
// of the sum of the nine bytes before it), the body and a CRC-16 (CCITT,
// from 0) of header and body; PADP fragments inside them, a 4-byte header
// (type, flags, 16-bit size) or 6 bytes with the long-form flag 0x10 (32-bit
// size). Network: NetSync messages behind a 6-byte header (data type 1,
// transaction id, 32-bit length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the rules make of the packet at the front of a stream; length is the
// whole packet's, 0 while it has not all come or cannot be measured.
enum PacketCheck { PACKET_WHOLE, PACKET_INCOMPLETE, PACKET_BAD_START, PACKET_BAD_CHECKSUM, PACKET_BAD_CRC };
PacketCheck CheckSlpPacket(const std::string &stream, size_t *length);
PacketCheck CheckNetSyncMessage(const std::string &stream, size_t *length);

// The whole packets at the front of a stream, up to the first that is not
// whole by the rules.
std::vector<std::string> SerialPackets(const std::string &stream);
// The NetSync messages at the front of a stream, each without its header.
std::vector<std::string> NetSyncMessages(const std::string &stream);

// An SLP packet between the Desktop Link sockets (3 and 3).
std::string MakeSlpPacket(unsigned type, unsigned transaction, const std::string &body);
// A PADP fragment's body: type, flags, the size (4 bytes with the long-form
// flag 0x10, else 2), then the payload.
std::string MakePadpBody(unsigned type, unsigned flags, unsigned size, const std::string &payload);
// A message behind its NetSync header.
std::string MakeNetSyncMessage(unsigned transaction, const std::string &message);

// The parts of a whole SLP packet and of a PADP fragment's body.
unsigned SlpType(const std::string &packet);
unsigned SlpTransaction(const std::string &packet);
std::string SlpBody(const std::string &packet);
std::string PadpData(const std::string &body, unsigned *type, unsigned *flags, uint32_t *size);

// The SLP packet types and the PADP fragment types and flags.
const unsigned SLP_PADP = 2, SLP_LOOPBACK = 3;
const unsigned PADP_DATA_FRAGMENT = 1, PADP_ACK_FRAGMENT = 2, PADP_TICKLE_FRAGMENT = 4;
const unsigned PADP_FIRST_FLAG = 0x80, PADP_LAST_FLAG = 0x40, PADP_LONG_FLAG = 0x10;
