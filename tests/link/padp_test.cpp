// PADP: putting fragments together (repeats, gaps, hostile lengths), and the
// transfer over a socket: acknowledgements as the recorded desktop sent them,
// only a fragment's own acknowledgement taken, retransmission, repetitions
// acknowledged again, time-outs (a whole message's too), an abort.
#include "link/link_stop.h"
#include "link/padp_link.h"
#include "support/case_names.h"
#include "support/hotsync/framing.h"
#include "support/hotsync/read_veltrin.h"
#include "support/hotsync/recordings.h"
#include "support/socket_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- putting a message together ---

struct Piece {
    uint8_t flags;
    uint32_t size; // total in the first, offset in the others
    size_t length; // of the payload
    FragmentResult expected;
};

struct AssemblyCase {
    const char *name;
    std::vector<Piece> pieces;
    size_t finalLength;
};

class PadpAssembling : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(PadpAssembling, TakesEachPieceOnce) {
    PadpAssembly assembly;
    std::string payload(2048, 'x');
    for (size_t i = 0; i < GetParam().pieces.size(); ++i) {
        const Piece &piece = GetParam().pieces[i];
        PadpHeader header{PADP_DATA, piece.flags, piece.size, PADP_SHORT_HEADER};
        EXPECT_EQ(TakePadpFragment(&assembly, header, (const uint8_t *)payload.data(), piece.length), piece.expected)
            << "piece " << i;
    }
    EXPECT_EQ(assembly.data.size(), GetParam().finalLength);
}

const uint8_t F = PADP_FIRST, L = PADP_LAST, FL = PADP_FIRST | PADP_LAST;

INSTANTIATE_TEST_SUITE_P(
    Cases, PadpAssembling,
    ::testing::Values(
        AssemblyCase{"one_piece", {{FL, 10, 10, FRAGMENT_COMPLETE}}, 10},
        AssemblyCase{"three_pieces",
                     {{F, 2100, 1024, FRAGMENT_TAKEN}, {0, 1024, 1024, FRAGMENT_TAKEN}, {L, 2048, 52, FRAGMENT_COMPLETE}},
                     2100},
        AssemblyCase{"repeats_are_not_taken_twice",
                     {{F, 1500, 1024, FRAGMENT_TAKEN},
                      {F, 1500, 1024, FRAGMENT_REPEATED},
                      {L, 1024, 476, FRAGMENT_COMPLETE},
                      {L, 1024, 476, FRAGMENT_REPEATED}},
                     1500},
        AssemblyCase{"a_gap_waits_for_the_missing_piece",
                     {{F, 2100, 1024, FRAGMENT_TAKEN},
                      {L, 2048, 52, FRAGMENT_AHEAD},
                      {0, 1024, 1024, FRAGMENT_TAKEN},
                      {L, 2048, 52, FRAGMENT_COMPLETE}},
                     2100},
        AssemblyCase{"no_first_piece_yet", {{L, 1024, 10, FRAGMENT_AHEAD}}, 0},
        AssemblyCase{"longer_than_announced", {{F, 100, 1024, FRAGMENT_MALFORMED}}, 0},
        AssemblyCase{"last_piece_short_of_the_length", {{F, 2000, 1024, FRAGMENT_TAKEN}, {L, 1024, 10, FRAGMENT_MALFORMED}},
                     1024},
        AssemblyCase{"piece_past_the_length", {{F, 1100, 1024, FRAGMENT_TAKEN}, {0, 1024, 1024, FRAGMENT_MALFORMED}},
                     1024},
        AssemblyCase{"empty_middle_piece", {{F, 2000, 1024, FRAGMENT_TAKEN}, {0, 1024, 0, FRAGMENT_MALFORMED}}, 1024}),
    CaseName());

