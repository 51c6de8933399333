// The Sync Manager over a live HotSync connection: the conduit's operations
// become the Desktop Link requests of a HotSync of maps, the handheld's
// answers fill the conduit's requests (a deleted record without data reads as
// deleted and empty), its errors become Sync Manager statuses with a log line
// saying what it answered, a failed link fails every later operation at once,
// and the log goes to the handheld cut to what it holds.
#include "link/link_stop.h"
#include "platform/hotsync_log.h"
#include "platform/posix/log/handheld_log_text.h"
#include "platform/posix/sync/live_sync_backend.h"
#include "platform/posix/sync/sync_entry_points.h"
#include "platform/posix/sync/sync_statuses.h"
#include "platform/sync_manager.h"
#include "support/hotsync/framing.h"
#include "support/hotsync/recordings.h"
#include "support/socket_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// The creator as a 32-bit number, sent high byte first: the preference request expected below
// carries it as 56656c74, right after its argument header 200a.
const uint32_t VELT = 0x56656C74;

// Joins a DlpLink to one end of a socket pair and plays the handheld at the other. The link, the
// record file and the socket belong to the fixture, while the backend reached through the Sync
// calls is shared by the whole process. That is why SetUp and TearDown both reset the handheld and
// clear a pending stop: otherwise one test would start with the leftovers of another.
class LiveHandheld : public ::testing::Test {
  protected:
    SocketPeer peer;
    DlpLink link;
    // Must stay one ahead of link.transaction, which SetUp puts at 2: the first request then goes
    // out as 3 and finds an answer numbered 3. A test therefore queues exactly one answer for each
    // request that reaches the wire, in the order they are made.
    unsigned nextTransaction = 3;
    void SetUp() override {
        ResetHandheld();
        ClearLog();
        ClearLinkStop();
        link.kind = LINK_NETWORK;
        link.stream = peer.desktop();
        link.timing = QuickTiming();
        // Long enough that no keep-alive request slips in between the expected ones during a test.
        // The yield test moves lastExchange back by this same amount, so the two numbers have to
        // change together.
        link.timing.keepAliveMs = 60000;
        link.transaction = 2;
        link.lastExchange = MonotonicMilliseconds();
        recordFile = std::tmpfile();
        AttachLiveHandheld(&link, recordFile, 65535);
    }
    void TearDown() override {
        // Detaching comes before the file is closed, since the backend was given the file and the
        // link by pointer and must not hold on to a closed one.
        DetachLiveHandheld();
        ResetHandheld();
        ClearLinkStop();
        std::fclose(recordFile);
    }
    // The data of a record kept, read back from the record file.
    std::string KeptData(uint16_t index) {
        const LiveRecord &record = LiveHandheldCapture().records.at(index);
        std::string data(record.dataSize, '\0');
        // The stream is both written and read, so it is flushed and repositioned before the read.
        // Moving back to the end afterwards lets a later record be appended instead of written
        // over an earlier one. For a record without data, fread is asked for 0 bytes and returns
        // 0, which still equals data.size().
        std::fflush(recordFile);
        EXPECT_EQ(std::fseek(recordFile, (long)record.dataAt, SEEK_SET), 0);
        EXPECT_EQ(std::fread(&data[0], 1, data.size(), recordFile), data.size());
        std::fseek(recordFile, 0, SEEK_END);
        return data;
    }
    FILE *recordFile = nullptr;
    // The handheld's answer to the next request, ready before it is made.
    void Answer(const std::string &hex) { peer.Send(MakeNetSyncMessage(nextTransaction++, FromHex(hex))); }
    // The requests sent, each after its header.
    std::vector<std::string> Requests() {
        std::vector<std::string> requests;
        for (const std::string &message : NetSyncMessages(peer.Take()))
            requests.push_back(ToHex(message));
        return requests;
    }
};

// A read request together with the buffer it points into. The request holds the address of this
// object's own buffer, so a copy would still point at the buffer of the original; keep the object
// in place until the read is done.
struct RecordRead {
    RecordReadRequest request;
    std::vector<unsigned char> buffer;
    // The four bytes beyond the announced size, like the rest, start as 0xEE, so a write past
    // bufferSize shows up as a changed byte.
    RecordRead(SyncDatabaseHandle database, uint16_t index, uint16_t size) : buffer(size + 4, 0xEE) {
        std::memset(&request, 0, sizeof request);
        request.databaseHandle = database;
        request.recordIndex = index;
        request.bufferSize = size;
        request.bufferAddress = SyncBufferAddress(buffer.data());
    }
};

