// One HotSync as veltrin-sync runs it: the user's paths resolved and the log
// file opened before anything else, warnings in Linux terms, the application
// folder locked, the conduit's OpenConduit on the handheld the Sync Manager
// serves with the log for a person printed as it comes, then the JSON Lines
// copy and the closing summary. SIGINT and SIGTERM stop it at the conduit's
// next yield. RunHotSync is a HotSync of a handheld folder; a live HotSync
// (live_session.h) takes the same steps around the conduit.
#pragma once

#include "folder_lock.h"
#include "sync_options.h"
#include "sync_summary.h"
#include "terminal_text.h"

#include "conduit/conduit_exports.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

struct HostSession {
    SyncOptions options;     // every path absolute
    SyncDescription sync;
    std::string library;     // the application folder; empty when none is set
    FILE *jsonLog = nullptr; // the --log copy, or nullptr
    FILE *personLog = nullptr; // where the log for a person goes, or nullptr when quiet
    LocaleCharset charset; // of the person's texts, while the conduit runs
    std::vector<std::string> warnings;
    FolderLock lock;
    bool endFailed = false;  // a live HotSync could not be ended with the handheld, or its backup written
    std::string cause;       // the cause of a failure in the host's words, which the summary gives
};

// Runs the HotSync the options describe; answers the exit status.
int RunHotSync(SyncOptions options);

// The steps of a HotSync, in order. PrepareSession does everything before the
// lock (without a handheld folder in the options, for a live HotSync, only the
// library is checked); it and LockLibrary answer 0 when the HotSync may go on,
// else the exit status.
int PrepareSession(HostSession *session);
// For each HotSync of the run: the log emptied and the --log copy opened to
// append to it, unless it is still open. False, with the message printed,
// when it cannot be.
bool StartNextSession(HostSession *session);
// LockLibrary gives a HotSync that finds the library busy its message and
// --log entries.
int LockLibrary(HostSession *session);
// A HotSync that the host turns down before the conduit runs: reason printed
// as a message, the HotSync's entries (its start, the reason, its failed end)
// written to --log, which is closed; answers the exit status 1.
int TurnDownSession(HostSession *session, const std::string &reason);
// The conduit's OpenConduit on the handheld the Sync Manager serves, the
// progress line shown, the stop step armed for a signal.
void RunConduit(HostSession *session, void (*stop)(void));
// How the conduit's session ended, by its log: failed (or interrupted) only
// when its last entry is a failed end, as a session that does nothing ends
// without an end entry.
SyncOutcome OutcomeOfLog(void);
// After the conduit: log, JSON Lines, lock let go, summary; answers the exit status.
int FinishSession(HostSession *session);

// A message of veltrin-sync's own on standard error: "veltrin-sync: message".
void PrintMessage(const std::string &message);

// For the stop step: the session the conduit is running, the entry that
// marks it interrupted, and the end of the program once it is finished.
HostSession *RunningSession(void);
void MarkSessionInterrupted(void);
[[noreturn]] void ExitAfterSession(HostSession *session);
// A step ExitAfterSession takes before the program ends: the live listener
// lets its handheld go (a USB handheld's bridge passes on the link's last
// bytes, its interface is given back). nullptr for none.
void SetStepBeforeExit(void (*step)(void));
