// veltrin-sync stopped by SIGTERM or SIGINT, as a person's Ctrl-C or a
// shutdown would stop it: at random moments of a HotSync of 100 maps it ends
// between two of the conduit's steps with "HotSync interrupted" and exit
// status 1, leaves no unfinished file and no lock behind, loses no map, and
// the next HotSync leaves a complete library. A second signal, or one while
// the HotSync waits for the folder, ends it at once.
#include "platform/hotsync_log.h"
#include "support/library_check.h"
#include "support/log_lines.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/file.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int MAP_COUNT = 100;
// HotSyncs to interrupt; a signal that comes before veltrin-sync is ready
// for it, or after the last step, interrupts nothing, and more are sent.
const int INTERRUPTIONS = 25;
const int MAX_SIGNALS = 150;
// The whole test stops starting new HotSyncs after this long.
const double TIME_LIMIT_SECONDS = 300;
const LoggedEntry INTERRUPTED = {LOG_SYNC_FAILED, "HotSync interrupted"};

// The files under a folder whose names end in ".unfinished".
std::vector<std::string> UnfinishedFiles(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &item : fs::recursive_directory_iterator(folder, error))
        if (item.path().extension() == ".unfinished")
            found.push_back(item.path().string());
    return found;
}

// True when nobody holds the folder's lock.
bool LockIsFree(const std::string &folder) {
    int descriptor = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return true;
    bool free = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    close(descriptor);
    return free;
}

class SignalledRunsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.MakeHandheld(ManyMaps(MAP_COUNT));
        ASSERT_EQ(sandbox.Sync().exitStatus, 0);
        LearnLibrary(sandbox.app(), &known);
        for (const auto &[file, map] : ReadDataFolderMaps(sandbox.data()).pictures)
            maps.insert(map);
        ASSERT_EQ(maps.size(), (size_t)MAP_COUNT);
    }

    // Waits until the HotSync of a fresh library has written its first
    // picture, so that it is inside the conduit's run. False when it ended
    // first, or did not get there in time; then it has been waited for.
    bool WaitUntilConverting(pid_t program) {
        for (int i = 0; i < 20000; ++i) {
            for (const std::string &name : SyncSandbox::FilesIn(sandbox.data()))
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                    return true;
            if (waitpid(program, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        kill(program, SIGKILL);
        WaitForProgram(program);
        return false;
    }

    SyncSandbox sandbox;
    KnownMaps known;
    std::set<MapIdentity> maps;
};

TEST_F(SignalledRunsTest, ASignalAnywhereStopsCleanlyAndTheNextHotSyncMendsTheLibrary) {
    const char *seedText = std::getenv("VELTRIN_KILL_SEED");
    unsigned seed = seedText != nullptr ? (unsigned)std::strtoul(seedText, nullptr, 10) : std::random_device{}();
    SCOPED_TRACE("VELTRIN_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sandbox.Sync().exitStatus, 0);
    std::uniform_real_distribution<double> moment(0, SecondsSince(start) * 1.1);
    LearnLibrary(sandbox.app(), &known);

    int interrupted = 0;
    auto testStart = std::chrono::steady_clock::now();
    for (int round = 0; interrupted < INTERRUPTIONS && round < MAX_SIGNALS && SecondsSince(testStart) < TIME_LIMIT_SECONDS;
         ++round) {
        bool fresh = round % 8 == 7;
        if (fresh)
            fs::remove_all(sandbox.app());
        std::set<MapIdentity> held = fresh ? std::set<MapIdentity>{} : maps;
        int signal = round % 2 == 0 ? SIGTERM : SIGINT;
        double after = moment(random);
        std::string when = "round " + std::to_string(round) + ", signal " + std::to_string(signal) + " after " +
                           std::to_string(after) + " s";

        pid_t program = sandbox.StartSync({}, true);
        ASSERT_GT(program, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        kill(program, signal);
        SyncResult result = sandbox.StartedSyncResult(WaitForProgram(program));

        // Stopped at a yield; or the signal came after the last one, and the
        // HotSync finished; or it came before veltrin-sync was ready for it,
        // and ended it at once.
        if (result.exitStatus == 1) {
            ++interrupted;
            ASSERT_FALSE(result.log.empty()) << when;
            EXPECT_EQ(result.log.back(), INTERRUPTED) << when;
            EXPECT_NE(result.standardOutput.find("\n-- HotSync interrupted\n"), std::string::npos) << when;
            EXPECT_EQ(result.standardError.rfind("veltrin-sync: HotSync interrupted: ", 0), 0u) << when;
        } else if (result.exitStatus == 0) {
            EXPECT_EQ(result.log.back(), DONE) << when;
        } else {
            EXPECT_EQ(result.exitStatus, 128 + signal) << when << "\n" << result.output;
        }
        EXPECT_EQ(UnfinishedFiles(sandbox.app()), std::vector<std::string>{}) << when;
        EXPECT_TRUE(LockIsFree(sandbox.app())) << when;
        EXPECT_EQ(LostMaps(sandbox.app(), held, known), std::vector<std::string>{}) << when;

        SyncResult mended = sandbox.Sync();
        EXPECT_EQ(mended.exitStatus, 0) << when << "\n" << mended.output;
        ASSERT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{}) << when;
    }
    EXPECT_GE(interrupted, INTERRUPTIONS) << "too few HotSyncs were interrupted while they ran";
    std::printf("%d HotSyncs of %d maps interrupted (seed %u)\n", interrupted, MAP_COUNT, seed);
}

// Signals sent while the program is stopped are delivered together when it
// goes on: one is a request to stop at the next yield, a second ends at once.
TEST_F(SignalledRunsTest, ASecondSignalEndsTheHotSyncAtOnce) {
    struct Case {
        std::vector<int> signals;
        int exitStatus;
    };
    const Case cases[] = {{{SIGTERM}, 1}, {{SIGINT}, 1}, {{SIGINT, SIGTERM}, 128 + SIGTERM}};
    for (const Case &c : cases) {
        SCOPED_TRACE("signals " + std::to_string(c.signals.size()) + ", first " + std::to_string(c.signals[0]));
        int caught = 0;
        for (int attempt = 0; attempt < 10 && caught < 2; ++attempt) {
            fs::remove_all(sandbox.app());
            pid_t program = sandbox.StartSync({}, true);
            ASSERT_GT(program, 0);
            if (!WaitUntilConverting(program))
                continue;
            kill(program, SIGSTOP);
            for (int signal : c.signals)
                kill(program, signal);
            kill(program, SIGCONT);
            int status = WaitForProgram(program);
            if (status == 0)
                continue; // it had finished before it was stopped
            ++caught;
            EXPECT_EQ(status, c.exitStatus);
            EXPECT_TRUE(LockIsFree(sandbox.app()));
        }
        EXPECT_GE(caught, 1) << "no HotSync was stopped while it converted";
    }
}

TEST_F(SignalledRunsTest, ASignalWhileWaitingForTheFolderEndsAtOnceTouchingNothing) {
    FolderFiles before = ReadFolderFiles(sandbox.app());
    int held = open(sandbox.app().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (int signal : {SIGINT, SIGTERM}) {
        pid_t program = sandbox.StartSync({}, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(program, signal);
        // Ended by the signal itself, not by giving up after the wait.
        EXPECT_EQ(WaitForProgram(program), 128 + signal);
        EXPECT_EQ(ReadFolderFiles(sandbox.app()), before);
    }
    close(held);
}

} // namespace
