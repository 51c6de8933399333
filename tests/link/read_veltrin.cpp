// The read-veltrin packets, cut with the tests' own reader.
#include "read_veltrin.h"

#include "support/recordings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> Distinct(const std::vector<std::string> &packets) {
    std::vector<std::string> distinct;
    for (const std::string &packet : packets)
        if (std::find(distinct.begin(), distinct.end(), packet) == distinct.end())
            distinct.push_back(packet);
    return distinct;
}

} // namespace

const std::vector<std::string> &ReadVeltrinPackets(bool handheld) {
    static const std::vector<RecordedEvent> events = LoadRecording("read-veltrin.serial-net");
    static const std::vector<std::string> fromHandheld = Distinct(SerialPackets(SentBy(events, true)));
    static const std::vector<std::string> fromDesktop = Distinct(SerialPackets(SentBy(events, false)));
    return handheld ? fromHandheld : fromDesktop;
}

std::string RecordedPadp(bool handheld, unsigned padpType, unsigned transaction, unsigned flags) {
    for (const std::string &packet : ReadVeltrinPackets(handheld))
        if (packet.size() >= 14 && (unsigned char)packet[5] == 2 && (unsigned char)packet[8] == transaction &&
            (unsigned char)packet[10] == padpType && (unsigned char)packet[11] == flags)
            return packet;
    ADD_FAILURE() << "no such packet in read-veltrin";
    return "";
}

std::vector<std::string> RecordedPadpAll(bool handheld, unsigned padpType, unsigned transaction) {
    std::vector<std::string> found;
    for (const std::string &packet : ReadVeltrinPackets(handheld))
        if (packet.size() >= 14 && (unsigned char)packet[5] == 2 && (unsigned char)packet[8] == transaction &&
            (unsigned char)packet[10] == padpType)
            found.push_back(packet);
    return found;
}

std::string PayloadOf(const std::string &packet) { return packet.substr(14, packet.size() - 16); }
