// Helpers shared by the unit tests: the HotSync log as a list, and temporary
// folders that are removed when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoggedEntry {
    int32_t activity;
    std::string text;
    bool operator==(const LoggedEntry &other) const {
        return activity == other.activity && text == other.text;
    }
};

// Everything the conduit logged since the last ClearLog.
std::vector<LoggedEntry> LoggedEntries();
void ClearLog();

// Prints an entry in failure messages.
void PrintTo(const LoggedEntry &entry, std::ostream *out);

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string ReadWholeFile(const std::string &path);
void WriteWholeFile(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);
