// veltrin-sync --listen as a user runs it: the recorded handheld played back
// over loopback TCP (and a pseudo-terminal for a serial port) to the real
// program. One HotSync and the exit; --backup, which a folder HotSync reads
// back to the same library; a connection that closes before its HotSync and a
// second handheld while one is served; --wait with nobody, on each
// transport; --keep-listening with two HotSyncs and SIGTERM; SIGTERM in the
// middle of a HotSync; and the command line's mistakes.
#include "support/case_names.h"
#include "support/hotsync/handheld_replay.h"
#include "support/hotsync/recordings.h"
#include "support/library_check.h"
#include "support/listening_sync.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

class Listen : public ::testing::Test {
  protected:
    SyncSandbox sandbox;
    TempFolder work;
    ListeningSync listening{&sandbox};

    // The recorded handheld's HotSync over a new connection.
    void HotSync(ReplayFraming framing) {
        HandheldReplay replay(framing, ConnectToLocalPort(listening.port()));
        replay.Start();
        replay.Finish();
        EXPECT_EQ(replay.failure, "");
    }
};

size_t Starts(const std::vector<LoggedEntry> &log) {
    return (size_t)std::count_if(log.begin(), log.end(), [](const LoggedEntry &entry) { return entry.activity == 19; });
}

TEST_F(Listen, TakesOneHotSyncAndItsBackupSyncsAgainToTheSameLibrary) {
    listening.ListenOnTcp("serial-tcp", {"--wait", "20", "--backup", work.file("backup")});
    EXPECT_NE(sandbox.StartedError().find("Waiting for a HotSync on serial-tcp 127.0.0.1:" +
                                          std::to_string(listening.port()) + " ... press the HotSync button\n"),
              std::string::npos);
    HotSync(ReplayFraming::Serial);
    SyncResult result = listening.End();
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
    listening.ListenOnTcp("serial-tcp", {"--wait", "20"});
    close(ConnectToLocalPort(listening.port())); // an emulator starting
    ASSERT_TRUE(listening.AwaitError("ended before a HotSync began"));
    // The second comes once the first's HotSync has begun (a connection that
    // has not begun one gives its place to the next: hostile_peers_test).
    HandheldReplay replay(ReplayFraming::Serial, ConnectToLocalPort(listening.port()));
    replay.StallBefore(0);
    replay.Start();
    for (int waited = 0; !replay.Stalled() && waited < 10000; waited += 10)
        usleep(10000);
    ASSERT_TRUE(replay.Stalled());
    int second = ConnectToLocalPort(listening.port());
    char byte;
    EXPECT_EQ(read(second, &byte, 1), 0); // closed at once
    close(second);
    replay.Resume();
    replay.Finish();
    EXPECT_EQ(replay.failure, "");
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.standardError.find("turned away a connection from 127.0.0.1:"), std::string::npos);
}

// On a TCP port nobody connects to, and on a serial line where no handheld
// wakes up.
TEST(ListenWait, GivesUpWhenNoHandheldComesInTime) {
    for (const char *kind : {"net", "serial-tcp", "serial"}) {
        SyncSandbox sandbox;
        ListeningSync listening(&sandbox);
        int line = -1;
        int64_t started = time(nullptr);
        std::string where;
        if (std::string(kind) == "serial") {
            line = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_TRUE(line >= 0 && grantpt(line) == 0 && unlockpt(line) == 0);
            listening.Listen(std::string("serial:") + ptsname(line), {"--wait", "1"});
            where = std::string("serial ") + ptsname(line);
        } else {
            listening.ListenOnTcp(kind, {"--wait", "1"});
            where = std::string(kind) + " 127.0.0.1:" + std::to_string(listening.port());
        }
        SyncResult result = listening.End();
        EXPECT_EQ(result.exitStatus, 1) << kind;
        EXPECT_LE(time(nullptr) - started, 5) << kind;
        EXPECT_NE(result.standardError.find("veltrin-sync: no handheld began a HotSync on " + where +
                                            " within 1 second\n"),
                  std::string::npos)
            << result.standardError;
        EXPECT_FALSE(FileExists(sandbox.app())) << kind;
        if (line >= 0)
            close(line);
    }
}

