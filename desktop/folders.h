// Folder helpers the platform does not give: a path joined whole, and the
// test that tells a folder among the files a folder search finds. (The folder
// operations themselves, ChangeFolder, MakeFolder, PathExists and
// GetCurrentFolder, are the platform's: platform/file_system.h.)
#pragma once

#include "platform/win_files.h"

#include <cstddef>

// Joins folder, the path separator and name into a buffer of size bytes;
// false when the whole path would not fit (nothing is cut short).
bool JoinPath(char *buffer, size_t size, const char *folder, const char *name);

// True when what the search found is a folder.
bool IsFoundFolder(const WIN32_FIND_DATAA *found);
