// What the folder listing tells of a file without opening it: its size and
// last write time. A file whose stamp is what it was when the conduit last
// read or wrote it is taken to hold what it held then; any other stamp sends
// the conduit back to the file itself.
#pragma once

#include "platform/win_files.h"

#include <cstdint>

struct FileStamp {
    uint64_t size;
    uint64_t writtenTime; // 100-nanosecond ticks since 1601 (a Windows file time); 0 when not known
};

// Ten million ticks are a second.
const uint64_t STAMP_TICKS_PER_SECOND = 10000000;

inline bool IsKnownStamp(const FileStamp &stamp) { return stamp.writtenTime != 0; }

// Equal known stamps: the same size and the same write time.
inline bool IsSameStamp(const FileStamp &a, const FileStamp &b) {
    return IsKnownStamp(a) && a.size == b.size && a.writtenTime == b.writtenTime;
}

// The stamp of the item the search found last.
inline FileStamp StampOfFound(HANDLE search, const WIN32_FIND_DATAA *found) {
    FileStamp stamp;
    FoundFileStamp(search, found, &stamp.size, &stamp.writtenTime);
    return stamp;
}
