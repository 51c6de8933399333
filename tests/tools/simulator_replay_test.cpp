// veltrin-simulator as a program, against a desktop of the test's own: the
// desktop's side of the recorded HotSync of maps replayed to it over each
// transport gets back what the recorded handheld sent, byte for byte where
// the protocol fixes it; its answers to the other requests; the speed it
// negotiates; the faults it plays; and its command line.
#include "simulator_run.h"
#include "support/hotsync/desktop_replay.h"
#include "support/hotsync/read_veltrin.h"
#include "tools/handheld_description.h"
#include "tools/handheld_folder_writer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char RECORDED_REQUESTS[] = "requests=ReadSysInfo ReadUserInfo OpenConduit OpenDB ReadOpenDBInfo ReadRecord "
                                 "ReadRecord ReadRecord ReadRecord ReadRecord ReadRecord ReadAppPreference CloseDB "
                                 "AddSyncLogEntry EndOfSync\n";

class SimulatorTest : public ::testing::Test {
  protected:
    TempFolder handheld;
    void SetUp() override { MakeRecordedHandheld(handheld.path()); }
};

TEST_F(SimulatorTest, ReplaysTheRecordedHotSyncOfMapsOverEachTransport) {
    for (const char *transport : {"serial-tcp", "pty", "serial", "net"}) {
        bool net = std::string(transport) == "net";
        std::vector<RecordedBytes> session = net ? NetSession() : SerialSession();
        SimulatorRun run(transport, handheld.path(), RECORDED_USER);
        if (std::string(transport) == "serial-tcp" || net) {
            ASSERT_TRUE(run.Accept()) << transport;
        }
        ReplayDesktop(run.handheld(), session, 0, session.size());
        EXPECT_TRUE(run.handheld()->ClosesWithin(5)) << transport;
        std::string output;
        EXPECT_EQ(run.Finish(&output), 0) << transport << ": " << output;
        EXPECT_EQ(run.program().Report(),
                  "result=ended\nend-code=0\nreason=the desktop ended the HotSync with code 0\npackets-sent=" +
                      std::to_string(HandheldPacketsBefore(session, session.size())) + "\nlog-entries=1\n" +
                      RECORDED_REQUESTS)
            << transport;
        EXPECT_EQ(run.program().Log(), "Veltrin: the desktop read 6 maps.\n") << transport;
    }
}

// A desktop that sends its next request before it acknowledges the answer:
// the request waits, unacknowledged, until the answer is acknowledged.
TEST_F(SimulatorTest, KeepsARequestThatComesBeforeTheAcknowledgementItAwaits) {
    std::vector<RecordedBytes> session = SerialSession();
    size_t ack = HandheldPacketAt(session, 14) + 1;
    ASSERT_FALSE(session[ack].fromHandheld || session[ack + 1].fromHandheld);
    std::swap(session[ack], session[ack + 1]);
    SimulatorRun run("serial-tcp", handheld.path(), RECORDED_USER);
    ASSERT_TRUE(run.Accept());
    ReplayDesktop(run.handheld(), session, 0, session.size());
    EXPECT_EQ(run.Finish(), 0);
}

// The network HotSync's opening carries the handheld's own address and port.
TEST_F(SimulatorTest, TellsItsAddressInTheNetworkOpening) {
    std::vector<RecordedBytes> session = NetSession();
    SimulatorRun run("net", handheld.path());
    ASSERT_TRUE(run.Accept());
    ReplayDesktop(run.handheld(), session, 0, 2);
    std::string answer;
    PacketCheck check;
    ASSERT_TRUE(run.handheld()->NextPacket(&answer, &check));
    sockaddr_in peer;
    socklen_t size = sizeof peer;
    ASSERT_EQ(getpeername(run.handheld()->fd(), (sockaddr *)&peer, &size), 0);
    ASSERT_EQ(answer.size(), 56u);
    EXPECT_EQ(ToHex(answer.substr(36, 6)),
              "7f000001" + ToHex({(char)(ntohs(peer.sin_port) >> 8), (char)ntohs(peer.sin_port)}));
}

// The wake-up offers the speed asked for; the desktop's init chooses one at
// most as high, which the line then takes.
TEST_F(SimulatorTest, ChangesToTheSpeedTheDesktopChooses) {
    struct Case {
        uint8_t flags;
        uint32_t baud;
        speed_t speed; // 0: refused
    };
    const Case cases[] = {{0x80, 38400, B38400}, {0x00, 38400, B9600}, {0x80, 115200, 0}};
    for (const Case &c : cases) {
        SimulatorRun run("pty@57600", handheld.path(),
                         {"--loopback-tests", "0", "--ack-timeout", "0.5", "--retries", "1"});
        std::string wakeup;
        PacketCheck check;
        ASSERT_TRUE(run.handheld()->NextPacket(&wakeup, &check));
        EXPECT_EQ(ToHex(wakeup), ToHex(MakeSlpPacket(2, 0xFF, FromHex("01c0000a011001030000" "0000e100"))));
        EXPECT_TRUE(run.handheld()->Send(MakeSlpPacket(2, 0xFF, FromHex("02c0000a"))));
        std::string init = FromHex("01c0000a02000101000000000000");
        init[5] = c.flags;
        for (int i = 0; i < 4; ++i)
            init[10 + i] = (unsigned char)(c.baud >> (24 - 8 * i));
        EXPECT_TRUE(run.handheld()->Send(MakeSlpPacket(2, 0xFF, init)));
        if (c.speed == 0) {
            EXPECT_EQ(run.Finish(), 3);
            EXPECT_NE(run.program().Report().find("reason=the desktop chose 115200 baud, more than the 57600 offered\n"),
                      std::string::npos)
                << run.program().Report();
            continue;
        }
        // Once the handheld acknowledges a request, it is at its new speed.
        EXPECT_TRUE(run.handheld()->Send(MakeSlpPacket(2, 1, FromHex("01c000081201200400010004"))));
        std::string ack;
        do
            ASSERT_TRUE(run.handheld()->NextPacket(&ack, &check)) << c.baud;
        while (ToHex(ack.substr(10, 4)) != "02c00008");
        termios line;
        ASSERT_EQ(tcgetattr(run.handheld()->fd(), &line), 0);
        EXPECT_EQ(cfgetospeed(&line), c.speed) << c.baud;
        EXPECT_EQ(run.Finish(), 3);
    }
}

