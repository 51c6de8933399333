// The Sync Manager over the Desktop Link Protocol: register is the "open
// conduit" request, the database is opened, counted (from the open
// database's information), read record by record (each whole) and closed,
// the preference is read from the saved preferences, and yields keep the link
// alive. A handheld's error becomes the Sync Manager's status for it, and a
// failed link the status of its failure for every later operation
// (SYNC_ERR_LOST_CONNECTION, or SYNC_ERR_BAD_ANSWER when the handheld's
// answers broke the protocol); the log says what the handheld answered, the
// link's failure once.
#include "platform/posix/sync/live_sync_backend.h"
#include "platform/hotsync_log.h"
#include "platform/posix/log/handheld_log_text.h"
#include "platform/posix/sync/palm_database.h"
#include "platform/posix/sync/read_progress.h"
#include "platform/posix/sync/sync_entry_points.h"
#include "platform/posix/sync/sync_statuses.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

// The name of a database has at most 31 characters.
const size_t DATABASE_NAME_LIMIT = 31;

struct LiveState {
    DlpLink *link = nullptr;
    std::set<SyncConduitHandle> conduits;
    SyncConduitHandle lastConduit = 0;
    std::map<SyncDatabaseHandle, unsigned> recordCounts; // of the open databases; 0 until counted
    bool failureLogged = false;
    unsigned maxRecords = 0;
    // The error the handheld answered to reading the record of this index,
    // and the reads of the records after it that it answered alike, not told.
    uint16_t recordError = DLP_ERR_NONE;
    uint32_t recordErrorIndex = 0;
    unsigned untoldRecordErrors = 0;
    LiveCapture capture;
};

LiveState &Live() {
    static LiveState state;
    return state;
}

void Log(const std::string &text) { LogAddEntry(text.c_str(), LOG_TEXT, 0); }

// The records after the last one told that the handheld answered alike.
void TellUntoldRecordErrors(void) {
    LiveState &live = Live();
    if (live.untoldRecordErrors > 0)
        Log("The handheld answered the same to reading the " + std::to_string(live.untoldRecordErrors) +
            (live.untoldRecordErrors == 1 ? " record" : " records") + " after it.");
    live.untoldRecordErrors = 0;
    live.recordError = DLP_ERR_NONE;
}

// Answers the status of a request the link could not carry, saying so once.
SyncStatus LinkFailure(const std::string &step) {
    LiveState &live = Live();
    TellUntoldRecordErrors();
    if (!live.failureLogged)
        Log("The connection to the handheld was lost while " + step + ": " + live.link->failure + ".");
    live.failureLogged = true;
    return StatusForLinkFailure(live.link->status);
}

// The status of the handheld's error code, with a log line that says what it answered.
SyncStatus HandheldError(const DlpMessageView &view, const std::string &step) {
    Log("The handheld answered \"" + std::string(DlpErrorText(view.errorCode)) + "\" (error " +
        std::to_string(view.errorCode) + ") to " + step + ".");
    return StatusForDlpError(view.errorCode);
}

// One request and the handheld's answer to it.
struct Exchange {
    LinkMessage answer;
    DlpMessageView view;
};

// Sends the request for step. SYNC_ERR_NONE when the handheld answered
// without an error, or with the error the caller takes care of
// (leftToCaller); otherwise the status of the failure or of the handheld's
// error, logged.
SyncStatus Ask(const DlpRequest &request, const std::string &step, Exchange *exchange,
               uint16_t leftToCaller = DLP_ERR_NONE) {
    if (CallDlp(Live().link, request, &exchange->answer, &exchange->view) != LINK_OK)
        return LinkFailure(step);
    uint16_t error = exchange->view.errorCode;
    return error == DLP_ERR_NONE || error == leftToCaller ? SYNC_ERR_NONE : HandheldError(exchange->view, step);
}

// The status of the handheld's error to reading record index, told only when
// it is not the one it answered to the record before.
SyncStatus RecordError(const DlpMessageView &view, uint16_t index, const std::string &step) {
    LiveState &live = Live();
    bool alike = view.errorCode == live.recordError && index == live.recordErrorIndex + 1;
    live.recordErrorIndex = index;
    if (alike) {
        ++live.untoldRecordErrors;
        return StatusForDlpError(view.errorCode);
    }
    TellUntoldRecordErrors();
    live.recordError = view.errorCode;
    return HandheldError(view, step);
}

SyncStatus Garbled(const std::string &step) {
    Log("The handheld's answer to " + step + " was garbled.");
    return SYNC_ERR_BAD_ANSWER;
}