TEST_F(Listen, KeepsListeningForHotSyncAfterHotSyncUntilSigterm) {
    listening.ListenOnTcp("net", {"--keep-listening"});
    HotSync(ReplayFraming::NetSync);
    HotSync(ReplayFraming::NetSync);
    ASSERT_TRUE(listening.AwaitError("Waiting for a HotSync on ", 3)); // done with both
    listening.Signal(SIGTERM);
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(Starts(result.log), 2u); // both HotSyncs in the log
    EXPECT_EQ(ReadDataFolderMaps(sandbox.data()).pictures.size(), 6u); // the second took the place of the first
}

TEST_F(Listen, SigtermInAHotSyncTellsTheHandheldItWasCancelled) {
    listening.ListenOnTcp("serial-tcp", {});
    HandheldReplay replay(ReplayFraming::Serial, ConnectToLocalPort(listening.port()));
    replay.StallBefore(8); // the third record
    replay.Start();
    for (int waited = 0; !replay.Stalled() && waited < 10000; waited += 10)
        usleep(10000);
    listening.Signal(SIGTERM);
    usleep(100000);
    replay.Resume();
    replay.Finish();
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_FALSE(replay.requests.empty());
    EXPECT_EQ(replay.requests.back(), "2f0120020002"); // end of sync: cancelled on the desktop
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log.back(), (LoggedEntry{21, "HotSync interrupted"}));
}

TEST_F(Listen, AHandheldThatFallsSilentEndsTheHotSyncAtTheTimeOutWithTheLibraryWhole) {
    // Short enough to end the HotSync in a moment, long enough for a replay
    // that is slow to answer under load.
    sandbox.SetVariable("VELTRIN_LINK_TIMEOUTS=ack=250,tries=2,reply=1000");
    listening.ListenOnTcp("serial-tcp", {});
    HandheldReplay replay(ReplayFraming::Serial, ConnectToLocalPort(listening.port()));
    replay.StallBefore(8); // the third record is never acknowledged
    replay.Start();
    int64_t started = time(nullptr);
    SyncResult result = listening.End();
    replay.Resume();
    replay.Finish();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_LE(time(nullptr) - started, 5);
    std::vector<LoggedEntry> lost;
    for (const LoggedEntry &entry : result.log)
        if (entry.text.find("The connection to the handheld was lost") == 0)
            lost.push_back(entry);
    EXPECT_EQ(lost, (std::vector<LoggedEntry>{{-1, "The connection to the handheld was lost while reading record 3 "
                                                   "of 6: the handheld did not acknowledge what was sent."}}));
    EXPECT_EQ(result.log.back().activity, 21);
    std::set<MapIdentity> maps = MapsIn(sandbox.app());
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
    listening.Listen("serial:" + device + "@57600", {"--wait", "20"});
    HandheldReplay replay(ReplayFraming::Serial, master);
    replay.Start();
    replay.Finish();
    EXPECT_EQ(replay.failure, "");
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    ASSERT_EQ(replay.opening.size(), 1u);
    EXPECT_EQ(ToHex(replay.opening[0].substr(14, 10)), "0280010100000000e100"); // 57600 baud agreed
    EXPECT_EQ(ReadDataFolderMaps(sandbox.data()).pictures.size(), 6u);
    // The pseudo-terminal, whose other side is gone, cannot be set back to
    // 9600 baud after the HotSync: no false alarm.
    EXPECT_EQ(result.standardError.find("speed"), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("(serial " + device + " at 57600 baud)"), std::string::npos)
        << result.standardError;
}

