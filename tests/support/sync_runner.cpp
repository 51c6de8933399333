// Running veltrin-handheld and veltrin-sync for end-to-end tests.
#include "sync_runner.h"

#include "json_log.h"

#include "desktop/saved_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string HANDHELD_TOOL = VELTRIN_BINARY_DIR "/tools/veltrin-handheld";
const std::string SYNC_HOST = VELTRIN_BINARY_DIR "/host/veltrin-sync";

} // namespace

std::string ShellQuote(const std::string &word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunCommand(const std::string &command, std::string *output) {
    output->clear();
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output->append(chunk, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SyncSandbox::SyncSandbox() {}

void SyncSandbox::MakeHandheld(const std::string &description) {
    std::string file = workFolder_.file("maps.txt");
    WriteWholeFile(file, description);
    std::string output;
    int status = RunCommand(ShellQuote(HANDHELD_TOOL) + " " + ShellQuote(file) + " " + ShellQuote(handheld()), &output);
    ASSERT_EQ(status, 0) << output;
}

SyncResult SyncSandbox::Run(const std::vector<std::string> &arguments, bool logged, const std::string &input) {
    std::string inputFile = workFolder_.file("input.txt");
    WriteWholeFile(inputFile, input);
    std::string logFile = workFolder_.file("log.jsonl");
    std::string errorFile = workFolder_.file("stderr.txt");
    std::filesystem::remove(logFile);
    std::string command = workingFolder_.empty() ? "" : "cd " + ShellQuote(workingFolder_) + " && ";
    command += "XDG_CONFIG_HOME=" + ShellQuote(config()) + " ";
    for (const std::string &variable : variables_)
        command += variable.substr(0, variable.find('=') + 1) + ShellQuote(variable.substr(variable.find('=') + 1)) + " ";
    if (!commandPrefix_.empty())
        command += commandPrefix_ + " ";
    command += ShellQuote(SYNC_HOST);
    if (logged)
        command += " --log " + ShellQuote(logFile);
    for (const std::string &argument : arguments)
        command += " " + ShellQuote(argument);
    SyncResult result;
    result.exitStatus = RunCommand("(" + command + " <" + ShellQuote(inputFile) + " 2>" + ShellQuote(errorFile) + ")",
                                   &result.standardOutput);
    result.standardError = ReadWholeFile(errorFile);
    result.output = result.standardOutput + result.standardError;
    if (logged && FileExists(logFile))
        result.log = ReadJsonLog(logFile);
    return result;
}

SyncResult SyncSandbox::RunInTerminal(const std::vector<std::string> &arguments) {
    std::vector<std::string> words = Words(arguments);
    std::vector<std::string> variables = Environment();
    std::vector<char *> argv, envp;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    SyncResult result;
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    int terminal = -1;
    pid_t program = forkpty(&terminal, nullptr, nullptr, &size);
    if (program == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    EXPECT_GT(program, 0) << "cannot start " << SYNC_HOST << " on a pseudo-terminal";
    if (program < 0)
        return SyncResult{-1, "", "", "", {}};
    std::string shown;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(terminal, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EIO once the program and its children have closed the terminal
        shown.append(chunk, (size_t)n);
    }
    close(terminal);
    result.exitStatus = WaitForProgram(program);
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
        shown.erase(at, 1);
    result.output = shown;
    return result;
}

std::vector<std::string> SyncSandbox::SyncArguments(const std::vector<std::string> &options) const {
    std::vector<std::string> arguments = {"--folder", app()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(handheld());
    return arguments;
}

SyncResult SyncSandbox::Sync(const std::vector<std::string> &options) { return Run(SyncArguments(options), true); }

std::vector<std::string> SyncSandbox::Words(const std::vector<std::string> &arguments) const {
    std::vector<std::string> words = {SYNC_HOST};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::vector<std::string> SyncSandbox::Environment() const {
    std::vector<std::string> variables = {"XDG_CONFIG_HOME=" + config()};
    variables.insert(variables.end(), variables_.begin(), variables_.end());
    for (char **variable = environ; *variable != nullptr; ++variable) {
        std::string assignment = *variable;
        std::string name = assignment.substr(0, assignment.find('=') + 1);
        bool replaced = false;
        for (const std::string &own : variables)
            replaced = replaced || own.rfind(name, 0) == 0;
        if (!replaced)
            variables.push_back(assignment);
    }
    return variables;
}

pid_t SyncSandbox::StartSync(const std::vector<std::string> &options, bool logged) {
    return StartProgram(SyncArguments(options), logged);
}

pid_t SyncSandbox::StartProgram(std::vector<std::string> arguments, bool logged) {
    if (logged) {
        std::filesystem::remove(startedLog());
        arguments.insert(arguments.begin(), {"--log", startedLog()});
    }
    std::vector<std::string> words = Words(arguments);
    std::istringstream prefix(commandPrefix_);
    words.insert(words.begin(), std::istream_iterator<std::string>(prefix), std::istream_iterator<std::string>());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = Environment();
    std::vector<char *> envp;
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int OUTPUT_MODE = O_WRONLY | O_CREAT | O_TRUNC;
    int pipeEnds[2] = {-1, -1};
    if (outputReaderGone_ && pipe2(pipeEnds, O_CLOEXEC) == 0) {
        close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, logged ? startedOutput().c_str() : "/dev/null", OUTPUT_MODE,
                                         0644);
    }
    bool errorKept = logged || outputReaderGone_;
    posix_spawn_file_actions_addopen(&actions, 2, errorKept ? startedError().c_str() : "/dev/null", OUTPUT_MODE, 0644);
    // The program starts with the signals' own dispositions, whatever this one does with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t program = -1;
    int failed = posix_spawnp(&program, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    EXPECT_EQ(failed, 0) << "cannot start " << SYNC_HOST;
    return failed == 0 ? program : -1;
}

SyncResult SyncSandbox::StartedSyncResult(int exitStatus) const {
    SyncResult result;
    result.exitStatus = exitStatus;
    result.standardOutput = ReadWholeFile(startedOutput());
    result.standardError = ReadWholeFile(startedError());
    result.output = result.standardOutput + result.standardError;
    if (FileExists(startedLog()))
        result.log = ReadJsonLog(startedLog());
    return result;
}

int WaitForProgram(pid_t program, long *peakKib) {
    int status = 0;
    struct rusage usage = {};
    if (program <= 0 || wait4(program, &status, 0, &usage) != program)
        return -1;
    if (peakKib != nullptr)
        *peakKib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForProgramWithin(pid_t program, double seconds, long *peakKib) {
    // A process descriptor becomes readable when the process ends.
    int ended = pidfd_open(program, 0);
    if (ended < 0)
        return -1;
    pollfd waiting{ended, POLLIN, 0};
    bool over = poll(&waiting, 1, (int)(seconds * 1000)) > 0;
    close(ended);
    return over ? WaitForProgram(program, peakKib) : -1;
}

std::vector<std::string> SyncSandbox::FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &item : std::filesystem::directory_iterator(folder, error))
        if (item.path().filename() != SAVED_CATALOGUE_NAME)
            names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string WithoutSanitizerQuarantine(void) {
    const char *options = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + std::string(options != nullptr ? options : "") +
           ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> HelpOptions() {
    SyncSandbox sandbox;
    SyncResult help = sandbox.Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    std::vector<std::string> options;
    std::istringstream lines(help.standardOutput);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word && word[0] == '-') {
            if (word.back() == ',')
                word.pop_back();
            options.push_back(word);
        }
    }
    EXPECT_GE(options.size(), 10u) << help.standardOutput;
    return options;
}
