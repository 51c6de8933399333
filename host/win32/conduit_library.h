// The conduit as the HotSync Manager sees it: Veltrin.dll loaded with
// LoadLibraryA and its five exports looked up by name; and the controls of the
// stand-in SYNC20.dll and HSLOG20.dll that the conduit's loading brought in.
#pragma once

#include "conduit/conduit_exports.h"
#include "host/win32/standin_controls.h"

#include <string>
#include <vector>

struct ConduitLibrary {
    HMODULE module;
    HMODULE syncModule; // the stand-in SYNC20.dll
    HMODULE logModule;  // the stand-in HSLOG20.dll
    int32_t (*openConduit)(ConduitProgress progress, const SyncDescription *sync);
    int32_t (*getConduitName)(char *name);
    uint32_t (*getConduitVersion)(void);
    int32_t (*getConduitInfo)(uint32_t query, const void *input, void *output, uint32_t *size);
    int32_t (*configureConduit)(ConduitSettings *settings);

    StandInSetHandheldFolderFunction setHandheldFolder;
    StandInFailOperationFunction failOperation;
    StandInCallCountFunction callCount;
    StandInResetFunction resetHandheld;
    StandInLogCountFunction logCount;
    StandInLogTextFunction logText;
    StandInLogActivityFunction logActivity;
    StandInLogClearFunction clearLog;
    StandInLogWriteFunction writeLog;
};

// Loads the library of that file name and finds every function; false with
// the reason when something is missing.
bool LoadConduitLibrary(const char *fileName, ConduitLibrary *library, std::string *error);

// A log entry as the stand-in log holds it.
struct RigLogEntry {
    int32_t activity;
    std::string text;
};

std::string ShownEntries(const std::vector<RigLogEntry> &entries);
std::vector<RigLogEntry> LoggedEntries(const ConduitLibrary &library);
