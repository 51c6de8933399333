// veltrin-sync killed (SIGKILL) at random moments of a HotSync of 100 maps,
// as a crash or a pulled plug of the computer's side would stop it: no map the
// library held is lost, and the next HotSync leaves a complete library, every
// map once with its page, XML file and row of the index, and nothing else.
#include "support/library_check.h"
#include "support/log_lines.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

const int MAP_COUNT = 100;
const int KILLS = 60;
// The whole test stops starting new HotSyncs after this long.
const double TIME_LIMIT_SECONDS = 400;

TEST(StoppedRunsTest, AHotSyncKilledAnywhereLosesNothingAndTheNextMendsTheLibrary) {
    const char *seedText = std::getenv("VELTRIN_KILL_SEED");
    unsigned seed = seedText != nullptr ? (unsigned)std::strtoul(seedText, nullptr, 10) : std::random_device{}();
    SCOPED_TRACE("VELTRIN_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    SyncSandbox sandbox;
    sandbox.MakeHandheld(ManyMaps(MAP_COUNT));
    // Two clean HotSyncs: the first makes the library, the second converts
    // every map again and deletes the older copies. The second's length
    // bounds the moments of the kills.
    ASSERT_EQ(sandbox.Sync().exitStatus, 0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sandbox.Sync().exitStatus, 0);
    double length = SecondsSince(start);
    KnownMaps known;
    LearnLibrary(sandbox.app(), &known);
    std::set<MapIdentity> maps;
    for (const auto &[file, map] : ReadDataFolderMaps(sandbox.data()).pictures)
        maps.insert(map);
    ASSERT_EQ(maps.size(), (size_t)MAP_COUNT);
    ASSERT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});

    std::uniform_real_distribution<double> moment(0, length * 1.1);
    int kills = 0;
    auto testStart = std::chrono::steady_clock::now();
    for (int round = 0; kills < KILLS && SecondsSince(testStart) < TIME_LIMIT_SECONDS; ++round) {
        // Now and then the HotSync starts from nothing, so that the making of
        // the folders and the web images is stopped too.
        bool fresh = round % 8 == 7;
        if (fresh)
            std::filesystem::remove_all(sandbox.app());
        std::set<MapIdentity> held = fresh ? std::set<MapIdentity>{} : maps;
        // Sometimes the HotSync that would mend the library is killed too.
        int killsThisRound = round % 4 == 3 ? 2 : 1;
        for (int k = 0; k < killsThisRound; ++k) {
            double after = moment(random);
            pid_t program = sandbox.StartSync();
            ASSERT_GT(program, 0);
            std::this_thread::sleep_for(std::chrono::duration<double>(after));
            kill(program, SIGKILL);
            if (WaitForProgram(program) == 128 + SIGKILL)
                ++kills;
            std::string when = "round " + std::to_string(round) + ", killed after " + std::to_string(after) + " s";
            EXPECT_EQ(LostMaps(sandbox.app(), held, known), std::vector<std::string>{}) << when;
        }
        SyncResult mended = sandbox.Sync();
        EXPECT_EQ(mended.exitStatus, 0) << "round " << round << "\n" << mended.output;
        ASSERT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{}) << "round " << round;
    }
    EXPECT_GE(kills, 50) << "too few HotSyncs were killed while they ran";
    std::printf("%d HotSyncs of %d maps killed (seed %u)\n", kills, MAP_COUNT, seed);
}

} // namespace
