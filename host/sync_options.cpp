// Parsing the command line of veltrin-sync. Every option is one row of the
// table below: its names, the value it takes, what it sets and its help text,
// so that a new option is one row and one small function.
#include "sync_options.h"

#include "terminal_text.h"
#include "listen_transport.h"

#include "conduit/conduit_exports.h"

#include <cstdlib>

namespace {

// The sync types the HotSync Manager's sync description can carry: 0 fast,
// 1 slow, 2 handheld overwrites desktop, 3 desktop overwrites handheld,
// 4 install, 5 backup, 6 do nothing, 7 profile install.
const long HIGHEST_SYNC_TYPE = 7;

// Applies an option to the options read so far; value is empty for an option
// that takes none. False, with the reason, for a usage error.
typedef bool (*ApplyOption)(SyncOptions *options, const std::string &value, std::string *error);

// What an option belongs to.
enum OptionGroup {
    OF_A_HOTSYNC, // any HotSync
    OF_A_LIVE_HOTSYNC, // a HotSync of --listen only
    AN_ACTION,    // an action of its own, which takes no other option
};

struct OptionRule {
    const char *name;      // "--folder"
    const char *shortName; // "-q", or nullptr
    const char *valueName; // "DIR" for an option that takes a value, nullptr otherwise
    OptionGroup group;
    ApplyOption apply;
    const char *help;      // lines of --help, separated by "\n"
};

bool SetSyncType(SyncOptions *options, int syncType, std::string *error) {
    if (options->syncTypeGiven) {
        *error = "give only one of --fast, --slow, --do-nothing and --sync-type";
        return false;
    }
    options->syncTypeGiven = true;
    options->syncType = syncType;
    return true;
}

bool SetAction(SyncOptions *options, HostAction action, std::string *error) {
    if (options->action != HostAction::Sync) {
        *error = "give only one of --install, --configure, --help and --version";
        return false;
    }
    options->action = action;
    return true;
}

bool ApplyFast(SyncOptions *options, const std::string &, std::string *error) {
    return SetSyncType(options, SYNC_FAST, error);
}

bool ApplySlow(SyncOptions *options, const std::string &, std::string *error) {
    return SetSyncType(options, SYNC_SLOW, error);
}

bool ApplyDoNothing(SyncOptions *options, const std::string &, std::string *error) {
    return SetSyncType(options, SYNC_DO_NOTHING, error);
}

bool ApplySyncType(SyncOptions *options, const std::string &value, std::string *error) {
    char *end = nullptr;
    long syncType = std::strtol(value.c_str(), &end, 10);
    if (*end != '\0' || syncType < 0 || syncType > HIGHEST_SYNC_TYPE) {
        *error = "--sync-type takes a number from 0 to 7, not \"" + value + "\" (see --help)";
        return false;
    }
    return SetSyncType(options, (int)syncType, error);
}

bool ApplyFolder(SyncOptions *options, const std::string &value, std::string *) {
    options->folder = value;
    return true;
}

bool ApplyLog(SyncOptions *options, const std::string &value, std::string *) {
    options->logFile = value;
    return true;
}

bool ApplyQuiet(SyncOptions *options, const std::string &, std::string *) {
    options->quiet = true;
    return true;
}

bool ApplyListen(SyncOptions *options, const std::string &value, std::string *error) {
    ListenTransport transport;
    if (!ParseTransport(value, &transport, error))
        return false;
    options->listen = value;
    return true;
}

bool ApplyBind(SyncOptions *options, const std::string &value, std::string *) {
    options->bind = value;
    return true;
}

// The longest wait: its milliseconds fit the 32-bit counts of the waits.
const long LONGEST_WAIT_SECONDS = 2000000;

bool ApplyAllow(SyncOptions *options, const std::string &value, std::string *error) {
    AddressPrefix prefix;
    if (!ParseAddressPrefix(value, &prefix, error))
        return false;
    options->allowed.prefixes.push_back(prefix);
    return true;
}

bool ApplyWait(SyncOptions *options, const std::string &value, std::string *error) {
    char *end = nullptr;
    long seconds = std::strtol(value.c_str(), &end, 10);
    if (*end != '\0' || seconds < 0 || seconds > LONGEST_WAIT_SECONDS) {
        *error = "--wait takes a number of seconds from 0 to 2000000, not \"" + value + "\"";
        return false;
    }
    options->waitSeconds = (int)seconds;
    return true;
}

bool ApplyKeepListening(SyncOptions *options, const std::string &, std::string *) {
    options->keepListening = true;
    return true;
}

// A handheld keeps its user's name in code page 1252, in at most this many
// bytes: a longer name, or one of other characters, can never match.
const size_t MAX_USER_NAME = 40;

bool ApplyUser(SyncOptions *options, const std::string &value, std::string *error) {
    std::string name;
    if (!ToHandheldCharset(value, &name)) {
        *error = "--user \"" + value + "\" holds a character that no handheld's user name can hold (Windows code page 1252)";
        return false;
    }
    if (name.size() > MAX_USER_NAME) {
        *error = "--user takes a HotSync user name of at most 40 characters, as a handheld keeps it, not one of " +
                 std::to_string(name.size());
        return false;
    }
    options->user = name;
    return true;
}

bool ApplyBackup(SyncOptions *options, const std::string &value, std::string *) {
    options->backup = value;
    return true;
}

bool ApplyNewUserId(SyncOptions *options, const std::string &, std::string *) {
    options->newUserId = true;
    return true;
}

// A handheld database holds at most 65,535 records.
const unsigned long MOST_MAPS = 65535;

bool ApplyMaxMaps(SyncOptions *options, const std::string &value, std::string *error) {
    char *end = nullptr;
    unsigned long maps = std::strtoul(value.c_str(), &end, 10);
    if (*end != '\0' || value[0] == '-' || maps < 1 || maps > MOST_MAPS) {
        *error = "--max-maps takes a number of maps from 1 to 65535, not \"" + value + "\"";
        return false;
    }
    options->maxMaps = (unsigned)maps;
    return true;
}

// A size in bytes, or with K, M or G after it in units of 1024, 1024^2, 1024^3.
bool ApplyMaxBytes(SyncOptions *options, const std::string &value, std::string *error) {
    char *end = nullptr;
    unsigned long long size = std::strtoull(value.c_str(), &end, 10);
    std::string unit = end;
    int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
    const unsigned long long MOST = 1ull << 50;
    if (end == value.c_str() || value[0] == '-' || shift < 0 || size < 1 || size > (MOST >> shift)) {
        *error = "--max-bytes takes a size such as 500M or 4G (K, M and G in units of 1024), not \"" + value + "\"";
        return false;
    }
    options->maxBytes = size << shift;
    return true;
}

bool ApplyInstall(SyncOptions *options, const std::string &value, std::string *error) {
    options->installFolder = value;
    return SetAction(options, HostAction::Install, error);
}

bool ApplyConfigure(SyncOptions *options, const std::string &, std::string *error) {
    return SetAction(options, HostAction::Configure, error);
}

bool ApplyHelp(SyncOptions *options, const std::string &, std::string *error) {
    return SetAction(options, HostAction::Help, error);
}

bool ApplyVersion(SyncOptions *options, const std::string &, std::string *error) {
    return SetAction(options, HostAction::Version, error);
}

const OptionRule OPTIONS[] = {
    {"--fast", nullptr, nullptr, OF_A_HOTSYNC, ApplyFast, "a fast HotSync (the conduit's default)"},
    {"--slow", nullptr, nullptr, OF_A_HOTSYNC, ApplySlow, "a slow HotSync (the maps are copied the same way)"},
    {"--do-nothing", nullptr, nullptr, OF_A_HOTSYNC, ApplyDoNothing,
     "log that the conduit is set to do nothing, and do nothing"},
    {"--sync-type", nullptr, "N", OF_A_HOTSYNC, ApplySyncType,
     "the HotSync Manager's sync type N: 0 fast, 1 slow,\n"
     "6 do nothing; 2 to 5 and 7 (its other kinds) copy the\n"
     "maps as 0 does, without the start line. Without any of\n"
     "these the stored choice of --configure is used."},
    {"--folder", nullptr, "DIR", OF_A_HOTSYNC, ApplyFolder, "use DIR as the application folder for this run only"},
    {"--log", nullptr, "FILE", OF_A_HOTSYNC, ApplyLog,
     "also add every log entry, with its time, to FILE as\n"
     "JSON Lines ({\"activity\": 22, \"text\": \"...\", \"time\": ...});\n"
     "with -, to standard output, and the log for a person\n"
     "to standard error"},
    {"--quiet", "-q", nullptr, OF_A_HOTSYNC, ApplyQuiet,
     "print no log; only the warnings, and the summary of a\n"
     "HotSync that failed or left a map out"},
    {"--listen", nullptr, "TRANSPORT", OF_A_LIVE_HOTSYNC, ApplyListen,
     "take the HotSync straight from a handheld or an\n"
     "emulator, over TRANSPORT:\n"
     "usb[:VENDOR:PRODUCT]\n"
     "                   a handheld in a USB cradle or on a\n"
     "                   USB cable (any known one, or the one\n"
     "                   of these hexadecimal ids)\n"
     "serial-tcp[:PORT]  an emulator's serial port set to a\n"
     "                   socket (port 6416)\n"
     "net[:PORT]         the handheld's network HotSync\n"
     "                   (port 14238), its wake-up answered\n"
     "                   on UDP PORT-1 (14237)\n"
     "serial:DEVICE[@BAUD]\n"
     "                   a cradle or cable on DEVICE, up to\n"
     "                   BAUD (115200)"},
    {"--bind", nullptr, "ADDRESS", OF_A_LIVE_HOTSYNC, ApplyBind,
     "listen on ADDRESS instead of 127.0.0.1; a network\n"
     "HotSync has no password, so any handheld that reaches\n"
     "ADDRESS may HotSync"},
    {"--allow", nullptr, "ADDRESS[/PREFIX]", OF_A_LIVE_HOTSYNC, ApplyAllow,
     "take only peers of ADDRESS (a numeric IPv4 or IPv6\n"
     "address) or of its first PREFIX bits; repeat it for\n"
     "more (serial-tcp and net); others are closed at once\n"
     "and their wake-ups ignored, one line each"},
    {"--wait", nullptr, "SECONDS", OF_A_LIVE_HOTSYNC, ApplyWait,
     "give up, with exit status 1, when no HotSync began\n"
     "within SECONDS"},
    {"--keep-listening", nullptr, nullptr, OF_A_LIVE_HOTSYNC, ApplyKeepListening,
     "serve HotSync after HotSync until SIGINT (Ctrl-C) or\n"
     "SIGTERM"},
    {"--user", nullptr, "NAME", OF_A_LIVE_HOTSYNC, ApplyUser,
     "take only the handheld whose HotSync user name is\n"
     "NAME; refuse others"},
    {"--backup", nullptr, "DIR", OF_A_LIVE_HOTSYNC, ApplyBackup,
     "also write what was read as a handheld folder in DIR,\n"
     "which a later veltrin-sync DIR can sync again"},
    {"--new-user-id", nullptr, nullptr, OF_A_LIVE_HOTSYNC, ApplyNewUserId,
     "take a user name the library knows under another user id\n"
     "(after a hard reset), and remember the new id"},
    {"--max-maps", nullptr, "N", OF_A_LIVE_HOTSYNC, ApplyMaxMaps,
     "read at most N maps in one HotSync (20000), or fail"},
    {"--max-bytes", nullptr, "SIZE", OF_A_LIVE_HOTSYNC, ApplyMaxBytes,
     "write at most SIZE bytes into the library in one HotSync\n"
     "(4G; K, M, G in units of 1024), or fail"},
    {"--install", nullptr, "DIR", AN_ACTION, ApplyInstall,
     "store DIR as the application folder (made at the first\n"
     "HotSync; the folder that holds it must exist)"},
    {"--configure", nullptr, nullptr, AN_ACTION, ApplyConfigure,
     "choose what a HotSync does: copy the maps, or do\n"
     "nothing"},
    {"--help", "-h", nullptr, AN_ACTION, ApplyHelp, "show this text"},
    {"--version", nullptr, nullptr, AN_ACTION, ApplyVersion, "show the version of veltrin-sync and of its conduit"},
};

const OptionRule *FindOption(const std::string &name) {
    for (const OptionRule &rule : OPTIONS)
        if (name == rule.name || (rule.shortName != nullptr && name == rule.shortName))
            return &rule;
    return nullptr;
}

// liveOption: the first option of a live HotSync given, or null.
bool CheckCombination(const SyncOptions &options, bool hotSyncOptionGiven, const char *liveOption,
                      std::string *error) {
    if (options.action != HostAction::Sync) {
        if (hotSyncOptionGiven || !options.handheld.empty()) {
            *error = "--install, --configure, --help and --version take no other options";
            return false;
        }
        return true;
    }
    if (!options.listen.empty()) {
        if (!options.handheld.empty()) {
            *error = "--listen takes the HotSync from the handheld itself: name no handheld folder with it";
            return false;
        }
        ListenTransport transport;
        if (!options.allowed.prefixes.empty() && ParseTransport(options.listen, &transport, error) &&
            transport.kind == TransportKind::Serial) {
            *error = "--allow goes with the TCP transports (serial-tcp, net): a serial line has no peers to choose";
            return false;
        }
        return true;
    }
    if (liveOption != nullptr) {
        *error = std::string(liveOption) + " goes with --listen, as every option of a HotSync straight from the "
                 "handheld (see --help)";
        return false;
    }
    if (options.handheld.empty()) {
        *error = "name the handheld folder to sync, or --listen TRANSPORT (see --help)";
        return false;
    }
    return true;
}

bool SetHandheld(SyncOptions *options, const std::string &argument, std::string *error) {
    if (!options->handheld.empty()) {
        *error = "name only one handheld folder";
        return false;
    }
    options->handheld = argument;
    return true;
}

// The option of argument, with its value as --name=value or as the next
// argument; false with the reason when there is none such or the value is wrong.
bool ReadOption(int argc, const char *const argv[], int *i, const OptionRule **found, std::string *value,
                std::string *error) {
    std::string name = argv[*i];
    size_t equals = name.find('=');
    bool valueAttached = name.rfind("--", 0) == 0 && equals != std::string::npos;
    if (valueAttached) {
        *value = name.substr(equals + 1);
        name.erase(equals);
    }
    const OptionRule *rule = FindOption(name);
    if (rule == nullptr) {
        *error = "unknown option " + name + " (see --help)";
        return false;
    }
    if (rule->valueName == nullptr) {
        if (valueAttached) {
            *error = name + " takes no value";
            return false;
        }
    } else {
        if (!valueAttached && *i + 1 < argc)
            *value = argv[++*i];
        else if (!valueAttached)
            value->clear();
        if (value->empty()) {
            *error = name + " needs a value (" + rule->valueName + ")";
            return false;
        }
    }
    *found = rule;
    return true;
}

// "--log FILE" or "-q, --quiet", as --help shows it.
std::string OptionTitle(const OptionRule &rule) {
    std::string title = rule.shortName != nullptr ? std::string(rule.shortName) + ", " + rule.name : rule.name;
    if (rule.valueName != nullptr)
        title += std::string(" ") + rule.valueName;
    return title;
}

// The help of the rules of one group, the title in a column of its own.
std::string OptionHelp(OptionGroup group) {
    const size_t COLUMN = 20;
    std::string text;
    for (const OptionRule &rule : OPTIONS) {
        if (rule.group != group)
            continue;
        std::string title = "  " + OptionTitle(rule);
        // A title that reaches the column has its help on the lines below.
        if (title.size() + 2 > COLUMN) {
            text += title + "\n";
            title.clear();
        }
        std::string help = rule.help;
        size_t start = 0;
        while (start <= help.size()) {
            size_t end = help.find('\n', start);
            if (end == std::string::npos)
                end = help.size();
            std::string lead = start == 0 ? title : "";
            lead += std::string(lead.size() < COLUMN ? COLUMN - lead.size() : 1, ' ');
            text += lead + help.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    return text;
}

} // namespace

bool ParseSyncOptions(int argc, const char *const argv[], SyncOptions *options, std::string *error) {
    bool optionsEnded = false;
    bool hotSyncOptionGiven = false;
    const char *liveOption = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (!SetHandheld(options, argument, error))
                return false;
            continue;
        }
        const OptionRule *rule = nullptr;
        std::string value;
        if (!ReadOption(argc, argv, &i, &rule, &value, error))
            return false;
        if (!rule->apply(options, value, error))
            return false;
        hotSyncOptionGiven = hotSyncOptionGiven || rule->group != AN_ACTION;
        if (liveOption == nullptr && rule->group == OF_A_LIVE_HOTSYNC && rule->apply != ApplyListen)
            liveOption = rule->name;
    }
    return CheckCombination(*options, hotSyncOptionGiven, liveOption, error);
}

