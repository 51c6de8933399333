// The command line of the real veltrin-sync as a Linux user meets it: usage
// errors, --version and --help, --name=value and --, paths relative to the
// folder it was started in, the log file checked before the HotSync, --log -,
// --quiet, the closing summary on standard error, a standard output nobody
// reads, and the warnings it gives in Linux terms before a HotSync.
#include "platform/hotsync_log.h"
#include "support/handheld_descriptions.h"
#include "support/json_log.h"
#include "support/log_lines.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

typedef std::vector<std::string> Words;

// Given up for its size, and refused for its empty author.
const char TOO_LARGE[] = "map \"Far\"\nauthor \"Bob\"\nnode a 0 10\nnode b 2174 10\n";
const char INVALID[] = "map \"Bad\"\nauthor \"\"\n";

const char NO_FOLDER_WARNING[] =
    "veltrin-sync: warning: no application folder is set: run \"veltrin-sync --install DIR\" once, or give --folder "
    "DIR\n";

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

int LineCount(const std::string &text) { return (int)std::count(text.begin(), text.end(), '\n'); }

class CommandLineTest : public ::testing::Test {
  protected:
    SyncSandbox sandbox;
};

TEST_F(CommandLineTest, UsageErrorsExitWithTwoAndOneLineSayingWhy) {
    TempFolder scratch;
    WriteWholeFile(scratch.file("file"), "not a folder");
    struct Case {
        Words arguments;
        std::string reason;
    };
    const Case cases[] = {
        {{}, "name the handheld folder to sync"},
        {{"--fast", "--slow", "x"}, "give only one of --fast, --slow, --do-nothing and --sync-type"},
        {{"--sync-type", "fast", "x"}, "--sync-type takes a number from 0 to 7, not \"fast\""},
        {{"--sync-type=8", "x"}, "--sync-type takes a number from 0 to 7, not \"8\""},
        {{"--sync-type", "-1", "x"}, "--sync-type takes a number from 0 to 7, not \"-1\""},
        {{"--folder"}, "--folder needs a value (DIR)"},
        {{"--folder=", "x"}, "--folder needs a value (DIR)"},
        {{"--fast=yes", "x"}, "--fast takes no value"},
        {{"--bogus", "x"}, "unknown option --bogus"},
        {{"-x", "x"}, "unknown option -x"},
        {{"a", "b"}, "name only one handheld folder"},
        {{"--install", "/tmp", "x"}, "--install, --configure, --help and --version take no other options"},
        {{"--version", "--quiet"}, "--install, --configure, --help and --version take no other options"},
        {{"--help", "--configure"}, "give only one of --install, --configure, --help and --version"},
        {{"/no/such/handheld/folder"},
         "cannot open the handheld folder /no/such/handheld/folder: No such file or directory"},
        {{scratch.file("file")}, scratch.file("file") + " is not a folder"},
    };
    for (const Case &c : cases) {
        SyncResult result = sandbox.Run(c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << result.output;
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError.rfind("veltrin-sync: " + c.reason, 0), 0u) << result.standardError;
        EXPECT_EQ(LineCount(result.standardError), 1) << result.standardError;
    }
}

TEST_F(CommandLineTest, VersionAndHelp) {
    SyncResult version = sandbox.Run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, "veltrin-sync 1.0.2\nVeltrin Win conduit 1.0.2\n");

    SyncResult help = sandbox.Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char *option : {"--fast", "--slow", "--do-nothing", "--sync-type N", "--folder DIR", "--log FILE",
                               "-q, --quiet", "--install DIR", "--configure", "-h, --help", "--version"})
        EXPECT_TRUE(Contains(help.standardOutput, option)) << option;
    EXPECT_TRUE(Contains(help.standardOutput, "0 fast, 1 slow,\n"));
    EXPECT_TRUE(Contains(help.standardOutput, "6 do nothing; 2 to 5 and 7"));
    EXPECT_EQ(sandbox.Run({"-h"}).standardOutput, help.standardOutput);
    // Every line fits a terminal of 80 columns.
    std::istringstream lines(help.standardOutput);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(CommandLineTest, ValuesMayBeJoinedWithEqualsAndDoubleDashEndsTheOptions) {
    TempFolder start;
    sandbox.SetWorkingFolder(start.path());
    sandbox.MakeHandheld(CATS);
    fs::rename(sandbox.handheld(), start.file("-handheld"));
    SyncResult result = sandbox.Run({"--folder=" + sandbox.app(), "--sync-type=1", "--log=log.jsonl", "--", "-handheld"});
    fs::rename(start.file("-handheld"), sandbox.handheld());
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(ReadJsonLog(start.file("log.jsonl")), (Log{START, SLOW, NEW_FOLDER, DONE}));
    EXPECT_EQ(SyncSandbox::FilesIn(sandbox.data()), (Words{"CatsBob.html", "CatsBob.png", "CatsBob.xml"}));
}

