// veltrin-sync --listen against peers that are slow, silent, flooding or
// gone, of the tests' own (support/hotsync/hostile_peer.h, which shares no
// code with the server), beside the recorded handheld played back: a
// legitimate handheld is served while such a peer holds the connection, no
// peer outlives --wait before a HotSync has begun, a stop ends a stalled
// exchange at once, a flood cannot outlive the time-outs, and a service that
// keeps listening holds as many descriptors and as much memory after a
// thousand hostile sessions as after the first. The bounds on the time are
// generous: only a hang goes past them.
#include "support/hotsync/handheld_replay.h"
#include "support/hotsync/hostile_peer.h"
#include "support/library_check.h"
#include "support/listening_sync.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *const TCP_TRANSPORTS[] = {"serial-tcp", "net"};
// The maps of the recorded handheld.
const size_t RECORDED_MAPS = 6;

ReplayFraming FramingOf(const std::string &transport) {
    return transport == "net" ? ReplayFraming::NetSync : ReplayFraming::Serial;
}

// What a handheld of the transport sends first, whole.
std::string OpeningBytes(const std::string &transport) {
    return transport == "net" ? NetSyncFirstOpeningBytes() : SerialWakeUpBytes();
}

// The recorded handheld's HotSync on a new connection; its failure, empty
// when it went through to the end of the sync. It gives up a step when the
// server has not answered within 5 seconds.
std::string LegitimateHotSync(const std::string &transport, int port) {
    HandheldReplay replay(FramingOf(transport), ConnectToLocalPort(port));
    replay.Start();
    replay.Finish();
    return replay.failure;
}

// What a peer does once it is connected.
struct Hostility {
    const char *what;
    std::function<void(HostilePeer *, const std::string &transport)> behave;
};

const Hostility HOSTILITIES[] = {
    {"silent", [](HostilePeer *peer, const std::string &) { peer->Silent(); }},
    {"slow", [](HostilePeer *peer, const std::string &transport) { peer->Dribble(OpeningBytes(transport), 400); }},
    {"flooding", [](HostilePeer *peer, const std::string &) { peer->Flood(BadSlpHeaders(), 60); }},
};

