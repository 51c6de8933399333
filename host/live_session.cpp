// The steps of a live HotSync around the conduit's.
#include "live_session.h"

#include "handheld_backup.h"
#include "terminal_text.h"

#include "platform/hotsync_log.h"
#include "platform/posix/sync/live_sync_backend.h"
#include "platform/posix/sync/read_progress.h"

#include <cstdlib>

namespace {

// What the handheld's log says when this computer turns the HotSync down.
const char REFUSED_USER[] = "This computer does not take HotSyncs from this handheld. Nothing was synced.\n";
const char LIBRARY_BUSY[] = "Another HotSync is working on this computer's Veltrin library. Nothing was synced.\n";

// The link of the HotSync the conduit is running, for the stop step.
DlpLink *runningLink = nullptr;

std::string Printable(const std::string &text) { return EscapeControlBytes(text, ESCAPE_LINE_BREAKS); }

// Sends a request of the session's own; false, with why in failure, when the
// link failed.
bool Ask(DlpLink *link, const DlpRequest &request, const std::string &step, LinkMessage *answer,
         DlpMessageView *view, std::string *failure) {
    if (CallDlp(link, request, answer, view) == LINK_OK)
        return true;
    *failure = "the HotSync failed while " + step + ": " + link->failure;
    return false;
}

// The handheld's user name; false, with why in failure, when it cannot be read.
bool ReadHandheldUser(DlpLink *link, std::string *user, std::string *failure) {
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
    *user = info.userName;
    return true;
}

// Ends the sync with the handheld; false when the link failed first.
bool EndWithHandheld(DlpLink *link, uint16_t termination) {
    LinkMessage answer;
    DlpMessageView view;
    return CallDlp(link, EndOfSyncRequest(termination), &answer, &view) == LINK_OK;
}

// A HotSync turned down before the conduit: the handheld is told why, and
// nothing is written.
void TurnDown(DlpLink *link, const char *handheldText) {
    LinkMessage answer;
    DlpMessageView view;
    CallDlp(link, AddSyncLogEntryRequest(handheldText), &answer, &view);
    EndWithHandheld(link, DLP_END_OTHER);
}

// After the conduit: its log to the handheld, the end of the sync, the live
// handheld detached. A link that failed before the end makes the HotSync a
// failure whatever the conduit logged.
void EndLiveHotSync(HostSession *session, DlpLink *link, uint16_t termination) {
    if (link->status == LINK_OK)
        SendHotSyncLogToHandheld();
    if (link->status == LINK_OK && !EndWithHandheld(link, termination))
        LogAddEntry(("The connection to the handheld was lost at the end of the HotSync: " + link->failure + ".").c_str(),
                    LOG_TEXT, 0);
    session->endFailed = link->status != LINK_OK;
    DetachLiveHandheld();
}

void WriteBackup(HostSession *session) {
    std::string error;
    const LiveCapture &capture = LiveHandheldCapture();
    if (session->options.backup.empty())
        return;
    if (!WriteHandheldBackup(capture, session->options.backup, &error)) {
        PrintMessage("the backup of the handheld failed: " + error);
        session->endFailed = true;
        return;
    }
    if (capture.records.size() < capture.recordCount)
        PrintMessage("warning: the backup in " + session->options.backup + " holds " +
                     std::to_string(capture.records.size()) + " of the handheld's " +
                     std::to_string(capture.recordCount) + " records: the others could not be read");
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

int ServeLiveSession(HostSession *session, DlpLink *link, const std::string &connection) {
    std::string user, failure;
    if (!ReadHandheldUser(link, &user, &failure))
        return TurnDownSession(session, failure);
    if (!session->options.user.empty() && user != session->options.user) {
        TurnDown(link, REFUSED_USER);
        return TurnDownSession(session, "refused the HotSync of the handheld of \"" + Printable(user) +
                                            "\": only the handheld of \"" + Printable(session->options.user) +
                                            "\" is taken (--user); nothing was synced");
    }
    if (!session->options.quiet)
        PrintMessage("HotSync from the handheld of \"" + Printable(user) + "\" (" + connection + ")");
    if (int status = LockLibrary(session)) {
        TurnDown(link, LIBRARY_BUSY);
        return status;
    }
    runningLink = link;
    AttachLiveHandheld(link, !session->options.backup.empty());
    RunConduit(session, StopLiveSession);
    WarnOfNoDatabase(*session);
    // The handheld hears the outcome the exit status gives.
    EndLiveHotSync(session, link, OutcomeOfLog() == SyncOutcome::Finished ? DLP_END_NORMAL : DLP_END_OTHER);
    if (link->status != LINK_OK)
        session->cause = "the connection to the handheld was lost: " + link->failure;
    WriteBackup(session);
    return FinishSession(session);
}

} // namespace

int RunLiveSession(HostSession *session, DlpLink *link, const std::string &connection) {
    if (!session->options.quiet)
        link->stream->news = TellLinkNews;
    int status = ServeLiveSession(session, link, connection);
    link->stream->news = nullptr;
    return status;
}
