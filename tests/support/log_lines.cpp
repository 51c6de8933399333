// The log entries the session tests expect, written by hand once.
#include "log_lines.h"

#include <cstdio>

const LoggedEntry START = {LOG_SYNC_START, ""};
const LoggedEntry FAST = {LOG_TEXT, "Veltrin Win conduit 1.0.2 starting FAST Sync."};
const LoggedEntry SLOW = {LOG_TEXT, "Veltrin Win conduit 1.0.2 starting s...l...o...w Sync."};
const LoggedEntry DO_NOTHING = {LOG_TEXT, "Veltrin Win conduit 1.0.2 configured to Do Nothing"};
const LoggedEntry DONE = {LOG_SYNC_DONE, "Veltrin Win conduit 1.0.2"};
const LoggedEntry FAILED = {LOG_SYNC_FAILED, "Veltrin Win conduit"};
const LoggedEntry REPORT = {LOG_ERROR, "> Please report these errors to <support@veltrin.orvik.example> so we can "
                                       "help you. Thanks!"};
const LoggedEntry NEW_FOLDER = {
    LOG_ERROR, "The images folder is missing. We will now attempt to repair it.Some images were missing. They have "
               "been recreated.The Orvik folder and its contents (including your desktop Veltrins) are necessary for "
               "the Veltrin Win conduit to function correctly. Some of these files were missing; they have been "
               "recreated. Please do not move, rename, or delete those files in the future."};

LoggedEntry Error(const std::string &message, int number) {
    return {LOG_ERROR, "> " + message + " (Err #" + std::to_string(number) + ")"};
}

LoggedEntry Skipped(const std::string &name, const std::string &author) {
    return {LOG_ERROR, "> This error occurred while converting \"" + name + "\" by " + author +
                           ". We cannot convert this Veltrin. We will continue with the next Veltrin (if any)."};
}

std::string LoggedLines(const Log &log) {
    std::string text;
    for (const LoggedEntry &entry : log)
        text += "  [" + std::to_string(entry.activity) + "] " + entry.text + "\n";
    return text;
}

std::string ManyMaps(int count) {
    std::string description;
    for (int i = 1; i <= count; ++i) {
        char map[256];
        std::snprintf(map, sizeof map,
                      "map \"Map %d\"\nauthor \"Tess\"\ncreated 2004-03-08 09:%02d\nnode a 10 10 \"Alpha %d\"\n"
                      "node b 90 60 \"Beta\"\nlink a b \"to\"\n",
                      i, i % 60, i);
        description += map;
    }
    return description;
}
