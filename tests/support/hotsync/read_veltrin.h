// The recorded HotSync of maps (read-veltrin, a real Palm OS handheld holding
// the sample handheld's maps) as the tests of both sides play it: its
// packets, its exchanges of request and answer, and the same HotSync as a
// network one.
#pragma once

#include "recordings.h"

#include <string>
#include <vector>

// The serial session, each packet once (repeats dropped), both sides in order.
const std::vector<RecordedBytes> &SerialSession();
// The same HotSync as a network one: the opening of a recorded network
// session, then the DLP messages of the serial one in NetSync messages whose
// transactions go on from the opening's.
std::vector<RecordedBytes> NetSession();
// Where the k-th packet the handheld sends (from 1) stands in a session.
size_t HandheldPacketAt(const std::vector<RecordedBytes> &session, size_t k);
// The handheld's packets of a session before the one at end.
size_t HandheldPacketsBefore(const std::vector<RecordedBytes> &session, size_t end);

// The packets of one side of the serial session, each once, in order.
const std::vector<std::string> &ReadVeltrinPackets(bool handheld);
// The first packet of that side with the PADP type, transaction id and
// flags; fails the test when there is none.
std::string RecordedPadp(bool handheld, unsigned padpType, unsigned transaction, unsigned flags);
// All packets of that side with the PADP type and transaction id, in order.
std::vector<std::string> RecordedPadpAll(bool handheld, unsigned padpType, unsigned transaction);
// A packet's PADP payload (after a 4-byte fragment header).
std::string PayloadOf(const std::string &packet);

// The recorded requests and answers, as DLP messages.
struct RecordedExchange {
    unsigned transaction;
    std::string request;
    std::string answer;
    std::vector<std::string> handheldPackets; // every handheld packet of that transaction, repeats and all
};
const std::vector<RecordedExchange> &ReadVeltrinExchanges();
