// The transports: reads that end at their deadline (whatever keeps coming),
// at the stream's bound, when the other side hangs up or when a stop is
// requested, at once or a second into an exchange; a stream over memory; the
// TCP listener, its accept time-out, the first usable of several addresses,
// the turning away of a second connection, a connection that takes the place
// of one that began nothing, the peers of an allow list and a descriptor
// watched beside the listener; a serial port (a pseudo-terminal) at the speeds a
// HotSync agrees on.
#include "link/byte_stream.h"
#include "link/link_stop.h"
#include "link/serial_port.h"
#include "link/tcp_listener.h"
#include "support/socket_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

class Stream : public ::testing::Test {
  protected:
    SocketPeer peer;
    void SetUp() override { ClearLinkStop(); }
    void TearDown() override { ClearLinkStop(); }
    LinkStatus Read(std::string *bytes, int waitMs) {
        uint8_t buffer[64];
        size_t got = 0;
        LinkStatus status = ReadSome(peer.desktop(), buffer, sizeof buffer, &got, DeadlineAfter(waitMs));
        bytes->assign((const char *)buffer, got);
        return status;
    }
};

TEST_F(Stream, ReadsWhatIsThereAndWritesAll) {
    peer.Send("hello");
    std::string bytes;
    ASSERT_EQ(Read(&bytes, 100), LINK_OK);
    EXPECT_EQ(bytes, "hello");
    std::string big(100000, 'w');
    EXPECT_EQ(WriteAll(peer.desktop(), (const uint8_t *)big.data(), 50000, DeadlineAfter(100)), LINK_OK);
    EXPECT_EQ(peer.Take().size(), 50000u);
}

TEST_F(Stream, EndsAtTheDeadline) {
    int64_t started = MonotonicMilliseconds();
    std::string bytes;
    EXPECT_EQ(Read(&bytes, 50), LINK_TIMED_OUT);
    int64_t took = MonotonicMilliseconds() - started;
    EXPECT_GE(took, 50);
    EXPECT_LT(took, 1000);
}

TEST_F(Stream, TellsAHangUp) {
    peer.Close();
    std::string bytes;
    EXPECT_EQ(Read(&bytes, 1000), LINK_CLOSED);
    EXPECT_EQ(WriteAll(peer.desktop(), (const uint8_t *)"x", 1, DeadlineAfter(100)), LINK_CLOSED);
}

TEST_F(Stream, AStopRequestEndsAWaitUnlessTheStreamIgnoresIt) {
    LinkStopDescriptor();
    RequestLinkStop();
    std::string bytes;
    int64_t started = MonotonicMilliseconds();
    EXPECT_EQ(Read(&bytes, 60000), LINK_STOPPED);
    EXPECT_LT(MonotonicMilliseconds() - started, 1000);
    peer.desktop()->stopWakes = false;
    EXPECT_EQ(Read(&bytes, 20), LINK_TIMED_OUT);
}

TEST(MemoryStream, ReadsItsBytesInTurnThenTheEndAndNeverWaits) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteStream stream;
    OpenMemoryByteStream(bytes, sizeof bytes, &stream);
    uint8_t got[8] = {};
    size_t count = 0;
    ASSERT_EQ(ReadSome(&stream, got, 3, &count, NO_DEADLINE), LINK_OK);
    EXPECT_EQ(std::string((const char *)got, count), std::string("\1\2\3"));
    ASSERT_EQ(ReadSome(&stream, got, sizeof got, &count, NO_DEADLINE), LINK_OK);
    EXPECT_EQ(std::string((const char *)got, count), std::string("\4\5"));
    EXPECT_EQ(ReadSome(&stream, got, sizeof got, &count, NO_DEADLINE), LINK_CLOSED);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(WriteAll(&stream, bytes, sizeof bytes, NO_DEADLINE), LINK_OK);
    EXPECT_EQ(WriteAll(&stream, bytes, 2, NO_DEADLINE), LINK_OK);
    EXPECT_EQ(stream.written, 7u);
}

// However much keeps coming, a read ends at its deadline and at the stream's
// bound, and a stop that an exchange (stopWakes off) does not heed at once
// ends it a second later.
TEST_F(Stream, TheDeadlineHoldsWhateverArrives) {
    peer.Send(std::string(1000, 'f'));
    uint8_t byte;
    size_t got = 0;
    EXPECT_EQ(ReadSome(peer.desktop(), &byte, 1, &got, MonotonicMilliseconds() - 1), LINK_TIMED_OUT);
    EXPECT_EQ(got, 0u);
    peer.desktop()->bound = MonotonicMilliseconds() - 1;
    EXPECT_EQ(ReadSome(peer.desktop(), &byte, 1, &got, NO_DEADLINE), LINK_TIMED_OUT);
    peer.desktop()->bound = NO_DEADLINE;
    EXPECT_EQ(ReadSome(peer.desktop(), &byte, 1, &got, NO_DEADLINE), LINK_OK);
}

