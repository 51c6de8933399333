// The Desktop Link answer target: the input as the handheld's answer to each
// request of a HotSync of maps, through the answer decoders and through the
// live Sync Manager into the conduit's buffers. Nothing may be read past the
// answer, and nothing written past a buffer.
#include "fuzz/entries/fuzz_entries.h"
#include "fuzz/entries/link_fuzz_support.h"

#include "link/netsync_framing.h"
#include "platform/posix/log/hotsync_log_store.h"
#include "platform/posix/sync/live_sync_backend.h"
#include "platform/sync_manager.h"

#include <cstring>

namespace {

const size_t RECORD_ROOM = 64;
const uint8_t GUARD = 0xA5;

bool Fail(std::string *problem, const std::string &text) {
    *problem = text;
    return false;
}

bool DecodersStayInside(const LinkMessage &answer, std::string *problem) {
    DlpMessageView view;
    DlpSysInfo system;
    DlpUserInfo user;
    DlpRecord record;
    DlpPreference preference;
    uint8_t database;
    uint16_t count;
    if (DecodeDlpAnswer(answer, DLP_READ_SYS_INFO, &view) == LINK_OK)
        DecodeSysInfo(answer, view, &system);
    if (DecodeDlpAnswer(answer, DLP_READ_USER_INFO, &view) == LINK_OK && DecodeUserInfo(answer, view, &user) &&
        user.userName.size() > DLP_MAX_USER_NAME)
        return Fail(problem, "a user name longer than a handheld keeps");
    if (DecodeDlpAnswer(answer, DLP_OPEN_DB, &view) == LINK_OK)
        DecodeOpenedDatabase(answer, view, &database);
    if (DecodeDlpAnswer(answer, DLP_READ_OPEN_DB_INFO, &view) == LINK_OK)
        DecodeRecordCount(answer, view, &count);
    if (DecodeDlpAnswer(answer, DLP_READ_RECORD, &view) == LINK_OK && DecodeRecord(answer, view, &record) &&
        (record.dataOffset > answer.size() || record.dataSize > answer.size() - record.dataOffset))
        return Fail(problem, "record data reaches past the answer");
    if (DecodeDlpAnswer(answer, DLP_READ_APP_PREFERENCE, &view) == LINK_OK &&
        DecodePreference(answer, view, &preference) &&
        (preference.dataOffset > answer.size() || preference.returned > answer.size() - preference.dataOffset))
        return Fail(problem, "preference data reaches past the answer");
    return true;
}

// The answer framed as the handheld's first answer of a network HotSync.
std::string Framed(const uint8_t *data, size_t size) {
    std::string bytes(NETSYNC_HEADER_SIZE, '\0');
    EncodeNetSyncHeader(NetSyncHeader{NETSYNC_DATA, 3, (uint32_t)size}, (uint8_t *)&bytes[0]);
    return bytes + std::string((const char *)data, size);
}

// One operation of the live Sync Manager answered with the input.
template <typename Operation> void WithLiveHandheld(const std::string &answer, Operation operation) {
    ByteStream connection = FuzzConnection((const uint8_t *)answer.data(), answer.size());
    DlpLink link;
    link.kind = LINK_NETWORK;
    link.stream = &connection;
    link.timing = FuzzLinkTiming();
    link.transaction = 2;
    AttachLiveHandheld(&link, nullptr, 65535);
    operation();
    DetachLiveHandheld();
}

// The buffers are the same in every call, so that the table of buffer
// addresses does not grow.
unsigned char recordBuffer[RECORD_ROOM + 1];
unsigned char preferenceBuffer[3];

} // namespace

bool FuzzDlpAnswer(const uint8_t *data, size_t size, std::string *problem) {
    LinkMessage answer(data, data + size);
    if (!DecodersStayInside(answer, problem))
        return false;
    std::string framed = Framed(data, size);
    bool good = true;
    WithLiveHandheld(framed, [&] {
        RecordReadRequest request;
        std::memset(&request, 0, sizeof request);
        request.databaseHandle = 1;
        request.bufferSize = RECORD_ROOM;
        request.bufferAddress = SyncBufferAddress(recordBuffer);
        recordBuffer[RECORD_ROOM] = GUARD;
        SyncReadRecordByIndex(&request);
        if (recordBuffer[RECORD_ROOM] != GUARD)
            good = Fail(problem, "a record read wrote past the buffer");
    });
    WithLiveHandheld(framed, [&] {
        PreferenceReadRequest request;
        std::memset(&request, 0, sizeof request);
        request.creator = 0x56656C74; // 'Velt'
        request.bytesWanted = 0xFFFF;
        request.backedUp = 1;
        request.bufferSize = 2;
        request.bufferAddress = SyncBufferAddress(preferenceBuffer);
        preferenceBuffer[2] = GUARD;
        SyncReadAppPreference(&request);
        if (preferenceBuffer[2] != GUARD || request.bytesReturned > 2)
            good = Fail(problem, "a preference read wrote past the buffer");
    });
    HotSyncLogClear();
    return good;
}
