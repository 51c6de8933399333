// The command line of veltrin-sync: what the user asked for, read through one
// table of options that also gives the text of --help.
#pragma once

#include "link/peer_allow_list.h"

#include <cstdint>
#include <string>

enum class HostAction { Sync, Install, Configure, Help, Version };

// The exit status of a mistake on the command line.
const int EXIT_USAGE = 2;

// The path of --log that means standard output.
const char LOG_TO_STANDARD_OUTPUT[] = "-";

struct SyncOptions {
    HostAction action = HostAction::Sync;
    bool syncTypeGiven = false; // otherwise the stored synctype, or fast
    int syncType = 0;
    bool quiet = false;         // --quiet: only a failure's summary
    std::string folder;         // --folder: the application folder for this run
    std::string logFile;        // --log: JSON Lines copy of the log, "-" for standard output
    std::string handheld;       // the handheld folder
    std::string installFolder;  // --install
    // A live HotSync (--listen) instead of a handheld folder:
    std::string listen;         // the transport: usb[:VENDOR:PRODUCT], serial-tcp[:PORT], net[:PORT], serial:DEVICE[@BAUD]
    std::string bind = "127.0.0.1"; // --bind: the address to listen on
    PeerAllowList allowed;      // --allow: the peers taken; none given: every peer that reaches the address
    int waitSeconds = -1;       // --wait: give up when no handheld came in that time; -1 never
    bool keepListening = false; // --keep-listening: HotSync after HotSync until interrupted
    std::string user;           // --user: the only handheld user name accepted, in code page 1252; empty for any
    std::string backup;         // --backup: where to write what was read as a handheld folder
    bool newUserId = false;     // --new-user-id: take a known user name under another user id
    unsigned maxMaps = 20000;   // --max-maps: the records one HotSync may read
    uint64_t maxBytes = 4ull << 30; // --max-bytes: the bytes one HotSync may write into the library
};

// Parses the arguments; on a usage error answers false with a one-line reason.
bool ParseSyncOptions(int argc, const char *const argv[], SyncOptions *options, std::string *error);

// The text of --help.
std::string SyncUsageText();
