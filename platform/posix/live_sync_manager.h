// The Sync Manager operations over a HotSync connection, which the entry
// points of handheld_sync_manager.cpp hand over to while a live handheld is
// attached (live_handheld.h): each begins with
//   LIVE_HANDHELD_SERVES(LiveReadRecordByIndex(request));
// On Windows the test rig's stand-in Sync Manager serves folders alone.
#pragma once

#include "platform/sync_manager.h"

bool LiveHandheldAttached(void);

SyncStatus LiveRegisterConduit(SyncConduitHandle *conduit);
SyncStatus LiveUnregisterConduit(SyncConduitHandle conduit);
SyncStatus LiveOpenDatabase(const char *name, int32_t cardNumber, SyncDatabaseHandle *database, uint8_t openMode);
SyncStatus LiveCloseDatabase(SyncDatabaseHandle database);
SyncStatus LiveGetRecordCount(SyncDatabaseHandle database, uint16_t *count);
SyncStatus LiveReadRecordByIndex(RecordReadRequest *request);
SyncStatus LiveReadAppPreference(PreferenceReadRequest *request);
SyncStatus LiveYieldCycles(void);

#ifdef _WIN32
#define LIVE_HANDHELD_SERVES(operation)
#else
#define LIVE_HANDHELD_SERVES(operation)                                                                                \
    if (LiveHandheldAttached())                                                                                        \
    return operation
#endif
