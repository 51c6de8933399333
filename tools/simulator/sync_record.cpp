// Keeping the handheld's HotSync log.
#include "tools/simulator/sync_record.h"

#include <cerrno>
#include <cstring>

bool OpenSyncLogFile(SyncRecord *record, const std::string &path, std::string *error) {
    record->logFile = std::fopen(path.c_str(), "wb");
    if (record->logFile == nullptr)
        *error = "cannot write " + path + ": " + std::strerror(errno);
    return record->logFile != nullptr;
}

void AddSyncLogText(SyncRecord *record, const std::string &text) {
    record->log += text;
    ++record->logEntries;
    if (record->logFile != nullptr) {
        std::fwrite(text.data(), 1, text.size(), record->logFile);
        std::fflush(record->logFile);
    }
}

void CloseSyncLogFile(SyncRecord *record) {
    if (record->logFile != nullptr)
        std::fclose(record->logFile);
    record->logFile = nullptr;
}