long CountOpenDescriptors(pid_t program) {
    long count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd", error);
         it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

long ResidentKib(pid_t program) {
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The fault as it was found: a peer that connected first and was slow,
// silent or flooding held the port, and the handheld that came next was
// turned away. It now waits a few seconds at most behind such a peer, which
// has not begun a HotSync, and takes its place.
TEST(HostilePeers, ALegitimateHandheldIsServedBesideASlowSilentOrFloodingPeer) {
    for (const char *transport : TCP_TRANSPORTS) {
        for (const Hostility &hostility : HOSTILITIES) {
            SCOPED_TRACE(std::string(transport) + ", a " + hostility.what + " peer first");
            SyncSandbox sandbox;
            ListeningSync listening(&sandbox);
            listening.ListenOnTcp(transport, {"--wait", "60"});
            HostilePeer peer(ConnectToLocalPort(listening.port()));
            hostility.behave(&peer, transport);
            usleep(300000); // taken, and busy with it
            EXPECT_EQ(LegitimateHotSync(transport, listening.port()), "");
            SyncResult result = listening.End(60);
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_EQ(MapsIn(sandbox.app()).size(), RECORDED_MAPS);
            for (int waited = 0; !peer.ClosedByOtherSide() && waited < 5000; waited += 10)
                usleep(10000);
            EXPECT_TRUE(peer.ClosedByOtherSide()) << "the hostile peer was let go";
        }
    }
}

// The fault as it was found: a peer that sent its opening a byte every 15
// seconds kept --wait 10 from ending veltrin-sync: each piece gave it more
// time. The whole opening is bounded by the wait.
TEST(HostilePeers, NoPeerOutlivesTheWaitBeforeAHotSyncHasBegun) {
    for (const char *transport : TCP_TRANSPORTS) {
        SCOPED_TRACE(transport);
        SyncSandbox sandbox;
        ListeningSync listening(&sandbox);
        listening.ListenOnTcp(transport, {"--wait", "2"});
        HostilePeer peer(ConnectToLocalPort(listening.port()));
        peer.Dribble(OpeningBytes(transport), 1500);
        SyncResult result = listening.End(40);
        EXPECT_EQ(result.exitStatus, 1) << result.standardError;
        EXPECT_FALSE(FileExists(sandbox.app()));
    }
}

// The fault as it was found: in an exchange (the handheld reading a record
// or sending its answer a byte every 5 seconds) SIGTERM went unheeded until
// the time-outs ran out. A stop request ends an exchange that does not end
// within a second of it. The time-outs here are ten minutes, so that only
// the stop can end the HotSync in time.
TEST(HostilePeers, AStopEndsAStalledExchangeWithinASecond) {
    struct Case {
        const char *what;
        bool dribble; // a byte now and then instead of silence
    };
    const Case cases[] = {{"silent", false}, {"a byte every second", true}};
    for (const char *transport : TCP_TRANSPORTS) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(transport) + ", " + c.what);
            SyncSandbox sandbox;
            sandbox.SetVariable("VELTRIN_LINK_TIMEOUTS=ack=600000,tries=2,reply=600000,keepalive=600000");
            ListeningSync listening(&sandbox);
            listening.ListenOnTcp(transport, {});
            int fd = ConnectToLocalPort(listening.port());
            HostilePeer dribbler(dup(fd));
            HandheldReplay replay(FramingOf(transport), fd);
            replay.StallBefore(8); // the third record
            replay.Start();
            for (int waited = 0; !replay.Stalled() && waited < 10000; waited += 10)
                usleep(10000);
            ASSERT_TRUE(replay.Stalled());
            if (c.dribble)
                dribbler.Dribble(std::string(100, '\0'), 1000);
            listening.Signal(SIGTERM);
            SyncResult result = listening.End(30);
            replay.Resume();
            dribbler.Stop();
            replay.Finish();
            EXPECT_EQ(result.exitStatus, 1) << result.standardError;
            ASSERT_FALSE(result.log.empty());
            EXPECT_EQ(result.log.back(), (LoggedEntry{21, "HotSync interrupted"}));
            KnownMaps known;
            LearnLibrary(sandbox.app(), &known);
            EXPECT_EQ(LostMaps(sandbox.app(), {}, known), std::vector<std::string>{});
        }
    }
}

// The fault as it was found: the deadline was looked at only when nothing
// had come, and tickles sent as fast as possible, repeated fragments or
// signatures with bad header sums held an exchange for as long as they came.
// Here they come for a minute, and the time-outs are a second or two: the
// HotSync ends as one whose handheld is lost, the library whole.
TEST(HostilePeers, AFloodCannotOutliveTheTimeOuts) {
    struct Case {
        const char *transport;
        const char *what;
        std::string unit;
        int gapMs; // 0: as fast as it goes
    };
    const Case cases[] = {
        {"serial-tcp", "tickles", SlpTickle(), 0},
        {"serial-tcp", "bad header sums", BadSlpHeaders(), 0},
        {"serial-tcp", "a repeated wake-up", SerialWakeUpBytes(), 0},
        // A message announced of 1000 bytes, its body a byte every 20 ms.
        {"net", "a message that never ends", std::string("\x01\x05\x00\x00\x03\xe8", 6) + std::string(1000, 'x'), 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.transport) + ", " + c.what);
        SyncSandbox sandbox;
        sandbox.SetVariable("VELTRIN_LINK_TIMEOUTS=ack=500,tries=2,reply=1500");
        ListeningSync listening(&sandbox);
        listening.ListenOnTcp(c.transport, {});
        int fd = ConnectToLocalPort(listening.port());
        HostilePeer flood(dup(fd));
        HandheldReplay replay(FramingOf(c.transport), fd);
        replay.StallBefore(8);
        replay.Start();
        for (int waited = 0; !replay.Stalled() && waited < 10000; waited += 10)
            usleep(10000);
        ASSERT_TRUE(replay.Stalled());
        if (c.gapMs > 0)
            flood.Dribble(c.unit, c.gapMs);
        else
            flood.Flood(c.unit, 60);
        SyncResult result = listening.End(30);
        replay.Resume();
        flood.Stop();
        replay.Finish();
        EXPECT_EQ(result.exitStatus, 1) << result.standardError;
        bool lost = false;
        for (const LoggedEntry &entry : result.log)
            lost = lost || entry.text.rfind("The connection to the handheld was lost", 0) == 0;
        EXPECT_TRUE(lost) << result.output;
        std::set<MapIdentity> maps = MapsIn(sandbox.app());
        KnownMaps known;
        LearnLibrary(sandbox.app(), &known);
        EXPECT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});
    }
}

