// The steps of a live HotSync around the conduit's.
#include "live_session.h"

#include "handheld_backup.h"
#include "known_handhelds.h"
#include "terminal_text.h"

#include "platform/hotsync_log.h"
#include "platform/posix/files/write_limit.h"
#include "platform/posix/sync/palm_database.h"
#include "platform/posix/sync/live_sync_backend.h"
#include "platform/posix/sync/read_progress.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What the handheld's log says when this computer turns the HotSync down.
const char REFUSED_USER[] = "This computer does not take HotSyncs from this handheld. Nothing was synced.\n";
const char LIBRARY_BUSY[] = "Another HotSync is working on this computer's Veltrin library. Nothing was synced.\n";
const char OTHER_HANDHELD[] =
    "This computer knows another handheld of this user name. Nothing was synced.\n";

// The link of the HotSync the conduit is running, for the stop step.
DlpLink *runningLink = nullptr;

// A user name of the handheld's (code page 1252) as the user's terminal shows it.
std::string Printable(const std::string &text) {
    LocaleCharset charset;
    std::string shown = ToLocaleCharset(charset, EscapeControlBytes(text, ESCAPE_LINE_BREAKS));
    CloseLocaleCharset(&charset);
    return shown;
}

// Sends a request of the session's own; false, with why in failure, when the
// link failed.
bool Ask(DlpLink *link, const DlpRequest &request, const std::string &step, LinkMessage *answer,
         DlpMessageView *view, std::string *failure) {
    if (CallDlp(link, request, answer, view) == LINK_OK)
        return true;
    *failure = "the HotSync failed while " + step + ": " + link->failure;
    return false;
}

// Who the handheld says its user is.
struct HandheldUser {
    std::string name; // in code page 1252
    uint32_t id;
};

// The handheld's user name and id; false, with why in failure, when they
// cannot be read.
bool ReadHandheldUser(DlpLink *link, HandheldUser *user, std::string *failure) {
    LinkMessage answer;
    DlpMessageView view;
    DlpSysInfo system;
    DlpUserInfo info;
    if (!Ask(link, ReadSysInfoRequest(), "reading the handheld's system information", &answer, &view, failure))
        return false;
    if (view.errorCode == DLP_ERR_NONE && !DecodeSysInfo(answer, view, &system)) {
        *failure = "the HotSync failed: the handheld's system information is garbled";
        return false;
    }
    if (!Ask(link, ReadUserInfoRequest(), "reading the handheld's user information", &answer, &view, failure))
        return false;
    if (view.errorCode != DLP_ERR_NONE || !DecodeUserInfo(answer, view, &info)) {
        *failure = "the HotSync failed: the handheld did not tell its user";
        return false;
    }
    *user = HandheldUser{info.userName, info.userId};
    return true;
}

// How the end of the sync with the handheld went.
enum class SyncEnd { Ended, Refused, LinkFailed };

// Ends the sync with the handheld; Refused when it answered with an error
// (a line of the log says which), LinkFailed when the link failed first.
SyncEnd EndWithHandheld(DlpLink *link, uint16_t termination) {
    LinkMessage answer;
    DlpMessageView view;
    if (CallDlp(link, EndOfSyncRequest(termination), &answer, &view) != LINK_OK)
        return SyncEnd::LinkFailed;
    if (view.errorCode == DLP_ERR_NONE)
        return SyncEnd::Ended;
    LogAddEntry(("The handheld answered \"" + std::string(DlpErrorText(view.errorCode)) + "\" (error " +
                 std::to_string(view.errorCode) + ") to the end of the HotSync.")
                    .c_str(),
                LOG_TEXT, 0);
    return SyncEnd::Refused;
}

// A HotSync turned down before the conduit: the handheld is told why, and
// nothing is written.
void TurnDown(DlpLink *link, const char *handheldText) {
    LinkMessage answer;
    DlpMessageView view;
    CallDlp(link, AddSyncLogEntryRequest(handheldText), &answer, &view);
    EndWithHandheld(link, DLP_END_OTHER);
}

