// The hostile peer's behaviours, over a socket in non-blocking use.
#include "hostile_peer.h"

#include "framing.h"
#include "recordings.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

typedef std::chrono::steady_clock Clock;

const int TICK_MS = 2;

} // namespace

HostilePeer::HostilePeer(int fd) : fd_(fd) { fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK); }

HostilePeer::~HostilePeer() { Stop(); }

void HostilePeer::Silent() { thread_ = std::thread(&HostilePeer::Run, this, std::string(), 0, 1e9, false); }

void HostilePeer::Dribble(const std::string &bytes, int gapMs) {
    thread_ = std::thread(&HostilePeer::Run, this, bytes, gapMs, 1e9, false);
}

void HostilePeer::Flood(const std::string &unit, double seconds) {
    thread_ = std::thread(&HostilePeer::Run, this, unit, 0, seconds, true);
}

void HostilePeer::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

bool HostilePeer::Drain() {
    char chunk[4096];
    for (;;) {
        ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closedByOtherSide_ = true;
            return false;
        }
        return true;
    }
}

// Sends bytes (once, or again and again) gapMs apart byte by byte, or as
// fast as they go; drains what comes; ends at stop, on the other side's
// close, or after seconds.
void HostilePeer::Run(const std::string &bytes, int gapMs, double seconds, bool repeat) {
    Clock::time_point until = Clock::now() + std::chrono::milliseconds((long long)(seconds * 1000));
    Clock::time_point next = Clock::now();
    size_t sent = 0;
    while (!stop_ && Clock::now() < until && Drain()) {
        if (repeat && sent == bytes.size())
            sent = 0;
        bool due = sent < bytes.size() && Clock::now() >= next;
        if (due) {
            size_t size = gapMs > 0 ? 1 : bytes.size() - sent;
            ssize_t wrote = send(fd_, bytes.data() + sent, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (wrote > 0)
                sent += (size_t)wrote;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                // A connection closed with bytes of ours unread is reset.
                closedByOtherSide_ = errno == EPIPE || errno == ECONNRESET;
                return;
            }
            next = Clock::now() + std::chrono::milliseconds(gapMs);
            if (repeat && wrote > 0)
                continue; // as fast as it goes
        }
        pollfd waiting{fd_, POLLIN, 0};
        poll(&waiting, 1, TICK_MS);
    }
}

void SendAndHangUp(int fd, const std::string &bytes) {
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    close(fd);
}

std::string SerialWakeUpBytes() {
    std::string start;
    for (const std::string &packet : SerialPackets(SentBy(LoadRecording("read-veltrin.serial-net"), true))) {
        start += packet;
        if (SlpTransaction(packet) == 0xFF)
            break;
    }
    return start;
}

std::string NetSyncFirstOpeningBytes() {
    std::vector<std::string> messages = NetSyncMessages(SentBy(LoadRecording("no-op-test.net"), true));
    return MakeNetSyncMessage(0xFF, messages.at(0));
}

std::string BadSlpHeaders() {
    std::string packet = MakeSlpPacket(SLP_PADP, 1, MakePadpBody(PADP_TICKLE_FRAGMENT, 0xC0, 0, ""));
    packet[9] = (char)(packet[9] + 1); // the header's sum
    return packet;
}

std::string SlpTickle() { return MakeSlpPacket(SLP_PADP, 0, MakePadpBody(PADP_TICKLE_FRAGMENT, 0xC0, 0, "")); }