TEST(PadpAssembly, RefusesAMessagePastTheLimitBeforeAllocating) {
    PadpAssembly assembly;
    PadpHeader header{PADP_DATA, PADP_FIRST | PADP_LONG_FORM, 0x7FFFFFFF, PADP_LONG_HEADER};
    uint8_t payload[16] = {};
    EXPECT_EQ(TakePadpFragment(&assembly, header, payload, sizeof payload), FRAGMENT_TOO_LARGE);
    EXPECT_EQ(assembly.data.capacity(), 0u);
    header.size = LINK_MAX_MESSAGE_SIZE + 1;
    EXPECT_EQ(TakePadpFragment(&assembly, header, payload, sizeof payload), FRAGMENT_TOO_LARGE);
    header.size = LINK_MAX_MESSAGE_SIZE;
    EXPECT_EQ(TakePadpFragment(&assembly, header, payload, sizeof payload), FRAGMENT_TAKEN);
}

TEST(PadpHeader, ShortAndLongForms) {
    PadpHeader header;
    const uint8_t shortForm[] = {0x01, 0x80, 0x0d, 0x90};
    ASSERT_TRUE(DecodePadpHeader(shortForm, sizeof shortForm, &header));
    EXPECT_EQ(header.size, 0x0d90u);
    EXPECT_EQ(header.headerSize, 4u);
    const uint8_t longForm[] = {0x01, 0x90, 0x00, 0x01, 0x04, 0x5e};
    ASSERT_TRUE(DecodePadpHeader(longForm, sizeof longForm, &header));
    EXPECT_EQ(header.size, 0x1045eu);
    EXPECT_EQ(header.headerSize, 6u);
    EXPECT_FALSE(DecodePadpHeader(longForm, 5, &header));
    EXPECT_FALSE(DecodePadpHeader(shortForm, 3, &header));
    uint8_t out[6];
    EXPECT_EQ(EncodePadpHeader(AcknowledgementOf(header), out), 6u);
    EXPECT_EQ(ToHex(std::string((const char *)out, 6)), "02900001045e");
}

// --- over a socket ---

class PadpTransfer : public ::testing::Test {
  protected:
    SocketPeer peer;
    PadpLink link;
    void SetUp() override {
        link.stream = peer.desktop();
        link.timing = QuickTiming();
        ClearLinkStop();
    }
    void TearDown() override { ClearLinkStop(); }
    LinkStatus Send(uint8_t transaction, const std::string &message) {
        return SendPadpMessage(&link, transaction, (const uint8_t *)message.data(), message.size());
    }
    LinkStatus Receive(uint8_t transaction, std::string *message) {
        LinkMessage received;
        LinkStatus status = ReceivePadpMessage(&link, false, &transaction, &received,
                                               DeadlineAfter(link.timing.replyTimeoutMs));
        message->assign(received.begin(), received.end());
        return status;
    }
};

TEST_F(PadpTransfer, ReceivesAFragmentedAnswerAcknowledgingEachPieceAsRecorded) {
    // The answer to the first record read, in four fragments, and its repeats.
    std::vector<std::string> fragments = RecordedPadpAll(true, PADP_DATA, 6);
    ASSERT_EQ(fragments.size(), 4u);
    std::string expected;
    for (size_t i = 0; i < fragments.size(); ++i) {
        peer.Send(i + 1 < fragments.size() ? fragments[i] + fragments[i] : fragments[i]); // repeated, as the emulator did
        expected += PayloadOf(fragments[i]);
    }
    std::string message;
    ASSERT_EQ(Receive(6, &message), LINK_OK);
    EXPECT_EQ(ToHex(message), ToHex(expected));
    std::vector<std::string> recorded = RecordedPadpAll(false, PADP_ACK, 6);
    ASSERT_EQ(recorded.size(), 4u);
    std::string acks;
    for (size_t i = 0; i < recorded.size(); ++i)
        acks += i + 1 < recorded.size() ? recorded[i] + recorded[i] : recorded[i];
    EXPECT_EQ(ToHex(peer.Take()), ToHex(acks));
}

TEST_F(PadpTransfer, SendsARequestAndTakesItsAcknowledgement) {
    std::string request = RecordedPadp(false, PADP_DATA, 1, PADP_FIRST | PADP_LAST);
    peer.Send(RecordedPadp(true, PADP_ACK, 1, PADP_FIRST | PADP_LAST));
    EXPECT_EQ(Send(1, PayloadOf(request)), LINK_OK);
    EXPECT_EQ(ToHex(peer.Take()), ToHex(request));
}