TEST_F(Stream, AStopEndsAnExchangeThatHasNotEndedASecondAfterIt) {
    peer.desktop()->stopWakes = false;
    RequestLinkStop();
    peer.Send("x");
    std::string bytes;
    EXPECT_EQ(Read(&bytes, 60000), LINK_OK) << "what is there is still read";
    EXPECT_EQ(Read(&bytes, 60000), LINK_STOPPED) << "and nothing more is waited for";
}


uint16_t PortOf(const TcpListener &listener) {
    struct sockaddr_in address;
    socklen_t length = sizeof address;
    getsockname(listener.fd, (struct sockaddr *)&address, &length);
    return ntohs(address.sin_port);
}

int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(fd, (struct sockaddr *)&address, sizeof address), 0);
    return fd;
}

std::vector<std::string> turnedAwayPeers;
void NoteTurnedAway(const std::string &peer) { turnedAwayPeers.push_back(peer); }

// The served stream turns away the connections that come to the listener,
// each noted in turnedAwayPeers.
void TurnAwayOthers(ByteStream *stream, const TcpListener &listener) {
    turnedAwayPeers.clear();
    stream->turnAwayFd = listener.fd;
    stream->turnedAway = NoteTurnedAway;
}

TEST(TcpListening, AcceptsOnTheBoundAddressAndTurnsAwayASecondConnection) {
    TcpListener listener;
    std::string error;
    ASSERT_TRUE(OpenTcpListener("127.0.0.1", 0, &listener, &error)) << error;
    EXPECT_EQ(listener.address.rfind("127.0.0.1:", 0), 0u);
    ByteStream stream;
    std::string peer;
    EXPECT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(30), &stream, &peer), ACCEPT_TIMED_OUT);

    int first = Connect(PortOf(listener));
    ASSERT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer), ACCEPTED);
    EXPECT_EQ(peer.rfind("127.0.0.1:", 0), 0u);
    EXPECT_TRUE(stream.socket);

    // While the first is served, a second one is closed as soon as the
    // served stream waits, and its address is told.
    int second = Connect(PortOf(listener));
    TurnAwayOthers(&stream, listener);
    uint8_t byte;
    size_t got;
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(100)), LINK_TIMED_OUT);
    ASSERT_EQ(turnedAwayPeers.size(), 1u);
    EXPECT_EQ(turnedAwayPeers[0].rfind("127.0.0.1:", 0), 0u) << turnedAwayPeers[0];
    char answer;
    EXPECT_EQ(read(second, &answer, 1), 0); // closed
    ASSERT_EQ(write(first, "a", 1), 1);
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(1000)), LINK_OK);
    close(first);
    close(second);
    CloseByteStream(&stream);
    CloseTcpListener(&listener);
}

// A connection that has begun no HotSync: one that comes waits unseen until
// the stream may be replaced, then ends the stream's wait to take its place.
TEST(TcpListening, AConnectionThatComesTakesThePlaceOfOneThatBeganNothing) {
    TcpListener listener;
    std::string error;
    ASSERT_TRUE(OpenTcpListener("127.0.0.1", 0, &listener, &error)) << error;
    int first = Connect(PortOf(listener));
    ByteStream stream;
    std::string peer;
    ASSERT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer), ACCEPTED);
    TurnAwayOthers(&stream, listener);
    stream.replaceableAt = MonotonicMilliseconds() + 60000;
    int second = Connect(PortOf(listener));
    uint8_t byte;
    size_t got;
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(100)), LINK_TIMED_OUT);
    EXPECT_EQ(turnedAwayPeers, std::vector<std::string>{}) << "it waits, neither turned away nor taken";
    stream.replaceableAt = MonotonicMilliseconds();
    ASSERT_EQ(write(first, "w", 1), 1); // even while the stream has something to say
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(1000)), LINK_REPLACED);
    ByteStream next;
    EXPECT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &next, &peer), ACCEPTED);
    ASSERT_EQ(write(second, "b", 1), 1);
    EXPECT_EQ(ReadSome(&next, &byte, 1, &got, DeadlineAfter(1000)), LINK_OK);
    for (int fd : {first, second})
        close(fd);
    CloseByteStream(&stream);
    CloseByteStream(&next);
    CloseTcpListener(&listener);
}

