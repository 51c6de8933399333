// A peer of the tests' own that misbehaves on purpose, for the tests that
// hold veltrin-sync --listen against hostile and broken handhelds. What it
// sends is made by the tests' framing rules (framing.h) or taken from the
// recorded sessions, nothing of the server's code. Each behaviour runs in a
// thread of its own on a connected descriptor until it is done, the other
// side closes, or the peer is stopped; meanwhile whatever the other side
// sends is read and dropped, so that its writes never wait on us.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class HostilePeer {
  public:
    // Takes the descriptor, which it closes when it goes.
    explicit HostilePeer(int fd);
    ~HostilePeer();
    HostilePeer(const HostilePeer &) = delete;
    HostilePeer &operator=(const HostilePeer &) = delete;

    // Sends nothing.
    void Silent();
    // Sends the bytes one at a time, gapMs apart, then nothing more.
    void Dribble(const std::string &bytes, int gapMs);
    // Sends unit again and again, as fast as the connection takes it, at
    // most for seconds.
    void Flood(const std::string &unit, double seconds);

    // Ends the behaviour and closes the connection.
    void Stop();
    // The other side has closed the connection (or reset it).
    bool ClosedByOtherSide() const { return closedByOtherSide_; }

  private:
    void Run(const std::string &bytes, int gapMs, double seconds, bool repeat);
    // Reads and drops what came; false once the other side has closed.
    bool Drain();

    int fd_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> closedByOtherSide_{false};
};

// Sends the bytes on the connection and closes it, at once.
void SendAndHangUp(int fd, const std::string &bytes);

// The bytes a serial handheld begins with: its loopback tests and its first
// wake-up, as the recorded handheld sent them.
std::string SerialWakeUpBytes();
// A network handheld's first opening message, as the recorded one sent it.
std::string NetSyncFirstOpeningBytes();
// SLP packets that begin with the signature but whose header sums are wrong.
std::string BadSlpHeaders();
// A PADP tickle of the handheld, in its SLP packet.
std::string SlpTickle();
