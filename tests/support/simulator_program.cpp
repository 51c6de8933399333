// Starting veltrin-simulator and collecting what it leaves.
#include "simulator_program.h"

#include "sync_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

const std::string SIMULATOR_PROGRAM = VELTRIN_BINARY_DIR "/tools/simulator/veltrin-simulator";

SimulatorProgram::SimulatorProgram(const std::vector<std::string> &arguments) {
    std::vector<std::string> words{SIMULATOR_PROGRAM, "--log", work_.file("log"), "--report", work_.file("report")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int pipeEnds[2];
    EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    program_ = fork();
    if (program_ == 0) {
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(SIMULATOR_PROGRAM.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
}

SimulatorProgram::~SimulatorProgram() {
    if (program_ > 0) {
        kill(program_, SIGKILL);
        waitpid(program_, nullptr, 0);
    }
    if (output_ >= 0)
        close(output_);
}

bool SimulatorProgram::ReadOutput(double seconds) {
    pollfd waiting{output_, POLLIN, 0};
    if (poll(&waiting, 1, (int)(seconds * 1000)) <= 0)
        return false;
    char chunk[4096];
    ssize_t got = read(output_, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    outputText_.append(chunk, (size_t)got);
    return true;
}

std::string SimulatorProgram::ReadyWhere(double seconds) {
    while (outputText_.find("ready ") == std::string::npos || outputText_.find('\n', outputText_.find("ready ")) ==
                                                                   std::string::npos)
        if (!ReadOutput(seconds))
            return "";
    size_t start = outputText_.find("ready ");
    std::string line = outputText_.substr(start, outputText_.find('\n', start) - start);
    return line.substr(line.rfind(' ') + 1);
}

int SimulatorProgram::Finish(std::string *output, double seconds) {
    if (program_ > 0) {
        exitStatus_ = WaitForProgramWithin(program_, seconds);
        if (exitStatus_ < 0) {
            ADD_FAILURE() << "veltrin-simulator did not end within " << seconds << " seconds";
            kill(program_, SIGKILL);
            exitStatus_ = WaitForProgram(program_);
        }
        program_ = -1;
    }
    while (ReadOutput(0))
        ;
    if (output != nullptr)
        *output = outputText_;
    return exitStatus_;
}

std::string ReportValue(const std::string &report, const std::string &key) {
    std::string lines = "\n" + report;
    size_t at = lines.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 2;
    return lines.substr(at, lines.find('\n', at) - at);
}
