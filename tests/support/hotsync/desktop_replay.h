// The desktop's side of a recorded session played to a handheld (the
// simulator) over the test's end of the connection: every desktop packet is
// sent once each handheld packet before it has come and is the recorded one,
// byte for byte but for what the protocol leaves open (the two unused bytes
// of a handheld's short acknowledgement, whose CRC is then checked by the
// rules, and the handheld's own address in a network HotSync's opening).
#pragma once

#include "framed_connection.h"
#include "recordings.h"

#include <vector>

// Plays the packets of the session from first up to (not including) end;
// a handheld packet that does not come, or differs, fails the test.
void ReplayDesktop(FramedConnection *handheld, const std::vector<RecordedBytes> &session, size_t first, size_t end);
