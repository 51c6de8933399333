// A Desktop Link connection to a handheld: requests out and answers in over
// the serial stack (SLP, PADP, opened with CMP) or over NetSync, whichever
// the transport is. Once the link fails (no answer, the connection closed, a
// garbled answer) it stays failed: every later call answers its status at
// once, so that a conduit that goes on after a failure does not wait again
// for each step.
#pragma once

#include "link/byte_stream.h"
#include "link/dlp_calls.h"
#include "link/link_status.h"
#include "link/link_timing.h"
#include "link/padp_link.h"

#include <cstdint>
#include <string>

enum LinkKind { LINK_SERIAL, LINK_NETWORK };

struct DlpLink {
    LinkKind kind = LINK_SERIAL;
    ByteStream *stream = nullptr;
    LinkTiming timing;
    PadpLink padp;           // the serial stack's state
    uint8_t transaction = 0; // of the last request
    int64_t lastExchange = 0;
    LinkStatus status = LINK_OK; // until the link fails; then what failed it, for good
    std::string failure;         // the failure for a person: "the handheld did not answer in time"
    uint32_t baud = 0;           // the speed a serial link agreed on; 0 for a network one
};

// The opening of a HotSync on stream: LINK_OK when one began and the link is
// open; LINK_NO_HOTSYNC when the connection ended before one began (emulators
// close it once when they start) or, on a network, what came first was no
// HotSync; LINK_WAIT_OVER when nothing that begins one came by the deadline;
// LINK_STOPPED; otherwise the status of the opening's failure, which
// link->failure tells.

// The whole opening is bounded by its deadline (the stream's bound); a
// connection that has sent no wake-up by the stream's replaceableAt gives its
// place to one that comes (LINK_REPLACED). Both are cleared at its end.

// Waits for a serial HotSync's wake-up on stream and answers it, agreeing on
// a speed up to maxBaud; a serial port (changeSpeed) is then switched to it.
LinkStatus OpenSerialLink(DlpLink *link, ByteStream *stream, const LinkTiming &timing, uint32_t maxBaud,
                          bool changeSpeed, Deadline wakeupDeadline);
// Answers a network HotSync's opening exchanges on stream.
LinkStatus OpenNetworkLink(DlpLink *link, ByteStream *stream, const LinkTiming &timing, Deadline openingDeadline);

// Sends the request and waits for its answer to the function: LINK_OK with the
// answer and its error code in view, or the status of the link's failure, now
// or earlier. A stop request does not cut an exchange short at once (the
// link would be left in the middle of one): the caller stops after it. But
// one that has not ended a second after the request ends LINK_STOPPED, and
// the link with it.
LinkStatus CallDlp(DlpLink *link, const DlpRequest &request, LinkMessage *answer, DlpMessageView *view);

// Tells the handheld the desktop is still there, when nothing has passed for
// the keep-alive time: a PADP tickle on a serial link, an "open conduit"
// request on a network one. A failure fails the link.
void KeepDlpLinkAlive(DlpLink *link);