// Records are counted from 1 for a person, as the host's messages count them.
std::string RecordStep(const RecordReadRequest &request) {
    auto counted = Live().recordCounts.find(request.databaseHandle);
    std::string of = counted != Live().recordCounts.end() && counted->second > 0
                         ? " of " + std::to_string(counted->second)
                         : " of the database";
    return "reading record " + std::to_string(request.recordIndex + 1u) + of;
}

void ShowProgress(const RecordReadRequest &request) {
    auto counted = Live().recordCounts.find(request.databaseHandle);
    if (counted != Live().recordCounts.end() && request.recordIndex < counted->second)
        ShowReadProgress(request.recordIndex + 1u, counted->second);
}

// A record the handheld reports deleted without data: nothing to read.
void ReportDeletedRecord(RecordReadRequest *request) {
    request->recordLength = 0;
    request->recordAttributes = SYNC_RECORD_DELETED;
}

// The record, when what is read is kept: its data appended to the record
// file, unless it is longer than any record a handheld folder takes.
void Keep(uint16_t index, uint32_t id, uint8_t attributes, uint8_t category, const uint8_t *data, uint32_t size) {
    LiveCapture &capture = Live().capture;
    if (capture.recordFile == nullptr)
        return;
    if (size > PALM_LARGEST_MAP_RECORD) {
        ++capture.recordsLeftOut;
        return;
    }
    if (size > 0 && std::fwrite(data, 1, size, capture.recordFile) != size)
        capture.recordFileFailed = true;
    capture.records[index] = LiveRecord{id, attributes, category, capture.recordBytes, size};
    capture.recordBytes += size;
}

SyncStatus LiveRegisterConduit(SyncConduitHandle *conduit) {
    Exchange exchange;
    SyncStatus status = Ask(OpenConduitRequest(), "the start of the conduit", &exchange);
    if (status != SYNC_ERR_NONE)
        return status;
    *conduit = ++Live().lastConduit;
    Live().conduits.insert(*conduit);
    return SYNC_ERR_NONE;
}

SyncStatus LiveUnregisterConduit(SyncConduitHandle conduit) {
    return Live().conduits.erase(conduit) == 1 ? SYNC_ERR_NONE : HANDHELD_ERR_BAD_HANDLE;
}

SyncStatus LiveOpenDatabase(const char *name, int32_t cardNumber, SyncDatabaseHandle *database, uint8_t openMode) {
    if (name == nullptr || std::strlen(name) > DATABASE_NAME_LIMIT || cardNumber < 0 || cardNumber > 255)
        return SYNC_ERR_REMOTE_BAD_ARGUMENT;
    Exchange exchange;
    const std::string step = "opening the database " + std::string(name);
    SyncStatus status =
        Ask(OpenDatabaseRequest((uint8_t)cardNumber, openMode, name), step, &exchange, DLP_ERR_NOT_FOUND);
    if (status != SYNC_ERR_NONE)
        return status;
    if (exchange.view.errorCode == DLP_ERR_NOT_FOUND)
        return SYNC_ERR_DB_NOT_FOUND; // a handheld without the database: nothing to convert
    if (!DecodeOpenedDatabase(exchange.answer, exchange.view, database))
        return Garbled(step);
    Live().recordCounts[*database] = 0;
    Live().capture.databaseName = name;
    return SYNC_ERR_NONE;
}

SyncStatus LiveCloseDatabase(SyncDatabaseHandle database) {
    EndReadProgress();
    TellUntoldRecordErrors();
    Exchange exchange;
    SyncStatus status = Ask(CloseDatabaseRequest(database), "closing the database", &exchange);
    if (status != SYNC_ERR_NONE)
        return status;
    Live().recordCounts.erase(database);
    return SYNC_ERR_NONE;
}

SyncStatus LiveGetRecordCount(SyncDatabaseHandle database, uint16_t *count) {
    Exchange exchange;
    const std::string step = "counting the records of the database";
    SyncStatus status = Ask(ReadOpenDatabaseInfoRequest(database), step, &exchange);
    if (status != SYNC_ERR_NONE)
        return status;
    if (!DecodeRecordCount(exchange.answer, exchange.view, count))
        return Garbled(step);
    LiveCapture &capture = Live().capture;
    capture.recordCount = *count;
    capture.recordsCapped = *count > Live().maxRecords;
    if (capture.recordsCapped)
        *count = (uint16_t)Live().maxRecords;
    Live().recordCounts[database] = *count;
    return SYNC_ERR_NONE;
}

