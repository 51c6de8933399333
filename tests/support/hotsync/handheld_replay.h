// The handheld's side of the recorded read-veltrin session, played back to
// the desktop's server from a thread of the test (over NetSync, after the
// opening of a network or a USB recording). Each request of the server
// is answered with the handheld's recorded answer to the same request (the
// log entry: to the recorded log entry). Where the server's request went out
// under the recorded transaction id, the handheld's recorded packets are
// sent as they are, repetitions and all; otherwise the recorded answer is
// framed again under the server's id (the conduit checks the preference
// before it counts the records, the recorded desktop did it after reading
// them).
#pragma once

#include "framed_connection.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

enum class ReplayFraming { Serial, NetSync };

class HandheldReplay {
  public:
    // fd: the handheld's end of the connection, closed by the replay. Over
    // NetSync the handheld opens as in the recording named (a network
    // handheld's, or a USB one's, whose opening differs).
    HandheldReplay(ReplayFraming framing, int fd, const std::string &opening = "no-op-test.net");
    ~HandheldReplay();
    // Starts the handheld's side in a thread; Finish waits for it.
    void Start();
    void Finish();
    // Holds the answer to the request of that number (0 the first after the
    // opening) until Resume; Stalled tells when it is held.
    void StallBefore(size_t request) { stallAt_ = request; }
    bool Stalled() const { return stalled_; }
    void Resume() { resumed_ = true; }
    // A handheld that lies: each request (a DLP message) is first offered to
    // answer, which answers true to send the DLP answer it wrote instead of
    // the recorded one, or an empty one to hang up there.
    typedef std::function<bool(const std::string &request, std::string *answer)> Answerer;
    void AnswerInstead(Answerer answer) { answerInstead_ = answer; }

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
    // The server's next data packet, its acknowledgements passed over.
    bool NextSerialData(std::string *packet);
    bool NextNetSyncMessage(std::string *message);
    // Waits at the request of that number while it is held.
    void HoldAt(size_t request);
    // The lying answer to the request, when there is one.
    bool Instead(const std::string &request, std::string *answer);

    ReplayFraming framing_;
    std::string openingRecording_;
    FramedConnection server_;
    size_t stallAt_ = (size_t)-1;
    std::atomic<bool> stalled_{false};
    std::atomic<bool> resumed_{false};
    Answerer answerInstead_;
    std::thread thread_;
};
