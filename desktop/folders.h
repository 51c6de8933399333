// Folder helpers over the runtime's directory functions: 0 on success, -1 on
// failure with the runtime's error number left in errno.
#pragma once

#include <cstddef>

int ChangeFolder(const char *path);
int MakeFolder(const char *path);
// 0 when a file or folder of that name exists; -1 and ENOENT when nothing of
// that name is found, -1 and another code when the test itself failed.
int PathExists(const char *path);
// The current directory into a buffer of at most size bytes; 0 or -1.
int GetCurrentFolder(char *buffer, size_t size);
// Joins folder, the path separator and name into a buffer of size bytes;
// false when the whole path would not fit (nothing is cut short).
bool JoinPath(char *buffer, size_t size, const char *folder, const char *name);
