// Running veltrin-handheld and veltrin-sync for end-to-end tests.
#include "sync_runner.h"

#include "json_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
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
    std::filesystem::remove(logFile);
    std::string command = "XDG_CONFIG_HOME=" + ShellQuote(config()) + " ";
    if (!commandPrefix_.empty())
        command += commandPrefix_ + " ";
    command += ShellQuote(SYNC_HOST);
    if (logged)
        command += " --log " + ShellQuote(logFile);
    for (const std::string &argument : arguments)
        command += " " + ShellQuote(argument);
    SyncResult result;
    result.exitStatus = RunCommand(command + " <" + ShellQuote(inputFile), &result.output);
    if (logged && FileExists(logFile))
        result.log = ReadJsonLog(logFile);
    return result;
}

std::vector<std::string> SyncSandbox::SyncArguments(const std::vector<std::string> &options) const {
    std::vector<std::string> arguments = {"--folder", app()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(handheld());
    return arguments;
}

SyncResult SyncSandbox::Sync(const std::vector<std::string> &options) { return Run(SyncArguments(options), true); }

pid_t SyncSandbox::StartSync(const std::vector<std::string> &options) {
    std::vector<std::string> words = {SYNC_HOST};
    for (const std::string &argument : SyncArguments(options))
        words.push_back(argument);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"XDG_CONFIG_HOME=" + config()};
    for (char **variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back(*variable);
    std::vector<char *> envp;
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t program = -1;
    int failed = posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0) << "cannot start " << SYNC_HOST;
    return failed == 0 ? program : -1;
}

int WaitForProgram(pid_t program) {
    int status = 0;
    if (program <= 0 || waitpid(program, &status, 0) != program)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> SyncSandbox::FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &item : std::filesystem::directory_iterator(folder, error))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
