// The recorded HotSync sessions of tests/fixtures/hotsync-recordings/, read
// and cut into packets and messages by the rules their README gives, with
// code of the tests' own: the simulator's packets are held against these, so
// that its framing cannot be checked by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// One read or write call of a recording: bytes from the handheld (read) or
// from the desktop (write).
struct RecordedEvent {
    bool fromHandheld;
    Bytes data;
};

// A whole packet (an SLP packet or a NetSync message with its header), or a
// whole DLP message, and the side that sent it.
struct RecordedPacket {
    bool fromHandheld;
    Bytes bytes;
};

// The names of the recordings ("read-veltrin.serial-net"), sorted.
std::vector<std::string> RecordingNames();
bool IsSerialRecording(const std::string &name);

std::vector<RecordedEvent> LoadRecording(const std::string &name);

// The packets of a session in the order they were complete. Bytes between
// packets are a failure of the test.
std::vector<RecordedPacket> RecordedPackets(const std::string &name);

// Without the packets a side sent again (retransmissions, and the repeated
// acknowledgements that answered them).
std::vector<RecordedPacket> WithoutRepeats(const std::vector<RecordedPacket> &packets);

// The DLP messages (and CMP packets) of a session, put together from its
// PADP data fragments (retransmissions dropped) or taken out of its NetSync
// messages.
std::vector<RecordedPacket> RecordedMessages(const std::string &name);

// The recordings' rules for a packet at the front of a stream: an SLP packet
// is whole (signature, header checksum, CRC-16 of header and body); a NetSync
// message is whole after its 6-byte header. length is the packet's, 0 while
// it has not all come.
enum PacketCheck { PACKET_WHOLE, PACKET_INCOMPLETE, PACKET_BAD_START, PACKET_BAD_CHECKSUM, PACKET_BAD_CRC };
PacketCheck CheckSlpPacket(const Bytes &stream, size_t *length);
PacketCheck CheckNetSyncMessage(const Bytes &stream, size_t *length);
// An SLP packet between the DLP sockets, made by the same rules.
Bytes MakeSlpPacket(uint8_t type, uint8_t transaction, const Bytes &body);
// A NetSync message: the 6-byte header, then the message.
Bytes MakeNetSyncMessage(uint8_t transaction, const Bytes &message);
// The data of an SLP packet (its body) and of a PADP fragment in it.
Bytes SlpBody(const Bytes &packet);
Bytes PadpData(const Bytes &body, uint8_t *type, uint8_t *flags, uint32_t *size);
// The hexadecimal form of bytes, for messages.
std::string Hex(const Bytes &bytes);
Bytes FromHex(const std::string &hex);
