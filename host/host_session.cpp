// The steps of one HotSync of veltrin-sync, in order: prepare (paths, the
// handheld folder, the log file, warnings), lock the application folder, run
// the conduit, finish (log, JSON Lines, summary, exit status). A signal makes
// the conduit's next yield finish the session as interrupted and end the
// program there. A live HotSync puts its own steps between them.
#include "host_session.h"

#include "host_log_entries.h"
#include "folder_lock.h"
#include "handheld_checks.h"
#include "interruption.h"
#include "person_log.h"
#include "settings_check.h"
#include "stored_choice.h"
#include "sync_summary.h"
#include "terminal_text.h"
#include "user_paths.h"

#include "conduit/conduit_exports.h"
#include "platform/hotsync_log.h"
#include "platform/posix/files/new_pictures.h"
#include "platform/posix/log/hotsync_log_store.h"
#include "platform/posix/settings/settings_file.h"
#include "platform/posix/sync/folder_sync_backend.h"
#include "platform/posix/sync/read_progress.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a HotSync waits for another one on the same application folder.
const int LOCK_WAIT_MILLISECONDS = 3000;

// The session the conduit is running, for the step that stops it.
HostSession *runningSession = nullptr;
void (*stepBeforeExit)(void) = nullptr;

int UsageError(const std::string &reason) {
    PrintMessage(reason);
    return EXIT_USAGE;
}

// A failed file operation: what was tried, on which path, and the system's
// reason, the error number of the call that failed.
int Failure(const std::string &what, const std::string &path, int error) {
    PrintMessage("cannot " + what + " " + path + ": " + std::strerror(error));
    return EXIT_FAILURE;
}

// 0, or the error number of the first path that could not be resolved.
int ResolvePaths(SyncOptions *options) {
    std::string *paths[] = {&options->handheld, &options->folder, &options->backup, &options->logFile};
    for (std::string *path : paths)
        if (*path != LOG_TO_STANDARD_OUTPUT)
            if (int error = MakeAbsolute(path))
                return error;
    return 0;
}

// 0 when the handheld folder is one, else the exit status of the usage error.
int CheckHandheldFolder(const std::string &handheld) {
    struct stat info;
    if (stat(handheld.c_str(), &info) != 0)
        return UsageError("cannot open the handheld folder " + handheld + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return UsageError(handheld + " is not a folder");
    return 0;
}

// The application folder of this HotSync: --folder, else the stored one;
// the conduit is given it as the absolute path that is locked.
std::string ApplicationFolder(const SyncOptions &options) {
    std::string folder = options.folder;
    if (folder.empty() && (ReadSetting("folder", &folder) != SETTINGS_OK || MakeAbsolute(&folder) != 0))
        return "";
    if (!folder.empty())
        OverrideSetting("folder", folder);
    return folder;
}

// Opens the --log file before the HotSync, so that a path that cannot be
// written fails before any work is done. Each HotSync's entries are added
// to what the file holds. 0, or the error number of the open that failed.
int OpenJsonLog(HostSession *session) {
    session->jsonLog = nullptr;
    if (session->options.logFile.empty())
        return 0;
    if (session->options.logFile == LOG_TO_STANDARD_OUTPUT) {
        session->jsonLog = stdout;
        return 0;
    }
    session->jsonLog = std::fopen(session->options.logFile.c_str(), "a");
    return session->jsonLog != nullptr ? 0 : errno;
}

void PrintWarnings(const HostSession &session) {
    for (const std::string &warning : session.warnings)
        PrintMessage("warning: " + EscapeControlBytes(warning, ESCAPE_LINE_BREAKS));
}

// The JSON Lines copy written and closed. One that could not be written is
// a notice: the HotSync it tells of went on all the same.
void WriteJsonLog(HostSession *session) {
    if (session->jsonLog == nullptr)
        return;
    int error = HotSyncLogWriteJsonLines(session->jsonLog);
    bool toStandardOutput = session->jsonLog == stdout;
    int closeError = (toStandardOutput ? std::fflush(stdout) : std::fclose(session->jsonLog)) == 0 ? 0 : errno;
    session->jsonLog = nullptr;
    if (error == 0)
        error = closeError;
    if (error == 0)
        return;
    std::string where = toStandardOutput ? "standard output" : session->options.logFile;
    PrintMessage("warning: cannot write the log to " + where + ": " + std::strerror(error) + "; the HotSync went on");
}

// The stop step at the yield after a signal: the HotSync ends here, between
// two of the conduit's stages, with its log, lock and summary seen to.
void StopInterruptedSession(void) {
    MarkSessionInterrupted();
    ExitAfterSession(runningSession);
}

} // namespace

SyncOutcome OutcomeOfLog(void) {
    size_t count = HotSyncLogCount();
    if (count == 0 || HotSyncLogActivity(count - 1) != LOG_SYNC_FAILED)
        return SyncOutcome::Finished;
    return std::strcmp(HotSyncLogText(count - 1), HOTSYNC_INTERRUPTED) == 0 ? SyncOutcome::Interrupted
                                                                              : SyncOutcome::Failed;
}

