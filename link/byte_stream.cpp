// Reads and writes with deadlines over a non-blocking descriptor, waiting in
// poll() on the descriptor, the stop request and the listener to turn away;
// or, without a descriptor, over bytes in memory.
#include "link/byte_stream.h"
#include "link/link_stop.h"
#include "link/link_timing.h"
#include "link/socket_accept.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A wait with a deadline that has lasted this long is told of, once.
const int64_t LONG_WAIT_MS = 3000;

// The poll's timeout, shortened to end when a long wait is to be told of.
int TellingTimeout(int timeout, int64_t tellAt) {
    int64_t untilTold = tellAt - MonotonicMilliseconds();
    if (untilTold < 0)
        untilTold = 0;
    return timeout < 0 || untilTold < timeout ? (int)untilTold : timeout;
}

void TellLongWait(const ByteStream &stream, Deadline deadline) {
    int64_t left = (deadline - MonotonicMilliseconds() + 999) / 1000;
    stream.news("waiting for the handheld: it has said nothing for " + std::to_string(LONG_WAIT_MS / 1000) +
                " seconds; up to " + std::to_string(left) + (left == 1 ? " second" : " seconds") + " more");
}

LinkStatus ReadFromMemory(ByteStream *stream, uint8_t *data, size_t size, size_t *read) {
    size_t left = stream->incomingSize - stream->incomingTaken;
    if (left == 0)
        return LINK_CLOSED;
    *read = size < left ? size : left;
    if (*read > 0)
        std::memcpy(data, stream->incoming + stream->incomingTaken, *read);
    stream->incomingTaken += *read;
    return LINK_OK;
}

} // namespace

int64_t MonotonicMilliseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

Deadline DeadlineAfter(int milliseconds) {
    return milliseconds < 0 ? NO_DEADLINE : MonotonicMilliseconds() + milliseconds;
}

Deadline EarlierDeadline(Deadline a, Deadline b) { return a < b ? a : b; }

int PollTimeout(Deadline deadline) {
    if (deadline == NO_DEADLINE)
        return -1;
    int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0)
        return 0;
    return left > 60000 ? 60000 : (int)left;
}

namespace {

// Where a wait ends by itself: its deadline or the stream's bound
// (LINK_TIMED_OUT), or the grace a stop request leaves an exchange
// (LINK_STOPPED), whichever comes first.
struct WaitEnd {
    Deadline at;
    LinkStatus status;
};

WaitEnd EndOfWait(const ByteStream &stream, Deadline deadline) {
    WaitEnd end{EarlierDeadline(deadline, stream.bound), LINK_TIMED_OUT};
    if (LinkStopRequested()) {
        Deadline graceOver = stream.stopWakes ? 0 : LinkStopRequestedAt() + LINK_STOP_GRACE_MS;
        if (graceOver <= end.at)
            end = WaitEnd{graceOver, LINK_STOPPED};
    }
    return end;
}

} // namespace

