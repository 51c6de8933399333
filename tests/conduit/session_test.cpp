// Whole HotSync sessions in one process, through OpenConduit, with the Sync
// Manager stand-in made to fail at each step: the log entries, the result,
// and which operations were still called.
#include "conduit/conduit_exports.h"
#include "conduit/sync_account.h"
#include "platform/hotsync_log.h"
#include "platform/posix/files/file_fault_control.h"
#include "platform/posix/gdi/gdi_control.h"
#include "platform/posix/sync/folder_sync_backend.h"
#include "platform/posix/sync/sync_entry_points.h"
#include "support/conduit_fixture.h"
#include "support/log_lines.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char TWO_MAPS[] = "map \"Cats\"\nauthor \"Bob\"\nnode a 10 10 \"Cat\"\nnode b 80 10 \"Rat\"\nlink a b\n"
                        "map \"Dogs\"\nauthor \"Al\"\nnode a 10 10 \"Dog\"\n";

class SessionTest : public ConduitTest {
  protected:
    void SetUp() override {
        ConduitTest::SetUp();
        MakeHandheld(TWO_MAPS);
    }

    // The log without the one-time notice of the new application folder.
    Log LogWithoutRepair() {
        Log log;
        for (const LoggedEntry &entry : LoggedEntries())
            if (entry.text.rfind("The images folder is missing.", 0) != 0)
                log.push_back(entry);
        return log;
    }

    // Each case of a table starts from the same handheld, no library and an
    // empty log.
    void StartAgainWithNoLibrary() {
        std::filesystem::remove_all(App());
        ResetHandheld();
        SetHandheldFolder(handheld_.path().c_str());
        ClearLog();
    }
};

TEST_F(SessionTest, DoNothingCallsNoSyncManagerOperation) {
    EXPECT_EQ(Sync(SYNC_DO_NOTHING), 0);
    EXPECT_EQ(LoggedEntries(), (Log{START, {LOG_TEXT, "Veltrin Win conduit 1.0.2 configured to Do Nothing"}}));
    EXPECT_EQ(SyncCallCountAll(), 0u);
}

TEST_F(SessionTest, ASessionStepThatFailsEndsTheSessionWithItsStatus) {
    struct Case {
        SyncOperation operation;
        const char *message;
        bool converted;     // the maps were written before the failure
        bool unregistered;  // the session still unregistered
    };
    const Case cases[] = {
        {SYNC_REGISTER_CONDUIT, "We can't start the HotSync process.", false, false},
        {SYNC_OPEN_DATABASE, "We can't read data from the handheld.", false, false},
        {SYNC_CLOSE_DATABASE, "We can't clean up after processing.", true, false},
        {SYNC_UNREGISTER_CONDUIT, "We can't complete the HotSync process.", true, true},
    };
    const SyncStatus status = 0x1234;
    for (const Case &c : cases) {
        ResetHandheld();
        SetHandheldFolder(handheld_.path().c_str());
        ClearLog();
        std::filesystem::remove_all(App());
        FailSyncOperation(c.operation, status);
        EXPECT_EQ(Sync(), status) << c.message;
        EXPECT_EQ(LogWithoutRepair(), (Log{START, FAST, Error(c.message, status), REPORT, FAILED})) << c.message;
        EXPECT_EQ(FileExists(Data() + "/CatsBob.png"), c.converted) << c.message;
        EXPECT_EQ(SyncCallCount(SYNC_UNREGISTER_CONDUIT), c.unregistered ? 1u : 0u) << c.message;
    }
}

TEST_F(SessionTest, NoDatabaseOnTheHandheldIsASuccessWithoutConversion) {
    FailSyncOperation(SYNC_OPEN_DATABASE, 16387);
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(LoggedEntries(), (Log{START, FAST, DONE}));
    EXPECT_EQ(SyncCallCount(SYNC_CLOSE_DATABASE), 0u);
    EXPECT_EQ(SyncCallCount(SYNC_UNREGISTER_CONDUIT), 1u);
    EXPECT_EQ(SyncCallCount(SYNC_GET_RECORD_COUNT), 0u);
}