TEST_F(LiveHandheld, ServesTheConduitsOperationsWithTheRequestsOfAHotSyncOfMaps) {
    // All answers are queued before the first call, in the order of the requests. An answer starts
    // with the request's code with the top bit set (2e gives ae, 17 gives 97), then the argument
    // count and a two-byte error. In record 0 the argument length 0f is 15: ten bytes of id 2a,
    // index 0, size 5, attributes 40 and category 0, then the five letters.
    Answer("ae000000");                                   // open conduit
    Answer("97010000200101");                             // database 1
    Answer("ab01000020020003");                           // 3 records
    Answer("a0010000200f0000002a0000000540006162636465"); // record 0: "abcde", dirty
    Answer("a000000b");                                   // record 1: deleted, no data
    Answer("a0010000200c0000002c0002000288036869");       // record 2: archived, "hi"
    Answer("b401000020080001000200020003");               // preference: version 1, 00 03
    Answer("99000000");                                   // closed
    SyncConduitHandle conduit = 0;
    SyncDatabaseHandle database = 0;
    uint16_t count = 0;
    ASSERT_EQ(SyncRegisterConduit(&conduit), SYNC_ERR_NONE);
    ASSERT_EQ(SyncOpenDatabase("VeltrinDB", 0, &database, SYNC_OPEN_READ), SYNC_ERR_NONE);
    EXPECT_EQ(database, 1);
    ASSERT_EQ(SyncGetDBRecordCount(database, &count), SYNC_ERR_NONE);
    EXPECT_EQ(count, 3);

    RecordRead first(database, 0, 3); // a buffer smaller than the record
    ASSERT_EQ(SyncReadRecordByIndex(&first.request), SYNC_ERR_NONE);
    EXPECT_EQ((uint32_t)first.request.recordLength, 5u);
    EXPECT_EQ(first.request.recordAttributes, 0x40);
    // Three bytes are copied, as bufferSize says, and the fourth is still 0xEE. recordLength
    // nevertheless gives the full 5, which is how a caller learns that its buffer was too small.
    EXPECT_EQ(std::string(first.buffer.begin(), first.buffer.begin() + 4), "abc\xee");
    RecordRead deleted(database, 1, 16);
    // The handheld answered this read with error 0b (11, record deleted). For a read by index that
    // counts as success with length 0, while the same code in answer to opening a database is an
    // error, as the cases further down show.
    ASSERT_EQ(SyncReadRecordByIndex(&deleted.request), SYNC_ERR_NONE);
    EXPECT_EQ((uint32_t)deleted.request.recordLength, 0u);
    EXPECT_EQ(deleted.request.recordAttributes, SYNC_RECORD_DELETED);
    RecordRead archived(database, 2, 16);
    ASSERT_EQ(SyncReadRecordByIndex(&archived.request), SYNC_ERR_NONE);
    // The answer's attribute byte 88 carries both bits; the category 03 comes in the byte after it
    // and is checked in the capture below.
    EXPECT_EQ(archived.request.recordAttributes, SYNC_RECORD_DELETED | SYNC_RECORD_ARCHIVED);
    EXPECT_EQ(std::string(archived.buffer.begin(), archived.buffer.begin() + 2), "hi");

    PreferenceReadRequest preference;
    std::memset(&preference, 0, sizeof preference);
    unsigned char value[2] = {0xEE, 0xEE};
    preference.creator = VELT;
    preference.bytesWanted = 2;
    preference.backedUp = 1;
    preference.bufferSize = 2;
    preference.bufferAddress = SyncBufferAddress(value);
    ASSERT_EQ(SyncReadAppPreference(&preference), SYNC_ERR_NONE);
    EXPECT_EQ((int)preference.bytesReturned, 2);
    EXPECT_EQ(value[1], 3);
    EXPECT_EQ(SyncCloseDatabase(database), SYNC_ERR_NONE);
    EXPECT_EQ(SyncUnregisterConduit(conduit), SYNC_ERR_NONE);

    // Eight requests for eight answers: unregistering the conduit sends nothing. Opening has the
    // length 0c, 12 bytes: two leading bytes, nine letters of the name and its final zero. Each
    // record read asks for ffff bytes whatever the size of the conduit's buffer, so the whole
    // record reaches the capture even when the conduit takes only part of it.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"2e00", "1701200c008056656c7472696e444200", "2b01200101",
                                                    "20012108010000000000ffff", "20012108010000010000ffff",
                                                    "20012108010000020000ffff", "3401200a56656c74000000028000",
                                                    "1901200101"}));
    // Error 11 for the deleted record must not leave a log line either, as the read succeeded.
    EXPECT_TRUE(LoggedEntries().empty());
    // The capture is still there after the database and the conduit are closed. Records are found
    // by their index, so the deleted one keeps its place with no data, and record 0 is complete
    // here although the conduit's buffer held only three of its bytes.
    const LiveCapture &capture = LiveHandheldCapture();
    EXPECT_EQ(capture.databaseName, "VeltrinDB");
    ASSERT_EQ(capture.records.size(), 3u);
    EXPECT_EQ(capture.records.at(1).attributes, SYNC_RECORD_DELETED);
    EXPECT_EQ(KeptData(1), "");
    EXPECT_EQ(KeptData(0), "abcde");
    EXPECT_EQ(KeptData(2), "hi");
    EXPECT_EQ(capture.records.at(0).uniqueId, 0x2au);
    EXPECT_EQ(capture.records.at(2).category, 3);
    EXPECT_TRUE(capture.preferenceRead);
    EXPECT_EQ(capture.preferenceVersion, 1);
    EXPECT_EQ(capture.preference, (std::vector<uint8_t>{0, 3}));
}

