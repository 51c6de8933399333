// Reading and safely rewriting the settings file.
#include "platform/posix/settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char SETTINGS_FOLDER[] = "Orvik";
const char SETTINGS_NAME[] = "Veltrin.conf";

std::string ConfigHome() {
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is not to be used.
    if (configHome != nullptr && configHome[0] == '/')
        return configHome;
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config";
    return "";
}

std::vector<std::string> SplitLines(const std::string &contents) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        lines.push_back(contents.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool MakeFolderIfMissing(const std::string &path) {
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// The folders above the settings file, made one by one.
bool MakeSettingsFolders(const std::string &configHome) {
    for (size_t slash = configHome.find('/', 1); slash != std::string::npos; slash = configHome.find('/', slash + 1))
        if (!MakeFolderIfMissing(configHome.substr(0, slash)))
            return false;
    return MakeFolderIfMissing(configHome) && MakeFolderIfMissing(configHome + "/" + SETTINGS_FOLDER);
}

bool WriteAll(int fd, const std::string &bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += (size_t)n;
    }
    return true;
}

// The names of path's folder on the disk itself, so that a renamed file stays.
bool FlushFolderOf(const std::string &path) {
    int folder = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool flushed = fsync(folder) == 0;
    int saved = errno;
    close(folder);
    errno = saved;
    return flushed;
}

// Writes contents into a new file beside path and renames it over path.
bool ReplaceFile(const std::string &path, const std::string &contents) {
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    mode_t mask = umask(0);
    umask(mask);
    bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) == 0)
        return FlushFolderOf(path);
    if (written)
        saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return false;
}

bool HoldsLineBreak(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

// Settings the host gives for one run, in front of the file's own lines.
std::string &OverridingLines() {
    static std::string lines;
    return lines;
}

SettingsStatus LoadFileOnly(std::string *contents);

} // namespace

// A line written elsewhere may end in CR LF.
bool SplitSetting(const std::string &line, std::string *key, std::string *value) {
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    size_t end = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
    *key = line.substr(0, equals);
    *value = equals < end ? line.substr(equals + 1, end - equals - 1) : "";
    return true;
}

SettingsStatus LoadSettingsFileOnly(std::string *contents) { return LoadFileOnly(contents); }

std::vector<std::string> SettingsFileLines(const std::string &contents) { return SplitLines(contents); }

std::string SettingsFilePath() { return SettingsFolderFile(SETTINGS_NAME); }

std::string SettingsFolderFile(const std::string &name) {
    std::string configHome = ConfigHome();
    if (configHome.empty())
        return "";
    return configHome + "/" + SETTINGS_FOLDER + "/" + name;
}

SettingsStatus ReplaceSettingsFolderFile(const std::string &name, const std::string &contents) {
    std::string configHome = ConfigHome();
    if (configHome.empty()) {
        errno = ENOENT;
        return SETTINGS_UNWRITABLE;
    }
    if (!MakeSettingsFolders(configHome) || !ReplaceFile(SettingsFolderFile(name), contents))
        return SETTINGS_UNWRITABLE;
    return SETTINGS_OK;
}

void OverrideSetting(const std::string &key, const std::string &value) {
    OverridingLines() += key + "=" + value + "\n";
}

void ClearSettingOverrides(void) { OverridingLines().clear(); }

SettingsStatus LoadSettingsFile(std::string *contents) {
    SettingsStatus status = LoadFileOnly(contents);
    if (OverridingLines().empty())
        return status;
    if (status == SETTINGS_ABSENT)
        contents->clear();
    else if (status != SETTINGS_OK)
        return status;
    *contents = OverridingLines() + *contents;
    return SETTINGS_OK;
}

namespace {

SettingsStatus LoadFileOnly(std::string *contents) {
    std::string path = SettingsFilePath();
    if (path.empty()) {
        errno = ENOENT;
        return SETTINGS_ABSENT;
    }
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return errno == ENOENT || errno == ENOTDIR ? SETTINGS_ABSENT : SETTINGS_UNREADABLE;
    contents->clear();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents->append(chunk, n);
    bool failed = std::ferror(file) != 0;
    int saved = errno;
    std::fclose(file);
    errno = saved;
    return failed ? SETTINGS_UNREADABLE : SETTINGS_OK;
}

} // namespace

bool FindSetting(const std::string &contents, const std::string &key, std::string *value) {
    for (const std::string &line : SplitLines(contents)) {
        std::string lineKey, lineValue;
        if (SplitSetting(line, &lineKey, &lineValue) && lineKey == key) {
            *value = lineValue;
            return true;
        }
    }
    return false;
}

SettingsStatus ReadSetting(const std::string &key, std::string *value) {
    std::string contents;
    SettingsStatus status = LoadSettingsFile(&contents);
    if (status != SETTINGS_OK)
        return status;
    return FindSetting(contents, key, value) ? SETTINGS_OK : SETTINGS_ABSENT;
}

SettingsStatus WriteSetting(const std::string &key, const std::string &value) {
    if (key.empty() || key.find('=') != std::string::npos || HoldsLineBreak(key) || HoldsLineBreak(value))
        return SETTINGS_INVALID;
    std::string contents;
    SettingsStatus status = LoadFileOnly(&contents);
    if (status == SETTINGS_UNREADABLE)
        return status;

    std::string updated;
    bool stored = false;
    for (const std::string &line : SplitLines(contents)) {
        std::string lineKey, lineValue;
        if (SplitSetting(line, &lineKey, &lineValue) && lineKey == key) {
            if (stored)
                continue; // a later line of the same key would never be read
            updated += key + "=" + value + "\n";
            stored = true;
        } else {
            updated += line + "\n";
        }
    }
    if (!stored)
        updated += key + "=" + value + "\n";
    return ReplaceSettingsFolderFile(SETTINGS_NAME, updated);
}
