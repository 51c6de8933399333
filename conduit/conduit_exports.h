// The five functions the HotSync Manager calls, and the records it passes.
// Exported as plain C functions; on Windows listed in the DLL's .def file.
#pragma once

#include "platform/win_module.h"

#include <cstdint>

// Sync types of the host's sync description and configuration record.
const int32_t SYNC_FAST = 0;
const int32_t SYNC_SLOW = 1;
const int32_t SYNC_DO_NOTHING = 6;

// The host's description of this HotSync; only the first field is read.
struct SyncDescription {
    int32_t syncType;
};

// Answers of GetConduitInfo.
const int32_t CONDUIT_INFO_OK = 0;
const int32_t CONDUIT_INFO_UNKNOWN_QUERY = 4208;
const int32_t CONDUIT_INFO_NO_OUTPUT = 4209;
const int32_t CONDUIT_INFO_BAD_SIZE = 4211;
const int32_t CONDUIT_INFO_NO_INPUT = 4212;
const int32_t CONDUIT_INFO_BAD_INPUT = 4213;
const int32_t CONDUIT_INFO_NO_SIZE = 4215;

// Queries of GetConduitInfo.
const uint32_t CONDUIT_QUERY_NAME = 0;
const uint32_t CONDUIT_QUERY_MFC_VERSION = 1;
const uint32_t CONDUIT_QUERY_DEFAULT_ACTION = 2;

// The input record of the name query.
struct ConduitNameQuery {
    int32_t version; // 1
    int32_t size;    // 80
};

// The host's progress callback; the conduit does not use it.
typedef void (*ConduitProgress)(const char *text);

extern "C" {
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
int32_t OpenConduit(ConduitProgress progress, const SyncDescription *sync);
int32_t GetConduitName(char *name);
uint32_t GetConduitVersion(void);
int32_t GetConduitInfo(uint32_t query, const void *input, void *output, uint32_t *size);
}