struct ErrorCase {
    // Sent as four hex digits, high byte first, and also used for the name of the test case, so no
    // code may appear twice in the list.
    uint16_t code;
    SyncStatus status;
    const char *answered; // what the log says the handheld answered; nullptr: nothing is logged
};

class LiveHandheldErrors : public LiveHandheld, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LiveHandheldErrors, BecomeSyncManagerStatusesAndSayWhatTheHandheldAnswered) {
    char answer[16];
    // The answer to opening a database (97) with no arguments and the error: code 17 gives
    // "97000011". That is eight characters and the final zero, well within the array.
    std::snprintf(answer, sizeof answer, "9700%04x", GetParam().code);
    Answer(answer);
    SyncDatabaseHandle database = 0;
    EXPECT_EQ(SyncOpenDatabase("VeltrinDB", 0, &database, SYNC_OPEN_READ), GetParam().status);
    std::vector<LoggedEntry> expected;
    if (GetParam().answered != nullptr)
        expected.push_back(LoggedEntry{LOG_TEXT, "The handheld answered \"" + std::string(GetParam().answered) +
                                                     "\" (error " + std::to_string(GetParam().code) +
                                                     ") to opening the database VeltrinDB."});
    // With answered left null the expected list stays empty, so this also proves that a missing
    // database logs nothing at all.
    EXPECT_EQ(LoggedEntries(), expected);
}

// Every error code a handheld answers with, and one it never does. A missing
// database is the conduit's to take care of (nothing to convert), and is not
// logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveHandheldErrors,
    ::testing::Values(ErrorCase{1, SYNC_ERR_REMOTE_SYSTEM, "system error"},
                      ErrorCase{2, SYNC_ERR_UNKNOWN_REQUEST, "unknown request"},
                      ErrorCase{3, SYNC_ERR_REMOTE_MEMORY, "not enough memory"},
                      ErrorCase{4, SYNC_ERR_REMOTE_BAD_ARGUMENT, "invalid parameter"},
                      ErrorCase{5, SYNC_ERR_DB_NOT_FOUND, nullptr},
                      ErrorCase{6, SYNC_ERR_NONE_OPEN, "no database open"},
                      ErrorCase{7, SYNC_ERR_ALREADY_OPEN, "database open elsewhere"},
                      ErrorCase{8, SYNC_ERR_TOO_MANY_OPEN, "too many open databases"},
                      ErrorCase{9, SYNC_ERR_ALREADY_EXISTS, "already exists"},
                      ErrorCase{10, SYNC_ERR_FILE_NOT_OPEN, "cannot open the database"},
                      ErrorCase{11, SYNC_ERR_RECORD_DELETED, "record deleted"},
                      ErrorCase{12, SYNC_ERR_RECORD_BUSY, "record busy"},
                      ErrorCase{13, SYNC_ERR_BAD_OPERATION, "not supported"},
                      ErrorCase{14, SYNC_ERR_UNKNOWN, "unknown error"}, // no code of the protocol
                      ErrorCase{15, SYNC_ERR_READ_ONLY, "read only"},
                      ErrorCase{16, SYNC_ERR_REMOTE_NO_SPACE, "not enough space"},
                      ErrorCase{17, SYNC_ERR_LIMIT_EXCEEDED, "limit exceeded"},
                      ErrorCase{18, SYNC_ERR_REMOTE_CANCEL, "HotSync cancelled"},
                      ErrorCase{19, SYNC_ERR_BAD_ANSWER, "bad argument wrapper"},
                      ErrorCase{20, SYNC_ERR_ARGUMENT_MISSING, "argument missing"},
                      ErrorCase{21, SYNC_ERR_REMOTE_BAD_ARGUMENT, "wrong argument size"},
                      ErrorCase{0x7f, SYNC_ERR_UNKNOWN, "unknown error"}),
    [](const ::testing::TestParamInfo<ErrorCase> &info) { return "code_" + std::to_string(info.param.code); });

