// The message exchange of a serial HotSync, as the handheld plays it: DLP
// messages cut into PADP fragments in SLP packets, every data fragment
// acknowledged by the side that receives it, a fragment sent again when its
// acknowledgement does not come in time. Tickles from the desktop keep the
// handheld waiting; an abort ends the exchange.
#pragma once

#include "tools/simulator/link_result.h"
#include "tools/simulator/padp_fragment.h"
#include "tools/simulator/slp_packet.h"

#include <deque>
#include <string>

struct SerialLink {
    Transport *transport;
    PacketOutput *output;
    LinkTiming timing;
    bool verbose = false;
    bool longForm = false; // agreed in the CMP exchange
    SlpReader reader{};
    std::deque<SlpPacket> pending; // came in while an acknowledgement was awaited
    // The last data fragment received, acknowledged again when the desktop
    // repeats it (its acknowledgement was lost).
    bool fragmentReceived = false;
    uint8_t fragmentTransaction = 0;
    PadpHeader fragmentHeader{};
    std::string failure; // what went wrong, for the report
};

// Receives one whole message, waiting at most the idle time-out for it to
// begin (tickles start the wait again).
LinkResult ReceiveSerialMessage(SerialLink *link, Bytes *message, uint8_t *transaction);

// Sends one message in fragments, each sent up to attempts times until the
// desktop acknowledges it.
LinkResult SendSerialMessage(SerialLink *link, uint8_t transaction, const Bytes &message, unsigned attempts);

// Sends one SLP packet as it is, unacknowledged.
LinkResult SendSlpPacket(SerialLink *link, const SlpPacket &packet);
