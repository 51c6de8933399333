// The closing summary of a HotSync, one line on standard error so that it is
// seen even when the log goes elsewhere: how many maps were converted,
// skipped and refused, where the library is, and for a failed HotSync the
// last error the conduit logged.
#pragma once

#include "terminal_text.h"

#include <set>
#include <string>

enum class SyncOutcome { Finished, Failed, Interrupted };

// The names of the map pictures in a data folder (ending in ".png" in any
// case); empty when it cannot be listed.
std::set<std::string> MapPicturesIn(const std::string &dataFolder);

// The summary line, without "veltrin-sync: " and its line feed, from the HotSync log and the map
// pictures the data folder held before the HotSync and holds now: a picture
// under a new name is a map converted (a map is never written over an
// existing file). library is empty when no application folder is set.
std::string SummaryLine(SyncOutcome outcome, const std::string &library, const std::set<std::string> &picturesBefore,
                        const LocaleCharset &charset);
