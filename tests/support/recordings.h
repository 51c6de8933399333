// The recorded HotSync sessions of tests/link/recordings/ (see the README
// there), read as the tests need them: the events in order, and each
// direction's bytes cut into packets or messages by a reader of the tests'
// own, so that the protocol code under test is held against bytes it did not
// cut itself.
#pragma once

#include <string>
#include <vector>

struct RecordedEvent {
    bool fromHandheld; // "read": the desktop received it
    std::string bytes;
};

// "read-veltrin.serial-net" and the like: the file names without ".json".
std::vector<std::string> RecordingNames();
std::vector<RecordedEvent> LoadRecording(const std::string &name);

enum RecordedFraming { RECORDED_SERIAL, RECORDED_NETSYNC };
// From the middle word of the name: .serial-net is serial, .net and .usb NetSync.
RecordedFraming FramingOf(const std::string &name);

// Everything one side sent, in order.
std::string SentBy(const std::vector<RecordedEvent> &events, bool handheld);

// Serial: each SLP packet whole (signature to CRC), found by its signature and
// the length at bytes 6-7. Bytes outside packets are left out.
std::vector<std::string> SerialPackets(const std::string &bytes);
// NetSync: each message's bytes after its 6-byte header.
std::vector<std::string> NetSyncMessages(const std::string &bytes);

// The bytes of a hexadecimal text such as "beefed03".
std::string FromHex(const std::string &hex);
std::string ToHex(const std::string &bytes);
