// veltrin-sync --listen run as a user runs it, for the tests of a live
// HotSync: started on a transport with the options (the sandbox's
// application folder given with --folder), waited for until it says that it
// waits for a HotSync, and its exit status, output and log collected.
#pragma once

#include "sync_runner.h"

#include <string>
#include <sys/types.h>
#include <vector>

class ListeningSync {
  public:
    explicit ListeningSync(SyncSandbox *sandbox) : sandbox_(sandbox) {}
    // A program still running is killed.
    ~ListeningSync();
    ListeningSync(const ListeningSync &) = delete;
    ListeningSync &operator=(const ListeningSync &) = delete;

    // Listens on kind ("serial-tcp" or "net") on a free port of 127.0.0.1;
    // a port that another program took meanwhile is given up for another.
    // Fails the test when it does not come to wait.
    void ListenOnTcp(const std::string &kind, const std::vector<std::string> &options = {});
    // Listens on the transport as --listen takes it ("serial:/dev/pts/3@57600").
    void Listen(const std::string &transport, const std::vector<std::string> &options = {});
    // Starts it without waiting for it to wait (for a --listen that fails first).
    void Start(const std::string &transport, const std::vector<std::string> &options);
    // Starts it with exactly these arguments, without waiting.
    void StartWith(const std::vector<std::string> &arguments);

    // Waits until its standard error holds text (as often as asked); false
    // when it does not within seconds, or the program ended first.
    bool AwaitError(const std::string &text, int occurrences = 1, double seconds = 10);
    void Signal(int signal);
    // Waits for it to end, at most seconds (then it is killed, and the test
    // fails); what it did.
    SyncResult End(double seconds = 120);

    // Once it has ended: the most memory it held at once, in KiB. (It counts
    // the memory this process held when it started the program.)
    long peakKib() const { return peakKib_; }
    // While it runs: the most memory the program itself has held so far, in
    // KiB, from the system's account of it; -1 when that cannot be read.
    long PeakKibSoFar() const;
    // The transport as given to --listen, and the TCP port.
    const std::string &transport() const { return transport_; }
    int port() const { return port_; }
    // The program's process id while it runs.
    pid_t pid() const { return program_; }
    bool Running();

  private:
    SyncSandbox *sandbox_;
    pid_t program_ = -1;
    int exitStatus_ = -1;
    long peakKib_ = 0;
    std::string transport_;
    int port_ = 0;
};

// A TCP port of 127.0.0.1 that was free a moment ago.
int FreeLocalPort();
// A connection to the port of 127.0.0.1, as a handheld or an emulator opens
// it; fails the test when it cannot be made.
int ConnectToLocalPort(int port);
// The same for a network HotSync: a TCP port whose wake-up port, the UDP
// port below it, was free too.
int FreeNetworkPort();