// An emulator closes its first connection and at once opens its HotSync's:
// when the served stream's end and the next connection are there at the
// same moment, the end is told and the next connection is left to be taken.
TEST(TcpListening, TheStreamsOwnEndComesBeforeTheConnectionsWaitingBehindIt) {
    TcpListener listener;
    std::string error;
    ASSERT_TRUE(OpenTcpListener("127.0.0.1", 0, &listener, &error)) << error;
    int first = Connect(PortOf(listener));
    ByteStream stream;
    std::string peer;
    ASSERT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer), ACCEPTED);
    TurnAwayOthers(&stream, listener);
    close(first);
    int second = Connect(PortOf(listener));
    struct pollfd waiting = {listener.fd, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 1000), 1); // both are there before the stream waits

    EXPECT_EQ(WaitForStream(&stream, POLLIN, DeadlineAfter(1000)), LINK_OK);
    EXPECT_EQ(turnedAwayPeers, std::vector<std::string>{});
    uint8_t byte;
    size_t got;
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(1000)), LINK_CLOSED);
    CloseByteStream(&stream);
    ByteStream next;
    EXPECT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &next, &peer), ACCEPTED);
    ASSERT_EQ(write(second, "b", 1), 1); // still open: the HotSync can begin on it
    EXPECT_EQ(ReadSome(&next, &byte, 1, &got, DeadlineAfter(1000)), LINK_OK);
    close(second);
    CloseByteStream(&next);
    CloseTcpListener(&listener);
}

TEST(TcpListening, SaysWhyItCannotListen) {
    TcpListener listener;
    std::string error;
    EXPECT_FALSE(OpenTcpListener("no-such-host.invalid", 6416, &listener, &error));
    EXPECT_NE(error.find("cannot listen on no-such-host.invalid"), std::string::npos);
    TcpListener first;
    ASSERT_TRUE(OpenTcpListener("127.0.0.1", 0, &first, &error));
    EXPECT_FALSE(OpenTcpListener("127.0.0.1", PortOf(first), &listener, &error));
    EXPECT_NE(error.find("Address already in use"), std::string::npos);
    CloseTcpListener(&first);
}

int ConnectFrom(const char *source, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in own = {}, address = {};
    own.sin_family = address.sin_family = AF_INET;
    inet_pton(AF_INET, source, &own.sin_addr);
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(bind(fd, (struct sockaddr *)&own, sizeof own), 0);
    EXPECT_EQ(connect(fd, (struct sockaddr *)&address, sizeof address), 0);
    return fd;
}

// A peer outside the allow list is closed at once and named, without its
// port; while a HotSync is served, its connections are closed without a word
// to the one told of connections turned away, an allowed one's are told.
TEST(TcpListening, RefusesPeersOutsideItsAllowList) {
    TcpListener listener;
    std::string error;
    ASSERT_TRUE(OpenTcpListener("127.0.0.1", 0, &listener, &error)) << error;
    listener.allowed.prefixes.resize(1);
    ASSERT_TRUE(ParseAddressPrefix("127.0.0.2", &listener.allowed.prefixes[0], &error));
    ByteStream stream;
    std::string peer;
    int outside = ConnectFrom("127.0.0.1", PortOf(listener));
    ASSERT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer), ACCEPT_REFUSED);
    EXPECT_EQ(peer, "127.0.0.1");
    EXPECT_EQ(stream.fd, -1);
    char answer;
    EXPECT_EQ(read(outside, &answer, 1), 0);
    close(outside);

    int inside = ConnectFrom("127.0.0.2", PortOf(listener));
    ASSERT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer), ACCEPTED);
    EXPECT_EQ(peer.rfind("127.0.0.2:", 0), 0u) << peer;
    TurnAwayOthers(&stream, listener);
    stream.turnAwayTold = &listener.allowed;
    int refused = ConnectFrom("127.0.0.1", PortOf(listener));
    int second = ConnectFrom("127.0.0.2", PortOf(listener));
    uint8_t byte;
    size_t got;
    EXPECT_EQ(ReadSome(&stream, &byte, 1, &got, DeadlineAfter(100)), LINK_TIMED_OUT);
    EXPECT_EQ(read(refused, &answer, 1), 0);
    EXPECT_EQ(read(second, &answer, 1), 0);
    ASSERT_EQ(turnedAwayPeers.size(), 1u);
    EXPECT_EQ(turnedAwayPeers[0].rfind("127.0.0.2:", 0), 0u) << turnedAwayPeers[0];
    for (int fd : {inside, refused, second})
        close(fd);
    CloseByteStream(&stream);
    CloseTcpListener(&listener);
}

