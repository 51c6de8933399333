// How long the desktop side of a HotSync waits for the handheld, and how often
// it tries again: every time-out and retry count of the protocol layers, in
// one place. A connection carries a LinkTiming filled from these constants;
// tests give it shorter ones so that no test waits out a real time-out.
#pragma once

#include <cstddef>

// A fragment sent over the serial link is sent again when its acknowledgement
// has not come within this time, at most this many times in all.
const int PADP_ACK_TIMEOUT_MS = 2000;
const int PADP_SEND_TRIES = 10;

// The handheld's answer to a request must begin and keep coming: the time
// allowed from the request (or from the last piece of the answer) to the
// next piece.
const int LINK_REPLY_TIMEOUT_MS = 20000;

// Every message must come whole within the reply time-out and this much
// for each of its bytes (a serial line at its slowest, 9600 baud, takes
// about one millisecond for a byte): however its pieces come, no message
// holds the link longer.
const int LINK_MS_PER_MESSAGE_BYTE = 2;

// A network HotSync sends its opening message as soon as it connects, and
// its whole opening must be done within this time.
const int NETSYNC_OPENING_TIMEOUT_MS = 20000;

// A connection that has sent no wake-up (a serial HotSync's, or a network
// HotSync's first opening message) this long after it was taken gives its
// place to the next connection that comes. An emulator that connects as it
// starts and HotSyncs later keeps its place while nobody else comes.
const int LINK_REPLACE_AFTER_MS = 3000;

// A stop request ends an exchange that has not ended this long after it.
const int LINK_STOP_GRACE_MS = 1000;

// While the conduit works, the link is kept alive when nothing has passed for
// this long. The handheld gives up a session after 30 seconds without a
// command, so this stays well below that.
const int LINK_KEEP_ALIVE_MS = 5000;

struct LinkTiming {
    int ackTimeoutMs = PADP_ACK_TIMEOUT_MS;
    int sendTries = PADP_SEND_TRIES;
    int replyTimeoutMs = LINK_REPLY_TIMEOUT_MS;
    int openingTimeoutMs = NETSYNC_OPENING_TIMEOUT_MS;
    int keepAliveMs = LINK_KEEP_ALIVE_MS;
    int replaceAfterMs = LINK_REPLACE_AFTER_MS;
};

// The time a message of size bytes may take from its first byte to its last,
// with the reply time-out replyMs.
inline int MessageAllowanceMs(int replyMs, size_t size) { return replyMs + LINK_MS_PER_MESSAGE_BYTE * (int)size; }
