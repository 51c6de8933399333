// Process-wide state that tests change and put back: the current directory
// (which the conduit moves) and environment variables (the settings'
// location, the time zone).
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

// Puts the current directory back when the test ends, or when asked.
class CurrentFolderKeeper {
  public:
    CurrentFolderKeeper() : saved_(std::filesystem::current_path()) {}
    ~CurrentFolderKeeper() { PutBack(); }
    // False when the folder of before is gone.
    bool PutBack() const {
        std::error_code error;
        std::filesystem::current_path(saved_, error);
        return !error;
    }
    CurrentFolderKeeper(const CurrentFolderKeeper &) = delete;
    CurrentFolderKeeper &operator=(const CurrentFolderKeeper &) = delete;

  private:
    std::filesystem::path saved_;
};

// Sets (or with null, removes) an environment variable for the test's time.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name))
            saved_ = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(saved_ ? saved_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

  private:
    void Set(const char *value) {
        if (value != nullptr)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
        tzset();
    }
    std::string name_;
    std::optional<std::string> saved_;
};
