// Running the real programs for end-to-end tests: veltrin-handheld makes a
// handheld folder from a description, veltrin-sync syncs it into an
// application folder, with a settings folder of the test's own.
#pragma once

#include "test_support.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct SyncResult {
    int exitStatus;
    std::string output; // standard output and standard error together
    std::vector<LoggedEntry> log;
};

class SyncSandbox {
  public:
    SyncSandbox();
    // Writes the description and makes the handheld folder from it.
    void MakeHandheld(const std::string &description);
    // Syncs the handheld folder into the sandbox's application folder
    // (--folder), with the options, keeping the log as JSON Lines.
    SyncResult Sync(const std::vector<std::string> &options = {});
    // Runs veltrin-sync with the sandbox's settings folder, exactly these
    // arguments and, when logged, a JSON Lines log read into the result; the
    // input is its standard input.
    SyncResult Run(const std::vector<std::string> &arguments, bool logged = false, const std::string &input = "");
    // Starts veltrin-sync as Sync does, without waiting for it and without
    // its output or log; answers its process id.
    pid_t StartSync(const std::vector<std::string> &options = {});
    // Words that Run puts before the program, such as a command that runs it
    // with fewer privileges; empty for none.
    void SetCommandPrefix(const std::string &prefix) { commandPrefix_ = prefix; }

    std::string app() const { return appFolder_.file("Veltrin"); }
    std::string data() const { return app() + "/Data"; }
    std::string handheld() const { return handheldFolder_.path(); }
    std::string config() const { return configFolder_.path(); }
    // The names of the files in a folder, sorted; empty when it is absent.
    static std::vector<std::string> FilesIn(const std::string &folder);

  private:
    std::vector<std::string> SyncArguments(const std::vector<std::string> &options) const;

    std::string commandPrefix_;
    TempFolder configFolder_;
    TempFolder appFolder_;
    TempFolder handheldFolder_;
    TempFolder workFolder_;
};

// Seconds on the steady clock since start, to time the programs.
double SecondsSince(std::chrono::steady_clock::time_point start);
// Waits for a program started by StartSync; answers its exit status, or 128
// and the signal that ended it.
int WaitForProgram(pid_t program);
// Runs a command line through the shell; answers its exit status and output.
int RunCommand(const std::string &command, std::string *output);
// Quotes a word for the shell.
std::string ShellQuote(const std::string &word);
