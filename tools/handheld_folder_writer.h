// Writing a handheld folder from its description: VeltrinDB.pdb with one
// record per map and Saved Preferences.prc with the application's preference,
// each unless the description says the handheld lacks it.
#pragma once

#include "tools/handheld_description.h"

#include <string>

// The file names in the folder, as a backup names them.
extern const char HANDHELD_DATABASE_FILE[];    // "VeltrinDB.pdb"
extern const char HANDHELD_PREFERENCES_FILE[]; // "Saved Preferences.prc"

// The two databases' bytes.
std::vector<unsigned char> MakeMapDatabase(const HandheldDescription &handheld);
std::vector<unsigned char> MakePreferencesDatabase(const HandheldDescription &handheld);

// Makes the folder if needed, removes any earlier copy of the two files
// (whatever the case of their names) and writes those the handheld holds.
// False with a message in error when that fails.
bool WriteHandheldFolder(const HandheldDescription &handheld, const std::string &folder,
                         std::string *error);
