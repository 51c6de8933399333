// The bridge between a pair of bulk endpoints and the link's socket, against
// a handheld in memory that sends what it has in 64-byte packets (a transfer
// ends at a short packet, or at a zero-length one when it says so) and takes
// OUT transfers of at most 16 KiB, as libusb cuts a long write: what the
// handheld sends reaches the link whole and in order, what the link writes
// reaches the handheld whole and in order, the link's deadlines and stop
// request work as on any stream, a handheld that leaves the bus in a read
// or a write closes the link's end, and what the link wrote last before it
// closed its end still reaches the handheld.
#include "link/usb/usb_bridge.h"
#include "link/byte_stream.h"
#include "link/link_stop.h"
#include "support/socket_usb_endpoints.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

const size_t PACKET = 64;

// The handheld's side: messages it sends (each followed by a zero-length
// packet when it ends on a full one and zlp says so), bytes it took, and
// where it leaves the bus.
struct MemoryHandheld {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> messages; // to send, each in packets
    std::deque<bool> zlp;
    std::string taken;
    size_t outTransfers = 0;
    size_t largestOut = 0;
    bool goneInRead = false;   // after what is queued, reads fail as a device gone
    size_t goneAfterTaking = SIZE_MAX; // writes fail once this much was taken
    LinkStatus goneAs = LINK_DEVICE_GONE;
    bool takesNothing = false; // every write runs out its time

    void Send(const std::string &message, bool withZlp = true) {
        std::lock_guard<std::mutex> hold(lock);
        messages.push_back(message);
        zlp.push_back(withZlp);
        changed.notify_all();
    }
};

LinkStatus Read(void *context, uint8_t *data, size_t size, size_t *got, int timeoutMs) {
    MemoryHandheld *handheld = (MemoryHandheld *)context;
    std::unique_lock<std::mutex> hold(handheld->lock);
    *got = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // Packets of the messages in turn, until a short or zero-length one
        // ends the transfer or it is full.
        while (!handheld->messages.empty() && *got < size) {
            std::string &message = handheld->messages.front();
            size_t packet = std::min({PACKET, message.size(), size - *got});
            std::copy(message.begin(), message.begin() + (long)packet, data + *got);
            *got += packet;
            message.erase(0, packet);
            bool shortPacket = packet < PACKET;
            if (message.empty()) {
                bool endsTransfer = shortPacket || handheld->zlp.front();
                handheld->messages.pop_front();
                handheld->zlp.pop_front();
                if (endsTransfer)
                    return LINK_OK;
            }
        }
        if (*got == size)
            return LINK_OK;
        if (handheld->messages.empty() && handheld->goneInRead)
            return handheld->goneAs;
        if (handheld->changed.wait_until(hold, until) == std::cv_status::timeout)
            return LINK_TIMED_OUT;
    }
}

LinkStatus Write(void *context, const uint8_t *data, size_t size, size_t *sent, int timeoutMs) {
    MemoryHandheld *handheld = (MemoryHandheld *)context;
    std::unique_lock<std::mutex> hold(handheld->lock);
    *sent = 0;
    if (handheld->takesNothing) {
        handheld->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs));
        return LINK_TIMED_OUT;
    }
    while (*sent < size) {
        size_t piece = std::min(LIBRARY_OUT_LIMIT, size - *sent);
        if (handheld->taken.size() + piece > handheld->goneAfterTaking) {
            size_t room = handheld->goneAfterTaking - handheld->taken.size();
            handheld->taken.append((const char *)data + *sent, room);
            *sent += room;
            return handheld->goneAs;
        }
        handheld->taken.append((const char *)data + *sent, piece);
        *sent += piece;
        ++handheld->outTransfers;
        handheld->largestOut = std::max(handheld->largestOut, piece);
    }
    return LINK_OK;
}

std::string Pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char)((i * 7 + (size_t)seed) & 0xFF);
    return bytes;
}

class UsbBridgeTest : public ::testing::Test {
  protected:
    MemoryHandheld handheld;
    UsbBridge bridge;
    ByteStream stream;
    void SetUp() override {
        ClearLinkStop();
        UsbTransport transport;
        transport.context = &handheld;
        transport.read = Read;
        transport.write = Write;
        int linkFd = -1;
        std::string error;
        ASSERT_TRUE(StartUsbBridge(&bridge, transport, &linkFd, &error)) << error;
        ASSERT_TRUE(AttachByteStream(linkFd, &stream));
    }
    void TearDown() override {
        CloseByteStream(&stream);
        StopUsbBridge(&bridge);
        ClearLinkStop();
    }
    // Reads exactly size bytes, or what came before the stream said otherwise.
    LinkStatus ReadExactly(size_t size, std::string *bytes, int ms = 5000) {
        Deadline deadline = DeadlineAfter(ms);
        uint8_t chunk[4096];
        while (bytes->size() < size) {
            size_t got = 0;
            LinkStatus status = ReadSome(&stream, chunk, std::min(sizeof chunk, size - bytes->size()), &got, deadline);
            bytes->append((const char *)chunk, got);
            if (status != LINK_OK)
                return status;
        }
        return LINK_OK;
    }
    bool HandheldTook(size_t size) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> hold(handheld.lock);
                if (handheld.taken.size() >= size)
                    return true;
            }
            usleep(10000);
        }
        return false;
    }
};

