// The desktop's side of a live HotSync, for the simulator's tests: a socket
// listening on a free local port (or the other side of the simulator's
// pseudo-terminal), veltrin-simulator run as a program against it, and the
// packets it sends cut by the recordings' rules (recorded_sessions.h).
#pragma once

#include "recorded_sessions.h"
#include "support/test_support.h"

#include <string>
#include <sys/types.h>
#include <vector>

class SimulatorRun {
  public:
    // Starts the simulator on the transport ("serial-tcp", "net", "pty",
    // with "@BAUD" for a pty, or "serial": a pseudo-terminal pair of the
    // test's own, whose one side the simulator opens as its serial device)
    // with the options, serving the folder; its log and report go to the
    // run's own files. A TCP transport's port is added.
    SimulatorRun(const std::string &transport, const std::string &folder,
                 const std::vector<std::string> &options = {});
    ~SimulatorRun();
    SimulatorRun(const SimulatorRun &) = delete;
    SimulatorRun &operator=(const SimulatorRun &) = delete;

    // TCP: takes the next connection, waiting at most seconds; false if
    // none came. The connection taken before is closed.
    bool Accept(double seconds = 10);
    // The next packet the simulator sends, cut by the recordings' rules;
    // check says what the rules made of it. False when the connection closed
    // or nothing whole came within seconds.
    bool NextPacket(Bytes *packet, PacketCheck *check, double seconds = 10);
    // Exactly count bytes of what the simulator sends, whatever they are.
    bool NextBytes(size_t count, Bytes *bytes, double seconds = 10);
    // TCP: a connection besides the one taken, for a second handheld; its
    // descriptor, or -1 when none came within seconds.
    int AcceptAnother(double seconds = 10);
    // True when the simulator closes the connection within seconds without
    // sending anything more.
    bool ClosesWithin(double seconds);
    void Send(const Bytes &bytes);
    void CloseConnection();
    // Waits for the simulator to end; its exit status (128 + the signal that
    // ended it), with its standard output in output.
    int Finish(std::string *output = nullptr);

    std::string Report() const { return ReadWholeFile(work_.file("report")); }
    std::string Log() const { return ReadWholeFile(work_.file("log")); }
    std::string ReportFile() const { return work_.file("report"); }
    int connection() const { return connection_; }
    uint16_t port() const { return port_; }

  private:
    bool ReadMore(double seconds);

    TempFolder work_;
    bool serial_;
    int listener_ = -1;
    int connection_ = -1;
    uint16_t port_ = 0;
    pid_t program_ = -1;
    int output_ = -1; // the simulator's standard output
    std::string outputText_;
    Bytes pending_;
};

// A desktop that replays a recorded session, repeats dropped: every desktop
// packet is sent once each handheld packet before it has come and is the
// recorded one, byte for byte but for what the protocol leaves open (the two
// unused bytes of a handheld's short acknowledgement, whose CRC is then
// checked by the rules, and the handheld's address in a network HotSync's
// opening). Plays the packets from first up to (not including) end.
void ReplaySession(SimulatorRun *run, const std::vector<RecordedPacket> &session, size_t first, size_t end);

// The handheld's packets of a session up to end, counted as the simulator
// counts what it sends.
size_t HandheldPacketsBefore(const std::vector<RecordedPacket> &session, size_t end);