int PrepareSession(HostSession *session) {
    SyncOptions &options = session->options;
    bool live = options.handheld.empty();
    if (int error = ResolvePaths(&options))
        return Failure("resolve the paths given against", "the current folder", error);
    if (!live) {
        if (int status = CheckHandheldFolder(options.handheld))
            return status;
    }
    session->sync = SyncDescription{options.syncTypeGiven ? options.syncType : StoredSyncType()};
    session->library = ApplicationFolder(options);
    if (int error = OpenJsonLog(session))
        return Failure("write the log to", options.logFile, error);
    bool jsonOnStandardOutput = session->jsonLog == stdout;
    session->personLog = options.quiet ? nullptr : jsonOnStandardOutput ? stderr : stdout;
    // Set-up mistakes are told even to a quiet HotSync: they are what matters.
    session->warnings = SettingsWarnings();
    if (session->sync.syncType != SYNC_DO_NOTHING) {
        std::vector<std::string> checks = HotSyncWarnings(options.handheld, session->library);
        session->warnings.insert(session->warnings.end(), checks.begin(), checks.end());
    }
    PrintWarnings(*session);
    return 0;
}

// The application folder locked for the conduit. Without a folder setting
// there is nothing to lock (the conduit reports that itself), and a HotSync
// that does nothing touches nothing.
int LockLibrary(HostSession *session) {
    if (session->sync.syncType == SYNC_DO_NOTHING || session->library.empty())
        return 0;
    int error = LockApplicationFolder(session->library, LOCK_WAIT_MILLISECONDS, &session->lock);
    if (error == 0)
        return 0;
    if (error != EWOULDBLOCK)
        return Failure("lock the application folder", session->library, error);
    return TurnDownSession(session, "another HotSync is working on the application folder " + session->library +
                                        "; nothing was synced, try again when it has finished");
}

int TurnDownSession(HostSession *session, const std::string &reason) {
    PrintMessage(reason);
    LogHotSyncTurnedDown(reason);
    WriteJsonLog(session);
    return EXIT_FAILURE;
}

bool StartNextSession(HostSession *session) {
    HotSyncLogClear();
    session->endFailed = false;
    session->cause.clear();
    session->sync.syncType = session->options.syncTypeGiven ? session->options.syncType : StoredSyncType();
    if (session->jsonLog != nullptr)
        return true; // still open from the preparation, for the first HotSync
    if (int error = OpenJsonLog(session)) {
        Failure("write the log to", session->options.logFile, error);
        return false;
    }
    return true;
}

void RunConduit(HostSession *session, void (*stop)(void)) {
    ForgetNewPictures();
    if (!session->options.quiet && isatty(STDERR_FILENO))
        ShowRecordProgress(stderr);
    StartPersonLog(session->personLog, session->charset);
    runningSession = session;
    StopAtNextYieldOnSignal(stop);
    DllMain(GetRunningModule(), DLL_PROCESS_ATTACH, nullptr);
    OpenConduit(nullptr, &session->sync);
    ShowRecordProgress(nullptr);
}

// After the conduit: the log's last entry made to tell the outcome, the rest
// of the log for a person, the JSON Lines copy, the lock let go, the summary;
// answers the exit status.
int FinishSession(HostSession *session) {
    SyncOutcome outcome = OutcomeOfLog();
    // A conduit that finished in a HotSync that failed after it (the handheld
    // lost at the end, its backup not written) is summed up, in the log as
    // by the exit status, as a failure.
    if (outcome == SyncOutcome::Finished && session->endFailed) {
        LogAddEntry(HOTSYNC_FAILED, LOG_SYNC_FAILED, 0);
        outcome = SyncOutcome::Failed;
    }
    EndPersonLog();
    WriteJsonLog(session);
    UnlockApplicationFolder(&session->lock);
    if (outcome != SyncOutcome::Interrupted && !session->options.syncTypeGiven && !EndOneTimeChoice()) {
        int error = errno;
        Failure("store the HotSync action in", SettingsFilePath(), error);
    }
    bool failed = outcome != SyncOutcome::Finished;
    // A quiet HotSync tells only a failure, or the maps it left out.
    if (!session->options.quiet || failed || MapsLeftOut())
        for (const std::string &line :
             SummaryLines(outcome, session->library, session->cause, session->charset))
            PrintMessage(line);
    CloseLocaleCharset(&session->charset);
    return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}

void PrintMessage(const std::string &message) { std::fprintf(stderr, "veltrin-sync: %s\n", message.c_str()); }

HostSession *RunningSession(void) { return runningSession; }

void MarkSessionInterrupted(void) {
    ShowRecordProgress(nullptr);
    LogAddEntry(HOTSYNC_INTERRUPTED, LOG_SYNC_FAILED, 0);
}

void SetStepBeforeExit(void (*step)(void)) { stepBeforeExit = step; }

void ExitAfterSession(HostSession *session) {
    int status = FinishSession(session);
    if (stepBeforeExit != nullptr)
        stepBeforeExit();
    std::fflush(nullptr);
    _exit(status);
}

int RunHotSync(SyncOptions options) {
    HostSession session;
    session.options = options;
    if (int status = PrepareSession(&session))
        return status;
    if (int status = LockLibrary(&session))
        return status;
    SetHandheldFolder(session.options.handheld.c_str());
    RunConduit(&session, StopInterruptedSession);
    return FinishSession(&session);
}
