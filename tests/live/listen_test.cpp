// veltrin-sync --listen as a user runs it: the recorded handheld played back
// over loopback TCP (and a pseudo-terminal for a serial port) to the real
// program. One HotSync and the exit; --backup, which a folder HotSync reads
// back to the same library; a connection that closes before its HotSync and a
// second handheld while one is served; --wait with nobody; --keep-listening
// with two HotSyncs and SIGTERM; SIGTERM in the middle of a HotSync; and the
// command line's mistakes.
#include "support/hotsync/handheld_replay.h"

#include "support/library_check.h"
#include "support/hotsync/framing.h"
#include "support/hotsync/recordings.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int READY_MS = 10000;

// A port free a moment ago on 127.0.0.1.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bind(fd, (struct sockaddr *)&address, sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, (struct sockaddr *)&address, &length);
    close(fd);
    return ntohs(address.sin_port);
}

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(fd, (struct sockaddr *)&address, sizeof address), 0);
    return fd;
}

class Listen : public ::testing::Test {
  protected:
    SyncSandbox sandbox;
    TempFolder work;
    int port = FreePort();
    pid_t program = -1;

    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            WaitForProgram(program);
        }
    }
    // Starts veltrin-sync --listen with the options and waits until it says it waits.
    void StartListening(const std::string &transport, const std::vector<std::string> &options) {
        std::vector<std::string> arguments = {"--listen", transport, "--folder", sandbox.app()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        program = sandbox.StartProgram(arguments, true);
        AwaitError("Waiting for a HotSync on ");
    }
    // Waits until standard error holds text.
    void AwaitError(const std::string &text) {
        for (int waited = 0; sandbox.StartedError().find(text) == std::string::npos; waited += 10) {
            ASSERT_LT(waited, READY_MS) << "veltrin-sync did not say: " << text << "\n" << sandbox.StartedError();
            usleep(10000);
        }
    }
    // The recorded handheld's HotSync over a new connection.
    void HotSync(ReplayFraming framing) {
        HandheldReplay replay(framing, Connect(port));
        replay.Start();
        replay.Finish();
        EXPECT_EQ(replay.failure, "");
    }
    SyncResult Ended() {
        int status = WaitForProgram(program);
        program = -1;
        return sandbox.StartedSyncResult(status);
    }
    std::string SerialTcp() const { return "serial-tcp:" + std::to_string(port); }
};

size_t Starts(const std::vector<LoggedEntry> &log) {
    return (size_t)std::count_if(log.begin(), log.end(), [](const LoggedEntry &entry) { return entry.activity == 19; });
}

TEST_F(Listen, TakesOneHotSyncAndItsBackupSyncsAgainToTheSameLibrary) {
    StartListening(SerialTcp(), {"--wait", "20", "--backup", work.file("backup")});
    EXPECT_NE(sandbox.StartedError().find("Waiting for a HotSync on serial-tcp 127.0.0.1:" + std::to_string(port) +
                                          " ... press the HotSync button\n"),
              std::string::npos);
    HotSync(ReplayFraming::Serial);
    SyncResult result = Ended();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(ReadDataFolderMaps(sandbox.data()).pictures.size(), 6u);
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log.back().activity, 20);

    SyncSandbox again;
    SyncResult fromBackup = again.Run({"--folder", again.app(), "--quiet", work.file("backup")});
    EXPECT_EQ(fromBackup.exitStatus, 0) << fromBackup.output;
    EXPECT_EQ(ReadFolderFiles(again.app()), ReadFolderFiles(sandbox.app()));
}

TEST_F(Listen, NotesAConnectionThatClosesFirstAndTurnsAwayASecondWhileOneIsServed) {
    StartListening(SerialTcp(), {"--wait", "20"});
    close(Connect(port)); // an emulator starting
    AwaitError("ended before a HotSync began");
    int first = Connect(port);
    usleep(100000); // taken, waiting for the wake-up
    int second = Connect(port);
    char byte;
    EXPECT_EQ(read(second, &byte, 1), 0); // closed at once
    close(second);
    HandheldReplay replay(ReplayFraming::Serial, first);
    replay.Start();
    replay.Finish();
    EXPECT_EQ(replay.failure, "");
    SyncResult result = Ended();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.standardError.find("turned away a connection from 127.0.0.1:"), std::string::npos);
}

TEST_F(Listen, GivesUpWhenNoHandheldComesInTime) {
    int64_t started = time(nullptr);
    StartListening("net:" + std::to_string(port), {"--wait", "1"});
    SyncResult result = Ended();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_LE(time(nullptr) - started, 5);
    EXPECT_NE(result.standardError.find("veltrin-sync: no handheld began a HotSync on net 127.0.0.1:" +
                                        std::to_string(port) + " within 1 second\n"),
              std::string::npos)
        << result.standardError;
    EXPECT_FALSE(FileExists(sandbox.app()));
}

