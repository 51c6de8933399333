// Running veltrin-simulator against a desktop of the test's own.
#include "simulator_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string SIMULATOR = VELTRIN_BINARY_DIR "/tools/simulator/veltrin-simulator";

bool WaitReadable(int fd, double seconds) {
    pollfd waiting{fd, POLLIN, 0};
    return poll(&waiting, 1, (int)(seconds * 1000)) > 0;
}

int ListenOnAFreePort(uint16_t *port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, (sockaddr *)&address, sizeof address), 0);
    EXPECT_EQ(listen(listener, 4), 0);
    EXPECT_EQ(getsockname(listener, (sockaddr *)&address, &size), 0);
    *port = ntohs(address.sin_port);
    return listener;
}

// The ready line's last word, read from the simulator's output.
std::string ReadyWhere(int output, std::string *text) {
    while (text->find('\n') == std::string::npos && WaitReadable(output, 10)) {
        char chunk[256];
        ssize_t got = read(output, chunk, sizeof chunk);
        if (got <= 0)
            break;
        text->append(chunk, (size_t)got);
    }
    std::string line = text->substr(0, text->find('\n'));
    return line.substr(line.rfind(' ') + 1);
}

// A pseudo-terminal pair: this side raw, the other's path answered.
std::string OpenTerminalPair(int *side) {
    *side = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(*side, 0);
    EXPECT_EQ(grantpt(*side), 0);
    EXPECT_EQ(unlockpt(*side), 0);
    termios raw;
    EXPECT_EQ(tcgetattr(*side, &raw), 0);
    cfmakeraw(&raw);
    EXPECT_EQ(tcsetattr(*side, TCSANOW, &raw), 0);
    return ptsname(*side);
}

bool IsShortHandheldAck(const Bytes &packet) {
    return packet.size() == 18 && packet[5] == 2 && packet[10] == 2 && (packet[11] & 0x10) == 0;
}

// The opening answer of a network HotSync that carries the handheld's address.
bool IsAddressAnswer(const Bytes &packet) { return packet.size() == 56 && packet[6] == 0x92; }

void ExpectRecordedPacket(const Bytes &got, const Bytes &expected, size_t index) {
    if (IsShortHandheldAck(expected)) {
        EXPECT_EQ(Hex(Bytes(got.begin(), got.begin() + std::min<size_t>(14, got.size()))),
                  Hex(Bytes(expected.begin(), expected.begin() + 14)))
            << "acknowledgement " << index;
        EXPECT_EQ(got.size(), expected.size()) << "acknowledgement " << index;
        return;
    }
    if (IsAddressAnswer(expected) && got.size() == expected.size()) {
        Bytes masked = got;
        std::copy(expected.begin() + 36, expected.begin() + 42, masked.begin() + 36);
        EXPECT_EQ(Hex(masked), Hex(expected)) << "packet " << index;
        return;
    }
    EXPECT_EQ(Hex(got), Hex(expected)) << "packet " << index;
}

} // namespace

