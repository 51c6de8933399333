// The command line of veltrin-sync.
#pragma once

#include <string>

enum class HostAction { Sync, Install, Configure, Help };

struct SyncOptions {
    HostAction action = HostAction::Sync;
    bool syncTypeGiven = false; // otherwise the stored synctype, or fast
    int syncType = 0;
    std::string folder;   // --folder: the application folder for this run
    std::string logFile;  // --log: JSON Lines copy of the log
    std::string handheld; // the handheld folder
    std::string installFolder;
};

// Parses the arguments; on a usage error answers false with a one-line reason.
bool ParseSyncOptions(int argc, const char *const argv[], SyncOptions *options, std::string *error);

// The text of --help.
const char *SyncUsageText();
