// One HotSync of this conduit: the session that OpenConduit wraps around the
// conversion run, with its start and end entries in the log.
#include "conduit/conduit_exports.h"
#include "conduit/error_report.h"
#include "conduit/product.h"
#include "conduit/run_conversion.h"
#include "conduit/sync_account.h"
#include "platform/hotsync_log.h"
#include "platform/sync_manager.h"

namespace {

// Ends the session early: the failing step's message and status, the report
// request, and the failed end of the session.
int32_t EndSessionWith(const char *message, SyncStatus status) {
    ReportError(message, status);
    NoteHotSyncFailed();
    LogReportRequest();
    LogAddEntry(CONDUIT_NAME, LOG_SYNC_FAILED, 0);
    return status;
}

void LogSyncTypeLine(int32_t syncType) {
    if (syncType == SYNC_FAST)
        LogAddEntry(CONDUIT_NAME_AND_VERSION " starting FAST Sync.", LOG_TEXT, 0);
    else if (syncType == SYNC_SLOW)
        LogAddEntry(CONDUIT_NAME_AND_VERSION " starting s...l...o...w Sync.", LOG_TEXT, 0);
}

} // namespace

extern "C" int32_t OpenConduit(ConduitProgress, const SyncDescription *sync) {
    StartSyncAccount();
    LogAddEntry("", LOG_SYNC_START, 0);
    if (sync->syncType == SYNC_DO_NOTHING) {
        LogAddEntry(CONDUIT_NAME_AND_VERSION " configured to Do Nothing", LOG_TEXT, 0);
        return 0;
    }
    LogSyncTypeLine(sync->syncType);

    SyncConduitHandle conduit = 0;
    SyncStatus status = SyncRegisterConduit(&conduit);
    if (status != SYNC_ERR_NONE)
        return EndSessionWith("We can't start the HotSync process.", status);

    bool failed = false;
    SyncDatabaseHandle database = 0;
    status = SyncOpenDatabase("VeltrinDB", 0, &database, SYNC_OPEN_READ);
    if (status == SYNC_ERR_DB_NOT_FOUND) {
        failed = CompleteStoppedRun() != RUN_COMPLETED;
    } else {
        if (status != SYNC_ERR_NONE)
            return EndSessionWith("We can't read data from the handheld.", status);
        failed = RunConversion(database) != RUN_COMPLETED;
        status = SyncCloseDatabase(database);
        if (status != SYNC_ERR_NONE)
            return EndSessionWith("We can't clean up after processing.", status);
    }

    status = SyncUnregisterConduit(conduit);
    if (status != SYNC_ERR_NONE)
        return EndSessionWith("We can't complete the HotSync process.", status);

    if (failed)
        LogAddEntry(CONDUIT_NAME, LOG_SYNC_FAILED, 0);
    else
        LogAddEntry(CONDUIT_NAME_AND_VERSION, LOG_SYNC_DONE, 0);
    return 0;
}