// A network HotSync of requests made here, each with the answer a handheld
// gives, written out from the protocol's rules.
TEST(SimulatorAnswers, AnswersEachRequestAsAHandheld) {
    TempFolder folder;
    HandheldDescription handheld;
    std::string error;
    ASSERT_TRUE(ParseHandheldDescription("map \"Kept\"\nauthor \"A\"\nnode a 1 1 \"x\"\n"
                                         "map \"Gone\"\nauthor \"A\"\nnode a 1 1\ndeleted\n"
                                         "map \"Old\"\nauthor \"A\"\nnode a 1 1\ndeleted archived\n",
                                         &handheld, &error))
        << error;
    ASSERT_TRUE(WriteHandheldFolder(handheld, folder.path(), &error)) << error;
    struct Exchange {
        const char *what;
        const char *request;
        const char *answer;
    };
    const Exchange exchanges[] = {
        {"system information, to a desktop that gives no version", "1200",
         "92010000200e0410300000010000000400020000"},
        {"user information", "1000",
         "900100002028" "000000000000000000000000" "00000000000000000000000000000000" "0a00" "54657374205573657200"},
        {"a database the handheld lacks", "170120090080" "4d656d6f444200", "97000005"},
        {"the map database", "1701200c0080" "56656c7472696e444200", "970100002001" "01"},
        {"its record count", "2b01200101", "ab0100002002" "0003"},
        {"a handle not open", "2b01200109", "ab000004"},
        {"the last 4 bytes of a kept map", "20012108" "0100" "0000" "026c" "ffff",
         "a0010000200e" "00000001" "0000" "0270" "00" "00" "00000000"},
        {"a map deleted without its data", "20012108" "0100" "0001" "0000" "ffff",
         "a0010000200a" "00000002" "0001" "0000" "80" "00"},
        {"4 bytes of an archived map", "20012108" "0100" "0002" "0000" "0004",
         "a0010000200e" "00000003" "0002" "0270" "08" "00" "4f6c6400"},
        {"a record past the last", "20012108" "0100" "0003" "0000" "ffff", "a0000005"},
        {"from past a record's end", "20012108" "0100" "0000" "0271" "ffff", "a0000004"},
        {"a record by its unique id", "2001200a" "0100" "00000001" "0000" "ffff", "a000000d"},
        {"the saved preference", "3401200a" "56656c74" "0000" "ffff" "80" "00",
         "b401000020080001000200020003"},
        {"an unsaved preference", "3401200a" "56656c74" "0000" "0002" "00" "00", "b4000005"},
        {"a request the handheld does not serve", "1601200480000000", "9600000d"},
        {"arguments running past the request", "200121", "a0000013"},
        {"an argument too short", "2f01200100", "af000015"},
        {"closing the database", "19012001" "01", "99000000"},
        {"closing it again", "19012001" "01", "99000006"},
        {"a log entry", "2a01200b" "4c696e65206f6e652e0a00", "aa000000"},
        {"another", "2a012004" "54776f0a", "aa000000"},
        {"the end of the sync, cancelled by the user", "2f0120020002", "af000000"},
    };
    SimulatorRun run("net", folder.path());
    ASSERT_TRUE(run.Accept());
    std::vector<RecordedBytes> opening = RecordedPackets("no-op-test.net");
    ReplayDesktop(run.handheld(), opening, 0, 5);
    uint8_t transaction = 3;
    for (const Exchange &exchange : exchanges) {
        EXPECT_TRUE(run.handheld()->Send(MakeNetSyncMessage(transaction, FromHex(exchange.request))));
        std::string answer;
        PacketCheck check;
        ASSERT_TRUE(run.handheld()->NextPacket(&answer, &check)) << exchange.what;
        EXPECT_EQ(ToHex(answer), ToHex(MakeNetSyncMessage(transaction, FromHex(exchange.answer)))) << exchange.what;
        ++transaction;
    }
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_EQ(run.program().Log(), "Line one.\nTwo\n");
    EXPECT_EQ(run.program().Report().substr(0, 33), "result=ended\nend-code=2\nreason=th");
}

} // namespace
