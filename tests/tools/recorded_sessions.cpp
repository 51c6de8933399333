// Reading the recordings (JSON, read with nlohmann::json) and cutting their
// streams by the published rules: SLP packets with the sum of their header's
// first nine bytes and a CRC-16 (CCITT, from 0) of header and body; PADP
// headers of four bytes, or six with the flag 0x10; NetSync headers of six
// bytes with a 32-bit length.
#include "recorded_sessions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

const std::string FOLDER = VELTRIN_SOURCE_DIR "/tests/fixtures/hotsync-recordings/";

uint16_t CrcCcitt(const unsigned char *bytes, size_t size) {
    unsigned crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= (unsigned)bytes[i] << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x10000)
                crc ^= 0x11021;
        }
    }
    return (uint16_t)crc;
}

unsigned BigEndian(const Bytes &bytes, size_t at, size_t width) {
    unsigned value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

} // namespace

std::string Hex(const Bytes &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

Bytes FromHex(const std::string &hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((unsigned char)std::stoul(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::vector<std::string> RecordingNames() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(FOLDER))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSerialRecording(const std::string &name) {
    return name.size() > 11 && name.compare(name.size() - 11, 11, ".serial-net") == 0;
}

std::vector<RecordedEvent> LoadRecording(const std::string &name) {
    std::ifstream in(FOLDER + name + ".json");
    nlohmann::json events = nlohmann::json::parse(in);
    std::vector<RecordedEvent> recording;
    for (const auto &event : events) {
        std::string type = event.at("type");
        EXPECT_TRUE(type == "read" || type == "write") << name;
        recording.push_back(RecordedEvent{type == "read", FromHex(event.at("data"))});
    }
    return recording;
}

PacketCheck CheckSlpPacket(const Bytes &stream, size_t *length) {
    *length = 0;
    if (stream.size() < 10)
        return PACKET_INCOMPLETE;
    if (stream[0] != 0xBE || stream[1] != 0xEF || stream[2] != 0xED)
        return PACKET_BAD_START;
    unsigned sum = 0;
    for (size_t i = 0; i < 9; ++i)
        sum += stream[i];
    if ((sum & 0xFF) != stream[9])
        return PACKET_BAD_CHECKSUM;
    size_t whole = 10 + BigEndian(stream, 6, 2) + 2;
    if (stream.size() < whole)
        return PACKET_INCOMPLETE;
    *length = whole;
    return CrcCcitt(stream.data(), whole - 2) == BigEndian(stream, whole - 2, 2) ? PACKET_WHOLE : PACKET_BAD_CRC;
}

PacketCheck CheckNetSyncMessage(const Bytes &stream, size_t *length) {
    *length = 0;
    if (stream.size() < 6)
        return PACKET_INCOMPLETE;
    if (stream[0] != 1) // the data type
        return PACKET_BAD_START;
    size_t whole = 6 + BigEndian(stream, 2, 4);
    if (stream.size() < whole)
        return PACKET_INCOMPLETE;
    *length = whole;
    return PACKET_WHOLE;
}

std::vector<RecordedPacket> RecordedPackets(const std::string &name) {
    bool serial = IsSerialRecording(name);
    Bytes pending[2];
    std::vector<RecordedPacket> packets;
    for (const RecordedEvent &event : LoadRecording(name)) {
        Bytes &stream = pending[event.fromHandheld];
        stream.insert(stream.end(), event.data.begin(), event.data.end());
        size_t length;
        PacketCheck check;
        while ((check = serial ? CheckSlpPacket(stream, &length) : CheckNetSyncMessage(stream, &length)) ==
               PACKET_WHOLE) {
            packets.push_back(RecordedPacket{event.fromHandheld, Bytes(stream.begin(), stream.begin() + length)});
            stream.erase(stream.begin(), stream.begin() + length);
        }
        EXPECT_EQ(check, PACKET_INCOMPLETE) << name << ": " << Hex(stream);
        if (check != PACKET_INCOMPLETE)
            break;
    }
    EXPECT_TRUE(pending[0].empty() && pending[1].empty()) << name << ": bytes after the last packet";
    return packets;
}

std::vector<RecordedPacket> WithoutRepeats(const std::vector<RecordedPacket> &packets) {
    std::set<std::pair<bool, Bytes>> seen;
    std::vector<RecordedPacket> once;
    for (const RecordedPacket &packet : packets)
        if (seen.insert({packet.fromHandheld, packet.bytes}).second)
            once.push_back(packet);
    return once;
}

Bytes MakeSlpPacket(uint8_t type, uint8_t transaction, const Bytes &body) {
    Bytes packet{0xBE, 0xEF, 0xED, 3, 3, type, (unsigned char)(body.size() >> 8), (unsigned char)body.size(),
                 transaction, 0};
    for (size_t i = 0; i < 9; ++i)
        packet[9] = (unsigned char)(packet[9] + packet[i]);
    packet.insert(packet.end(), body.begin(), body.end());
    uint16_t crc = CrcCcitt(packet.data(), packet.size());
    packet.push_back((unsigned char)(crc >> 8));
    packet.push_back((unsigned char)crc);
    return packet;
}

Bytes MakeNetSyncMessage(uint8_t transaction, const Bytes &message) {
    size_t size = message.size();
    Bytes bytes{1, transaction, (unsigned char)(size >> 24), (unsigned char)(size >> 16), (unsigned char)(size >> 8),
                (unsigned char)size};
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

Bytes SlpBody(const Bytes &packet) { return Bytes(packet.begin() + 10, packet.end() - 2); }

Bytes PadpData(const Bytes &body, uint8_t *type, uint8_t *flags, uint32_t *size) {
    *type = body[0];
    *flags = body[1];
    bool longForm = (*flags & 0x10) != 0;
    *size = BigEndian(body, 2, longForm ? 4 : 2);
    return Bytes(body.begin() + (longForm ? 6 : 4), body.end());
}

std::vector<RecordedPacket> RecordedMessages(const std::string &name) {
    std::vector<RecordedPacket> messages;
    bool serial = IsSerialRecording(name);
    Bytes growing[2];
    std::vector<RecordedPacket> packets = RecordedPackets(name);
    // TCP itself repeats nothing; on a serial line a repeat is a retransmission.
    for (const RecordedPacket &packet : serial ? WithoutRepeats(packets) : packets) {
        if (!serial) {
            messages.push_back(RecordedPacket{packet.fromHandheld, Bytes(packet.bytes.begin() + 6, packet.bytes.end())});
            continue;
        }
        if (packet.bytes[5] != 2) // loop-back tests
            continue;
        uint8_t type, flags;
        uint32_t size;
        Bytes data = PadpData(SlpBody(packet.bytes), &type, &flags, &size);
        if (type != 1)
            continue;
        Bytes &message = growing[packet.fromHandheld];
        if (flags & 0x80)
            message.clear();
        else
            EXPECT_EQ(size, message.size()) << name << ": a fragment's offset";
        message.insert(message.end(), data.begin(), data.end());
        if (flags & 0x40)
            messages.push_back(RecordedPacket{packet.fromHandheld, message});
    }
    return messages;
}