SyncStatus LiveReadRecordByIndex(RecordReadRequest *request) {
    ShowProgress(*request);
    Exchange exchange;
    const std::string step = RecordStep(*request);
    if (CallDlp(Live().link, ReadRecordByIndexRequest(request->databaseHandle, request->recordIndex, 0, DLP_WHOLE_RECORD),
                &exchange.answer, &exchange.view) != LINK_OK)
        return LinkFailure(step);
    uint16_t error = exchange.view.errorCode;
    if (error != DLP_ERR_NONE && error != DLP_ERR_RECORD_DELETED)
        return RecordError(exchange.view, request->recordIndex, step);
    TellUntoldRecordErrors();
    const LinkMessage &answer = exchange.answer;
    if (exchange.view.errorCode == DLP_ERR_RECORD_DELETED) {
        ReportDeletedRecord(request);
        Keep(request->recordIndex, 0, SYNC_RECORD_DELETED, 0, nullptr, 0);
        return SYNC_ERR_NONE;
    }
    // The answer must be the whole record asked for: one of another index
    // would be taken for this one (a map read twice, and refused as a twin
    // of itself).
    DlpRecord record;
    if (!DecodeRecord(answer, exchange.view, &record) || record.dataSize != record.size ||
        record.index != request->recordIndex)
        return Garbled(step);
    void *buffer = SyncBufferFromAddress(request->bufferAddress);
    if (buffer == nullptr)
        return HANDHELD_ERR_BAD_BUFFER;
    // At most the buffer's size is copied; the length tells the whole size.
    std::memcpy(buffer, answer.data() + record.dataOffset, std::min<size_t>(record.dataSize, request->bufferSize));
    request->recordLength = record.size;
    request->recordAttributes = record.attributes;
    Keep(request->recordIndex, record.id, record.attributes, record.category, answer.data() + record.dataOffset,
         (uint32_t)record.dataSize);
    return SYNC_ERR_NONE;
}

SyncStatus LiveReadAppPreference(PreferenceReadRequest *request) {
    Exchange exchange;
    const std::string step = "reading the application's preference";
    SyncStatus status = Ask(ReadAppPreferenceRequest(request->creator, request->preferenceId, request->bytesWanted,
                                                     request->backedUp != 0),
                            step, &exchange);
    if (status != SYNC_ERR_NONE)
        return status;
    const LinkMessage &answer = exchange.answer;
    DlpPreference preference;
    if (!DecodePreference(answer, exchange.view, &preference))
        return Garbled(step);
    void *buffer = SyncBufferFromAddress(request->bufferAddress);
    if (buffer == nullptr)
        return HANDHELD_ERR_BAD_BUFFER;
    size_t copied = std::min<size_t>({preference.returned, request->bytesWanted, request->bufferSize});
    std::memcpy(buffer, answer.data() + preference.dataOffset, copied);
    request->bytesReturned = (uint16_t)copied;
    LiveCapture &capture = Live().capture;
    capture.preferenceRead = true;
    capture.preferenceCreator = request->creator;
    capture.preferenceId = request->preferenceId;
    capture.preferenceVersion = preference.version;
    capture.preference.assign(answer.begin() + preference.dataOffset,
                              answer.begin() + preference.dataOffset + preference.returned);
    return SYNC_ERR_NONE;
}

SyncStatus LiveYieldCycles(void) {
    KeepDlpLinkAlive(Live().link);
    return SYNC_ERR_NONE;
}

const SyncBackend LIVE_SYNC_BACKEND = {LiveRegisterConduit,   LiveUnregisterConduit,  LiveOpenDatabase,
                                       LiveCloseDatabase,     LiveGetRecordCount,     LiveReadRecordByIndex,
                                       LiveReadAppPreference, LiveYieldCycles};

} // namespace

void AttachLiveHandheld(DlpLink *link, FILE *recordFile, unsigned maxRecords) {
    Live() = LiveState();
    Live().link = link;
    Live().capture.recordFile = recordFile;
    Live().maxRecords = maxRecords;
    UseSyncBackend(&LIVE_SYNC_BACKEND);
}

void DetachLiveHandheld(void) {
    EndReadProgress();
    Live().link = nullptr;
    UseSyncBackend(nullptr);
}

bool LiveHandheldAttached(void) { return Live().link != nullptr; }

const LiveCapture &LiveHandheldCapture(void) { return Live().capture; }

bool SendHotSyncLogToHandheld(void) {
    Exchange exchange;
    std::string text = HandheldLogText(DLP_MAX_LOG_SIZE - 1);
    return Ask(AddSyncLogEntryRequest(text), "writing the HotSync log", &exchange) == SYNC_ERR_NONE;
}
