// The handheld's side of the recorded read-veltrin session, played back to
// our server from a thread of the test, with framing code of the tests' own.
// Each request of the server is answered with the handheld's recorded answer
// to the same request (the log entry: to the recorded log entry). Where the
// server's request went out under the recorded transaction id, the
// handheld's recorded packets are sent as they are, repetitions and all;
// otherwise the recorded answer is framed again under the server's id (the
// conduit checks the preference before it counts the records, the recorded
// desktop did it after reading them).
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

enum class ReplayFraming { Serial, NetSync };

class HandheldReplay {
  public:
    // fd: the handheld's end of the connection, closed by the replay.
    HandheldReplay(ReplayFraming framing, int fd);
    ~HandheldReplay();
    // Starts the handheld's side in a thread; Finish waits for it.
    void Start();
    void Finish();
    // Holds the answer to the request of that number (0 the first after the
    // opening) until Resume; Stalled tells when it is held.
    void StallBefore(size_t request) { stallAt_ = request; }
    bool Stalled() const { return stalled_; }
    void Resume() { resumed_ = true; }

    // What the server sent: the payload of each request (hex), and each
    // whole data packet or NetSync message (serial packets with their header).
    std::vector<std::string> requests;
    std::vector<std::string> packets;
    // The server's opening messages (the CMP init, or the two NetSync ones), whole.
    std::vector<std::string> opening;
    // Why the replay gave up; empty when the server went through to the end of the sync.
    std::string failure;

  private:
    void Run();
    void RunSerial();
    void RunNetSync();

    // Waits at the request of that number while it is held.
    void HoldAt(size_t request);

    ReplayFraming framing_;
    int fd_;
    size_t stallAt_ = (size_t)-1;
    std::atomic<bool> stalled_{false};
    std::atomic<bool> resumed_{false};
    std::string received_;
    std::thread thread_;
};

// The recorded read-veltrin answers and requests, as DLP messages.
struct RecordedExchange {
    unsigned transaction;
    std::string request;                       // the DLP message
    std::string answer;                        // the DLP message
    std::vector<std::string> handheldPackets;  // serial: every handheld packet of that transaction, in order
};
const std::vector<RecordedExchange> &ReadVeltrinExchanges(void);
// The recorded desktop's packets, whole, each once.
const std::vector<std::string> &ReadVeltrinDesktopPackets(void);