// Why the handheld's user is not taken (--user, or the user id the library
// knows for its name), and what the handheld's own log is to say of it;
// handheldText null when the user is taken.
struct Refusal {
    std::string reason;
    const char *handheldText = nullptr;
};

Refusal RefusalOf(const HostSession &session, const HandheldUser &user) {
    const SyncOptions &options = session.options;
    if (!options.user.empty() && user.name != options.user)
        return Refusal{"refused the HotSync of the handheld of \"" + Printable(user.name) + "\": only the handheld of \"" +
                           Printable(options.user) + "\" is taken (--user); nothing was synced",
                       REFUSED_USER};
    uint32_t known = session.library.empty() ? NO_USER_ID : KnownUserId(session.library, user.name);
    if (known == NO_USER_ID || known == user.id || options.newUserId)
        return Refusal();
    return Refusal{"refused the HotSync of the handheld of \"" + Printable(user.name) + "\": its user id " +
                       std::to_string(user.id) + " is not the " + std::to_string(known) +
                       " of the handheld of that name that HotSyncs into " + session.library +
                       " (--new-user-id takes it, after a hard reset of the handheld); nothing was synced",
                   OTHER_HANDHELD};
}

// After a HotSync that succeeded, the library knows the handheld's id for
// its user name (a handheld never given an id tells nothing).
void RememberUser(HostSession *session, const HandheldUser &user) {
    if (session->library.empty() || user.id == NO_USER_ID || OutcomeOfLog() != SyncOutcome::Finished ||
        session->endFailed || KnownUserId(session->library, user.name) == user.id)
        return;
    if (!RememberUserId(session->library, user.name, user.id)) {
        std::string reason = std::strerror(errno);
        PrintMessage("warning: cannot remember the handheld's user id in " + KnownHandheldsPath() + ": " + reason);
    }
}

// What one HotSync may take from a peer: false, with the message printed,
// when it went past --max-maps or --max-bytes.
bool WithinLimits(const HostSession &session) {
    const LiveCapture &capture = LiveHandheldCapture();
    bool within = true;
    if (capture.recordsCapped) {
        PrintMessage("the handheld holds " + std::to_string(capture.recordCount) + " maps, more than the " +
                     std::to_string(session.options.maxMaps) + " one HotSync may read (--max-maps): only the first " +
                     std::to_string(session.options.maxMaps) + " were read");
        within = false;
    }
    if (WrittenBytesLimitReached()) {
        PrintMessage("the HotSync would have written more than " + std::to_string(session.options.maxBytes) +
                     " bytes into the library (--max-bytes): the maps past them were not stored");
        within = false;
    }
    return within;
}

// After the conduit: its log to the handheld, the end of the sync, the live
// handheld detached. A link that failed before the end, or a handheld that
// refused the end, makes the HotSync a failure whatever the conduit logged.
void EndLiveHotSync(HostSession *session, DlpLink *link, uint16_t termination) {
    if (link->status == LINK_OK)
        SendHotSyncLogToHandheld();
    SyncEnd end = SyncEnd::LinkFailed;
    if (link->status == LINK_OK) {
        end = EndWithHandheld(link, termination);
        if (end == SyncEnd::LinkFailed)
            LogAddEntry(
                ("The connection to the handheld was lost at the end of the HotSync: " + link->failure + ".").c_str(),
                LOG_TEXT, 0);
    }
    session->endFailed = end != SyncEnd::Ended;
    DetachLiveHandheld();
}

// The backup of a HotSync that succeeded takes the place of the one before;
// that of a HotSync that failed is not written.
void WriteBackup(HostSession *session, HandheldBackup *backup, bool started) {
    const std::string &folder = session->options.backup;
    const LiveCapture &capture = LiveHandheldCapture();
    std::string error;
    if (!started)
        return;
    if (OutcomeOfLog() != SyncOutcome::Finished || session->endFailed) {
        AbandonHandheldBackup(backup);
        PrintMessage("the backup in " + folder + " was left as it was: the HotSync failed");
        return;
    }
    if (!FinishHandheldBackup(backup, capture, &error)) {
        PrintMessage("the backup of the handheld failed: " + error);
        session->endFailed = true;
        return;
    }
    if (capture.recordsLeftOut > 0)
        PrintMessage("warning: the backup in " + folder + " leaves out " + std::to_string(capture.recordsLeftOut) +
                     " records larger than a handheld folder takes (" + std::to_string(PALM_LARGEST_MAP_RECORD) +
                     " bytes)");
}

