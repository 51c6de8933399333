// The basic Windows types, constants and the thread's last error code, as the
// conduit uses them. The Windows build takes them from the system headers; the
// Linux build declares the same names here and implements them in posix/.
#pragma once

#ifdef _WIN32
#include <windows.h>
#define VELTRIN_PATH_SEPARATOR "\\"
#define VELTRIN_ROOT_FOLDER "c:\\"
#else

#include <cstdint>

typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef unsigned int UINT;
typedef char CHAR;
typedef void *HANDLE;
typedef const char *LPCSTR;
typedef char *LPSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;
typedef BYTE *LPBYTE;

#define WINAPI
#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_GEN_FAILURE 31L
#define ERROR_DISK_FULL 112L
#define ERROR_MORE_DATA 234L

DWORD GetLastError(void);
void SetLastError(DWORD code);

#define VELTRIN_PATH_SEPARATOR "/"
#define VELTRIN_ROOT_FOLDER "/"
#endif
