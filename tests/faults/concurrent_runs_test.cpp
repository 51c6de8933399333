// Two HotSyncs on one application folder: the second waits for the first, and
// gives up after a few seconds with a message and exit status 1, touching
// nothing; HotSyncs started together end with a complete library. Only the
// application folder itself is locked: a lock held on a folder above it (as
// anyone who may open "/" could take one there) keeps no HotSync out.
#include "support/log_lines.h"
#include "support/library_check.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

const char BUSY[] = "another HotSync is working on the application folder ";

// Holds a folder locked as a HotSync of another program would.
class HeldLock {
  public:
    explicit HeldLock(const std::string &folder) : descriptor_(open(folder.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(descriptor_, 0) << folder;
        EXPECT_EQ(flock(descriptor_, LOCK_EX), 0);
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = -1;
    }

  private:
    int descriptor_;
};

class ConcurrentRunsTest : public ::testing::Test {
  protected:
    // The library's maps and their whole files, from a HotSync alone.
    void SetUp() override {
        sandbox.MakeHandheld(ManyMaps(40));
        ASSERT_EQ(sandbox.Sync().exitStatus, 0);
        LearnLibrary(sandbox.app(), &known);
        for (const auto &[file, map] : ReadDataFolderMaps(sandbox.data()).pictures)
            maps.insert(map);
        ASSERT_EQ(maps.size(), 40u);
    }

    SyncSandbox sandbox;
    KnownMaps known;
    std::set<MapIdentity> maps;
};

TEST_F(ConcurrentRunsTest, AHotSyncOnABusyFolderGivesUpAfterAFewSecondsTouchingNothing) {
    FolderFiles before = ReadFolderFiles(sandbox.app());
    HeldLock held(sandbox.app());
    auto start = std::chrono::steady_clock::now();
    SyncResult result = sandbox.Sync();
    double waited = SecondsSince(start);
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    const std::string busy = std::string(BUSY) + sandbox.app() + "; nothing was synced, try again when it has finished";
    EXPECT_EQ(result.output, "veltrin-sync: " + busy + "\n");
    // The log records the HotSync turned away, and how it ended.
    EXPECT_EQ(result.log, (Log{START, {LOG_ERROR, busy}, {LOG_SYNC_FAILED, "HotSync failed"}}));
    EXPECT_GE(waited, 2.5);
    EXPECT_LT(waited, 20.0);
    EXPECT_EQ(ReadFolderFiles(sandbox.app()), before);
}

// The fault as it was found: the first HotSync into a library not yet made
// locked the folder above it, and a HotSync of a library beside it gave up as
// if its own were busy; a lock on "/" stopped every HotSync of the machine.
TEST_F(ConcurrentRunsTest, ALockOnAFolderAboveTheLibraryKeepsNoHotSyncOut) {
    struct Case {
        const char *what;
        bool folderExists;
    };
    const Case cases[] = {{"an existing library", true}, {"a library not yet made", false}};
    const std::string parent = std::filesystem::path(sandbox.app()).parent_path().string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.folderExists)
            std::filesystem::remove_all(sandbox.app());
        HeldLock above(parent);
        SyncResult result = sandbox.Sync();
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});
    }
}

TEST_F(ConcurrentRunsTest, AHotSyncWaitingForTheFolderGoesOnOnceItIsFree) {
    FolderFiles before = ReadFolderFiles(sandbox.app());
    HeldLock held(sandbox.app());
    pid_t waiting = sandbox.StartSync();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ReadFolderFiles(sandbox.app()), before) << "nothing is done while it waits";
    held.Release();
    EXPECT_EQ(WaitForProgram(waiting), 0);
    EXPECT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});
}

// Each HotSync converts every map again and deletes the older copies: side by
// side they would delete each other's files. One after the other they end
// well (or, on a machine slow enough, a later one gives up untouched).
TEST_F(ConcurrentRunsTest, HotSyncsStartedTogetherLeaveACompleteLibrary) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 3 == 0)
            std::filesystem::remove_all(sandbox.app());
        pid_t programs[3];
        for (pid_t &program : programs)
            program = sandbox.StartSync();
        int succeeded = 0;
        for (pid_t program : programs) {
            int status = WaitForProgram(program);
            EXPECT_TRUE(status == 0 || status == 1) << status;
            succeeded += status == 0;
        }
        EXPECT_GE(succeeded, 1);
        EXPECT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});
    }
}

} // namespace
