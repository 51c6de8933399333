// One live HotSync, once the transport's opening is done: the handheld's
// system and user information read, a handheld of another user refused
// (--user), the conduit run on the live handheld exactly as on a folder, the
// session's log written to the handheld's own HotSync log, the sync ended
// with the status that tells the handheld whether it succeeded, and what was
// read written out (--backup). The steps around the conduit are a folder
// HotSync's (host_session.h).
#pragma once

#include "host_session.h"

#include "link/dlp_link.h"

// Runs the HotSync over link; answers its exit status (0 succeeded, 1 failed).
// connection says how the handheld is connected ("serial-tcp 127.0.0.1:6416
// from 127.0.0.1:41750 at 115200 baud"), for the message that names it.
// conduitRan tells whether it came as far as the conduit (a handheld turned
// down or lost before it did not).
int RunLiveSession(HostSession *session, DlpLink *link, const std::string &connection, bool *conduitRan);
