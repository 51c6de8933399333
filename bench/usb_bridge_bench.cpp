// What the USB bridge itself costs a HotSync, apart from USB: one exchange
// of a HotSync (a request of 18 bytes, as a record read is, and an answer of
// the given size) through the bridge, whose endpoints here are a socket to a
// handheld thread (the cost of a transfer is then about that of a socket
// call, as a usbfs call's is); against the same exchange straight on the
// socket, as a network HotSync has it. The difference is the bridge's two
// threads, their hand-offs and copies. The processor time is the whole
// process's, the bridge's threads and the handheld's included.
#include "link/byte_stream.h"
#include "link/usb/usb_bridge.h"
#include "support/socket_usb_endpoints.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const size_t REQUEST_BYTES = 18;

// The handheld: answers each request with answer bytes, until the socket closes.
void Answer(int fd, size_t answer) {
    std::vector<uint8_t> request(REQUEST_BYTES), bytes(answer, 0x5A);
    while (true) {
        size_t got = 0;
        while (got < REQUEST_BYTES) {
            ssize_t read = recv(fd, request.data() + got, REQUEST_BYTES - got, 0);
            if (read <= 0)
                return;
            got += (size_t)read;
        }
        if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != (ssize_t)bytes.size())
            return;
    }
}

// One exchange as the link makes it.
bool Exchange(ByteStream *stream, size_t answer) {
    static const uint8_t request[REQUEST_BYTES] = {0x20};
    if (WriteAll(stream, request, REQUEST_BYTES, DeadlineAfter(5000)) != LINK_OK)
        return false;
    uint8_t bytes[16384];
    for (size_t got = 0; got < answer;) {
        size_t read = 0;
        if (ReadSome(stream, bytes, std::min(sizeof bytes, answer - got), &read, DeadlineAfter(5000)) != LINK_OK)
            return false;
        got += read;
    }
    return true;
}

void BM_ExchangeOnASocket(benchmark::State &state) {
    size_t answer = (size_t)state.range(0);
    int ends[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    std::thread handheld(Answer, ends[1], answer);
    ByteStream stream;
    AttachByteStream(ends[0], &stream);
    for (auto _ : state)
        if (!Exchange(&stream, answer))
            state.SkipWithError("the exchange failed");
    CloseByteStream(&stream);
    handheld.join();
    close(ends[1]);
}

void BM_ExchangeThroughTheUsbBridge(benchmark::State &state) {
    size_t answer = (size_t)state.range(0);
    int ends[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    std::thread handheld(Answer, ends[1], answer);
    UsbTransport endpoints = SocketUsbEndpoints(&ends[0]);
    UsbBridge bridge;
    int linkFd = -1;
    std::string error;
    ByteStream stream;
    if (!StartUsbBridge(&bridge, endpoints, &linkFd, &error) || !AttachByteStream(linkFd, &stream))
        state.SkipWithError(error.c_str());
    for (auto _ : state)
        if (!Exchange(&stream, answer))
            state.SkipWithError("the exchange failed");
    CloseByteStream(&stream);
    StopUsbBridge(&bridge);
    close(ends[0]);
    handheld.join();
    close(ends[1]);
}

// A record's answer of a typical map (about 1 KiB), and of a large one.
BENCHMARK(BM_ExchangeOnASocket)->Arg(1024)->Arg(8192)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ExchangeThroughTheUsbBridge)->Arg(1024)->Arg(8192)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
