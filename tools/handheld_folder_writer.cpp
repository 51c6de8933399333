// The handheld folder: the map database and the preferences database.
#include "tools/handheld_folder_writer.h"

#include "tools/map_record_bytes.h"
#include "tools/palm_database_writer.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

const char HANDHELD_DATABASE_FILE[] = "VeltrinDB.pdb";
const char HANDHELD_PREFERENCES_FILE[] = "Saved Preferences.prc";

namespace {

const char DATABASE_NAME[] = "VeltrinDB";
const char PREFERENCES_NAME[] = "Saved Preferences";
const uint16_t PREFERENCE_VERSION = 1; // the 2 bytes before a preference's data

// A preference of another application, so that a preferences database without
// Veltrin's still holds something.
PalmResource OtherPreference() { return PalmResource{{'m', 'e', 'm', 'o'}, 0, {0, 1, 0, 0}}; }

PalmResource VeltrinPreference(const HandheldDescription &handheld) {
    PalmResource resource{{'V', 'e', 'l', 't'}, 0, {0, 0}};
    PutBigEndian(resource.data.data(), PREFERENCE_VERSION, 2);
    uint16_t value = handheld.preferenceValue;
    if (handheld.preference == PREFERENCE_BYTE)
        resource.data.push_back((unsigned char)value);
    else
        resource.data.insert(resource.data.end(), {(unsigned char)(value >> 8), (unsigned char)value});
    return resource;
}

// Files of the folder whose names differ from name only in case.
bool RemoveAnyCase(const std::filesystem::path &folder, const char *name, std::string *error) {
    std::error_code failure;
    std::vector<std::filesystem::path> earlier;
    for (const auto &entry : std::filesystem::directory_iterator(folder, failure))
        if (strcasecmp(entry.path().filename().string().c_str(), name) == 0)
            earlier.push_back(entry.path());
    for (const std::filesystem::path &file : earlier)
        if (!failure)
            std::filesystem::remove(file, failure);
    if (failure)
        *error = "cannot clear " + (folder / name).string() + ": " + failure.message();
    return !failure;
}

bool WriteFile(const std::filesystem::path &path, const std::vector<unsigned char> &bytes,
               std::string *error) {
    if (WriteBytes(path.string(), bytes))
        return true;
    *error = "cannot write " + path.string();
    return false;
}

} // namespace

std::vector<unsigned char> MakeMapDatabase(const HandheldDescription &handheld) {
    std::vector<Bytes> records;
    std::vector<uint8_t> attributes;
    for (const MapDescription &map : handheld.maps) {
        records.push_back(MakeMapRecordBytes(map));
        attributes.push_back(RecordAttributes(map));
    }
    return MakeRecordDatabase(DATABASE_NAME, "DATA", "Velt", records, attributes);
}

std::vector<unsigned char> MakePreferencesDatabase(const HandheldDescription &handheld) {
    std::vector<PalmResource> resources{OtherPreference()};
    if (handheld.preference != PREFERENCE_MISSING)
        resources.push_back(VeltrinPreference(handheld));
    return MakeResourceDatabase(PREFERENCES_NAME, "sprf", "psys", resources);
}

bool WriteHandheldFolder(const HandheldDescription &handheld, const std::string &folder,
                         std::string *error) {
    std::filesystem::path path(folder);
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    if (failure) {
        *error = "cannot make the folder " + folder + ": " + failure.message();
        return false;
    }
    if (!RemoveAnyCase(path, HANDHELD_DATABASE_FILE, error) ||
        !RemoveAnyCase(path, HANDHELD_PREFERENCES_FILE, error))
        return false;
    if (!handheld.databaseMissing &&
        !WriteFile(path / HANDHELD_DATABASE_FILE, MakeMapDatabase(handheld), error))
        return false;
    if (handheld.preference != PREFERENCE_NO_FILE &&
        !WriteFile(path / HANDHELD_PREFERENCES_FILE, MakePreferencesDatabase(handheld), error))
        return false;
    return true;
}
