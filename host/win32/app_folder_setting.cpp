// The application folder where the conduit reads it, in the registry of the
// Wine prefix, as an installer stores it.
#include "host/win32/rig_checks.h"

#include <windows.h>

bool StoreAppFolder(const std::string &folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvik\\Veltrin", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG stored =
        RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE *)folder.c_str(), (DWORD)folder.size() + 1);
    RegCloseKey(key);
    return stored == ERROR_SUCCESS;
}