TEST_F(LiveHandheld, AFailedLinkFailsEveryLaterOperationAtOnceAndIsLoggedOnce) {
    peer.Close();
    SyncConduitHandle conduit = 0;
    EXPECT_EQ(SyncRegisterConduit(&conduit), SYNC_ERR_LOST_CONNECTION);
    // The clock starts after the first failure, so only the four later calls are timed. Staying
    // under 100 ms together shows that they don't wait for the dead link again. The handle 1 is
    // made up, as no database could be opened.
    int64_t started = MonotonicMilliseconds();
    SyncDatabaseHandle database = 0;
    uint16_t count = 0;
    RecordRead read(1, 0, 16);
    EXPECT_EQ(SyncOpenDatabase("VeltrinDB", 0, &database, SYNC_OPEN_READ), SYNC_ERR_LOST_CONNECTION);
    EXPECT_EQ(SyncGetDBRecordCount(1, &count), SYNC_ERR_LOST_CONNECTION);
    EXPECT_EQ(SyncReadRecordByIndex(&read.request), SYNC_ERR_LOST_CONNECTION);
    EXPECT_EQ(SyncCloseDatabase(1), SYNC_ERR_LOST_CONNECTION);
    EXPECT_LT(MonotonicMilliseconds() - started, 100);
    EXPECT_EQ(LoggedEntries(), (std::vector<LoggedEntry>{
                                   {LOG_TEXT, "The connection to the handheld was lost while the start of the conduit: "
                                              "the connection was closed."}}));
}

TEST_F(LiveHandheld, AnAnswerThatBreaksTheProtocolFailsTheLinkAsABadAnswer) {
    Answer("99000000"); // the answer to closing a database, to the start of the conduit
    SyncConduitHandle conduit = 0;
    EXPECT_EQ(SyncRegisterConduit(&conduit), SYNC_ERR_BAD_ANSWER);
    SyncDatabaseHandle database = 0;
    // No second answer is queued: the link has already failed, and the call repeats the status of
    // that first failure without adding a log line.
    EXPECT_EQ(SyncOpenDatabase("VeltrinDB", 0, &database, SYNC_OPEN_READ), SYNC_ERR_BAD_ANSWER);
    EXPECT_EQ(LoggedEntries(), (std::vector<LoggedEntry>{
                                   {LOG_TEXT, "The connection to the handheld was lost while the start of the conduit: "
                                              "the handheld answered another request."}}));
}

TEST_F(LiveHandheld, AnAnswerThatClaimsMoreThanItHoldsIsRefused) {
    // The argument's length byte says 01, but a record count takes two bytes.
    Answer("ab010000200106"); // a record count of one byte
    uint16_t count = 0;
    EXPECT_EQ(SyncGetDBRecordCount(1, &count), SYNC_ERR_BAD_ANSWER);
    // The length 0b is 11: ten bytes of record header and one of data, against a stated size of
    // 0005. That this read gets its own answer and its own log line shows that a garbled argument
    // fails just the one operation and leaves the link usable, unlike an answer to another
    // request.
    Answer("a0010000200b0000002a00000005400061"); // "5 bytes", 1 came
    RecordRead read(1, 0, 16);
    EXPECT_EQ(SyncReadRecordByIndex(&read.request), SYNC_ERR_BAD_ANSWER);
    EXPECT_EQ(LoggedEntries(),
              (std::vector<LoggedEntry>{
                  {LOG_TEXT, "The handheld's answer to counting the records of the database was garbled."},
                  {LOG_TEXT, "The handheld's answer to reading record 1 of the database was garbled."}}));
}

TEST_F(LiveHandheld, AStopRequestDoesNotCutAnExchangeShort) {
    LinkStopDescriptor();
    RequestLinkStop();
    Answer("ab01000020020003");
    uint16_t count = 0;
    // The stop is already pending when the request goes out, yet the exchange runs to its end and
    // the link stays good.
    EXPECT_EQ(SyncGetDBRecordCount(1, &count), SYNC_ERR_NONE);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(link.status, LINK_OK);
    EXPECT_TRUE(peer.desktop()->stopWakes); // waits outside exchanges still end at a stop
}

