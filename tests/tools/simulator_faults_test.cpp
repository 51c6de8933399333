// The faults veltrin-simulator plays for the desktop's tests, each seen from
// a desktop of the test's own that replays the recorded HotSync of maps: the
// packet damaged as asked (and, on a serial line, sent again intact when it
// is not acknowledged), repeated, the connection cut or left silent, opened
// and closed first, a second handheld; then what the simulator does when no
// desktop answers, and its command line.
#include "simulator_run.h"
#include "support/hotsync/desktop_replay.h"
#include "support/hotsync/read_veltrin.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Packet 14 of the serial HotSync is the answer to the first request.
const size_t DAMAGED = 14;
const unsigned SERIAL_PACKETS = 52;

class SimulatorFaults : public ::testing::Test {
  protected:
    TempFolder handheld;
    std::vector<RecordedBytes> serial = SerialSession();
    void SetUp() override { MakeRecordedHandheld(handheld.path()); }
    std::vector<std::string> Options(const std::string &fault) {
        std::vector<std::string> options = RECORDED_USER;
        options.insert(options.end(), {"--ack-timeout", "0.3", "--timeout", "5", "--fault", fault});
        return options;
    }
};

// The damaged packet, as long as the recorded one, is refused by the rules
// as each fault means; not acknowledged, it comes again intact and the
// HotSync goes on to its end.
TEST_F(SimulatorFaults, DamagesThePacketAskedAndSendsItAgainIntact) {
    struct Case {
        const char *fault;
        PacketCheck seen;
        const char *field; // the damaged field's bytes in hexadecimal, where it is a length
    };
    const Case cases[] = {
        {"crc:14", PACKET_BAD_CRC, ""},
        {"checksum:14", PACKET_BAD_CHECKSUM, ""},
        {"oversize:14", PACKET_INCOMPLETE, "ffff"},   // SLP: the header holds, and announces 65535 bytes
        {"padp-oversize:14", PACKET_WHOLE, "ffff"},   // PADP: the first fragment announces 65535 bytes
    };
    size_t at = HandheldPacketAt(serial, DAMAGED);
    for (const Case &c : cases) {
        SimulatorRun run("serial-tcp", handheld.path(), Options(c.fault));
        ASSERT_TRUE(run.Accept());
        ReplayDesktop(run.handheld(), serial, 0, at);
        std::string damaged;
        ASSERT_TRUE(run.handheld()->NextBytes(serial[at].bytes.size(), &damaged)) << c.fault;
        size_t length;
        EXPECT_EQ(CheckSlpPacket(damaged, &length), c.seen) << c.fault;
        // The SLP length, or the PADP one after the SLP header and two bytes.
        size_t field = std::string(c.fault) == "oversize:14" ? 6 : 12;
        if (*c.field != '\0') {
            EXPECT_EQ(ToHex(damaged.substr(field, 2)), c.field);
        }
        ReplayDesktop(run.handheld(), serial, at, serial.size());
        EXPECT_EQ(run.Finish(), 0) << c.fault;
        EXPECT_EQ(ReportValue(run.program().Report(), "packets-sent"), std::to_string(SERIAL_PACKETS + 1))
            << c.fault;
    }
}

TEST_F(SimulatorFaults, RepeatsThePacketAsked) {
    size_t at = HandheldPacketAt(serial, DAMAGED);
    SimulatorRun run("serial-tcp", handheld.path(), Options("repeat:14"));
    ASSERT_TRUE(run.Accept());
    ReplayDesktop(run.handheld(), serial, 0, at + 1);
    std::string again;
    ASSERT_TRUE(run.handheld()->NextBytes(serial[at].bytes.size(), &again));
    EXPECT_EQ(ToHex(again), ToHex(serial[at].bytes));
    ReplayDesktop(run.handheld(), serial, at + 1, serial.size());
    EXPECT_EQ(run.Finish(), 0);
}

