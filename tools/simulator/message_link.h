// The HotSync link over the chosen transport, whichever protocol carries it:
// the serial HotSync (SLP, PADP, CMP) or the network HotSync (NetSync). The
// player above it sees requests and answers only.
#pragma once

#include "tools/simulator/net_link.h"
#include "tools/simulator/serial_link.h"

struct MessageLink {
    bool serial;
    SerialLink serialLink;
    NetLink netLink;
};

void SetUpMessageLink(MessageLink *link, bool serial, Transport *transport, PacketOutput *output,
                      const LinkTiming &timing, bool verbose);

// The transport's opening: the CMP exchange (after loopbacks loop-back tests,
// offering maxBaud) or the NetSync handshake.
LinkResult OpenMessageLink(MessageLink *link, uint32_t maxBaud, unsigned loopbacks);

LinkResult ReceiveRequest(MessageLink *link, Bytes *request, uint8_t *transaction);
LinkResult SendAnswer(MessageLink *link, uint8_t transaction, const Bytes &answer);

// What went wrong when a step answered LINK_FAILED.
const std::string &LinkFailure(const MessageLink &link);
