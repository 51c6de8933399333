// One HotSync as veltrin-sync runs it: the user's paths resolved and the log
// file opened before anything else, warnings in Linux terms, the application
// folder locked, the conduit's OpenConduit on the handheld folder, then the
// log for a person, the JSON Lines copy and the closing summary. SIGINT and
// SIGTERM stop it at the conduit's next yield.
#pragma once

#include "sync_options.h"

// Runs the HotSync the options describe; answers the exit status.
int RunHotSync(SyncOptions options);
