// Loading the conduit and finding its exports and the stand-ins' controls.
#include "host/win32/conduit_library.h"

#include "host/win32/rig_check.h"

#include <windows.h>

namespace {

// The address of a function the module exports under that name, as the
// wanted function type; false when there is none.
template <typename Function>
bool Find(HMODULE module, const char *name, Function *function, std::string *error) {
    FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
    if (found == nullptr) {
        *error += std::string(*error == "" ? "" : ", ") + name;
        return false;
    }
    *function = (Function)(void *)found;
    return true;
}

} // namespace

bool LoadConduitLibrary(const char *fileName, ConduitLibrary *library, std::string *error) {
    *library = ConduitLibrary();
    library->module = LoadLibraryA(fileName);
    if (library->module == nullptr) {
        *error = std::string("LoadLibraryA(\"") + fileName + "\") failed with error " +
                 std::to_string(GetLastError());
        return false;
    }
    // The stand-ins were loaded with the conduit, which imports from them.
    HMODULE sync = library->syncModule = GetModuleHandleA("SYNC20.dll");
    HMODULE log = library->logModule = GetModuleHandleA("HSLOG20.dll");
    std::string missing;
    bool found = true;
    found &= Find(library->module, "OpenConduit", &library->openConduit, &missing);
    found &= Find(library->module, "GetConduitName", &library->getConduitName, &missing);
    found &= Find(library->module, "GetConduitVersion", &library->getConduitVersion, &missing);
    found &= Find(library->module, "GetConduitInfo", &library->getConduitInfo, &missing);
    found &= Find(library->module, "ConfigureConduit", &library->configureConduit, &missing);
    found &= Find(sync, "StandInSetHandheldFolder", &library->setHandheldFolder, &missing);
    found &= Find(sync, "StandInFailOperation", &library->failOperation, &missing);
    found &= Find(sync, "StandInCallCount", &library->callCount, &missing);
    found &= Find(sync, "StandInReset", &library->resetHandheld, &missing);
    found &= Find(log, "StandInLogCount", &library->logCount, &missing);
    found &= Find(log, "StandInLogText", &library->logText, &missing);
    found &= Find(log, "StandInLogActivity", &library->logActivity, &missing);
    found &= Find(log, "StandInLogClear", &library->clearLog, &missing);
    found &= Find(log, "StandInLogWrite", &library->writeLog, &missing);
    if (!found)
        *error = "not found: " + missing;
    return found;
}

std::vector<RigLogEntry> LoggedEntries(const ConduitLibrary &library) {
    std::vector<RigLogEntry> entries;
    for (unsigned i = 0; i < library.logCount(); ++i)
        entries.push_back(RigLogEntry{library.logActivity(i), library.logText(i)});
    return entries;
}

std::string ShownEntries(const std::vector<RigLogEntry> &entries) {
    std::string shown;
    for (const RigLogEntry &entry : entries)
        shown += "\n    {" + std::to_string(entry.activity) + ", \"" + Shown(entry.text) + "\"}";
    return shown;
}
