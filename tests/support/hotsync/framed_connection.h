// The test's end of a HotSync connection (a socket or a terminal): what the
// other side sends, cut into packets by the framing rules (framing.h), and
// bytes sent to it. Both the handheld played to the desktop and the desktop
// played to the simulator talk through it.
#pragma once

#include "framing.h"

#include <string>

class FramedConnection {
  public:
    // serial: SLP packets; otherwise NetSync messages. The connection owns fd.
    explicit FramedConnection(bool serial, int fd = -1) : serial_(serial), fd_(fd) {}
    ~FramedConnection() { Close(); }
    FramedConnection(const FramedConnection &) = delete;
    FramedConnection &operator=(const FramedConnection &) = delete;

    // Takes another descriptor in place of the one before, which is closed.
    void Attach(int fd);
    void Close();
    int fd() const { return fd_; }

    // The next packet, whole by the rules or not (check says): a packet the
    // rules cannot measure is everything that has come. False when the
    // connection closed or nothing whole came within seconds.
    bool NextPacket(std::string *packet, PacketCheck *check, double seconds = 10);
    // Exactly count bytes, whatever they are.
    bool NextBytes(size_t count, std::string *bytes, double seconds = 10);
    // True when the other side closes within seconds without sending more.
    bool ClosesWithin(double seconds);
    // False when the other side has gone.
    bool Send(const std::string &bytes);

  private:
    bool ReadMore(double seconds);

    bool serial_;
    int fd_;
    std::string pending_;
};
