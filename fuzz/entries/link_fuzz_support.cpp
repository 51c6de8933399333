// The socket pair of the protocol fuzz targets.
#include "fuzz/entries/link_fuzz_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room in the socket for the largest input and the desktop's answers to it.
const int SOCKET_BUFFER = 1 << 20;

} // namespace

bool OpenFuzzConnection(const uint8_t *data, size_t size, FuzzConnection *connection) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    for (int fd : fds) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SOCKET_BUFFER, sizeof SOCKET_BUFFER);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SOCKET_BUFFER, sizeof SOCKET_BUFFER);
    }
    connection->desktop = ByteStream();
    AttachByteStream(fds[0], &connection->desktop);
    connection->handheld = fds[1];
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    size_t done = 0;
    while (done < size) {
        ssize_t wrote = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (wrote <= 0)
            break; // the rest does not fit: the input is cut there
        done += (size_t)wrote;
    }
    shutdown(fds[1], SHUT_WR);
    return true;
}

void CloseFuzzConnection(FuzzConnection *connection) {
    CloseByteStream(&connection->desktop);
    if (connection->handheld >= 0)
        close(connection->handheld);
    connection->handheld = -1;
}

LinkTiming FuzzLinkTiming(void) {
    LinkTiming timing;
    timing.ackTimeoutMs = 2;
    timing.sendTries = 2;
    timing.replyTimeoutMs = 5;
    timing.openingTimeoutMs = 5;
    timing.keepAliveMs = 60000;
    return timing;
}
