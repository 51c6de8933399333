// A socket as a USB handheld's bulk endpoints (socket_usb_endpoints.h).
#include "support/socket_usb_endpoints.h"

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>

namespace {

LinkStatus ReadFromSocket(void *context, uint8_t *data, size_t size, size_t *got, int timeoutMs) {
    int fd = *(int *)context;
    *got = 0;
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0)
        return LINK_TIMED_OUT;
    ssize_t read = recv(fd, data, size, MSG_DONTWAIT);
    if (read <= 0)
        return read == 0 ? LINK_DEVICE_GONE : LINK_TIMED_OUT;
    *got = (size_t)read;
    return LINK_OK;
}

LinkStatus WriteToSocket(void *context, const uint8_t *data, size_t size, size_t *sent, int) {
    int fd = *(int *)context;
    ssize_t wrote = send(fd, data, std::min(size, LIBRARY_OUT_LIMIT), MSG_NOSIGNAL);
    *sent = wrote > 0 ? (size_t)wrote : 0;
    return wrote > 0 ? LINK_OK : LINK_DEVICE_GONE;
}

} // namespace

UsbTransport SocketUsbEndpoints(int *fd) {
    UsbTransport endpoints;
    endpoints.context = fd;
    endpoints.read = ReadFromSocket;
    endpoints.write = WriteToSocket;
    return endpoints;
}