std::string SyncUsageText() {
    return "Usage:\n"
           "  veltrin-sync [OPTION...] [--] HANDHELD\n"
           "  veltrin-sync --listen TRANSPORT [OPTION...]\n"
           "  veltrin-sync --install DIR | --configure | --help | --version\n"
           "\n"
           "Copies the Veltrin concept maps of a handheld to the desktop, as a HotSync\n"
           "does: each map becomes a PNG picture, a web page and a Zavezazev XML file in\n"
           "the application folder's Data folder, and \"View your Veltrins.html\" lists\n"
           "them all. Nothing is ever written to the handheld but the HotSync's log.\n"
           "\n"
           "HANDHELD            a handheld folder holding VeltrinDB.pdb and\n"
           "                    \"Saved Preferences.prc\", as a HotSync backup or an\n"
           "                    emulator leaves them\n"
           "\n"
           "Options of a HotSync (--name=VALUE is the same as --name VALUE):\n" +
           OptionHelp(OF_A_HOTSYNC) +
           "\n"
           "A HotSync straight from the handheld (--listen):\n" +
           OptionHelp(OF_A_LIVE_HOTSYNC) +
           "\n"
           "Other actions:\n" +
           OptionHelp(AN_ACTION) +
           "\n"
           "The settings live in $XDG_CONFIG_HOME/Orvik/Veltrin.conf\n"
           "(~/.config/Orvik/Veltrin.conf). The HotSync log is printed on standard output\n"
           "as the HotSync goes, then a summary on standard error that names the maps\n"
           "left out; while maps are converted, progress is shown on standard error when\n"
           "it is a terminal. SIGINT (Ctrl-C) or SIGTERM stops the HotSync between two\n"
           "steps; a second one at once. One HotSync at a time works on an application\n"
           "folder: another one waits up to three seconds for it, then ends with exit\n"
           "status 1 without touching anything.\n"
           "With --listen, veltrin-sync waits for one HotSync (a handheld that connects\n"
           "while one is served is turned away), performs it, writes its log to the\n"
           "handheld's HotSync log and exits with its status; with --keep-listening it\n"
           "serves one after another, and SIGINT or SIGTERM ends it, stopping a HotSync\n"
           "under way as above.\n"
           "\n"
           "Exit status: 0 when the HotSync succeeded (with --keep-listening: every one),\n"
           "1 when it failed, was interrupted or none came, 2 for a usage error.\n"
           "A HotSync fails when a map could not be stored on the desktop (a full or\n"
           "read-only disk, a name that cannot be made); a map refused for what it holds\n"
           "(no name or author, too large) is named with the reason, and the HotSync\n"
           "still succeeds. See veltrin-sync(1).\n";
}
