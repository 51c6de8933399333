// What the desktop left on the simulated handheld in one HotSync: the entries
// it added to the handheld's HotSync log (also written to a file as they
// come, for tests to read), the requests it made and how it ended the sync.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct SyncRecord {
    std::string log; // the entries one after the other, as the handheld keeps them
    unsigned logEntries = 0;
    std::vector<uint8_t> requests; // function ids in order
    bool ended = false;            // End of Sync came
    uint16_t endCode = 0;          // its termination code: 0 normal
    FILE *logFile = nullptr;
};

// Empties path, to hold the log from now on; false with the reason in error.
bool OpenSyncLogFile(SyncRecord *record, const std::string &path, std::string *error);
void AddSyncLogText(SyncRecord *record, const std::string &text);
void CloseSyncLogFile(SyncRecord *record);