// Sessions of every kind that end before a HotSync: gone at once, garbage,
// half an opening, a whole opening and then gone. After a thousand of them
// a service that keeps listening holds the descriptors it held after the
// first hundred, and hardly more memory; it still serves a handheld, and
// its exit status counts no hostile session; its --log file is not held
// open behind any of them.
TEST(HostilePeers, AThousandHostileSessionsLeaveTheListenersResourcesFlat) {
    const int WARM_UP = 100;
    const int SESSIONS = 1000;
    for (const char *transport : TCP_TRANSPORTS) {
        SCOPED_TRACE(transport);
        SyncSandbox sandbox;
        sandbox.SetVariable(WithoutSanitizerQuarantine());
        ListeningSync listening(&sandbox);
        listening.ListenOnTcp(transport, {"--keep-listening"});
        const std::string opening = OpeningBytes(transport);
        const std::vector<std::function<void(int)>> kinds = {
            [](int fd) { close(fd); },
            [](int fd) { SendAndHangUp(fd, std::string(300, '\xbe')); },
            [&opening](int fd) { SendAndHangUp(fd, opening.substr(0, opening.size() / 2)); },
            [transport](int fd) {
                HandheldReplay replay(FramingOf(transport), fd);
                replay.AnswerInstead([](const std::string &, std::string *answer) {
                    answer->clear(); // gone at the first request
                    return true;
                });
                replay.Start();
                replay.Finish();
            },
        };
        // The server says it waits again after each session that came
        // through its opening (the last kind) and each HotSync: once it has
        // said so after the handheld's, it is through with all before.
        const size_t OPENED = kinds.size() - 1;
        int waits = 1;
        auto settled = [&] {
            EXPECT_TRUE(listening.AwaitError("Waiting for a HotSync on ", waits, 60)) << waits;
            return std::make_pair(CountOpenDescriptors(listening.pid()), ResidentKib(listening.pid()));
        };
        std::pair<long, long> after;
        for (int session = 1; session <= SESSIONS; ++session) {
            int fd = ConnectToLocalPort(listening.port());
            kinds[session % kinds.size()](fd);
            waits += session % kinds.size() == OPENED;
            if (session == WARM_UP) {
                ASSERT_EQ(LegitimateHotSync(transport, listening.port()), "");
                ++waits;
                after = settled();
            }
        }
        EXPECT_EQ(LegitimateHotSync(transport, listening.port()), "");
        ++waits;
        std::pair<long, long> now = settled();
        EXPECT_EQ(now.first, after.first) << "descriptors held, against those after " << WARM_UP << " sessions";
        EXPECT_LT(now.second - after.second, 4096) << "KiB more than after " << WARM_UP << " sessions";
        listening.Signal(SIGTERM);
        SyncResult result = listening.End(60);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError.substr(0, 2000);
        EXPECT_EQ(MapsIn(sandbox.app()).size(), RECORDED_MAPS);
    }
}

} // namespace