TEST_F(SessionTest, AFailedRunEndsAsFailedWhileTheResultStaysZero) {
    FailSyncOperation(SYNC_GET_RECORD_COUNT, 77);
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(LoggedEntries(),
              (Log{START, FAST, Error("We can't count the Veltrins on the handheld.", 77), REPORT, FAILED}));
    EXPECT_EQ(SyncCallCount(SYNC_CLOSE_DATABASE), 1u);
    EXPECT_EQ(SyncCallCount(SYNC_UNREGISTER_CONDUIT), 1u);
}

// A map that did not reach the desktop fails the HotSync, so that nobody
// deletes it on the handheld trusting a success; the other maps are still
// converted.
TEST_F(SessionTest, AMapTheDesktopDidNotReceiveFailsTheHotSyncAfterTheOtherMaps) {
    struct Case {
        const char *what;
        std::function<void()> fault;
        Log lines; // between the session's first two lines and the closing line
    };
    const Case cases[] = {
        {"its record cannot be read", [] { FailSyncOperation(SYNC_READ_RECORD, 9, 1); },
         {Error("We couldn't read the data for a Veltrin.", 9)}},
        {"no room for its picture", [] { SetGdiCallFailsOn(GDI_CALL_CREATE_BITMAP, 1); },
         {Error("We couldn't make the picture of this Veltrin.", 8), Skipped("Cats", "Bob")}},
        {"its picture cannot be written",
         [] { FailFileOperationsOn("CatsBob.png.unfinished", ENOSPC, KindBit(FILE_OPEN_WRITE)); },
         {Error("We can't create the file for your Veltrin.", 0), Skipped("Cats", "Bob")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StartAgainWithNoLibrary();
        c.fault();
        EXPECT_EQ(Sync(), 0);
        ClearGdiCallFailures();
        ResetFileOperations();
        Log expected{START, FAST};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.insert(expected.end(), {REPORT, FAILED});
        EXPECT_EQ(LogWithoutRepair(), expected);
        EXPECT_FALSE(FileExists(Data() + "/CatsBob.png"));
        EXPECT_TRUE(FileExists(Data() + "/DogsAl.png"));
        EXPECT_TRUE(FileExists(Data() + "/DogsAl.xml"));
    }
}

// Records that the Sync Manager fails alike one after another are told with
// the first of them, and once it says the connection is lost no record is
// asked for again; the account counts every map left out.
TEST_F(SessionTest, RecordsThatFailAlikeAreToldOnceAndALostHandheldIsAskedNoMore) {
    MakeHandheld(std::string(TWO_MAPS) + TWO_MAPS + TWO_MAPS);
    struct Case {
        const char *what;
        SyncStatus status;
        unsigned reads; // of the six records
    };
    const Case cases[] = {{"a handheld that answers with an error", 9, 6},
                          {"a handheld lost", SYNC_ERR_LOST_CONNECTION, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StartAgainWithNoLibrary();
        // The first record is read; every one from the second on fails.
        for (unsigned call = 2; call <= 6; ++call)
            FailSyncOperation(SYNC_READ_RECORD, c.status, call);
        EXPECT_EQ(Sync(), 0);
        EXPECT_EQ(SyncCallCount(SYNC_READ_RECORD), c.reads);
        EXPECT_EQ(LogWithoutRepair(), (Log{START, FAST, Error("We couldn't read the data for a Veltrin.", c.status),
                                           REPORT, FAILED}));
        ASSERT_EQ(Account.leftOutCount, 1u);
        EXPECT_EQ(Account.leftOut[0].record, 1u);
        EXPECT_EQ(Account.leftOut[0].following, 4u);
        EXPECT_EQ(Account.skipped, 5u);
    }
}

TEST_F(SessionTest, ARecordLongerThanTheBufferIsUnreadable) {
    MakeHandheld("map \"Long\"\nauthor \"Bob\"\nlength 18179\n");
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(LogWithoutRepair(),
              (Log{START, FAST, Error("We couldn't read the data for a Veltrin.", 0), REPORT, FAILED}));
}

TEST_F(SessionTest, EveryConvertedMapYieldsFiveTimesAndTheEndFourTimes) {
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(SyncCallCount(SYNC_YIELD_CYCLES), 2u * 5u + 4u);
}

TEST_F(SessionTest, ARecordCutShortReadsAsZerosNotAsTheRecordBefore) {
    // The second record ends inside its second node block: the missing
    // bytes are zeros, so that node has no text and no links.
    MakeHandheld("map \"Full\"\nauthor \"Bob\"\nnode a 10 10 \"First\"\nnode b 90 10 \"Second\"\nlink b a \"x\"\n"
                 "map \"Short\"\nauthor \"Bob\"\nnode a 10 10 \"One\"\nnode b 90 10 \"Two\"\nlength 640\n");
    EXPECT_EQ(Sync(), 0);
    std::string xml = ReadWholeFile(Data() + "/ShortBob.xml");
    EXPECT_EQ(xml.find("Second"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Relation"), std::string::npos) << xml;
}

TEST_F(SessionTest, TwoRunsOfOneLoadedLibraryStartTheirModelsAfresh) {
    EXPECT_EQ(Sync(), 0);
    std::string first = ReadWholeFile(Data() + "/CatsBob.xml");
    EXPECT_EQ(Sync(), 0);
    std::string second = ReadWholeFile(Data() + "/CatsBo1.xml");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second) << "the relation numbers start from 1 again";
}

TEST_F(SessionTest, DrawingThatStopsTheRunKeepsTheEarlierMapsButWritesNoPage) {
    MakeHandheld("map \"One\"\nauthor \"Ann\"\nnode a 10 10 \"A\"\nnode b 80 10 \"B\"\nlink a b\n"
                 "map \"Two\"\nauthor \"Ann\"\nnode a 10 10 \"A\"\nnode b 80 10 \"B\"\nlink a b\n"
                 "map \"Three\"\nauthor \"Ann\"\nnode a 10 10 \"A\"\nnode b 80 10 \"B\"\nlink a b\n"
                 "map \"Four\"\nauthor \"Ann\"\nnode a 10 10 \"A\"\n");
    int bitmapsBefore = LiveGdiBitmaps();
    int contextsBefore = LiveGdiContexts();
    SetGdiCallFailsOn(GDI_CALL_LOAD_BITMAP, 3);
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(LogWithoutRepair(),
              (Log{START, FAST,
                   Error("The arrow images could not be found. Please download and install a fresh version of this "
                         "conduit from <https://veltrin.orvik.example/download>.",
                         0),
                   {LOG_ERROR, "> This error occurred while converting \"Three\" by Ann. We cannot convert any more "
                               "Veltrins so we will quit."},
                   REPORT, FAILED}));
    std::vector<std::string> files;
    for (const auto &item : std::filesystem::directory_iterator(Data()))
        files.push_back(item.path().filename().string());
    std::sort(files.begin(), files.end());
    // The journal of the new copies stays for the next HotSync to complete.
    EXPECT_EQ(files, (std::vector<std::string>{"HotSync in progress.journal", "OneAnn.png", "OneAnn.xml",
                                               "TwoAnn.png", "TwoAnn.xml"}));
    EXPECT_FALSE(FileExists(app_.path() + "/Veltrin/View your Veltrins.html"));
    EXPECT_EQ(LiveGdiBitmaps(), bitmapsBefore) << "the picture and the arrow are released";
    EXPECT_EQ(LiveGdiContexts(), contextsBefore) << "the surface is destroyed";
}

} // namespace
