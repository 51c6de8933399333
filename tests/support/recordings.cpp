// Reading the recorded sessions with nlohmann/json, and cutting their bytes.
#include "recordings.h"

#include "test_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

std::string RecordingFolder() { return std::string(VELTRIN_SOURCE_DIR) + "/tests/link/recordings"; }

unsigned Byte(const std::string &bytes, size_t at) { return (unsigned char)bytes[at]; }

} // namespace

std::vector<std::string> RecordingNames() {
    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(RecordingFolder()))
        if (item.path().extension() == ".json")
            names.push_back(item.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<RecordedEvent> LoadRecording(const std::string &name) {
    nlohmann::json events = nlohmann::json::parse(ReadWholeFile(RecordingFolder() + "/" + name + ".json"));
    std::vector<RecordedEvent> loaded;
    for (const auto &event : events) {
        std::string type = event.at("type").get<std::string>();
        if (type != "read" && type != "write")
            throw std::runtime_error("an event of type " + type + " in " + name);
        loaded.push_back(RecordedEvent{type == "read", FromHex(event.at("data").get<std::string>())});
    }
    return loaded;
}

RecordedFraming FramingOf(const std::string &name) {
    return name.find(".serial-net") != std::string::npos ? RECORDED_SERIAL : RECORDED_NETSYNC;
}

std::string SentBy(const std::vector<RecordedEvent> &events, bool handheld) {
    std::string bytes;
    for (const RecordedEvent &event : events)
        if (event.fromHandheld == handheld)
            bytes += event.bytes;
    return bytes;
}

std::vector<std::string> SerialPackets(const std::string &bytes) {
    std::vector<std::string> packets;
    const std::string signature = "\xbe\xef\xed";
    size_t at = bytes.find(signature);
    while (at != std::string::npos && at + 10 <= bytes.size()) {
        size_t whole = 10 + (Byte(bytes, at + 6) << 8 | Byte(bytes, at + 7)) + 2;
        if (at + whole > bytes.size())
            break;
        packets.push_back(bytes.substr(at, whole));
        at = bytes.find(signature, at + whole);
    }
    return packets;
}

std::vector<std::string> NetSyncMessages(const std::string &bytes) {
    std::vector<std::string> messages;
    size_t at = 0;
    while (at + 6 <= bytes.size()) {
        size_t length = (size_t)Byte(bytes, at + 2) << 24 | Byte(bytes, at + 3) << 16 | Byte(bytes, at + 4) << 8 |
                        Byte(bytes, at + 5);
        if (at + 6 + length > bytes.size())
            break;
        messages.push_back(bytes.substr(at + 6, length));
        at += 6 + length;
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
