// Ending the waits of a live HotSync from a signal handler (Ctrl-C, SIGTERM):
// the request sets a flag and makes a descriptor readable, so that a wait in
// poll() ends at once instead of running out its time-out.
#pragma once

#include <cstdint>

// Safe to call from a signal handler.
void RequestLinkStop(void);
bool LinkStopRequested(void);
// When the stop was first requested, on the monotonic clock in milliseconds.
int64_t LinkStopRequestedAt(void);
// Forgets an earlier request, for tests that stop one HotSync and then run
// another. The host never does: a stop ends its serving for good.
void ClearLinkStop(void);
// Readable once a stop has been requested; made on the first call, which must
// come before any signal handler may call RequestLinkStop. -1 if it cannot be made.
int LinkStopDescriptor(void);