TEST_F(LiveHandheld, YieldsKeepTheLinkAliveWhenItHasBeenQuiet) {
    EXPECT_EQ(SyncYieldCycles(1), SYNC_ERR_NONE);
    EXPECT_TRUE(Requests().empty());
    // Makes the last exchange look 60000 ms old, the full keepAliveMs. The yield before it sent
    // nothing because SetUp had just set the time; this one sends 2e, the same request that starts
    // a conduit.
    link.lastExchange -= 60000;
    Answer("ae000000");
    EXPECT_EQ(SyncYieldCycles(1), SYNC_ERR_NONE);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"2e00"}));
}

TEST_F(LiveHandheld, InjectedFailuresStillComeFirst) {
    FailSyncOperation(SYNC_OPEN_DATABASE, 77);
    SyncDatabaseHandle database = 0;
    // The injected status comes back unchanged and the call is still counted, but nothing reaches
    // the wire, so no answer is queued.
    EXPECT_EQ(SyncOpenDatabase("VeltrinDB", 0, &database, SYNC_OPEN_READ), 77);
    EXPECT_EQ(SyncCallCount(SYNC_OPEN_DATABASE), 1u);
    EXPECT_TRUE(Requests().empty());
    // TearDown detaches once more after this, so detaching twice has to stay harmless.
    DetachLiveHandheld();
    EXPECT_FALSE(LiveHandheldAttached());
}

TEST_F(LiveHandheld, SendsTheLogToTheHandheld) {
    LogAddEntry("", LOG_SYNC_START, 0);
    LogAddEntry("Veltrin Win conduit 1.0.2 starting FAST Sync.", LOG_TEXT, 0);
    LogAddEntry("Veltrin Win conduit 1.0.2", LOG_SYNC_DONE, 0);
    Answer("aa000000");
    EXPECT_TRUE(SendHotSyncLogToHandheld());
    // The start entry adds no text, and the done entry becomes a line beginning with "OK". The
    // text is 75 characters, so with its final zero the length byte is 76, or 4c. The test builds
    // that length as a single byte, so a much longer text would need another expectation.
    std::string text = "Veltrin Win conduit 1.0.2 starting FAST Sync.\nOK Veltrin Win conduit 1.0.2\n";
    EXPECT_EQ(Requests(), (std::vector<std::string>{"2a0120" + ToHex(std::string(1, (char)(text.size() + 1))) +
                                                    ToHex(text) + "00"}));
    // Error 0011 is 17: the refusal makes the call return false and adds its own entry to the log,
    // behind those just sent.
    Answer("aa000011");
    EXPECT_FALSE(SendHotSyncLogToHandheld());
    EXPECT_EQ(LoggedEntries().back().text,
              "The handheld answered \"limit exceeded\" (error 17) to writing the HotSync log.");
}

// The lines take 11, 28, 11 and 32 characters with their line ends, 82 in all, and "...\n" takes
// 4. The last line, which tells how the sync ended, is kept first; leading lines are added as long
// as they fit. This test has no fixture, so it clears the shared log itself before and after.
TEST(HandheldLogText, KeepsTheStartAndTheEndWhenTheLogIsTooLong) {
    ClearLog();
    LogAddEntry("", LOG_SYNC_START, 0);
    LogAddEntry("first line", LOG_TEXT, 0);
    LogAddEntry("> second, an error (Err #5)", LOG_ERROR, 0);
    LogAddEntry("third line", LOG_TEXT, 0);
    LogAddEntry("Veltrin Win conduit", LOG_SYNC_FAILED, 0);
    const std::string whole = "first line\n> second, an error (Err #5)\nthird line\nVeltrin Win conduit sync failed\n";
    EXPECT_EQ(HandheldLogText(2047), whole);
    EXPECT_EQ(HandheldLogText(whole.size()), whole);
    // One character short of the whole, the third line gives way to the dots: 11 + 28 + 4 + 32 is
    // 75, within 81.
    EXPECT_EQ(HandheldLogText(whole.size() - 1),
              "first line\n> second, an error (Err #5)\n...\nVeltrin Win conduit sync failed\n");
    // Here 11 + 4 + 32 is 47 and fits in 50, but the second line would bring it to 75. At 40 even
    // the first line is too much, leaving 4 + 32, which is 36.
    EXPECT_EQ(HandheldLogText(50), "first line\n...\nVeltrin Win conduit sync failed\n");
    EXPECT_EQ(HandheldLogText(40), "...\nVeltrin Win conduit sync failed\n");
    // Even the dots and the last line don't fit, so what remains is the first ten characters of
    // the last line, without dots or a line end.
    EXPECT_EQ(HandheldLogText(10), "Veltrin Wi");
    ClearLog();
}

} // namespace
