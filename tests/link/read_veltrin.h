// The packets of the recorded read-veltrin session, for the tests of the
// serial layers: each packet once, in the order it was first sent.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string> &ReadVeltrinPackets(bool handheld);

// The first packet of that side with the PADP type, transaction id and
// flags; fails the test when there is none.
std::string RecordedPadp(bool handheld, unsigned padpType, unsigned transaction, unsigned flags);
// All packets of that side with the PADP type and transaction id, in order.
std::vector<std::string> RecordedPadpAll(bool handheld, unsigned padpType, unsigned transaction);
// Its PADP payload (after the 4-byte fragment header).
std::string PayloadOf(const std::string &packet);
