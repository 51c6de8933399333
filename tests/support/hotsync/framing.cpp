// The framing rules of a HotSync, by the published descriptions.
#include "framing.h"

namespace {

unsigned Byte(const std::string &bytes, size_t at) { return (unsigned char)bytes[at]; }

uint32_t BigEndian(const std::string &bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | Byte(bytes, at + i);
    return value;
}

void PutBigEndian(std::string *bytes, uint32_t value, size_t width) {
    for (size_t i = width; i > 0; --i)
        bytes->push_back((char)(value >> (8 * (i - 1))));
}

unsigned HeaderSum(const std::string &bytes) {
    unsigned sum = 0;
    for (size_t i = 0; i < 9; ++i)
        sum += Byte(bytes, i);
    return sum & 0xFF;
}

uint16_t CrcCcitt(const std::string &bytes, size_t size) {
    unsigned crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= Byte(bytes, i) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? (crc << 1 ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return (uint16_t)crc;
}

const size_t SLP_HEADER = 10, SLP_CRC = 2, NETSYNC_HEADER = 6;

} // namespace

namespace {

// The checks of a packet that starts at offset at of the stream.
PacketCheck CheckSlpPacketAt(const std::string &stream, size_t at, size_t *length) {
    *length = 0;
    if (stream.size() - at < SLP_HEADER)
        return PACKET_INCOMPLETE;
    std::string header = stream.substr(at, SLP_HEADER);
    if (Byte(header, 0) != 0xBE || Byte(header, 1) != 0xEF || Byte(header, 2) != 0xED)
        return PACKET_BAD_START;
    if (HeaderSum(header) != Byte(header, 9))
        return PACKET_BAD_CHECKSUM;
    size_t whole = SLP_HEADER + BigEndian(header, 6, 2) + SLP_CRC;
    if (stream.size() - at < whole)
        return PACKET_INCOMPLETE;
    *length = whole;
    std::string packet = stream.substr(at, whole);
    return CrcCcitt(packet, whole - SLP_CRC) == BigEndian(packet, whole - SLP_CRC, 2) ? PACKET_WHOLE : PACKET_BAD_CRC;
}

PacketCheck CheckNetSyncMessageAt(const std::string &stream, size_t at, size_t *length) {
    *length = 0;
    if (stream.size() - at < NETSYNC_HEADER)
        return PACKET_INCOMPLETE;
    if (Byte(stream, at) != 1)
        return PACKET_BAD_START;
    uint32_t size = BigEndian(stream, at + 2, 4);
    if (stream.size() - at - NETSYNC_HEADER < size)
        return PACKET_INCOMPLETE;
    *length = NETSYNC_HEADER + size;
    return PACKET_WHOLE;
}

} // namespace

PacketCheck CheckSlpPacket(const std::string &stream, size_t *length) { return CheckSlpPacketAt(stream, 0, length); }

PacketCheck CheckNetSyncMessage(const std::string &stream, size_t *length) {
    return CheckNetSyncMessageAt(stream, 0, length);
}

std::vector<std::string> SerialPackets(const std::string &stream) {
    std::vector<std::string> packets;
    size_t at = 0, length;
    while (CheckSlpPacketAt(stream, at, &length) == PACKET_WHOLE) {
        packets.push_back(stream.substr(at, length));
        at += length;
    }
    return packets;
}

std::vector<std::string> NetSyncMessages(const std::string &stream) {
    std::vector<std::string> messages;
    size_t at = 0, length;
    while (CheckNetSyncMessageAt(stream, at, &length) == PACKET_WHOLE) {
        messages.push_back(stream.substr(at + NETSYNC_HEADER, length - NETSYNC_HEADER));
        at += length;
    }
    return messages;
}

std::string MakeSlpPacket(unsigned type, unsigned transaction, const std::string &body) {
    std::string packet = "\xbe\xef\xed\x03\x03";
    packet.push_back((char)type);
    PutBigEndian(&packet, (uint32_t)body.size(), 2);
    packet.push_back((char)transaction);
    packet.push_back((char)HeaderSum(packet));
    packet += body;
    PutBigEndian(&packet, CrcCcitt(packet, packet.size()), 2);
    return packet;
}

std::string MakePadpBody(unsigned type, unsigned flags, unsigned size, const std::string &payload) {
    std::string body{(char)type, (char)flags};
    PutBigEndian(&body, size, flags & PADP_LONG_FLAG ? 4 : 2);
    return body + payload;
}

std::string MakeNetSyncMessage(unsigned transaction, const std::string &message) {
    std::string header{'\x01', (char)transaction};
    PutBigEndian(&header, (uint32_t)message.size(), 4);
    return header + message;
}

unsigned SlpType(const std::string &packet) { return Byte(packet, 5); }

unsigned SlpTransaction(const std::string &packet) { return Byte(packet, 8); }

std::string SlpBody(const std::string &packet) {
    return packet.substr(SLP_HEADER, packet.size() - SLP_HEADER - SLP_CRC);
}

std::string PadpData(const std::string &body, unsigned *type, unsigned *flags, uint32_t *size) {
    *type = Byte(body, 0);
    *flags = Byte(body, 1);
    size_t width = *flags & PADP_LONG_FLAG ? 4 : 2;
    *size = BigEndian(body, 2, width);
    return body.substr(2 + width);
}
