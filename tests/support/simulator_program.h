// veltrin-simulator run as a program for the tests: its log of what the
// desktop added to the handheld's HotSync log and its report in files of
// its own, its standard output kept, its exit status.
#pragma once

#include "test_support.h"

#include <string>
#include <sys/types.h>
#include <vector>

class SimulatorProgram {
  public:
    // Starts veltrin-simulator with --log and --report, then the arguments.
    explicit SimulatorProgram(const std::vector<std::string> &arguments);
    // A simulator still running is killed.
    ~SimulatorProgram();
    SimulatorProgram(const SimulatorProgram &) = delete;
    SimulatorProgram &operator=(const SimulatorProgram &) = delete;

    // The last word of its "ready TRANSPORT WHERE" line, waiting at most
    // seconds for it; empty when it did not come.
    std::string ReadyWhere(double seconds = 10);
    // Waits for it to end, at most seconds (then it is killed, and the test
    // fails); its exit status (128 + the signal that ended it), with its
    // standard output and error in output.
    int Finish(std::string *output = nullptr, double seconds = 120);

    std::string Report() const { return ReadWholeFile(work_.file("report")); }
    std::string Log() const { return ReadWholeFile(work_.file("log")); }
    std::string ReportFile() const { return work_.file("report"); }

  private:
    // Reads what it printed, waiting at most seconds for more.
    bool ReadOutput(double seconds);

    TempFolder work_;
    pid_t program_ = -1;
    int exitStatus_ = -1;
    int output_ = -1;
    std::string outputText_;
};

// The value of a key=value line of a report; empty when there is none.
std::string ReportValue(const std::string &report, const std::string &key);

// The simulator's path, for tests that run it through the shell.
extern const std::string SIMULATOR_PROGRAM;
