// What the steps of a HotSync link answer, and the time-outs they keep.
#pragma once

#include "tools/simulator/packet_output.h"

#include <string>

enum LinkResult {
    LINK_OK,
    LINK_TIMEOUT, // the desktop said nothing for too long
    LINK_CLOSED,  // the desktop closed the connection
    LINK_FAILED,  // the desktop broke the protocol, or never acknowledged
    LINK_CUT,     // the fault plan cut the connection
    LINK_SILENT,  // the fault plan silenced the handheld
};

struct LinkTiming {
    double connectWait = 30; // seconds to reach the desktop: connecting, waking it up
    double idleTimeout = 30; // seconds to wait for the desktop's next request, as a handheld does
    double ackTimeout = 2;   // seconds to wait for an acknowledgement before sending again
    unsigned retries = 10;   // sends of one fragment before giving up
};

// A step that failed, with why in failure.
inline LinkResult Failed(std::string *failure, const std::string &why) {
    *failure = why;
    return LINK_FAILED;
}

// The link's answer to a read of the transport; failure says what went wrong.
inline LinkResult LinkResultOf(IoResult read, std::string *failure) {
    switch (read) {
    case IO_OK: return LINK_OK;
    case IO_TIMEOUT: return LINK_TIMEOUT;
    case IO_CLOSED: return LINK_CLOSED;
    case IO_FAILED: break;
    }
    return Failed(failure, "the connection failed");
}

// The link's answer to a packet that could not be sent as it should.
inline LinkResult LinkResultOf(SendResult sent) {
    switch (sent) {
    case SENT: return LINK_OK;
    case SEND_CUT: return LINK_CUT;
    case SEND_SILENCED: return LINK_SILENT;
    case SEND_FAILED: return LINK_CLOSED;
    }
    return LINK_FAILED;
}
