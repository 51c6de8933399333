// The simulator's framing and encoding pieces held against the recorded
// sessions: its readers take every packet of every recording, in both
// directions, and its encoders give back exactly the recorded bytes; then
// what its readers do with bytes that are not a packet.
#include "support/hotsync/framing.h"
#include "support/hotsync/recordings.h"
#include "tools/simulator/cmp_exchange.h"
#include "tools/simulator/dlp_message.h"
#include "tools/simulator/netsync_message.h"
#include "tools/simulator/padp_fragment.h"
#include "tools/simulator/slp_packet.h"

#include <gtest/gtest.h>

namespace {

// The simulator's codecs work on Bytes, the recordings' reader on strings.
Bytes AsBytes(const std::string &bytes) { return Bytes(bytes.begin(), bytes.end()); }

std::string Hex(const Bytes &bytes) { return ToHex(std::string(bytes.begin(), bytes.end())); }

Bytes Joined(const std::vector<RecordedBytes> &packets, bool fromHandheld) {
    Bytes stream;
    for (const RecordedBytes &packet : packets)
        if (packet.fromHandheld == fromHandheld)
            stream.insert(stream.end(), packet.bytes.begin(), packet.bytes.end());
    return stream;
}

std::vector<Bytes> Sent(const std::vector<RecordedBytes> &packets, bool fromHandheld) {
    std::vector<Bytes> sent;
    for (const RecordedBytes &packet : packets)
        if (packet.fromHandheld == fromHandheld)
            sent.push_back(AsBytes(packet.bytes));
    return sent;
}

// Both directions of every serial recording, read back through the
// simulator's SLP reader in chunks of odd sizes, re-encoded byte for byte.
TEST(SimulatorCodec, TakesAndRemakesEverySlpPacketOfTheRecordings) {
    for (const std::string &name : RecordingNames()) {
        if (!IsSerialRecording(name))
            continue;
        std::vector<RecordedBytes> packets = RecordedPackets(name);
        for (bool fromHandheld : {true, false}) {
            Bytes stream = Joined(packets, fromHandheld);
            std::vector<Bytes> expected = Sent(packets, fromHandheld);
            SlpReader reader{};
            std::vector<Bytes> taken;
            for (size_t at = 0; at < stream.size(); at += 7) {
                reader.pending.insert(reader.pending.end(), stream.begin() + at,
                                      stream.begin() + std::min(at + 7, stream.size()));
                SlpPacket packet;
                while (TakeSlpPacket(&reader, &packet))
                    taken.push_back(EncodeSlpPacket(packet));
            }
            EXPECT_EQ(reader.badHeaders + reader.badCrcs, 0u) << name;
            EXPECT_TRUE(taken == expected) << name << (fromHandheld ? " from the handheld" : " from the desktop");
        }
    }
}

// Data fragments are remade from their header and data; the handheld's
// acknowledgements from the header they acknowledge, in the form the session
// agreed (the short one's two unused bytes are not the protocol's).
TEST(SimulatorCodec, RemakesEveryPadpFragmentAndAcknowledgement) {
    unsigned fragments = 0, acks = 0;
    for (const std::string &name : RecordingNames()) {
        if (!IsSerialRecording(name))
            continue;
        for (const RecordedBytes &packet : RecordedPackets(name)) {
            if (SlpType(packet.bytes) != SLP_TYPE_PADP)
                continue;
            Bytes body = AsBytes(SlpBody(packet.bytes));
            PadpHeader header;
            size_t dataAt;
            ASSERT_TRUE(DecodePadpHeader(body, &header, &dataAt)) << name << " " << Hex(body);
            if (header.type == PADP_DATA) {
                EXPECT_EQ(EncodePadpFragment(header, body.data() + dataAt, body.size() - dataAt), body) << name;
                ++fragments;
            } else if (header.type == PADP_ACK && packet.fromHandheld) {
                Bytes ack = EncodePadpAck(header, (header.flags & PADP_LONG_FORM) != 0);
                size_t fixed = (header.flags & PADP_LONG_FORM) != 0 ? 6 : 4;
                EXPECT_EQ(ack.size(), body.size()) << name;
                EXPECT_EQ(Bytes(ack.begin(), ack.begin() + fixed), Bytes(body.begin(), body.begin() + fixed)) << name;
                ++acks;
            }
        }
    }
    EXPECT_GT(fragments, 1000u);
    EXPECT_GT(acks, 100u);
}

// The handheld's wake-up as every serial recording shows it, and the
// desktops' answers read as CMP init.
TEST(SimulatorCodec, WakesUpAsTheRecordedHandhelds) {
    for (const std::string &name : RecordingNames()) {
        if (!IsSerialRecording(name))
            continue;
        std::vector<RecordedBytes> messages = RecordedMessages(name);
        ASSERT_GE(messages.size(), 2u) << name;
        ASSERT_TRUE(messages[0].fromHandheld && !messages[1].fromHandheld) << name;
        CmpPacket wakeup, init;
        ASSERT_TRUE(DecodeCmpPacket(AsBytes(messages[0].bytes), &wakeup)) << name;
        EXPECT_EQ(EncodeCmpPacket({CMP_WAKEUP, CMP_LONG_FORM, 1, 3, wakeup.baud}), AsBytes(messages[0].bytes)) << name;
        ASSERT_TRUE(DecodeCmpPacket(AsBytes(messages[1].bytes), &init)) << name;
        EXPECT_EQ(init.type, CMP_INIT) << name;
        EXPECT_NE(init.flags & CMP_CHANGE_SPEED, 0) << name;
        EXPECT_LE(init.baud, wakeup.baud) << name;
    }
}

TEST(SimulatorCodec, TakesAndRemakesEveryNetSyncMessageOfTheRecordings) {
    for (const std::string &name : RecordingNames()) {
        if (IsSerialRecording(name))
            continue;
        std::vector<RecordedBytes> packets = RecordedPackets(name);
        for (bool fromHandheld : {true, false}) {
            Bytes pending = Joined(packets, fromHandheld);
            std::vector<Bytes> taken;
            uint8_t transaction;
            Bytes message;
            while (TakeNetSyncMessage(&pending, &transaction, &message) == NETSYNC_MESSAGE)
                taken.push_back(EncodeNetSyncMessage(transaction, message));
            EXPECT_TRUE(pending.empty()) << name;
            EXPECT_TRUE(taken == Sent(packets, fromHandheld)) << name;
        }
    }
}

// Every request of every session decodes, its arguments filling it exactly;
// every response the handhelds sent is what the encoder makes of its parts.
TEST(SimulatorCodec, DecodesEveryRequestAndRemakesEveryResponse) {
    unsigned requests = 0, responses = 0;
    for (const std::string &name : RecordingNames()) {
        std::vector<RecordedBytes> messages = RecordedMessages(name);
        // The serial sessions open with two CMP packets, the network ones
        // with the handheld's greeting and two exchanges of their own.
        size_t opening = IsSerialRecording(name) ? 2 : 5;
        for (size_t i = opening; i < messages.size(); ++i) {
            const Bytes bytes = AsBytes(messages[i].bytes);
            if (!messages[i].fromHandheld) {
                DlpRequest request;
                EXPECT_TRUE(DecodeDlpRequest(bytes, &request)) << name << " " << Hex(bytes);
                ++requests;
                continue;
            }
            // The response's parts, taken apart here by the wrapper rules.
            DlpResponse response{(uint8_t)(bytes[0] & 0x7F), (uint16_t)(bytes[2] << 8 | bytes[3]), {}};
            size_t at = 4;
            for (unsigned n = 0; n < bytes[1]; ++n) {
                bool small = (bytes[at] & 0x80) != 0;
                size_t size = small ? (size_t)(bytes[at + 2] << 8 | bytes[at + 3]) : bytes[at + 1];
                size_t header = small ? 4 : 2;
                response.arguments.push_back(DlpArgument{(uint8_t)(bytes[at] & 0x7F),
                                                         Bytes(bytes.begin() + at + header,
                                                               bytes.begin() + at + header + size)});
                at += header + size;
            }
            EXPECT_EQ(EncodeDlpResponse(response), bytes) << name;
            ++responses;
        }
    }
    EXPECT_GT(requests, 500u);
    EXPECT_EQ(responses, requests);
}

TEST(SimulatorCodec, PassesOverWhatIsNotAnIntactSlpPacket) {
    Bytes good = EncodeSlpPacket({3, 3, SLP_TYPE_PADP, 7, {1, 2, 3}});
    Bytes badChecksum = good, badCrc = good, oversized = good;
    badChecksum[SLP_CHECKSUM_AT] ^= 1;
    badCrc.back() ^= 1;
    PutWord(oversized.data() + SLP_SIZE_AT, SLP_MAX_BODY + 1);
    oversized[SLP_CHECKSUM_AT] = SlpChecksum(oversized.data());
    struct Case {
        const char *what;
        Bytes before;
        unsigned badHeaders, badCrcs;
    };
    const Case cases[] = {
        {"noise", {0x00, 0xBE, 0xEF, 0x12, 0xBE}, 0, 0},
        {"a header whose checksum is wrong", badChecksum, 1, 0},
        {"a packet whose CRC is wrong", badCrc, 0, 1},
        {"a length past the largest body", oversized, 1, 0},
    };
    for (const Case &c : cases) {
        SlpReader reader{};
        reader.pending = c.before;
        reader.pending.insert(reader.pending.end(), good.begin(), good.end());
        SlpPacket packet;
        ASSERT_TRUE(TakeSlpPacket(&reader, &packet)) << c.what;
        EXPECT_EQ(packet.transaction, 7) << c.what;
        EXPECT_EQ(packet.body, (Bytes{1, 2, 3})) << c.what;
        EXPECT_TRUE(reader.pending.empty()) << c.what;
        EXPECT_EQ(reader.badHeaders, c.badHeaders) << c.what;
        EXPECT_EQ(reader.badCrcs, c.badCrcs) << c.what;
    }
    // A packet that has not all come is kept for the rest.
    SlpReader reader{};
    reader.pending.assign(good.begin(), good.end() - 1);
    SlpPacket packet;
    EXPECT_FALSE(TakeSlpPacket(&reader, &packet));
    reader.pending.push_back(good.back());
    EXPECT_TRUE(TakeSlpPacket(&reader, &packet));
}

TEST(SimulatorCodec, RefusesANetSyncHeaderItCannotBelieve) {
    struct Case {
        const char *what;
        Bytes bytes;
        NetSyncTake take;
    };
    const Case cases[] = {
        {"not all there", {1, 5, 0, 0, 0, 2, 0x10}, NETSYNC_NEED_MORE},
        {"another data type", {2, 5, 0, 0, 0, 2, 0x10, 0}, NETSYNC_BAD_HEADER},
        {"longer than any message", {1, 5, 0x00, 0x01, 0x00, 0x11}, NETSYNC_BAD_HEADER},
        {"as long as the longest", {1, 5, 0x00, 0x01, 0x00, 0x10}, NETSYNC_NEED_MORE},
    };
    for (const Case &c : cases) {
        Bytes pending = c.bytes;
        uint8_t transaction;
        Bytes message;
        EXPECT_EQ(TakeNetSyncMessage(&pending, &transaction, &message), c.take) << c.what;
    }
}

TEST(SimulatorCodec, RefusesARequestWhoseArgumentsRunPastIt) {
    const Bytes cases[] = {
        {0x10},                               // no argument count
        {0x20, 0x01, 0x21},                   // a wrapper cut short
        {0x20, 0x01, 0x21, 0x08, 1, 0, 0, 0}, // data cut short
        {0x20, 0x01, 0xA1, 0x00, 0x00},       // a small wrapper cut short
        {0x20, 0x01, 0x61, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0}, // a long wrapper past the end
        {0x2F, 0x02, 0x20, 0x02, 0x00, 0x00}, // two arguments, one there
    };
    for (const Bytes &bytes : cases) {
        DlpRequest request;
        EXPECT_FALSE(DecodeDlpRequest(bytes, &request)) << Hex(bytes);
    }
    DlpRequest request;
    ASSERT_TRUE(DecodeDlpRequest({0x2F, 0x01, 0x60, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03}, &request));
    ASSERT_EQ(request.arguments.size(), 1u);
    EXPECT_EQ(request.arguments[0].id, 0x20);
    EXPECT_EQ(request.arguments[0].data, (Bytes{0x00, 0x03}));
}

} // namespace
