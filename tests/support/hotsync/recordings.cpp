// Reading the recorded sessions (JSON, read with nlohmann::json) and cutting
// their streams by the framing rules.
#include "recordings.h"

#include "framing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

const std::string FOLDER = VELTRIN_SOURCE_DIR "/tests/fixtures/hotsync-recordings/";

} // namespace

std::vector<std::string> RecordingNames() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(FOLDER))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSerialRecording(const std::string &name) { return name.find(".serial-net") != std::string::npos; }

std::vector<RecordedBytes> LoadRecording(const std::string &name) {
    std::ifstream in(FOLDER + name + ".json");
    nlohmann::json events = nlohmann::json::parse(in);
    std::vector<RecordedBytes> recording;
    for (const auto &event : events) {
        std::string type = event.at("type");
        if (type != "read" && type != "write")
            throw std::runtime_error("an event of type " + type + " in " + name);
        recording.push_back(RecordedBytes{type == "read", FromHex(event.at("data"))});
    }
    return recording;
}

std::string SentBy(const std::vector<RecordedBytes> &events, bool handheld) {
    std::string bytes;
    for (const RecordedBytes &event : events)
        if (event.fromHandheld == handheld)
            bytes += event.bytes;
    return bytes;
}

std::vector<RecordedBytes> RecordedPackets(const std::string &name) {
    bool serial = IsSerialRecording(name);
    std::string pending[2];
    std::vector<RecordedBytes> packets;
    for (const RecordedBytes &event : LoadRecording(name)) {
        std::string &stream = pending[event.fromHandheld];
        stream += event.bytes;
        size_t length;
        PacketCheck check;
        while ((check = serial ? CheckSlpPacket(stream, &length) : CheckNetSyncMessage(stream, &length)) ==
               PACKET_WHOLE) {
            packets.push_back(RecordedBytes{event.fromHandheld, stream.substr(0, length)});
            stream.erase(0, length);
        }
        EXPECT_EQ(check, PACKET_INCOMPLETE) << name << ": " << ToHex(stream);
        if (check != PACKET_INCOMPLETE)
            break;
    }
    EXPECT_TRUE(pending[0].empty() && pending[1].empty()) << name << ": bytes after the last packet";
    return packets;
}

std::vector<RecordedBytes> WithoutRepeats(const std::vector<RecordedBytes> &packets) {
    std::set<std::pair<bool, std::string>> seen;
    std::vector<RecordedBytes> once;
    for (const RecordedBytes &packet : packets)
        if (seen.insert({packet.fromHandheld, packet.bytes}).second)
            once.push_back(packet);
    return once;
}

std::vector<RecordedBytes> RecordedMessages(const std::string &name) {
    std::vector<RecordedBytes> messages;
    bool serial = IsSerialRecording(name);
    std::string growing[2];
    std::vector<RecordedBytes> packets = RecordedPackets(name);
    // TCP itself repeats nothing; on a serial line a repeat is a retransmission.
    for (const RecordedBytes &packet : serial ? WithoutRepeats(packets) : packets) {
        if (!serial) {
            messages.push_back(RecordedBytes{packet.fromHandheld, packet.bytes.substr(6)});
            continue;
        }
        if (SlpType(packet.bytes) != SLP_PADP)
            continue; // loop-back tests
        unsigned type, flags;
        uint32_t size;
        std::string data = PadpData(SlpBody(packet.bytes), &type, &flags, &size);
        if (type != PADP_DATA_FRAGMENT)
            continue;
        std::string &message = growing[packet.fromHandheld];
        if (flags & PADP_FIRST_FLAG)
            message.clear();
        else
            EXPECT_EQ(size, message.size()) << name << ": a fragment's offset";
        message += data;
        if (flags & PADP_LAST_FLAG)
            messages.push_back(RecordedBytes{packet.fromHandheld, message});
    }
    return messages;
}

std::string FromHex(const std::string &hex) {
    if (hex.size() % 2 != 0)
        throw std::runtime_error("odd hexadecimal text");
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back((char)std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const std::string &bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(DIGITS[c >> 4]);
        hex.push_back(DIGITS[c & 15]);
    }
    return hex;
}