// Cut after the first loop-back test, the wake-up, the first answer, the
// middle of a record and the answer to End of Sync, which ends the HotSync
// all the same.
TEST_F(SimulatorFaults, CutsTheConnectionAfterThePacketAsked) {
    for (unsigned k : {1u, 11u, 14u, 30u, SERIAL_PACKETS}) {
        std::string fault = "cut:" + std::to_string(k);
        SimulatorRun run("serial-tcp", handheld.path(), Options(fault));
        ASSERT_TRUE(run.Accept());
        ReplayDesktop(run.handheld(), serial, 0, HandheldPacketAt(serial, k) + 1);
        EXPECT_TRUE(run.handheld()->ClosesWithin(5)) << fault;
        bool ended = k == SERIAL_PACKETS;
        EXPECT_EQ(run.Finish(), ended ? 0 : 3) << fault;
        EXPECT_EQ(ReportValue(run.program().Report(), "reason"),
                  ended ? "the desktop ended the HotSync with code 0"
                        : "the connection was cut after packet " + std::to_string(k) + ", as asked")
            << fault;
    }
}

TEST_F(SimulatorFaults, FallsSilentAfterThePacketAsked) {
    SimulatorRun run("serial-tcp", handheld.path(), Options("silent:14"));
    ASSERT_TRUE(run.Accept());
    ReplayDesktop(run.handheld(), serial, 0, HandheldPacketAt(serial, DAMAGED) + 1);
    std::string more;
    PacketCheck check;
    // Its answer not acknowledged, a handheld would send it again by now.
    EXPECT_FALSE(run.handheld()->NextPacket(&more, &check, 1)) << ToHex(more);
    run.CloseConnection();
    EXPECT_EQ(run.Finish(), 3);
    EXPECT_EQ(ReportValue(run.program().Report(), "reason"),
              "the handheld fell silent after packet 14, as asked; the desktop then closed the connection");
}

TEST_F(SimulatorFaults, OpensAndClosesTheConnectionOnceBeforeTheHotSync) {
    SimulatorRun run("serial-tcp", handheld.path(), Options("early-close"));
    ASSERT_TRUE(run.Accept());
    EXPECT_TRUE(run.handheld()->ClosesWithin(5));
    ASSERT_TRUE(run.Accept());
    ReplayDesktop(run.handheld(), serial, 0, serial.size());
    EXPECT_EQ(run.Finish(), 0);
}

// After its first answer is acknowledged, a second handheld connects; turned
// away, it ends without a HotSync, and the first goes on.
TEST_F(SimulatorFaults, BringsASecondHandheldMeanwhile) {
    SimulatorRun run("serial-tcp", handheld.path(), Options("second:14"));
    ASSERT_TRUE(run.Accept());
    size_t acknowledged = HandheldPacketAt(serial, DAMAGED) + 2;
    ReplayDesktop(run.handheld(), serial, 0, acknowledged);
    int second = run.AcceptAnother();
    ASSERT_GE(second, 0);
    unsigned char loopback[12];
    EXPECT_EQ(read(second, loopback, sizeof loopback), (ssize_t)sizeof loopback);
    EXPECT_EQ(ToHex(std::string((const char *)loopback, 6)), "beefed030303");
    close(second);
    ReplayDesktop(run.handheld(), serial, acknowledged, serial.size());
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReportValue(run.program().Report(), "second-handheld-exit"), "3");
    EXPECT_EQ(ReportValue(ReadWholeFile(run.program().ReportFile() + ".second"), "reason"),
              "the desktop closed the connection before End of Sync");
}

// In a network HotSync the NetSync header's length is what is damaged: of
// the answer to the first request, 34 bytes long.
TEST_F(SimulatorFaults, DamagesTheNetSyncLengthAsked) {
    struct Case {
        const char *fault;
        const char *length;
    };
    const Case cases[] = {{"length:4", "00000021"}, {"oversize:4", "ffffffff"}};
    std::vector<RecordedBytes> net = NetSession();
    for (const Case &c : cases) {
        SimulatorRun run("net", handheld.path(), Options(c.fault));
        ASSERT_TRUE(run.Accept());
        ReplayDesktop(run.handheld(), net, 0, HandheldPacketAt(net, 4));
        std::string header;
        ASSERT_TRUE(run.handheld()->NextBytes(6, &header)) << c.fault;
        EXPECT_EQ(ToHex(header), std::string("0103") + c.length) << c.fault;
        run.CloseConnection();
        EXPECT_EQ(run.Finish(), 3) << c.fault;
    }
}