// The conduit ends its run in the root folder; every path of the command
// line is taken from the folder veltrin-sync was started in.
TEST_F(CommandLineTest, RelativePathsAreThoseOfTheStartingFolder) {
    TempFolder start;
    sandbox.SetWorkingFolder(start.path());
    sandbox.MakeHandheld(CATS);
    fs::rename(sandbox.handheld(), start.file("handheld"));
    SyncResult result = sandbox.Run({"--folder", "library", "--log", "mylog.jsonl", "handheld"});
    fs::rename(start.file("handheld"), sandbox.handheld());
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(ReadJsonLog(start.file("mylog.jsonl")), (Log{START, FAST, NEW_FOLDER, DONE}));
    EXPECT_EQ(SyncSandbox::FilesIn(start.file("library/Data")), (Words{"CatsBob.html", "CatsBob.png", "CatsBob.xml"}));

    EXPECT_EQ(sandbox.Run({"--install", "library"}).exitStatus, 0);
    EXPECT_EQ(ReadWholeFile(sandbox.config() + "/Orvik/Veltrin.conf"), "folder=" + start.file("library") + "\n");
}

TEST_F(CommandLineTest, ALogThatCannotBeWrittenFailsBeforeTheHotSync) {
    sandbox.MakeHandheld(CATS);
    SyncResult result = sandbox.Run({"--log", "/no/such/folder/log.jsonl", "--folder", sandbox.app(), sandbox.handheld()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "veltrin-sync: cannot write the log to /no/such/folder/log.jsonl: No such file or "
                             "directory\n");
    EXPECT_FALSE(FileExists(sandbox.app())) << "nothing is synced";
}

TEST_F(CommandLineTest, LogToStandardOutputMovesThePersonsLogToStandardError) {
    sandbox.MakeHandheld(CATS);
    SyncResult result = sandbox.Run({"--log", "-", "--folder", sandbox.app(), sandbox.handheld()});
    EXPECT_EQ(result.exitStatus, 0);
    // Each entry's time is checked by the log's reader; here the entries themselves.
    std::regex time(", \"time\": \"[-+:T0-9]{25}\"\\}");
    EXPECT_EQ(std::regex_replace(result.standardOutput, time, "}"), "{\"activity\": 19, \"text\": \"\"}\n"
                                     "{\"activity\": -1, \"text\": \"Veltrin Win conduit 1.0.2 starting FAST Sync.\"}\n"
                                     "{\"activity\": 22, \"text\": \"" + NEW_FOLDER.text + "\"}\n"
                                     "{\"activity\": 20, \"text\": \"Veltrin Win conduit 1.0.2\"}\n");
    EXPECT_EQ(result.standardError.rfind("-- HotSync started\nVeltrin Win conduit 1.0.2 starting FAST Sync.\n", 0), 0u)
        << result.standardError;
    EXPECT_TRUE(Contains(result.standardError, "-- HotSync finished: OK Veltrin Win conduit 1.0.2\n"));
}

// The fault as it was found: "veltrin-sync ... | true" died of SIGPIPE at the
// first line of its log, without its summary. A standard output nobody reads
// any more ends no HotSync: the log for a person is lost, the summary still
// comes on standard error, and a --log copy that cannot be written is only a
// notice.
TEST_F(CommandLineTest, AStandardOutputNobodyReadsEndsNoHotSync) {
    sandbox.MakeHandheld(std::string(CATS) + DOGS);
    sandbox.SetOutputReaderGone(true);
    const std::string summary =
        "veltrin-sync: HotSync finished: 2 maps converted, 0 skipped, 0 refused; library " + sandbox.app() + "\n";
    pid_t program = sandbox.StartSync({}, true);
    EXPECT_EQ(WaitForProgram(program), 0);
    EXPECT_EQ(sandbox.StartedError(), summary);
    EXPECT_EQ(sandbox.FilesIn(sandbox.data()).size(), 6u);

    sandbox.MakeHandheld(std::string(CATS) + DOGS);
    program = sandbox.StartProgram({"--log", "-", "--quiet", "--folder", sandbox.app(), sandbox.handheld()}, false);
    EXPECT_EQ(WaitForProgram(program), 0);
    EXPECT_EQ(sandbox.StartedError(),
              "veltrin-sync: warning: cannot write the log to standard output: Broken pipe; the HotSync went on\n");
}

// The summary on standard error sums up the HotSync, so that it is seen
// with standard output thrown away; a failure names its cause, and the maps
// left out are named with the reason.
TEST_F(CommandLineTest, TheSummarySaysWhatWasDoneAndWhyAHotSyncFailed) {
    sandbox.MakeHandheld(std::string(TOO_LARGE) + CATS + INVALID);
    SyncResult first = sandbox.Sync();
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.standardError,
              "veltrin-sync: HotSync finished: 1 map converted, 1 skipped, 1 refused; library " + sandbox.app() +
                  "\nveltrin-sync: skipped \"Far\" by \"Bob\", record 1 of 3: it is too large for the desktop\n"
                  "veltrin-sync: refused \"Bad\" by \"\", record 3 of 3: its author is empty or longer than 24 "
                  "characters\n");

    sandbox.MakeHandheld(std::string(CATS) + "map \"Dogs\"\nauthor \"Al\"\nnode d 10 10 \"Dog\"\n");
    EXPECT_EQ(sandbox.Sync().standardError,
              "veltrin-sync: HotSync finished: 2 maps converted, 0 skipped, 0 refused; library " + sandbox.app() + "\n");

    sandbox.MakeHandheld(std::string("preference 4\n") + CATS);
    EXPECT_EQ(sandbox.Sync().standardError,
              "veltrin-sync: HotSync failed: 0 maps converted, 0 skipped, 0 refused; library " + sandbox.app() +
                  "; cause: Your version of Veltrin is too old. Please go to "
                  "<https://veltrin.orvik.example/download> and download and install a new version of Veltrin. (Err "
                  "#4)\n");
}

