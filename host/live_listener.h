// veltrin-sync --listen: waiting for handhelds on the transport and serving
// their HotSyncs, one at a time (a handheld that connects meanwhile is turned
// away), one or, with --keep-listening, one after another until SIGINT or
// SIGTERM. A connection that closes before its HotSync begins is only noted.
#pragma once

#include "sync_options.h"

// Serves the HotSyncs the options describe; answers the exit status: 0 when
// every HotSync served succeeded, 1 when one failed or none came (--wait).
// With --keep-listening only the HotSyncs that reached the conduit count.
int RunLiveHotSyncs(SyncOptions options);
