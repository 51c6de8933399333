// The recorded HotSync of maps (read-veltrin) as the simulator's tests play
// it: the handheld folder and user that the recorded handheld held, and the
// session over a serial line and, built from it, over the network.
#pragma once

#include "recorded_sessions.h"

#include <string>
#include <vector>

// The options that make the simulator's user the recorded one.
extern const std::vector<std::string> RECORDED_USER;

// Writes the sample handheld into folder as the recorded handheld held it.
void MakeRecordedHandheld(const std::string &folder);

// The serial session, repeats dropped.
std::vector<RecordedPacket> SerialSession();
// The same HotSync as a network one: the opening of a recorded network
// session, then the DLP messages of the serial one in NetSync messages whose
// transactions go on from the opening's.
std::vector<RecordedPacket> NetSession();

// Where the k-th packet the handheld sends (from 1) stands in a session.
size_t HandheldPacketAt(const std::vector<RecordedPacket> &session, size_t k);