TEST_F(Listen, KeepsListeningForHotSyncAfterHotSyncUntilSigterm) {
    StartListening("net:" + std::to_string(port), {"--keep-listening"});
    HotSync(ReplayFraming::NetSync);
    HotSync(ReplayFraming::NetSync);
    usleep(100000);
    kill(program, SIGTERM);
    SyncResult result = Ended();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(Starts(result.log), 2u); // both HotSyncs in the log
    EXPECT_EQ(ReadDataFolderMaps(sandbox.data()).pictures.size(), 6u); // the second took the place of the first
}

TEST_F(Listen, SigtermInAHotSyncTellsTheHandheldItWasCancelled) {
    StartListening(SerialTcp(), {});
    HandheldReplay replay(ReplayFraming::Serial, Connect(port));
    replay.StallBefore(8); // the third record
    replay.Start();
    for (int waited = 0; !replay.Stalled() && waited < READY_MS; waited += 10)
        usleep(10000);
    kill(program, SIGTERM);
    usleep(100000);
    replay.Resume();
    replay.Finish();
    SyncResult result = Ended();
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_FALSE(replay.requests.empty());
    EXPECT_EQ(replay.requests.back(), "2f0120020002"); // end of sync: cancelled on the desktop
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log.back(), (LoggedEntry{21, "HotSync interrupted"}));
}

TEST_F(Listen, AHandheldThatFallsSilentEndsTheHotSyncAtTheTimeOutWithTheLibraryWhole) {
    sandbox.SetVariable("VELTRIN_LINK_TIMEOUTS=ack=50,tries=2,reply=300");
    StartListening(SerialTcp(), {});
    HandheldReplay replay(ReplayFraming::Serial, Connect(port));
    replay.StallBefore(8); // the third record is never acknowledged
    replay.Start();
    int64_t started = time(nullptr);
    SyncResult result = Ended();
    replay.Resume();
    replay.Finish();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_LE(time(nullptr) - started, 5);
    std::vector<LoggedEntry> lost;
    for (const LoggedEntry &entry : result.log)
        if (entry.text.find("The connection to the handheld was lost") == 0)
            lost.push_back(entry);
    EXPECT_EQ(lost, (std::vector<LoggedEntry>{{-1, "The connection to the handheld was lost while reading record 2 "
                                                   "of the database: the handheld did not acknowledge what was sent."}}));
    EXPECT_EQ(result.log.back().activity, 21);
    std::set<MapIdentity> maps;
    for (const auto &picture : ReadDataFolderMaps(sandbox.data()).pictures)
        maps.insert(picture.second);
    EXPECT_EQ(maps.size(), 2u); // the two read before
    KnownMaps known;
    LearnLibrary(sandbox.app(), &known);
    EXPECT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});
}

TEST_F(Listen, TakesAHotSyncOnASerialPort) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string device = ptsname(master);
    StartListening("serial:" + device + "@57600", {"--wait", "20"});
    HandheldReplay replay(ReplayFraming::Serial, master);
    replay.Start();
    replay.Finish();
    EXPECT_EQ(replay.failure, "");
    SyncResult result = Ended();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    ASSERT_EQ(replay.opening.size(), 1u);
    EXPECT_EQ(ToHex(replay.opening[0].substr(14, 10)), "0280010100000000e100"); // 57600 baud agreed
    EXPECT_EQ(ReadDataFolderMaps(sandbox.data()).pictures.size(), 6u);
}

struct MistakeCase {
    std::vector<std::string> arguments;
    const char *said;
};

class ListenMistakes : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(ListenMistakes, AreUsageErrors) {
    SyncSandbox sandbox;
    SyncResult result = sandbox.Run(GetParam().arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError, std::string("veltrin-sync: ") + GetParam().said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenMistakes,
    ::testing::Values(
        MistakeCase{{"--listen", "usb"},
                    "--listen takes serial-tcp[:PORT], net[:PORT] or serial:DEVICE[@BAUD], not \"usb\""},
        MistakeCase{{"--listen", "net:99999"}, "--listen net takes a port from 1 to 65535 after a colon, not \":99999\""},
        MistakeCase{{"--listen", "serial:"}, "--listen serial: names the serial port, as in serial:/dev/ttyUSB0"},
        MistakeCase{{"--listen=serial:/dev/ttyS0@1234"},
                    "--listen serial: the speed after @ is one of 9600, 19200, 38400, 57600, 115200 and 230400, not "
                    "\"1234\""},
        MistakeCase{{"--listen", "net", "handheld"},
                    "--listen takes the HotSync from the handheld itself: name no handheld folder with it"},
        MistakeCase{{"--wait", "5", "handheld"},
                    "--bind, --wait, --keep-listening, --user and --backup go with --listen (see --help)"},
        MistakeCase{{"--listen", "net", "--wait", "soon"},
                    "--wait takes a number of seconds from 0 to 2000000, not \"soon\""}));

} // namespace
