// Stopping a HotSync on SIGINT or SIGTERM at a safe point: the signal is only
// noted, and at the conduit's next yield, between two of its stages, when no
// file of the run is half written, the host's stop step runs instead of the
// rest of the HotSync. A live HotSync's waits for the handheld end at once
// (link_stop.h). A second signal ends the program at once, as the signal's
// own default would.
#pragma once

// From now on a SIGINT or SIGTERM makes the next yield call stop, which is
// not to return (it ends the program).
void StopAtNextYieldOnSignal(void (*stop)(void));
// From now on a SIGINT or SIGTERM is noted and ends the waits of a live
// HotSync, before any conduit runs (a live HotSync's wait for a handheld).
void CatchStopSignals(void);
