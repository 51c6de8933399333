// The log entries the session tests expect again and again, written by hand
// once: the session's own lines and the forms of the common error lines.
#pragma once

#include "platform/hotsync_log.h"
#include "test_support.h"

#include <string>
#include <vector>

typedef std::vector<LoggedEntry> Log;

extern const LoggedEntry START;
extern const LoggedEntry FAST;
extern const LoggedEntry SLOW;
extern const LoggedEntry DO_NOTHING;
extern const LoggedEntry DONE;
extern const LoggedEntry FAILED;
extern const LoggedEntry REPORT;
// The notice of a first HotSync into a new application folder.
extern const LoggedEntry NEW_FOLDER;

// "> message (Err #number)".
LoggedEntry Error(const std::string &message, int number);
// The line that gives up the map with this name and author.
LoggedEntry Skipped(const std::string &name, const std::string &author);

// The entries one per line, with their activity codes, for failure messages.
std::string LoggedLines(const Log &log);

// A handheld description of count small maps "Map 1" ... by Tess, each with a link.
std::string ManyMaps(int count);