TEST(TcpListening, TellsWhenTheDescriptorBesideItIsReady) {
    TcpListener listener;
    std::string error;
    ASSERT_TRUE(OpenTcpListener("127.0.0.1", 0, &listener, &error)) << error;
    int beside[2];
    ASSERT_EQ(pipe(beside), 0);
    ByteStream stream;
    std::string peer;
    EXPECT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(30), &stream, &peer, beside[0]), ACCEPT_TIMED_OUT);
    ASSERT_EQ(write(beside[1], "x", 1), 1);
    EXPECT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer, beside[0]), ACCEPT_OTHER_READY);
    // A connection that waits is taken first.
    int first = Connect(PortOf(listener));
    EXPECT_EQ(AcceptTcpConnection(&listener, DeadlineAfter(1000), &stream, &peer, beside[0]), ACCEPTED);
    close(first);
    close(beside[0]);
    close(beside[1]);
    CloseByteStream(&stream);
    CloseTcpListener(&listener);
}

// An address of the documentation range, which no computer of ours has, then
// the loopback address: as a name with an address this computer cannot listen
// on first resolves.
struct ResolvedAddresses {
    struct sockaddr_in elsewhere = {}, loopback = {};
    struct addrinfo first = {}, second = {};
    ResolvedAddresses() {
        elsewhere.sin_family = loopback.sin_family = AF_INET;
        inet_pton(AF_INET, "192.0.2.1", &elsewhere.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &loopback.sin_addr);
        for (struct addrinfo *entry : {&first, &second}) {
            entry->ai_family = AF_INET;
            entry->ai_socktype = SOCK_STREAM;
            entry->ai_addrlen = sizeof(struct sockaddr_in);
        }
        first.ai_addr = (struct sockaddr *)&elsewhere;
        second.ai_addr = (struct sockaddr *)&loopback;
        first.ai_next = &second;
    }
};

TEST(TcpListening, TakesTheFirstOfTheResolvedAddressesThatCanBeListenedOn) {
    ResolvedAddresses resolved;
    TcpListener listener;
    std::string error;
    ASSERT_TRUE(ListenOnFirstUsable(&resolved.first, &listener, &error)) << error;
    EXPECT_EQ(listener.address.rfind("127.0.0.1:", 0), 0u) << listener.address;
    CloseTcpListener(&listener);

    resolved.first.ai_next = nullptr; // none can be: the first one's reason is told
    EXPECT_FALSE(ListenOnFirstUsable(&resolved.first, &listener, &error));
    EXPECT_EQ(error, "cannot listen on 192.0.2.1:0: Cannot assign requested address");
}

TEST(SerialPort, OpensAPseudoTerminalRawAndChangesItsSpeed) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ByteStream stream;
    std::string error;
    ASSERT_TRUE(OpenSerialPort(ptsname(master), &stream, &error)) << error;
    struct termios settings;
    ASSERT_EQ(tcgetattr(stream.fd, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
    ASSERT_TRUE(SetSerialSpeed(&stream, 115200, &error)) << error;
    ASSERT_EQ(tcgetattr(stream.fd, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B115200);
    EXPECT_FALSE(SetSerialSpeed(&stream, 12345, &error));

    const uint8_t bytes[] = {0xbe, 0xef, 0xed, 0x0a, 0x0d, 0x00};
    ASSERT_EQ(write(master, bytes, sizeof bytes), (ssize_t)sizeof bytes);
    uint8_t got[16];
    size_t count = 0, total = 0;
    while (total < sizeof bytes && ReadSome(&stream, got + total, sizeof got - total, &count, DeadlineAfter(1000)) ==
                                       LINK_OK)
        total += count;
    EXPECT_EQ(std::string((const char *)got, total), std::string((const char *)bytes, sizeof bytes)); // no translation
    CloseByteStream(&stream);
    close(master);
}

TEST(SerialPort, RefusesWhatIsNotATerminal) {
    ByteStream stream;
    std::string error;
    EXPECT_FALSE(OpenSerialPort("/dev/null", &stream, &error));
    EXPECT_NE(error.find("/dev/null"), std::string::npos);
    EXPECT_FALSE(OpenSerialPort("/no/such/port", &stream, &error));
    EXPECT_EQ(SerialSpeedAtMost(100000), 57600u);
    EXPECT_EQ(SerialSpeedAtMost(1200), 9600u);
}

} // namespace