LinkStatus WaitForStream(ByteStream *stream, short events, Deadline deadline) {
    int64_t tellAt = MonotonicMilliseconds() + LONG_WAIT_MS;
    bool tellable = stream->news != nullptr && deadline != NO_DEADLINE;
    while (true) {
        WaitEnd end = EndOfWait(*stream, deadline);
        int64_t now = MonotonicMilliseconds();
        if (now >= end.at)
            return end.status;
        struct pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {stream->fd, events, 0};
        int stopAt = -1, listenerAt = -1;
        if (!LinkStopRequested() && LinkStopDescriptor() >= 0) {
            stopAt = (int)count;
            fds[count++] = {LinkStopDescriptor(), POLLIN, 0};
        }
        // Before a connection may be replaced, the ones that come wait unseen.
        bool replacing = stream->replaceableAt != NO_DEADLINE;
        Deadline wake = end.at;
        if (stream->turnAwayFd >= 0 && replacing && now < stream->replaceableAt)
            wake = EarlierDeadline(wake, stream->replaceableAt);
        else if (stream->turnAwayFd >= 0) {
            listenerAt = (int)count;
            fds[count++] = {stream->turnAwayFd, POLLIN, 0};
        }
        int timeout = PollTimeout(wake);
        if (tellable)
            timeout = TellingTimeout(timeout, tellAt);
        int ready = poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            return LINK_FAILED;
        if (ready <= 0) {
            if (tellable && MonotonicMilliseconds() >= tellAt) {
                TellLongWait(*stream, end.at);
                tellable = false;
            }
            continue;
        }
        if (stopAt >= 0 && (fds[stopAt].revents & POLLIN))
            continue; // the stop is weighed at the top, by the stream's rule
        bool waiting = listenerAt >= 0 && (fds[listenerAt].revents & POLLIN);
        if (waiting && replacing)
            return LINK_REPLACED;
        // What the stream has to say comes before the connections waiting
        // behind it: an emulator that closed its first connection and opened
        // its HotSync's is told by the first one's end, and the second is
        // then the next to be taken, not turned away.
        if (fds[0].revents != 0)
            return LINK_OK;
        if (waiting)
            TurnAwayConnections(stream->turnAwayFd, stream->turnAwayTold, stream->turnedAway);
    }
}

LinkStatus ReadSome(ByteStream *stream, uint8_t *data, size_t size, size_t *read, Deadline deadline) {
    *read = 0;
    if (stream->peeked && size > 0) {
        data[0] = stream->peekedByte;
        stream->peeked = false;
        *read = 1;
        return LINK_OK;
    }
    if (stream->inMemory)
        return ReadFromMemory(stream, data, size, read);
    while (true) {
        LinkStatus waited = WaitForStream(stream, POLLIN, deadline);
        if (waited != LINK_OK)
            return waited;
        ssize_t got = ::read(stream->fd, data, size);
        if (got > 0) {
            *read = (size_t)got;
            return LINK_OK;
        }
        if (got == 0)
            return LINK_CLOSED;
        if (errno == ECONNRESET || errno == EPIPE || errno == EIO)
            return LINK_CLOSED; // a reset socket, a serial line hung up
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return LINK_FAILED;
    }
}

LinkStatus PeekByte(ByteStream *stream, uint8_t *byte, Deadline deadline) {
    if (stream->peeked) {
        *byte = stream->peekedByte;
        return LINK_OK;
    }
    size_t read = 0;
    LinkStatus status = ReadSome(stream, &stream->peekedByte, 1, &read, deadline);
    stream->peeked = status == LINK_OK && read == 1;
    *byte = stream->peekedByte;
    return status;
}

LinkStatus WriteAll(ByteStream *stream, const uint8_t *data, size_t size, Deadline deadline) {
    if (stream->inMemory) {
        stream->written += size;
        return LINK_OK;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t wrote = stream->socket ? send(stream->fd, data + done, size - done, MSG_NOSIGNAL)
                                       : write(stream->fd, data + done, size - done);
        if (wrote > 0) {
            done += (size_t)wrote;
            continue;
        }
        if (wrote < 0 && (errno == EPIPE || errno == ECONNRESET || errno == EIO))
            return LINK_CLOSED;
        if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return LINK_FAILED;
        LinkStatus waited = WaitForStream(stream, POLLOUT, deadline);
        if (waited != LINK_OK)
            return waited;
    }
    return LINK_OK;
}

bool AttachByteStream(int fd, ByteStream *stream) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    int type = 0;
    socklen_t length = sizeof type;
    stream->fd = fd;
    stream->socket = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
    return true;
}

void CloseByteStream(ByteStream *stream) {
    if (stream->fd >= 0)
        close(stream->fd);
    stream->fd = -1;
    stream->peeked = false;
}

void OpenMemoryByteStream(const uint8_t *data, size_t size, ByteStream *stream) {
    *stream = ByteStream();
    stream->inMemory = true;
    stream->incoming = data;
    stream->incomingSize = size;
}
