// veltrin-simulator TRANSPORT HANDHELD-FOLDER: plays a Palm OS handheld's side
// of a HotSync from a handheld folder, for tests of the desktop's live
// HotSync (tools/README.md).
#include "tools/simulator/hotsync_player.h"
#include "tools/simulator/hotsync_report.h"

#include <csignal>
#include <cstdio>
#include <dirent.h>

int main(int argc, char **argv) {
    SimulatorOptions options;
    std::string error;
    if (!ParseSimulatorOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "veltrin-simulator: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SIMULATOR_USAGE, stdout);
        return 0;
    }
    DIR *folder = opendir(options.handheldFolder.c_str());
    if (folder == nullptr) {
        std::fprintf(stderr, "veltrin-simulator: cannot read the handheld folder %s\n",
                     options.handheldFolder.c_str());
        return 2;
    }
    closedir(folder);
    // A desktop that closes the connection shows as a failed write, not as a
    // signal that ends the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    HotSyncOutcome outcome = PlayHotSync(options);
    if (!outcome.setUp) {
        std::fprintf(stderr, "veltrin-simulator: %s\n", outcome.reason.c_str());
        return 2;
    }
    PrintOutcome("handheld", outcome);
    if (!options.reportFile.empty() && !WriteOutcomeReport(options.reportFile, outcome, &error)) {
        std::fprintf(stderr, "veltrin-simulator: %s\n", error.c_str());
        return 2;
    }
    return ExitStatusOf(outcome);
}
