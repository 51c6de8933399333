// The forms of the conduit's log entries that the host reads: the lines that
// name a map (whose name and author come from the handheld), the records the
// conduit refused or could not read, its numbered error lines, and the entry
// the host itself adds when a HotSync is interrupted.
#pragma once

#include <string>

// Every entry of LogMapSkipped and LogRunStopped begins so; the map's name and
// author follow, and the conduit adds no line break of its own.
const char MAP_LINE_START[] = "> This error occurred while converting \"";
// The end of a map-skipped line: the map was given up, the run went on.
const char MAP_SKIPPED_END[] = ". We cannot convert this Veltrin. We will continue with the next Veltrin (if any).";
const char INVALID_RECORD_START[] = "> One of your Veltrins is invalid.";
const char UNREADABLE_RECORD_START[] = "> We couldn't read the data for a Veltrin.";

// The host's last entry of a HotSync stopped by a signal, as LOG_SYNC_FAILED.
const char HOTSYNC_INTERRUPTED[] = "HotSync interrupted";

bool NamesAMap(const std::string &text);
bool IsMapSkipped(const std::string &text);
bool IsRefusedRecord(const std::string &text);
bool IsUnreadableRecord(const std::string &text);
// An error line of LogError: "> message (Err #number)".
bool IsNumberedError(const std::string &text);
