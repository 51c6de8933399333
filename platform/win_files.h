// File search as the conduit uses it: FindFirstFileA, FindNextFileA and
// FindClose over a pattern such as "<folder>/*", with the found item's name
// and attributes, and the failures in the thread's last error code; and the
// found item's size and last write time, which the conduit asks for by
// FoundFileStamp. The Windows build takes the search from the system headers
// (its search gives the stamp with each name); the Linux build implements it
// in posix/find_files.cpp.
#pragma once

#include "platform/win_base.h"

#include <cstdint>

#ifdef _WIN32

inline void FoundFileStamp(HANDLE, const WIN32_FIND_DATAA *found, uint64_t *size, uint64_t *writtenTicks) {
    *size = (uint64_t)found->nFileSizeHigh << 32 | found->nFileSizeLow;
    *writtenTicks = (uint64_t)found->ftLastWriteTime.dwHighDateTime << 32 | found->ftLastWriteTime.dwLowDateTime;
}

#else

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_INVALID_HANDLE 6L

// The part of the found item's description that the conduit reads; its size
// and time come by FoundFileStamp.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    CHAR cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATAA *LPWIN32_FIND_DATAA;

// The pattern's last part may hold the wildcards "*" and "?"; names match
// without regard to the case of ASCII letters. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the
// folder cannot be read.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
// FALSE with ERROR_NO_MORE_FILES after the last item.
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
BOOL FindClose(HANDLE search);

// The size and last write time (100-nanosecond ticks since 1601, as Windows
// gives it) of the item the search handed out last into found; both 0 for a
// folder or an item that is gone or cannot be examined. The folder listing
// gives only names: the item is looked at (stat) when its stamp is first
// asked for, so that a search pays only for the stamps it reads.
void FoundFileStamp(HANDLE search, const WIN32_FIND_DATAA *found, uint64_t *size, uint64_t *writtenTicks);

#endif