TEST_F(UsbBridgeTest, WhatTheHandheldSendsInPacketsReachesTheLinkWholeAndInOrder) {
    // A header on its own, a body of several packets ending short, a message
    // of whole packets with a zero-length packet after it, and one without
    // (passed on when its transfer's time runs out), then a longer one than a
    // transfer takes.
    std::string expected;
    const std::pair<size_t, bool> messages[] = {{6, true}, {1000, true}, {128, true}, {192, false}, {40000, true}, {3, true}};
    int seed = 0;
    for (const auto &message : messages) {
        std::string bytes = Pattern(message.first, ++seed);
        handheld.Send(bytes, message.second);
        expected += bytes;
    }
    std::string got;
    ASSERT_EQ(ReadExactly(expected.size(), &got), LINK_OK);
    EXPECT_TRUE(got == expected);
}

TEST_F(UsbBridgeTest, WhatTheLinkWritesReachesTheHandheldWholeInTransfersTheLibraryCuts) {
    std::string first = Pattern(56, 1), large = Pattern(70000, 2);
    ASSERT_EQ(WriteAll(&stream, (const uint8_t *)first.data(), first.size(), DeadlineAfter(5000)), LINK_OK);
    ASSERT_EQ(WriteAll(&stream, (const uint8_t *)large.data(), large.size(), DeadlineAfter(5000)), LINK_OK);
    ASSERT_TRUE(HandheldTook(first.size() + large.size()));
    std::lock_guard<std::mutex> hold(handheld.lock);
    EXPECT_TRUE(handheld.taken == first + large);
    EXPECT_LE(handheld.largestOut, LIBRARY_OUT_LIMIT);
}

TEST_F(UsbBridgeTest, ASilentHandheldRunsOutTheLinksDeadline) {
    uint8_t byte;
    size_t got = 0;
    int64_t start = MonotonicMilliseconds();
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(300)), LINK_TIMED_OUT);
    EXPECT_GE(MonotonicMilliseconds() - start, 300);
    handheld.Send("\x01");
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(5000)), LINK_OK);
    EXPECT_EQ(byte, 1);
}

TEST_F(UsbBridgeTest, AStopRequestEndsTheLinksWaitAndTheBridge) {
    std::thread stopper([] {
        usleep(100000);
        RequestLinkStop();
    });
    uint8_t byte;
    size_t got = 0;
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, NO_DEADLINE), LINK_STOPPED);
    stopper.join();
    CloseByteStream(&stream);
    StopUsbBridge(&bridge);
    EXPECT_EQ(bridge.ended.load(), LINK_OK);
}

TEST_F(UsbBridgeTest, AHandheldGoneInAReadClosesTheLinksEndAfterWhatItSent) {
    for (LinkStatus goneAs : {LINK_DEVICE_GONE, LINK_STALLED}) {
        SCOPED_TRACE(LinkStatusText(goneAs));
        TearDown();
        handheld.goneAs = goneAs;
        handheld.goneInRead = false;
        std::string sent = Pattern(300, 3);
        handheld.Send(sent);
        {
            std::lock_guard<std::mutex> hold(handheld.lock);
            handheld.goneInRead = true; // once what was sent has been read
        }
        SetUp();
        std::string got;
        EXPECT_EQ(ReadExactly(1000, &got), LINK_CLOSED);
        EXPECT_TRUE(got == sent);
        uint8_t byte = 0;
        EXPECT_EQ(WriteAll(&stream, &byte, 1, DeadlineAfter(1000)), LINK_CLOSED);
        StopUsbBridge(&bridge);
        EXPECT_EQ(bridge.ended.load(), goneAs);
        EXPECT_EQ(bridge.bytesIn, sent.size());
    }
}

TEST_F(UsbBridgeTest, AHandheldGoneInAWriteClosesTheLinksEnd) {
    {
        std::lock_guard<std::mutex> hold(handheld.lock);
        handheld.goneAfterTaking = 1000;
    }
    std::string large = Pattern(5000, 4);
    EXPECT_EQ(WriteAll(&stream, (const uint8_t *)large.data(), large.size(), DeadlineAfter(5000)), LINK_OK);
    std::string got;
    EXPECT_EQ(ReadExactly(1, &got), LINK_CLOSED);
    StopUsbBridge(&bridge);
    EXPECT_EQ(bridge.ended.load(), LINK_DEVICE_GONE);
    EXPECT_EQ(bridge.bytesOut, 1000u);
}

TEST_F(UsbBridgeTest, WhatTheLinkWroteLastReachesTheHandheldBeforeTheBridgeEnds) {
    // The last acknowledgement of a serial HotSync, written just before the
    // link closes its end and lets the handheld go.
    std::string last = Pattern(10, 5);
    ASSERT_EQ(WriteAll(&stream, (const uint8_t *)last.data(), last.size(), DeadlineAfter(5000)), LINK_OK);
    CloseByteStream(&stream);
    StopUsbBridge(&bridge);
    EXPECT_EQ(bridge.ended.load(), LINK_OK);
    std::lock_guard<std::mutex> hold(handheld.lock);
    EXPECT_TRUE(handheld.taken == last);
}

TEST_F(UsbBridgeTest, AHandheldThatTakesNothingDoesNotHoldTheBridgeForever) {
    {
        std::lock_guard<std::mutex> hold(handheld.lock);
        handheld.takesNothing = true;
    }
    uint8_t byte = 0;
    ASSERT_EQ(WriteAll(&stream, &byte, 1, DeadlineAfter(5000)), LINK_OK);
    CloseByteStream(&stream);
    StopUsbBridge(&bridge); // returns once the time to drain has run out
    EXPECT_EQ(bridge.bytesOut, 0u);
}

} // namespace
