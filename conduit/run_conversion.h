// The conversion run: every record of the open handheld database becomes a map
// picture, page and XML file, and the desktop library is rebuilt at the end.
#pragma once

#include "platform/sync_manager.h"

// The answers of RunConversion.
const int RUN_COMPLETED = 0; // the run completed, or the database holds no record
const int RUN_STOPPED = -1;  // the run stopped, or no map was left at the end

// RUN_COMPLETED or RUN_STOPPED. A database without records leaves the
// desktop as it is, but for what a stopped run left (CompleteStoppedRun).
int RunConversion(SyncDatabaseHandle database);
// For a HotSync with nothing to convert: completes what a stopped run left in
// the library, if it left anything, and touches nothing otherwise.
// RUN_COMPLETED, or RUN_STOPPED when that failed.
int CompleteStoppedRun(void);
