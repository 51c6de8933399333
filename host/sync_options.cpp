// Parsing the command line of veltrin-sync.
#include "sync_options.h"

#include "conduit/conduit_exports.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseSyncType(const char *text, int *syncType) {
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    *syncType = (int)value;
    return true;
}

bool SetSyncType(SyncOptions *options, int syncType, std::string *error) {
    if (options->syncTypeGiven) {
        *error = "give only one of --fast, --slow, --do-nothing and --sync-type";
        return false;
    }
    options->syncTypeGiven = true;
    options->syncType = syncType;
    return true;
}

// The value of an option that takes one: the next argument.
bool TakeValue(int argc, const char *const argv[], int *i, std::string *value, std::string *error) {
    if (*i + 1 >= argc) {
        *error = std::string(argv[*i]) + " needs a value";
        return false;
    }
    *value = argv[++*i];
    if (value->empty()) {
        *error = std::string(argv[*i - 1]) + " needs a value";
        return false;
    }
    return true;
}

bool CheckCombination(const SyncOptions &options, std::string *error) {
    bool syncOptions = options.syncTypeGiven || !options.folder.empty() || !options.logFile.empty();
    if (options.action == HostAction::Sync) {
        if (options.handheld.empty()) {
            *error = "name the handheld folder to sync (see --help)";
            return false;
        }
        return true;
    }
    if (syncOptions || !options.handheld.empty()) {
        *error = "--install, --configure and --help take no other options";
        return false;
    }
    return true;
}

} // namespace

bool ParseSyncOptions(int argc, const char *const argv[], SyncOptions *options, std::string *error) {
    bool actionGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool ok = true;
        if (arg == "--fast") {
            ok = SetSyncType(options, SYNC_FAST, error);
        } else if (arg == "--slow") {
            ok = SetSyncType(options, SYNC_SLOW, error);
        } else if (arg == "--do-nothing") {
            ok = SetSyncType(options, SYNC_DO_NOTHING, error);
        } else if (arg == "--sync-type") {
            ok = TakeValue(argc, argv, &i, &value, error);
            if (ok && !ParseSyncType(value.c_str(), &options->syncType)) {
                *error = "--sync-type needs a whole number, not \"" + value + "\"";
                ok = false;
            }
            ok = ok && SetSyncType(options, options->syncType, error);
        } else if (arg == "--folder") {
            ok = TakeValue(argc, argv, &i, &options->folder, error);
        } else if (arg == "--log") {
            ok = TakeValue(argc, argv, &i, &options->logFile, error);
        } else if (arg == "--install" || arg == "--configure" || arg == "--help" || arg == "-h") {
            if (actionGiven) {
                *error = "give only one of --install, --configure and --help";
                return false;
            }
            actionGiven = true;
            if (arg == "--install") {
                options->action = HostAction::Install;
                ok = TakeValue(argc, argv, &i, &options->installFolder, error);
            } else {
                options->action = arg == "--configure" ? HostAction::Configure : HostAction::Help;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            ok = false;
        } else if (!options->handheld.empty()) {
            *error = "name only one handheld folder";
            ok = false;
        } else {
            options->handheld = arg;
        }
        if (!ok)
            return false;
    }
    return CheckCombination(*options, error);
}

const char *SyncUsageText() {
    return "Usage:\n"
           "  veltrin-sync [--fast | --slow | --do-nothing | --sync-type N] [--folder DIR] [--log FILE] HANDHELD\n"
           "  veltrin-sync --install DIR\n"
           "  veltrin-sync --configure\n"
           "  veltrin-sync --help\n"
           "\n"
           "Copies the Veltrin concept maps of a handheld to the desktop, as a HotSync does:\n"
           "each map becomes a PNG picture, a web page and a Zavezazev XML file in the\n"
           "application folder's Data folder, and \"View your Veltrins.html\" lists them all.\n"
           "Nothing is ever written to the handheld.\n"
           "\n"
           "HANDHELD          a handheld folder holding VeltrinDB.pdb and \"Saved Preferences.prc\",\n"
           "                  as a HotSync backup or an emulator leaves them\n"
           "--fast            a fast HotSync (the conduit's default)\n"
           "--slow            a slow HotSync (the maps are copied the same way)\n"
           "--do-nothing      log that the conduit is set to do nothing, and do nothing\n"
           "--sync-type N     the host's sync type number N (0 fast, 1 slow, 6 do nothing)\n"
           "                  Without any of these the stored choice of --configure is used.\n"
           "--folder DIR      use DIR as the application folder for this run only\n"
           "--log FILE        also write every log entry to FILE as JSON Lines:\n"
           "                  {\"activity\": 22, \"text\": \"...\"}\n"
           "--install DIR     store DIR as the application folder (created at the first sync)\n"
           "--configure       choose what a HotSync does: copy the maps, or do nothing\n"
           "--help            show this text\n"
           "\n"
           "The settings live in $XDG_CONFIG_HOME/Orvik/Veltrin.conf (~/.config/Orvik/Veltrin.conf).\n"
           "The HotSync log is printed on standard output; while maps are converted, progress\n"
           "is shown on standard error when it is a terminal.\n"
           "One HotSync at a time works on an application folder: another one waits up to\n"
           "three seconds for it, then ends with exit status 1 without touching anything.\n"
           "\n"
           "Exit status: 0 when the HotSync succeeded, 1 when it failed, 2 for a usage error.\n";
}
