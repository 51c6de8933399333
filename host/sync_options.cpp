// Parsing the command line of veltrin-sync. Every option is one row of the
// table below: its names, the value it takes, what it sets and its help text,
// so that a new option is one row and one small function.
#include "sync_options.h"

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

struct OptionRule {
    const char *name;      // "--folder"
    const char *shortName; // "-q", or nullptr
    const char *valueName; // "DIR" for an option that takes a value, nullptr otherwise
    bool ofAHotSync;       // else an action of its own, which takes no other option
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
    {"--fast", nullptr, nullptr, true, ApplyFast, "a fast HotSync (the conduit's default)"},
    {"--slow", nullptr, nullptr, true, ApplySlow, "a slow HotSync (the maps are copied the same way)"},
    {"--do-nothing", nullptr, nullptr, true, ApplyDoNothing, "log that the conduit is set to do nothing, and do nothing"},
    {"--sync-type", nullptr, "N", true, ApplySyncType,
     "the HotSync Manager's sync type N: 0 fast, 1 slow, 6 do nothing;\n"
     "2 to 5 and 7 (its other kinds) copy the maps as 0 does, without the start line\n"
     "Without any of these the stored choice of --configure is used."},
    {"--folder", nullptr, "DIR", true, ApplyFolder, "use DIR as the application folder for this run only"},
    {"--log", nullptr, "FILE", true, ApplyLog,
     "also write every log entry to FILE as JSON Lines, {\"activity\": 22, \"text\": \"...\"};\n"
     "with -, to standard output, and the log for a person to standard error"},
    {"--quiet", "-q", nullptr, true, ApplyQuiet, "print no log; on failure only the closing summary"},
    {"--install", nullptr, "DIR", false, ApplyInstall, "store DIR as the application folder (made at the first HotSync)"},
    {"--configure", nullptr, nullptr, false, ApplyConfigure, "choose what a HotSync does: copy the maps, or do nothing"},
    {"--help", "-h", nullptr, false, ApplyHelp, "show this text"},
    {"--version", nullptr, nullptr, false, ApplyVersion, "show the version of veltrin-sync and of its conduit"},
};

const OptionRule *FindOption(const std::string &name) {
    for (const OptionRule &rule : OPTIONS)
        if (name == rule.name || (rule.shortName != nullptr && name == rule.shortName))
            return &rule;
    return nullptr;
}

bool CheckCombination(const SyncOptions &options, bool hotSyncOptionGiven, std::string *error) {
    if (options.action == HostAction::Sync) {
        if (options.handheld.empty()) {
            *error = "name the handheld folder to sync (see --help)";
            return false;
        }
        return true;
    }
    if (hotSyncOptionGiven || !options.handheld.empty()) {
        *error = "--install, --configure, --help and --version take no other options";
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

// The help of the rules of one kind, the title in a column of its own.
std::string OptionHelp(bool ofAHotSync) {
    const size_t COLUMN = 20;
    std::string text;
    for (const OptionRule &rule : OPTIONS) {
        if (rule.ofAHotSync != ofAHotSync)
            continue;
        std::string title = "  " + OptionTitle(rule);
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
        hotSyncOptionGiven = hotSyncOptionGiven || rule->ofAHotSync;
    }
    return CheckCombination(*options, hotSyncOptionGiven, error);
}

std::string SyncUsageText() {
    return "Usage:\n"
           "  veltrin-sync [OPTION...] [--] HANDHELD\n"
           "  veltrin-sync --install DIR | --configure | --help | --version\n"
           "\n"
           "Copies the Veltrin concept maps of a handheld to the desktop, as a HotSync does:\n"
           "each map becomes a PNG picture, a web page and a Zavezazev XML file in the\n"
           "application folder's Data folder, and \"View your Veltrins.html\" lists them all.\n"
           "Nothing is ever written to the handheld.\n"
           "\n"
           "HANDHELD            a handheld folder holding VeltrinDB.pdb and \"Saved Preferences.prc\",\n"
           "                    as a HotSync backup or an emulator leaves them\n"
           "\n"
           "Options of a HotSync (--name=VALUE is the same as --name VALUE):\n" +
           OptionHelp(true) +
           "\n"
           "Other actions:\n" +
           OptionHelp(false) +
           "\n"
           "The settings live in $XDG_CONFIG_HOME/Orvik/Veltrin.conf (~/.config/Orvik/Veltrin.conf).\n"
           "The HotSync log is printed on standard output, then a summary on standard error;\n"
           "while maps are converted, progress is shown on standard error when it is a terminal.\n"
           "SIGINT (Ctrl-C) or SIGTERM stops the HotSync between two steps; a second one at once.\n"
           "One HotSync at a time works on an application folder: another one waits up to\n"
           "three seconds for it, then ends with exit status 1 without touching anything.\n"
           "\n"
           "Exit status: 0 when the HotSync succeeded, 1 when it failed or was interrupted,\n"
           "2 for a usage error. See veltrin-sync(1).\n";
}