struct MistakeCase {
    const char *name;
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
        MistakeCase{"unknown_transport", {"--listen", "bluetooth"},
                    "--listen takes usb[:VENDOR:PRODUCT], serial-tcp[:PORT], net[:PORT] or serial:DEVICE[@BAUD], not "
                    "\"bluetooth\""},
        MistakeCase{"usb_without_a_product", {"--listen", "usb:0830"},
                    "--listen usb takes the vendor and product ids of one handheld, as in usb:0830:0002, not \"usb:0830\""},
        MistakeCase{"usb_ids_not_four_digits", {"--listen", "usb:830:2"},
                    "--listen usb takes the vendor and product ids of one handheld, as in usb:0830:0002, not "
                    "\"usb:830:2\""},
        MistakeCase{"usb_followed_by_letters", {"--listen", "usbx"},
                    "--listen takes usb[:VENDOR:PRODUCT], serial-tcp[:PORT], net[:PORT] or serial:DEVICE[@BAUD], not "
                    "\"usbx\""},
        MistakeCase{"port_past_65535", {"--listen", "net:99999"}, "--listen net takes a port from 1 to 65535 after a colon, not \":99999\""},
        MistakeCase{"serial_without_a_port", {"--listen", "serial:"}, "--listen serial: names the serial port, as in serial:/dev/ttyUSB0"},
        MistakeCase{"serial_at_an_unknown_speed", {"--listen=serial:/dev/ttyS0@1234"},
                    "--listen serial: the speed after @ is one of 9600, 19200, 38400, 57600, 115200 and 230400, not "
                    "\"1234\""},
        MistakeCase{"listen_and_a_handheld_folder", {"--listen", "net", "handheld"},
                    "--listen takes the HotSync from the handheld itself: name no handheld folder with it"},
        MistakeCase{"wait_without_listen", {"--wait", "5", "handheld"},
                    "--wait goes with --listen, as every option of a HotSync straight from the handheld (see --help)"},
        MistakeCase{"max_bytes_without_listen", {"handheld", "--max-bytes", "1G"},
                    "--max-bytes goes with --listen, as every option of a HotSync straight from the handheld (see "
                    "--help)"},
        MistakeCase{"max_maps_zero", {"--listen", "net", "--max-maps", "0"},
                    "--max-maps takes a number of maps from 1 to 65535, not \"0\""},
        MistakeCase{"max_maps_past_65535", {"--listen", "net", "--max-maps", "70000"},
                    "--max-maps takes a number of maps from 1 to 65535, not \"70000\""},
        MistakeCase{"max_bytes_unknown_unit", {"--listen", "net", "--max-bytes", "12X"},
                    "--max-bytes takes a size such as 500M or 4G (K, M and G in units of 1024), not \"12X\""},
        MistakeCase{"allow_without_listen", {"--allow", "10.0.0.0/8", "handheld"},
                    "--allow goes with --listen, as every option of a HotSync straight from the handheld (see --help)"},
        MistakeCase{"allow_over_a_serial_line", {"--listen", "serial:/dev/ttyS0", "--allow", "10.0.0.0/8"},
                    "--allow goes with the TCP transports (serial-tcp, net): a serial line has no peers to choose"},
        MistakeCase{"allow_ipv4_prefix_past_32", {"--listen", "net", "--allow", "192.168.1.0/33"},
                    "the prefix of --allow 192.168.1.0/33 is a number of bits from 0 to 32"},
        MistakeCase{"allow_ipv6_prefix_past_128", {"--listen", "net", "--allow=fd00::/200"},
                    "the prefix of --allow fd00::/200 is a number of bits from 0 to 128"},
        MistakeCase{"allow_a_host_name", {"--listen", "net", "--allow", "my-laptop"},
                    "--allow takes a numeric IPv4 or IPv6 address, with /PREFIX or without, not \"my-laptop\""},
        MistakeCase{"wait_not_a_number", {"--listen", "net", "--wait", "soon"},
                    "--wait takes a number of seconds from 0 to 2000000, not \"soon\""},
        // A handheld keeps at most 40 characters of its user's name: a longer
        // one could never match.
        MistakeCase{"user_past_40_characters", {"--listen", "net", "--user", "Ms. Rivera of the Department of Life Sciences"},
                    "--user takes a HotSync user name of at most 40 characters, as a handheld keeps it, not one of 45"}),
    CaseName());

} // namespace
