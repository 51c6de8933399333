// What the simulated handheld says of itself: its system information and its
// user's. The defaults are those of a Palm IIIc with Palm OS 4.1 whose user
// has never synced.
#pragma once

#include <cstdint>
#include <string>

struct HandheldIdentity {
    uint32_t romVersion = 0x04103000;
    uint32_t localization = 0x00010000;
    uint32_t productId = 0x00020000;
    uint16_t dlpMajor = 1;
    uint16_t dlpMinor = 2;
    uint16_t compatMajor = 3;
    uint16_t compatMinor = 0;
    uint32_t maxRecordSize = 0xFFE1;
    std::string userName = "Test User";
    uint32_t userId = 0;
    uint32_t viewerId = 0;
    uint32_t lastSyncPc = 0;
    // Dates as DLP carries them: year (2 bytes), month, day, hour, minute,
    // second, one unused byte; all zero for never.
    unsigned char successfulSync[8] = {};
    unsigned char lastSync[8] = {};
};
