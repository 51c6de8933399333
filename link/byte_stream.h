// The byte stream under the HotSync protocols: a connected TCP socket, a
// serial port or, in tests, one end of a socket pair or bytes in memory (for
// the fuzz targets, which feed the protocol layers one whole input after
// another and have nothing to wait for). Reads and writes wait
// at most until a deadline, end early when a stop is requested
// (link_stop.h), and meanwhile turn away anyone else who connects to the
// listener the stream came from, so that one HotSync runs at a time.
#pragma once

#include "link/link_status.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A point in time on the monotonic clock, in milliseconds.
typedef int64_t Deadline;
const Deadline NO_DEADLINE = INT64_MAX;

int64_t MonotonicMilliseconds(void);
// Now plus milliseconds; a negative time is no deadline at all.
Deadline DeadlineAfter(int milliseconds);
Deadline EarlierDeadline(Deadline a, Deadline b);
// The time-out for poll() until deadline: -1 for none, 0 once it has passed,
// at most a minute (the caller looks at the clock again after each wait).
int PollTimeout(Deadline deadline);

struct PeerAllowList; // link/peer_allow_list.h

struct ByteStream {
    int fd = -1;               // non-blocking
    bool socket = false;       // written with send(), which never raises SIGPIPE
    int turnAwayFd = -1;       // a listener whose new connections are closed while this one is served
    // Told the address of each connection turned away; nullptr: nobody.
    void (*turnedAway)(const std::string &peer) = nullptr;
    // When set, only the connections of the peers it takes are told; the
    // others are closed without a word (a listener's --allow).
    const PeerAllowList *turnAwayTold = nullptr;
    // A stop request ends a wait with LINK_STOPPED at once; when false (an
    // exchange under way, which a stop would leave half done), only if the
    // wait has not ended LINK_STOP_GRACE_MS after the request.
    bool stopWakes = true;
    // No wait goes past it: LINK_TIMED_OUT (the opening of a HotSync, which
    // --wait bounds). NO_DEADLINE for none.
    Deadline bound = NO_DEADLINE;
    // From then on a connection waiting on the listener (turnAwayFd) ends a
    // wait with LINK_REPLACED, to take this one's place, and until then it
    // waits unseen: a connection that has not begun a HotSync. NO_DEADLINE:
    // the connections that come are turned away (a HotSync is under way).
    Deadline replaceableAt = NO_DEADLINE;
    // Told, for a person, of a wait for the handheld that lasts (with the
    // time left) and of each piece sent again; nullptr: nobody.
    void (*news)(const std::string &what) = nullptr;
    // A stream over memory has no descriptor: reads take the incoming bytes in
    // turn and then find the connection closed; writes are counted and
    // dropped. Nothing ever waits on it.
    bool inMemory = false;
    const uint8_t *incoming = nullptr;
    size_t incomingSize = 0;
    size_t incomingTaken = 0;
    size_t written = 0;
    // A byte looked at before the protocol was chosen, read again first.
    bool peeked = false;
    uint8_t peekedByte = 0;
};

// The wait of ReadSome and WriteAll: until the descriptor is ready for events
// (POLLIN or POLLOUT), LINK_OK; LINK_TIMED_OUT once the deadline or the
// stream's bound has passed, even while it is ready; LINK_STOPPED; or
// LINK_REPLACED. Meanwhile the connections waiting on the listener to turn
// away are turned away, unless the stream is ready or stopped at the same
// moment: what the stream has to say comes first.
LinkStatus WaitForStream(ByteStream *stream, short events, Deadline deadline);

// Waits for bytes and reads what is there, at most size of them, into data.
// The wait's ends are looked at before every read, so that nothing that
// keeps coming outlives them. LINK_OK, or a status of WaitForStream, or
// LINK_CLOSED or LINK_FAILED (errno tells why).
LinkStatus ReadSome(ByteStream *stream, uint8_t *data, size_t size, size_t *read, Deadline deadline);
// Waits for the first byte without taking it: the next read begins with it;
// the same statuses.
LinkStatus PeekByte(ByteStream *stream, uint8_t *byte, Deadline deadline);
// Writes all size bytes; the same statuses.
LinkStatus WriteAll(ByteStream *stream, const uint8_t *data, size_t size, Deadline deadline);

// Opens a stream over an open descriptor: made non-blocking, closed with the stream.
bool AttachByteStream(int fd, ByteStream *stream);
void CloseByteStream(ByteStream *stream);
// Opens a stream over memory that reads the size bytes at data, which must
// outlive it.
void OpenMemoryByteStream(const uint8_t *data, size_t size, ByteStream *stream);