enum class Backup { None, Started, Failed };

// The backup's record file, for a HotSync with --backup; Failed, with the
// message printed, when it cannot be had (the HotSync then fails at its end).
Backup StartBackup(const HostSession &session, HandheldBackup *backup) {
    std::string error;
    if (session.options.backup.empty())
        return Backup::None;
    if (StartHandheldBackup(session.options.backup, backup, &error))
        return Backup::Started;
    PrintMessage("the backup of the handheld failed: " + error);
    return Backup::Failed;
}

// The stop step at the yield after a signal: the handheld gets the log so far
// and is told the HotSync was cancelled here, then the session ends as an
// interrupted folder HotSync does.
void StopLiveSession(void) {
    EndLiveHotSync(RunningSession(), runningLink, DLP_END_CANCELLED);
    MarkSessionInterrupted();
    ExitAfterSession(RunningSession());
}

// A live handheld that holds no Veltrin database is told of as a handheld
// folder without one is: the HotSync succeeds with nothing to copy.
void WarnOfNoDatabase(const HostSession &session) {
    if (session.sync.syncType == SYNC_DO_NOTHING || OutcomeOfLog() != SyncOutcome::Finished ||
        !LiveHandheldCapture().databaseName.empty())
        return;
    PrintMessage("warning: the handheld holds no VeltrinDB database: there are no maps to copy, and the HotSync "
                 "ends without touching the library (is Veltrin installed on it?)");
}

// What the link says of its waits and retries during the HotSync, beside the
// progress line.
void TellLinkNews(const std::string &what) {
    ClearRecordProgress();
    PrintMessage(what);
}

int ServeLiveSession(HostSession *session, DlpLink *link, const std::string &connection, bool *conduitRan) {
    HandheldUser user;
    std::string failure;
    if (!ReadHandheldUser(link, &user, &failure))
        return TurnDownSession(session, failure);
    Refusal refusal = RefusalOf(*session, user);
    if (refusal.handheldText != nullptr) {
        TurnDown(link, refusal.handheldText);
        return TurnDownSession(session, refusal.reason);
    }
    if (!session->options.quiet)
        PrintMessage("HotSync from the handheld of \"" + Printable(user.name) + "\" (" + connection + ")");
    if (int status = LockLibrary(session)) {
        TurnDown(link, LIBRARY_BUSY);
        return status;
    }
    runningLink = link;
    HandheldBackup backup;
    Backup backingUp = StartBackup(*session, &backup);
    AttachLiveHandheld(link, backup.records, session->options.maxMaps);
    LimitWrittenBytes(session->options.maxBytes);
    *conduitRan = true;
    RunConduit(session, StopLiveSession);
    bool within = WithinLimits(*session);
    LimitWrittenBytes(0);
    WarnOfNoDatabase(*session);
    // The handheld hears the outcome the exit status gives.
    EndLiveHotSync(session, link,
                   OutcomeOfLog() == SyncOutcome::Finished && within ? DLP_END_NORMAL : DLP_END_OTHER);
    if (link->status != LINK_OK)
        session->cause = "the connection to the handheld was lost: " + link->failure;
    session->endFailed = session->endFailed || !within || backingUp == Backup::Failed;
    WriteBackup(session, &backup, backingUp == Backup::Started);
    RememberUser(session, user);
    return FinishSession(session);
}

} // namespace

int RunLiveSession(HostSession *session, DlpLink *link, const std::string &connection, bool *conduitRan) {
    *conduitRan = false;
    if (!session->options.quiet)
        link->stream->news = TellLinkNews;
    int status = ServeLiveSession(session, link, connection, conduitRan);
    link->stream->news = nullptr;
    return status;
}