SimulatorRun::SimulatorRun(const std::string &transport, const std::string &folder,
                           const std::vector<std::string> &options)
    : serial_(transport.rfind("net", 0) != 0) {
    std::vector<std::string> arguments{SIMULATOR, "--log", work_.file("log"), "--report", work_.file("report")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    bool tcp = transport == "serial-tcp" || transport == "net";
    std::string device;
    if (tcp)
        listener_ = ListenOnAFreePort(&port_);
    if (transport == "serial")
        device = OpenTerminalPair(&connection_);
    arguments.push_back(tcp ? transport + ":" + std::to_string(port_)
                            : transport == "serial" ? "serial:" + device : transport);
    arguments.push_back(folder);
    int pipeEnds[2];
    EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    program_ = fork();
    if (program_ == 0) {
        dup2(pipeEnds[1], 1);
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        execv(SIMULATOR.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (transport.rfind("pty", 0) == 0) {
        std::string line = ReadyWhere(output_, &outputText_);
        connection_ = open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(connection_, 0) << "the simulator's pseudo-terminal: " << outputText_;
    }
}

SimulatorRun::~SimulatorRun() {
    if (program_ > 0) {
        kill(program_, SIGKILL);
        waitpid(program_, nullptr, 0);
    }
    for (int fd : {listener_, connection_, output_})
        if (fd >= 0)
            close(fd);
}

bool SimulatorRun::Accept(double seconds) {
    CloseConnection();
    if (!WaitReadable(listener_, seconds))
        return false;
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    pending_.clear();
    // A desktop's acknowledgement and its next request go out at once.
    int on = 1;
    setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection_ >= 0;
}

bool SimulatorRun::ReadMore(double seconds) {
    if (connection_ < 0 || !WaitReadable(connection_, seconds))
        return false;
    unsigned char chunk[4096];
    ssize_t got = read(connection_, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    pending_.insert(pending_.end(), chunk, chunk + got);
    return true;
}

bool SimulatorRun::NextPacket(Bytes *packet, PacketCheck *check, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        size_t length;
        *check = serial_ ? CheckSlpPacket(pending_, &length) : CheckNetSyncMessage(pending_, &length);
        if (*check != PACKET_INCOMPLETE && length == 0) {
            // A start the rules cannot measure: what came is the packet.
            packet->swap(pending_);
            pending_.clear();
            return true;
        }
        if (*check != PACKET_INCOMPLETE) {
            packet->assign(pending_.begin(), pending_.begin() + length);
            pending_.erase(pending_.begin(), pending_.begin() + length);
            return true;
        }
        double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !ReadMore(left))
            return false;
    }
}

bool SimulatorRun::NextBytes(size_t count, Bytes *bytes, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pending_.size() < count) {
        double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !ReadMore(left))
            return false;
    }
    bytes->assign(pending_.begin(), pending_.begin() + count);
    pending_.erase(pending_.begin(), pending_.begin() + count);
    return true;
}

int SimulatorRun::AcceptAnother(double seconds) {
    if (!WaitReadable(listener_, seconds))
        return -1;
    return accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
}

bool SimulatorRun::ClosesWithin(double seconds) {
    if (!pending_.empty() || connection_ < 0 || !WaitReadable(connection_, seconds))
        return false;
    unsigned char byte;
    ssize_t got = read(connection_, &byte, 1);
    return got == 0 || (got < 0 && errno == EIO);
}

void SimulatorRun::Send(const Bytes &bytes) {
    ASSERT_GE(connection_, 0);
    ASSERT_EQ(write(connection_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
}

void SimulatorRun::CloseConnection() {
    if (connection_ >= 0 && listener_ >= 0) {
        close(connection_);
        connection_ = -1;
    }
}

int SimulatorRun::Finish(std::string *output) {
    int status = 0;
    if (program_ > 0 && waitpid(program_, &status, 0) == program_)
        program_ = -1;
    char chunk[4096];
    ssize_t got;
    while ((got = read(output_, chunk, sizeof chunk)) > 0)
        outputText_.append(chunk, (size_t)got);
    if (output != nullptr)
        *output = outputText_;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ReplaySession(SimulatorRun *run, const std::vector<RecordedPacket> &session, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        if (!session[i].fromHandheld) {
            run->Send(session[i].bytes);
            continue;
        }
        Bytes got;
        PacketCheck check;
        ASSERT_TRUE(run->NextPacket(&got, &check)) << "handheld packet " << i << " did not come";
        ASSERT_EQ(check, PACKET_WHOLE) << "packet " << i << ": " << Hex(got);
        ExpectRecordedPacket(got, session[i].bytes, i);
        if (::testing::Test::HasFailure())
            return;
    }
}

size_t HandheldPacketsBefore(const std::vector<RecordedPacket> &session, size_t end) {
    size_t count = 0;
    for (size_t i = 0; i < end; ++i)
        count += session[i].fromHandheld;
    return count;
}
