// The settings file of the Linux build, which stands in for the conduit's
// registry key: $XDG_CONFIG_HOME/Orvik/Veltrin.conf (~/.config/... when
// XDG_CONFIG_HOME is unset), lines of key=value. "folder" is the application
// folder; the host keeps "synctype" and "scope" beside it.
#pragma once

#include <string>
#include <vector>

enum SettingsStatus {
    SETTINGS_OK,
    SETTINGS_ABSENT,     // no settings file, or no line of that key
    SETTINGS_UNREADABLE, // the file is there but cannot be read
    SETTINGS_UNWRITABLE, // the file or its folder cannot be written
    SETTINGS_INVALID,    // a key or value that one line cannot hold
};

// Where the settings file is; empty when neither XDG_CONFIG_HOME nor HOME
// names a folder.
std::string SettingsFilePath();
// Where a file of the host's own beside it is, $XDG_CONFIG_HOME/Orvik/name;
// empty as SettingsFilePath is.
std::string SettingsFolderFile(const std::string &name);
// Replaces that file whole as WriteSetting replaces the settings file, its
// folder flushed after the rename. On failure errno tells why.
SettingsStatus ReplaceSettingsFolderFile(const std::string &name, const std::string &contents);

// The whole file, with the overrides of this run in front. On failure errno
// tells why.
SettingsStatus LoadSettingsFile(std::string *contents);
// The file alone, without the overrides of this run.
SettingsStatus LoadSettingsFileOnly(std::string *contents);
// The file's lines, without their line ends.
std::vector<std::string> SettingsFileLines(const std::string &contents);
// The key and value of a line; false for a line that holds no setting.
bool SplitSetting(const std::string &line, std::string *key, std::string *value);
// The value of the first line of that key in the file's contents.
bool FindSetting(const std::string &contents, const std::string &key, std::string *value);

// For this run only, the setting answers value whatever the file holds; the
// file is not changed (veltrin-sync --folder).
void OverrideSetting(const std::string &key, const std::string &value);
void ClearSettingOverrides(void);

// Reads one setting from the file.
SettingsStatus ReadSetting(const std::string &key, std::string *value);
// Stores one setting: its line is replaced (or added), every other line kept.
// The file is written whole beside the old one and then renamed over it, so a
// failed write leaves the old file as it was; the folders are created when
// missing. Keys hold no "=", and neither keys nor values hold line breaks.
SettingsStatus WriteSetting(const std::string &key, const std::string &value);
