// Starting veltrin-sync --listen and waiting for it.
#include "listening_sync.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often a port taken meanwhile by another program is replaced.
const int PORT_TRIES = 5;

} // namespace

int FreeLocalPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, (struct sockaddr *)&address, sizeof address), 0);
    EXPECT_EQ(getsockname(fd, (struct sockaddr *)&address, &length), 0);
    close(fd);
    return ntohs(address.sin_port);
}

int ConnectToLocalPort(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, (struct sockaddr *)&address, sizeof address), 0);
    return fd;
}

namespace {

bool FreeUdpPort(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((uint16_t)port);
    bool free = bind(fd, (struct sockaddr *)&address, sizeof address) == 0;
    close(fd);
    return free;
}

} // namespace

int FreeNetworkPort() {
    int port = FreeLocalPort();
    for (int tries = 0; tries < 20 && (port < 2 || !FreeUdpPort(port - 1)); ++tries)
        port = FreeLocalPort();
    return port;
}

ListeningSync::~ListeningSync() {
    if (program_ > 0) {
        kill(program_, SIGKILL);
        WaitForProgram(program_);
    }
}

void ListeningSync::Start(const std::string &transport, const std::vector<std::string> &options) {
    std::vector<std::string> arguments = {"--listen", transport, "--folder", sandbox_->app()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    StartWith(arguments);
    transport_ = transport;
}

void ListeningSync::StartWith(const std::vector<std::string> &arguments) {
    transport_ = "";
    program_ = sandbox_->StartProgram(arguments, true);
    exitStatus_ = -1;
}

void ListeningSync::Listen(const std::string &transport, const std::vector<std::string> &options) {
    Start(transport, options);
    EXPECT_TRUE(AwaitError("Waiting for a HotSync on ")) << "veltrin-sync did not come to wait on " << transport
                                                           << ":\n" << sandbox_->StartedError();
}

void ListeningSync::ListenOnTcp(const std::string &kind, const std::vector<std::string> &options) {
    for (int tries = 0; tries < PORT_TRIES; ++tries) {
        port_ = kind == "net" ? FreeNetworkPort() : FreeLocalPort();
        Start(kind + ":" + std::to_string(port_), options);
        if (AwaitError("Waiting for a HotSync on "))
            return;
        if (Running() || sandbox_->StartedError().find("Address already in use") == std::string::npos)
            break;
    }
    ADD_FAILURE() << "veltrin-sync did not come to wait on " << kind << ":\n" << sandbox_->StartedError();
}

bool ListeningSync::Running() {
    if (program_ <= 0)
        return false;
    exitStatus_ = WaitForProgramWithin(program_, 0, &peakKib_);
    if (exitStatus_ < 0)
        return true;
    program_ = -1;
    return false;
}

namespace {

int Occurrences(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

bool ListeningSync::AwaitError(const std::string &text, int occurrences, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
    while (Occurrences(sandbox_->StartedError(), text) < occurrences) {
        if (!Running() || std::chrono::steady_clock::now() > until)
            return Occurrences(sandbox_->StartedError(), text) >= occurrences;
        usleep(5000);
    }
    return true;
}

long ListeningSync::PeakKibSoFar() const {
    std::ifstream status("/proc/" + std::to_string(program_) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void ListeningSync::Signal(int signal) {
    if (program_ > 0)
        kill(program_, signal);
}

SyncResult ListeningSync::End(double seconds) {
    if (program_ > 0) {
        exitStatus_ = WaitForProgramWithin(program_, seconds, &peakKib_);
        if (exitStatus_ < 0) {
            ADD_FAILURE() << "veltrin-sync --listen " << transport_ << " did not end within " << seconds << " seconds";
            kill(program_, SIGKILL);
            exitStatus_ = WaitForProgram(program_);
        }
        program_ = -1;
    }
    return sandbox_->StartedSyncResult(exitStatus_);
}
