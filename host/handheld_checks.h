// What the host can tell the user in Linux terms before a HotSync, beside
// the lines the conduit will log: no application folder set, a settings file
// that cannot be read, a handheld folder without the database or without the
// preferences the conduit checks.
#pragma once

#include <string>
#include <vector>

// The warnings for a HotSync of the handheld folder into library (empty when
// no application folder is set), each one line without "veltrin-sync: ". A
// live HotSync has no handheld folder (empty) to check.
std::vector<std::string> HotSyncWarnings(const std::string &handheld, const std::string &library);
