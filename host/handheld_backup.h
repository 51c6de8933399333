// --backup DIR: what a live HotSync read from the handheld, written as a
// handheld folder (VeltrinDB.pdb with its records, their attributes and
// unique ids, "Saved Preferences.prc" with the application's preference), so
// that the same HotSync can be repeated from the folder, or sent with a bug
// report. The records' data go to an unnamed file of the folder as they are
// read, never all into memory. Only a HotSync that succeeded replaces the
// backup: its files are written under unfinished names, flushed to the disk,
// and then renamed over those of before, one right after the other; a file
// this HotSync did not read goes, so that the folder never mixes two
// HotSyncs. A HotSync that failed leaves the folder as it was.
#pragma once

#include "platform/posix/sync/live_sync_backend.h"

#include <cstdio>
#include <string>

struct HandheldBackup {
    std::string folder;
    FILE *records = nullptr; // the records' data as they are read; null before the start
};

// Makes the folder if needed and opens the file for the records' data.
// False, with a sentence in error, when either cannot be.
bool StartHandheldBackup(const std::string &folder, HandheldBackup *backup, std::string *error);
// Writes the backup of what was read (capture, whose records' data lie in
// backup->records) and lets the record file go. False, with a sentence in
// error, when a file cannot be written: then the folder is as it was.
bool FinishHandheldBackup(HandheldBackup *backup, const LiveCapture &capture, std::string *error);
// Lets the record file go without writing anything.
void AbandonHandheldBackup(HandheldBackup *backup);