TEST_F(PadpTransfer, SendsAgainUntilAcknowledgedThenGivesUp) {
    std::string request = RecordedPadp(false, PADP_DATA, 1, PADP_FIRST | PADP_LAST);
    int64_t started = MonotonicMilliseconds();
    EXPECT_EQ(Send(1, PayloadOf(request)), LINK_NO_ACK);
    EXPECT_GE(MonotonicMilliseconds() - started, 3 * 40);
    EXPECT_EQ(ToHex(peer.Take()), ToHex(request + request + request));
}

TEST_F(PadpTransfer, TakesOnlyTheAcknowledgementOfItsOwnTransaction) {
    // While transaction 2's request waits, an acknowledgement of transaction
    // 1 comes (the handheld repeating one, say): the request is not
    // acknowledged by it and goes out again, every time allowed.
    std::string request = RecordedPadp(false, PADP_DATA, 2, PADP_FIRST | PADP_LAST);
    std::string staleAck = RecordedPadp(true, PADP_ACK, 1, PADP_FIRST | PADP_LAST);
    peer.Send(staleAck);
    EXPECT_EQ(Send(2, PayloadOf(request)), LINK_NO_ACK);
    EXPECT_EQ(ToHex(peer.Take()), ToHex(request + request + request));
    // With its own acknowledgement after the other one, it went out once.
    peer.Send(staleAck + RecordedPadp(true, PADP_ACK, 2, PADP_FIRST | PADP_LAST));
    EXPECT_EQ(Send(2, PayloadOf(request)), LINK_OK);
    EXPECT_EQ(ToHex(peer.Take()), ToHex(request));
}

TEST_F(PadpTransfer, CutsALongMessageIntoFragments) {
    std::string message(2500, 'm');
    for (unsigned offset : {0u, 1024u, 2048u}) {
        unsigned flags = offset == 0 ? PADP_FIRST : offset == 2048 ? PADP_LAST : 0;
        peer.Send(MakeSlpPacket(2, 9, MakePadpBody(PADP_ACK, flags, offset == 0 ? 2500 : offset, "")));
    }
    EXPECT_EQ(Send(9, message), LINK_OK);
    std::string expected = MakeSlpPacket(2, 9, MakePadpBody(PADP_DATA, PADP_FIRST, 2500, message.substr(0, 1024))) +
                           MakeSlpPacket(2, 9, MakePadpBody(PADP_DATA, 0, 1024, message.substr(1024, 1024))) +
                           MakeSlpPacket(2, 9, MakePadpBody(PADP_DATA, PADP_LAST, 2048, message.substr(2048)));
    EXPECT_EQ(ToHex(peer.Take()), ToHex(expected));
}

TEST_F(PadpTransfer, WhileWaitingAcknowledgesRepeatsButNotAnAnswerAhead) {
    // The handheld repeats its answer to transaction 1 and, before the
    // acknowledgement of transaction 2, sends an answer for 2 that must come again.
    std::string oldAnswer = RecordedPadp(true, PADP_DATA, 1, PADP_FIRST | PADP_LAST);
    std::string early = MakeSlpPacket(2, 2, MakePadpBody(PADP_DATA, PADP_FIRST | PADP_LAST, 4, FromHex("90000000")));
    peer.Send(oldAnswer + early + RecordedPadp(true, PADP_ACK, 2, PADP_FIRST | PADP_LAST));
    std::string request = RecordedPadp(false, PADP_DATA, 2, PADP_FIRST | PADP_LAST);
    ASSERT_EQ(Send(2, PayloadOf(request)), LINK_OK);
    EXPECT_EQ(ToHex(peer.Take()), ToHex(request + RecordedPadp(false, PADP_ACK, 1, PADP_FIRST | PADP_LAST)));
    peer.Send(early);
    std::string message;
    ASSERT_EQ(Receive(2, &message), LINK_OK);
    EXPECT_EQ(ToHex(message), "90000000");
}

