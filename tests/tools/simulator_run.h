// The desktop's side of a live HotSync, for the simulator's tests: a socket
// listening on a free local port (or the other side of the simulator's
// pseudo-terminal), veltrin-simulator run as a program against it, and the
// packets it sends cut by the tests' own framing rules.
#pragma once

#include "support/hotsync/framed_connection.h"
#include "support/simulator_program.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SimulatorRun {
  public:
    // Starts the simulator on the transport ("serial-tcp", "net", "pty",
    // with "@BAUD" for a pty, or "serial": a pseudo-terminal pair of the
    // test's own, whose one side the simulator opens as its serial device)
    // with the options, serving the folder. A TCP transport's port is added.
    SimulatorRun(const std::string &transport, const std::string &folder,
                 const std::vector<std::string> &options = {});
    ~SimulatorRun();
    SimulatorRun(const SimulatorRun &) = delete;
    SimulatorRun &operator=(const SimulatorRun &) = delete;

    // TCP: takes the next connection, waiting at most seconds; false if
    // none came. The connection taken before is closed.
    bool Accept(double seconds = 10);
    // TCP: a connection besides the one taken, for a second handheld; its
    // descriptor, or -1 when none came within seconds.
    int AcceptAnother(double seconds = 10);
    // The simulator's end: what it sends and what goes to it.
    FramedConnection *handheld() { return &connection_; }
    // TCP: closes the connection taken.
    void CloseConnection();
    int Finish(std::string *output = nullptr) { return program_->Finish(output); }
    SimulatorProgram &program() { return *program_; }
    uint16_t port() const { return port_; }

  private:
    bool tcp_;
    int listener_ = -1;
    uint16_t port_ = 0;
    FramedConnection connection_;
    std::unique_ptr<SimulatorProgram> program_;
};

// The options that make the simulator's user the recorded one.
extern const std::vector<std::string> RECORDED_USER;
// Writes the sample handheld into folder as the recorded handheld held it.
void MakeRecordedHandheld(const std::string &folder);
