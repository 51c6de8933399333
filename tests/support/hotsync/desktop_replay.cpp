// Playing a recorded desktop to a handheld.
#include "desktop_replay.h"

#include <gtest/gtest.h>

namespace {

const double PATIENCE_SECONDS = 10;

bool IsShortHandheldAck(const std::string &packet) {
    return packet.size() == 18 && SlpType(packet) == SLP_PADP && (unsigned char)packet[10] == PADP_ACK_FRAGMENT &&
           ((unsigned char)packet[11] & PADP_LONG_FLAG) == 0;
}

// The opening answer of a network HotSync that carries the handheld's address.
bool IsAddressAnswer(const std::string &packet) { return packet.size() == 56 && (unsigned char)packet[6] == 0x92; }

void ExpectRecordedPacket(const std::string &got, const std::string &expected, size_t index) {
    if (IsShortHandheldAck(expected)) {
        EXPECT_EQ(ToHex(got.substr(0, 14)), ToHex(expected.substr(0, 14))) << "acknowledgement " << index;
        EXPECT_EQ(got.size(), expected.size()) << "acknowledgement " << index;
        return;
    }
    if (IsAddressAnswer(expected) && got.size() == expected.size()) {
        std::string masked = got;
        masked.replace(36, 6, expected.substr(36, 6));
        EXPECT_EQ(ToHex(masked), ToHex(expected)) << "packet " << index;
        return;
    }
    EXPECT_EQ(ToHex(got), ToHex(expected)) << "packet " << index;
}

} // namespace

void ReplayDesktop(FramedConnection *handheld, const std::vector<RecordedBytes> &session, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        if (!session[i].fromHandheld) {
            ASSERT_TRUE(handheld->Send(session[i].bytes)) << "desktop packet " << i << " could not go";
            continue;
        }
        std::string got;
        PacketCheck check;
        ASSERT_TRUE(handheld->NextPacket(&got, &check, PATIENCE_SECONDS)) << "handheld packet " << i << " did not come";
        ASSERT_EQ(check, PACKET_WHOLE) << "packet " << i << ": " << ToHex(got);
        ExpectRecordedPacket(got, session[i].bytes, i);
        if (::testing::Test::HasFailure())
            return;
    }
}
