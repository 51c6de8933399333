// Running veltrin-handheld and veltrin-sync for end-to-end tests.
#include "sync_runner.h"

#include "json_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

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
    std::string command = "XDG_CONFIG_HOME=" + ShellQuote(config()) + " " + ShellQuote(SYNC_HOST);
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

SyncResult SyncSandbox::Sync(const std::vector<std::string> &options) {
    std::vector<std::string> arguments = {"--folder", app()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(handheld());
    return Run(arguments, true);
}

std::vector<std::string> SyncSandbox::FilesIn(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &item : std::filesystem::directory_iterator(folder, error))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