TEST_F(PadpTransfer, AcknowledgesOtherTransactionsWithoutTakingThem) {
    std::string stale = RecordedPadp(true, PADP_DATA, 1, PADP_FIRST | PADP_LAST);
    std::string answer = RecordedPadp(true, PADP_DATA, 2, PADP_FIRST | PADP_LAST);
    peer.Send(stale + MakeSlpPacket(3, 7, "") + answer);
    std::string message;
    ASSERT_EQ(Receive(2, &message), LINK_OK);
    EXPECT_EQ(message, PayloadOf(answer));
    EXPECT_EQ(ToHex(peer.Take()), ToHex(RecordedPadp(false, PADP_ACK, 1, PADP_FIRST | PADP_LAST) +
                                        RecordedPadp(false, PADP_ACK, 2, PADP_FIRST | PADP_LAST)));
}

struct FailureCase {
    const char *name;
    std::string handheld; // what the handheld sends, then it is silent or hangs up
    bool hangUp;
    LinkStatus expected;
};

class PadpReceiveFailure : public PadpTransfer, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PadpReceiveFailure, EndsWithoutWaitingLonger) {
    peer.Send(GetParam().handheld);
    if (GetParam().hangUp)
        peer.Close();
    int64_t started = MonotonicMilliseconds();
    std::string message;
    EXPECT_EQ(Receive(4, &message), GetParam().expected);
    EXPECT_LT(MonotonicMilliseconds() - started, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PadpReceiveFailure,
    ::testing::Values(
        FailureCase{"silence", "", false, LINK_TIMED_OUT},
        FailureCase{"silence_after_the_first_piece",
                    MakeSlpPacket(2, 4, MakePadpBody(PADP_DATA, PADP_FIRST, 2000, std::string(1024, 'a'))), false,
                    LINK_TIMED_OUT},
        FailureCase{"hang_up", "", true, LINK_CLOSED},
        FailureCase{"abort", MakeSlpPacket(2, 4, MakePadpBody(PADP_ABORT, PADP_FIRST | PADP_LAST, 0, "")), false,
                    LINK_ABORTED},
        FailureCase{"announced_past_the_limit",
                    MakeSlpPacket(2, 4, MakePadpBody(PADP_DATA, PADP_FIRST | PADP_LONG_FORM, 0x40000000, "big")), false,
                    LINK_TOO_LARGE},
        FailureCase{"pieces_that_do_not_fit",
                    MakeSlpPacket(2, 4, MakePadpBody(PADP_DATA, PADP_FIRST | PADP_LAST, 2, "three")), false,
                    LINK_GARBLED}),
    CaseName());

// Fragments of one byte, each well within the reply time-out of the one
// before: the message announced of 500 bytes must still come whole within
// its allowance (200 ms and 2 ms a byte), or the wait ends.
TEST_F(PadpTransfer, AMessageMustComeWholeWithinItsAllowanceHoweverItsFragmentsCome) {
    const uint32_t TOTAL = 500;
    std::atomic<bool> done{false};
    std::thread handheld([&] {
        for (uint32_t offset = 0; offset < TOTAL && !done; ++offset) {
            unsigned flags = (offset == 0 ? PADP_FIRST_FLAG : 0) | (offset + 1 == TOTAL ? PADP_LAST_FLAG : 0);
            peer.Send(MakeSlpPacket(SLP_PADP, 4, MakePadpBody(PADP_DATA_FRAGMENT, flags, offset == 0 ? TOTAL : offset, "m")));
            std::this_thread::sleep_for(std::chrono::milliseconds(link.timing.replyTimeoutMs / 4));
        }
    });
    std::string message;
    EXPECT_EQ(Receive(4, &message), LINK_TIMED_OUT);
    done = true;
    handheld.join();
}

TEST_F(PadpTransfer, AStopRequestEndsTheWaitAtOnce) {
    link.timing.replyTimeoutMs = 60000;
    RequestLinkStop();
    std::string message;
    EXPECT_EQ(Receive(4, &message), LINK_STOPPED);
}

TEST_F(PadpTransfer, TickleIsAnUnacknowledgedEmptyFragment) {
    EXPECT_EQ(SendPadpTickle(&link, 5), LINK_OK);
    EXPECT_EQ(ToHex(peer.Take()), ToHex(MakeSlpPacket(2, 5, MakePadpBody(PADP_TICKLE, PADP_FIRST | PADP_LAST, 0, ""))));
}

} // namespace
