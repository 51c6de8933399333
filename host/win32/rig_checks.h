// The groups of checks the test host runs against the loaded conduit, and the
// HotSync it performs for the comparison with the Linux build.
#pragma once

#include "host/win32/conduit_library.h"

#include <string>
#include <vector>

// The name, version and information queries.
void RunQueryChecks(const ConduitLibrary &library);

// One resource the .rc script names, with the file it was made from.
struct ResourceFile {
    int id;
    std::string type; // "BITMAP" or "BINDATA"
    std::string file;
};

// Dialog 116's template, the three dialog pictures' formats, the presence of
// every resource the conduit loads, and each listed resource's bytes against
// its file.
void RunResourceChecks(const ConduitLibrary &library, const std::vector<ResourceFile> &files);

// HotSync sessions on two handheld folders, one with the sample database and
// one without any database, with the given application folder: the sync
// types, the database that is absent, and each Sync Manager operation failing.
void RunSessionChecks(const ConduitLibrary &library, const std::string &handheld,
                      const std::string &emptyHandheld, const std::string &appFolder);

// The configuration dialog, driven by the messages a user's clicks send.
void RunDialogChecks(const ConduitLibrary &library);

// Stores the application folder where the conduit looks for it: the default
// value of HKEY_LOCAL_MACHINE\Software\Orvik\Veltrin. False on failure.
bool StoreAppFolder(const std::string &folder);
