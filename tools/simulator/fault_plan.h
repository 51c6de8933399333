// The faults the simulated handheld can play for tests, each at one of the
// packets it sends (counted from 1, every packet the transport carries:
// loop-back tests, wake-up, acknowledgements, data, NetSync messages).
#pragma once

#include <string>
#include <vector>

enum FaultKind {
    FAULT_CUT,            // close the connection after packet K
    FAULT_SILENT,         // after packet K send nothing more, close nothing
    FAULT_REPEAT,         // send packet K twice
    FAULT_CHECKSUM,       // serial: packet K's header checksum wrong
    FAULT_CRC,            // serial: packet K's CRC wrong
    FAULT_LENGTH,         // network: packet K's NetSync length one short
    FAULT_OVERSIZE,       // packet K's SLP length or NetSync length past the limit
    FAULT_PADP_OVERSIZE,  // serial: the first message fragment from packet K on claims a message past the limit
    FAULT_SECOND,         // after packet K a second handheld connects and tries a HotSync
    FAULT_EARLY_CLOSE,    // TCP: open and close the connection once before the HotSync
};

struct Fault {
    FaultKind kind;
    unsigned packet; // K; 0 for FAULT_EARLY_CLOSE
};

typedef std::vector<Fault> FaultPlan;

// "cut:3", "crc:12", "early-close"; false with the reason in error.
bool ParseFault(const std::string &text, Fault *fault, std::string *error);

bool HasFault(const FaultPlan &plan, FaultKind kind, unsigned packet);
bool HasFaultKind(const FaultPlan &plan, FaultKind kind);
