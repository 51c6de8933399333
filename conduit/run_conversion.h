// The conversion run: every record of the open handheld database becomes a map
// picture, page and XML file, and the desktop library is rebuilt at the end.
#pragma once

#include "platform/sync_manager.h"

// 0 when the run completed or the database holds no record; -1 when it
// stopped or no map was left at the end.
int RunConversion(SyncDatabaseHandle database);

// RESULT_OK when the handheld application is of the version the conduit
// understands; otherwise RESULT_QUIT after reporting it.
int CheckHandheldVersion(void);
