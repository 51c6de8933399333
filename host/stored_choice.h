// The HotSync action the user chose with --configure, kept in the settings
// file as the HotSync Manager keeps it in its configuration record: the sync
// type, whether it is the default, and the default to return to after a
// choice made for the next HotSync only.
#pragma once

// Asks the configuration questions (the conduit's ConfigureConduit, as the
// HotSync Manager calls it) and stores the answer. False when it cannot be stored.
bool ConfigureStoredChoice(void);

// The sync type for this HotSync: the stored choice, else fast.
int StoredSyncType(void);

// After a HotSync that used a choice meant for that HotSync only, the default
// comes back. False when it cannot be stored.
bool EndOneTimeChoice(void);
