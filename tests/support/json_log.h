// Reading a HotSync log written as JSON Lines by veltrin-sync --log.
#pragma once

#include "test_support.h"

#include <string>
#include <vector>

// The entries of a JSON Lines log: one {"activity": N, "text": "..."} per
// line. A line that is not of that form fails the current test.
std::vector<LoggedEntry> ReadJsonLog(const std::string &path);
