// The registry operations the conduit uses to find its application folder:
// open a key for reading, read a text value, close the key. The Linux build
// answers them from the settings file (posix/settings_file.h).
#pragma once

#include "platform/win_base.h"

#ifndef _WIN32
typedef struct RegistryKeyTag *HKEY;
typedef DWORD REGSAM;

#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define KEY_READ 0x20019u
#define REG_SZ 1u

// 0 and the open key in *result, or an error code (2 when the key is absent).
LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, HKEY *result);
// Copies the value (the key's default value for a null or empty name) with its
// NUL into data, which holds *size bytes; *size becomes the bytes the value
// needs. 0, 2 when there is no such value, 13 when the value holds a NUL
// byte of its own, 234 when it does not fit.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegCloseKey(HKEY key);
#endif
