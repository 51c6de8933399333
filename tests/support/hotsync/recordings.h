// The recorded HotSync sessions of tests/fixtures/hotsync-recordings/ (see
// the README there), read as the tests need them: the events in order, and
// the packets and messages each side sent, cut by the framing rules of
// framing.h, so that neither the desktop's protocol code nor the simulator's
// is held against bytes it cut itself.
#pragma once

#include <string>
#include <vector>

// Bytes one side sent: an event of a recording (one read or write call), a
// whole packet, or a whole message.
struct RecordedBytes {
    bool fromHandheld; // "read" in a recording: the desktop received it
    std::string bytes;
};

// "read-veltrin.serial-net" and the like: the file names without ".json", sorted.
std::vector<std::string> RecordingNames();
// From the middle word of the name: .serial-net is serial, .net and .usb NetSync.
bool IsSerialRecording(const std::string &name);

std::vector<RecordedBytes> LoadRecording(const std::string &name);
// Everything one side sent, in order.
std::string SentBy(const std::vector<RecordedBytes> &events, bool handheld);

// The packets of a session (SLP packets or NetSync messages with their
// header) in the order they were complete. Bytes that are no packet fail
// the test.
std::vector<RecordedBytes> RecordedPackets(const std::string &name);
// Without the packets a side sent again (retransmissions, and the repeated
// acknowledgements that answered them).
std::vector<RecordedBytes> WithoutRepeats(const std::vector<RecordedBytes> &packets);
// The DLP messages (and CMP packets) of a session, put together from its
// PADP data fragments (retransmissions dropped) or taken out of its NetSync
// messages.
std::vector<RecordedBytes> RecordedMessages(const std::string &name);

// The bytes of a hexadecimal text such as "beefed03", and back.
std::string FromHex(const std::string &hex);
std::string ToHex(const std::string &bytes);
