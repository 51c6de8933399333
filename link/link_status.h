// What became of a step of a live HotSync's link: one status for every layer,
// from the byte stream up to the Desktop Link, and one sentence for a person
// for each. A layer passes on what the layer below it saw unchanged, and adds
// only what it sees itself; where the layer that saw a fault changes what it
// means, the status names it (a garbled framing, a garbled answer).
#pragma once

enum LinkStatus {
    LINK_OK,
    LINK_TIMED_OUT,       // the deadline passed: nothing, or not all of it, came in time
    LINK_CLOSED,          // the other side closed the connection
    LINK_STOPPED,         // a stop was requested on this computer (link_stop.h)
    LINK_FAILED,          // the system refused a read, a write or a wait
    LINK_NO_ACK,          // serial: a fragment was sent every time allowed without an acknowledgement
    LINK_ABORTED,         // serial: the handheld sent an abort
    LINK_TOO_LARGE,       // a message announced past LINK_MAX_MESSAGE_SIZE, refused before anything is allocated
    LINK_GARBLED,         // framing: packets, fragments or a header that do not fit together
    LINK_GARBLED_ANSWER,  // Desktop Link: an answer that is no well-formed answer
    LINK_OTHER_ANSWER,    // Desktop Link: a well-formed answer to another request
    LINK_UNKNOWN_VERSION, // opening: the handheld speaks a version of the protocol this program does not know
    LINK_SPEED_REFUSED,   // opening: the serial port cannot run at the speed agreed on
    LINK_NO_HOTSYNC,      // opening: the connection ended, or what came was no HotSync, before one began
    LINK_WAIT_OVER,       // opening: nothing that begins a HotSync came by the deadline
    LINK_REPLACED,        // opening: another connection came while this one had begun no HotSync, and takes its place
    LINK_DEVICE_GONE,     // USB: the handheld left the bus (a transfer found no device, or an I/O error)
    LINK_STALLED,         // USB: the handheld refused a transfer (its endpoint halted)
};

// A few words for a person: "the handheld did not answer in time".
const char *LinkStatusText(LinkStatus status);
