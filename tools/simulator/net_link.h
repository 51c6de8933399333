// The message exchange of a network HotSync, as the handheld plays it: DLP
// messages in NetSync frames, each answered by the next message of the other
// side, after an opening of three fixed exchanges. The handheld speaks first.
#pragma once

#include "tools/simulator/link_result.h"

#include <string>

struct NetLink {
    Transport *transport;
    PacketOutput *output;
    LinkTiming timing;
    bool verbose = false;
    Bytes pending; // received, not yet taken
    std::string failure;
};

// The handheld's greeting, the desktop's two opening messages and the
// handheld's answers to them.
LinkResult OpenNetLink(NetLink *link);

LinkResult ReceiveNetMessage(NetLink *link, Bytes *message, uint8_t *transaction);
LinkResult SendNetMessage(NetLink *link, uint8_t transaction, const Bytes &message);
