// The module and its resources: the instance handle that DllMain receives, and
// the lookup of bitmaps and binary data compiled into the module. On Linux the
// module is the running program and its resources are the files of resources/
// named in the .rc script.
#pragma once

#include "platform/win_base.h"

#ifndef _WIN32
typedef struct ModuleTag *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct ResourceTag *HRSRC;
typedef const void *HGLOBAL;

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// A numeric resource id passed where a name is expected.
#define MAKEINTRESOURCEA(id) ((LPCSTR)(uintptr_t)(WORD)(id))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)

// The handle of the running program, which stands in for the conduit's DLL.
HMODULE GetRunningModule(void);

HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
#endif
