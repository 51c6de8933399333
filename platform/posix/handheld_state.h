// What the stand-in Sync Manager shares with its controls: the chosen folder,
// the call counts with the failures to inject, the progress line and the
// host's yield hook.
#pragma once

#include "platform/posix/handheld_control.h"

#include <string>

const std::string &HandheldFolder(void);

// Counts one call of the operation. True, with the status to answer, when
// this call is one that was set to fail.
bool InjectedFailure(SyncOperation operation, SyncStatus *status);

// The progress line, when it is turned on: record number of total read.
void ShowReadProgress(unsigned number, unsigned total);
// Ends a progress line that is still open.
void EndReadProgress(void);

// Runs the host's yield hook, if one is set.
void CallYieldHook(void);

// Closes every open database and unregisters every conduit.
void CloseHandheldSession(void);
