// Reading and writing the test's end of a connection.
#include "framed_connection.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool WaitFor(int fd, short events, double seconds) {
    pollfd waiting{fd, events, 0};
    return poll(&waiting, 1, seconds <= 0 ? 0 : (int)(seconds * 1000) + 1) > 0;
}

typedef std::chrono::steady_clock Clock;

Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double SecondsLeft(Clock::time_point until) { return std::chrono::duration<double>(until - Clock::now()).count(); }

} // namespace

void FramedConnection::Attach(int fd) {
    Close();
    fd_ = fd;
}

void FramedConnection::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    pending_.clear();
}

bool FramedConnection::ReadMore(double seconds) {
    if (fd_ < 0 || !WaitFor(fd_, POLLIN, seconds))
        return false;
    char chunk[4096];
    ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    pending_.append(chunk, (size_t)got);
    return true;
}

bool FramedConnection::NextPacket(std::string *packet, PacketCheck *check, double seconds) {
    Clock::time_point until = After(seconds);
    for (;;) {
        size_t length;
        *check = serial_ ? CheckSlpPacket(pending_, &length) : CheckNetSyncMessage(pending_, &length);
        if (*check != PACKET_INCOMPLETE) {
            if (length == 0)
                length = pending_.size();
            *packet = pending_.substr(0, length);
            pending_.erase(0, length);
            return true;
        }
        double left = SecondsLeft(until);
        if (left <= 0 || !ReadMore(left))
            return false;
    }
}

bool FramedConnection::NextBytes(size_t count, std::string *bytes, double seconds) {
    Clock::time_point until = After(seconds);
    while (pending_.size() < count) {
        double left = SecondsLeft(until);
        if (left <= 0 || !ReadMore(left))
            return false;
    }
    *bytes = pending_.substr(0, count);
    pending_.erase(0, count);
    return true;
}

bool FramedConnection::ClosesWithin(double seconds) {
    if (!pending_.empty() || fd_ < 0 || !WaitFor(fd_, POLLIN, seconds))
        return false;
    char byte;
    ssize_t got = read(fd_, &byte, 1);
    return got == 0 || (got < 0 && errno == EIO); // EIO: a terminal whose other side closed
}

bool FramedConnection::Send(const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send() on a socket, so that a peer gone away is no SIGPIPE; write() on a terminal.
        ssize_t wrote = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == ENOTSOCK)
            wrote = write(fd_, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && (errno == EAGAIN || errno == EINTR)) {
            WaitFor(fd_, POLLOUT, 5);
            continue;
        }
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}