TEST_F(CommandLineTest, QuietPrintsNothingButTheSummaryOfAFailure) {
    sandbox.MakeHandheld(CATS);
    SyncResult quiet = sandbox.Sync({"--quiet"});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.output, "");
    EXPECT_EQ(quiet.log, (Log{START, FAST, NEW_FOLDER, DONE})) << "the JSON Lines copy is still written";

    // Without an application folder, the warning and the summary, and nothing else.
    SyncResult failed = sandbox.Run({"-q", sandbox.handheld()});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_EQ(failed.standardError,
              std::string(NO_FOLDER_WARNING) +
                  "veltrin-sync: HotSync failed: 0 maps converted, 0 skipped, 0 refused; library (no application "
                  "folder set); cause: The path to your Veltrin Folder could not be located Please download and "
                  "install a fresh conduit from <https://veltrin.orvik.example/download>. (Err #2)\n");
}

// Before the HotSync, what the conduit's lines would leave unclear, said in
// Linux terms on standard error; the conduit's own lines stay in the log.
TEST_F(CommandLineTest, WarningsInLinuxTermsComeBeforeTheHotSync) {
    struct Case {
        const char *what;
        std::string description;
        bool folderGiven;
        int exitStatus;
        std::string warning;
    };
    const std::string handheld = sandbox.handheld();
    const Case cases[] = {
        {"no application folder", CATS, false, 1, NO_FOLDER_WARNING},
        {"no database", "database missing\n", true, 0,
         "veltrin-sync: warning: " + handheld +
             " holds no VeltrinDB.pdb: there are no maps to copy, and the HotSync ends without touching the "
             "library\n"},
        {"no preferences", std::string("preference none\n") + CATS, true, 1,
         "veltrin-sync: warning: " + handheld +
             " holds no \"Saved Preferences.prc\": without it the version of the handheld's Veltrin cannot be "
             "checked, and the HotSync fails\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sandbox.MakeHandheld(c.description);
        Words arguments = {handheld};
        if (c.folderGiven)
            arguments.insert(arguments.begin(), {"--folder", sandbox.app()});
        SyncResult result = sandbox.Run(arguments, true);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
        EXPECT_EQ(result.standardError.rfind(c.warning, 0), 0u) << result.standardError;
        EXPECT_EQ(LineCount(result.standardError), 2) << "the warning and the summary";
        EXPECT_EQ(result.log.back().activity, c.exitStatus == 0 ? LOG_SYNC_DONE : LOG_SYNC_FAILED);
    }
    // A HotSync that does nothing reads nothing, and has nothing to warn of.
    EXPECT_EQ(sandbox.Run({"--do-nothing", handheld}).standardError,
              "veltrin-sync: HotSync finished: 0 maps converted, 0 skipped, 0 refused; library (no application "
              "folder set)\n");
}

TEST_F(CommandLineTest, AFailedSettingsOperationNamesThePathAndTheReason) {
    // The settings folder's place is taken by a file.
    WriteWholeFile(sandbox.config() + "/Orvik", "");
    SyncResult result = sandbox.Run({"--install", sandbox.app()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "veltrin-sync: cannot store the application folder in " + sandbox.config() +
                                 "/Orvik/Veltrin.conf: Not a directory\n");
}

} // namespace
