// A configuration record for the conduit's dialog whose host part holds a
// known pattern, so that a write outside the two fields the conduit owns
// shows. Header only: the Linux tests and the Windows rig share it.
#pragma once

#include "conduit/conduit_settings.h"

#include <cstdint>
#include <cstring>

const unsigned char SETTINGS_HOST_BYTE = 0xA5;

inline ConduitSettings MakeSettings(int32_t scope, int32_t syncType) {
    ConduitSettings settings;
    std::memset(settings.hostPart, SETTINGS_HOST_BYTE, sizeof settings.hostPart);
    settings.scope = scope;
    settings.syncType = syncType;
    return settings;
}

inline bool HostPartUntouched(const ConduitSettings &settings) {
    for (unsigned char byte : settings.hostPart)
        if (byte != SETTINGS_HOST_BYTE)
            return false;
    return true;
}