TEST_F(SimulatorFaults, GivesUpWhenNoDesktopAnswers) {
    // Nothing listens.
    std::string output;
    EXPECT_EQ(
        RunCommand(ShellQuote(SIMULATOR_PROGRAM) + " --wait 0.2 serial-tcp:1 " + ShellQuote(handheld.path()), &output),
        3);
    EXPECT_NE(output.find("veltrin-simulator: handheld: cannot connect to 127.0.0.1:1: Connection refused; 0 packets "
                          "sent\n"),
              std::string::npos)
        << output;

    // A serial desktop that never acknowledges the wake-up, and a network one
    // that never answers the greeting.
    struct Case {
        const char *transport;
        const char *reason;
    };
    const Case cases[] = {
        {"serial-tcp", "the desktop did not acknowledge a fragment sent 3 times"},
        {"net", "the desktop sent nothing for 0.3 seconds"},
    };
    for (const Case &c : cases) {
        SimulatorRun run(c.transport, handheld.path(),
                         {"--wait", "0.3", "--ack-timeout", "0.1", "--timeout", "0.3", "--loopback-tests", "0"});
        ASSERT_TRUE(run.Accept());
        EXPECT_EQ(run.Finish(), 3) << c.transport;
        EXPECT_EQ(ReportValue(run.program().Report(), "reason"), c.reason) << c.transport;
    }
}

TEST(SimulatorCommandLine, RefusesWhatItCannotDo) {
    TempFolder folder;
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"", "name the transport and the handheld folder (see --help)"},
        {"usb " + folder.path(), "unknown transport usb (serial-tcp, net, serial:DEVICE, pty)"},
        {"net:70000 " + folder.path(), "a TCP transport is net[:PORT], not net:70000"},
        {"pty@300 " + folder.path(), "a serial speed is a number of baud from 9600 to 230400, not 300"},
        {"serial " + folder.path(), "a serial transport is serial:DEVICE[@BAUD] or pty[@BAUD], not serial"},
        {"pty:/dev/ttyS0 " + folder.path(),
         "a serial transport is serial:DEVICE[@BAUD] or pty[@BAUD], not pty:/dev/ttyS0"},
        {"--host localhost net " + folder.path(), "\"localhost\" is not a value for --host (see --help)"},
        {"--fault crc:3 net " + folder.path(), "that fault cannot be played over this transport (see --help)"},
        {"--fault second:3 pty " + folder.path(), "that fault cannot be played over this transport (see --help)"},
        {"--fault cut net " + folder.path(), "fault cut needs a packet number from 1 (cut:K)"},
        {"--fault melt:3 net " + folder.path(), "unknown fault \"melt\""},
        {"--user-id many net " + folder.path(), "--user-id needs a number, not \"many\""},
        {"--last-sync 2023-13-01T00:00:00 net " + folder.path(),
         "\"2023-13-01T00:00:00\" is not a value for --last-sync (see --help)"},
        {"--timeout 0 net " + folder.path(), "\"0\" is not a value for --timeout (see --help)"},
        {"net " + folder.path() + "/absent", "cannot read the handheld folder " + folder.path() + "/absent"},
        {"--log " + folder.path() + "/absent/log net " + folder.path(),
         "cannot write " + folder.path() + "/absent/log: No such file or directory"},
    };
    for (const Case &c : cases) {
        std::string output;
        EXPECT_EQ(RunCommand(ShellQuote(SIMULATOR_PROGRAM) + " " + c.arguments, &output), 2) << c.arguments;
        EXPECT_EQ(output, "veltrin-simulator: " + c.message + "\n") << c.arguments;
    }
    std::string help;
    EXPECT_EQ(RunCommand(ShellQuote(SIMULATOR_PROGRAM) + " --help", &help), 0);
    EXPECT_EQ(help.rfind("usage: veltrin-simulator [OPTION...] TRANSPORT HANDHELD-FOLDER\n", 0), 0u);
}

} // namespace
