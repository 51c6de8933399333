// Reliable messages over the serial link: PADP sends a message fragment by
// fragment, each sent again until the handheld acknowledges it, and receives
// one by putting the handheld's fragments together, acknowledging each. A
// fragment the handheld repeats (it missed our acknowledgement) is
// acknowledged again and not taken twice; SLP packets of other kinds are
// passed over.
#pragma once

#include "link/byte_stream.h"
#include "link/link_message.h"
#include "link/link_timing.h"
#include "link/padp_fragment.h"
#include "link/slp_packet.h"

struct PadpLink {
    ByteStream *stream = nullptr;
    LinkTiming timing;
    SlpScanner scanner;
    // The last data fragment acknowledged, so that its repetitions are
    // acknowledged again even while a message of ours is waiting for its own.
    bool acknowledged = false;
    uint8_t acknowledgedTransaction = 0;
    uint16_t acknowledgedCrc = 0;
};

// The statuses are the stream's, and these of its own: LINK_NO_ACK (a
// fragment was sent every time allowed without an acknowledgement),
// LINK_ABORTED (the handheld sent an abort), LINK_TOO_LARGE (the handheld
// announced a message past LINK_MAX_MESSAGE_SIZE) and LINK_GARBLED (fragments
// that do not fit together).

// Sends the message under the transaction id, fragment by fragment.
LinkStatus SendPadpMessage(PadpLink *link, uint8_t transaction, const uint8_t *message, size_t size);

// Receives the handheld's message of the transaction id; when anyTransaction,
// the first message whatever its id, which is then stored in *transaction.
// The first fragment must come by firstDeadline, each later one within the
// reply time-out of the one before, and the whole message within the
// allowance of its length from its first fragment (MessageAllowanceMs), else
// LINK_TIMED_OUT; repetitions, other packets and tickles give no more time.
LinkStatus ReceivePadpMessage(PadpLink *link, bool anyTransaction, uint8_t *transaction, LinkMessage *message,
                              Deadline firstDeadline);

// A tickle, which tells the handheld that the desktop is still there.
LinkStatus SendPadpTickle(PadpLink *link, uint8_t transaction);
