// The packets the handheld sends on one connection: each one is counted, and
// the faults of the plan are played on it as it goes out (a damaged field, a
// repeat, the connection cut or falling silent after it).
#pragma once

#include "tools/simulator/byte_order.h"
#include "tools/simulator/fault_plan.h"
#include "tools/simulator/transport.h"

enum Framing { FRAMING_SLP, FRAMING_NETSYNC };

enum SendResult {
    SENT,
    SEND_CUT,      // the plan cut the connection here
    SEND_SILENCED, // the plan keeps the handheld silent from here on
    SEND_FAILED,   // the desktop's side is gone
};

struct PacketOutput {
    Transport *transport;
    Framing framing;
    FaultPlan faults;
    bool verbose = false;
    unsigned sent = 0;
    bool silent = false;
    bool padpOversizeDue = false; // a first fragment is still to claim an oversized message
    bool secondDue = false;       // the packet after which a second handheld connects has gone
};

// Sends one whole packet (an SLP packet or a NetSync message with its header).
SendResult SendPacket(PacketOutput *output, const Bytes &packet);

// Prints a packet in hexadecimal on standard error, after the marker.
void TracePacket(const char *marker, const Bytes &packet);
