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
    std::string output; // standard output, then standard error
    std::string standardOutput;
    std::string standardError;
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
    // Runs veltrin-sync as Run does, with standard input, output and error
    // on a pseudo-terminal of 80 columns; answers what the terminal showed,
    // its line ends as "\n".
    SyncResult RunInTerminal(const std::vector<std::string> &arguments);
    // Starts veltrin-sync as Sync does, without waiting for it and without
    // its output; answers its process id. With logged, its log as JSON Lines
    // and its output are kept for StartedSyncResult.
    pid_t StartSync(const std::vector<std::string> &options = {}, bool logged = false);
    // Starts veltrin-sync with exactly these arguments (after the command
    // prefix), as StartSync does.
    pid_t StartProgram(std::vector<std::string> arguments, bool logged);
    // What the program started with logged has written to standard error so far.
    std::string StartedError() const { return ReadWholeFile(startedError()); }
    // The output and log of the last program started with logged, which has ended.
    SyncResult StartedSyncResult(int exitStatus) const;
    // The folder Run starts veltrin-sync in; the test's own when empty.
    void SetWorkingFolder(const std::string &folder) { workingFolder_ = folder; }
    // An environment variable ("LC_ALL=C.UTF-8") for every later run.
    void SetVariable(const std::string &assignment) { variables_.push_back(assignment); }
    // Words that Run and StartProgram put before the program, such as a
    // command that runs it with fewer privileges; empty for none.
    void SetCommandPrefix(const std::string &prefix) { commandPrefix_ = prefix; }
    // With gone, the programs StartProgram starts write their standard
    // output into a pipe whose reader has gone, as "| true" leaves it; their
    // standard error is kept for StartedError.
    void SetOutputReaderGone(bool gone) { outputReaderGone_ = gone; }

    std::string app() const { return appFolder_.file("Veltrin"); }
    std::string data() const { return app() + "/Data"; }
    std::string handheld() const { return handheldFolder_.path(); }
    std::string config() const { return configFolder_.path(); }
    // The names of the files in a folder, sorted; empty when it is absent.
    static std::vector<std::string> FilesIn(const std::string &folder);

  private:
    std::vector<std::string> SyncArguments(const std::vector<std::string> &options) const;
    // The program's words and its environment: the sandbox's settings folder
    // and variables over the test's own.
    std::vector<std::string> Words(const std::vector<std::string> &arguments) const;
    std::vector<std::string> Environment() const;
    std::string startedLog() const { return workFolder_.file("started.jsonl"); }
    std::string startedOutput() const { return workFolder_.file("started.out"); }
    std::string startedError() const { return workFolder_.file("started.err"); }

    std::string commandPrefix_;
    bool outputReaderGone_ = false;
    std::string workingFolder_;
    std::vector<std::string> variables_;
    TempFolder configFolder_;
    TempFolder appFolder_;
    TempFolder handheldFolder_;
    TempFolder workFolder_;
};

// For SyncSandbox::SetVariable, in the tests that weigh the memory a program
// holds: the sanitizers' options of the suite, with their quarantine of freed
// memory (which holds it for a while, and counts as held) turned off.
std::string WithoutSanitizerQuarantine(void);

// Seconds on the steady clock since start, to time the programs.
double SecondsSince(std::chrono::steady_clock::time_point start);
// Waits for a program started by StartSync; answers its exit status, or 128
// and the signal that ended it. peakKib, when given, gets the most memory
// it held at once (its peak resident size) in KiB.
int WaitForProgram(pid_t program, long *peakKib = nullptr);
// Waits at most seconds for a program to end: its exit status as
// WaitForProgram answers it, or -1 when it is still running.
int WaitForProgramWithin(pid_t program, double seconds, long *peakKib = nullptr);
// The options that veltrin-sync --help lists: every word that starts a line
// with "-" and the words after it up to the first that does not start with
// "-". Fails the test when there are not at least ten.
std::vector<std::string> HelpOptions();
// Runs a command line through the shell; answers its exit status and output.
int RunCommand(const std::string &command, std::string *output);
// Quotes a word for the shell.
std::string ShellQuote(const std::string &word);
