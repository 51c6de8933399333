// A whole live HotSync: the handheld's side of the recorded read-veltrin
// session played back to our server, over the serial stack, over NetSync,
// and over USB (the opening of each USB recording, through the bridge of a
// pair of bulk endpoints in memory), converts the six maps of the sample
// handheld into the same library, with the same log, as a HotSync of the
// sample handheld's folder; the requests are those of the recording, whole
// packets equal where the transaction ids are the same, and our opening is
// the recorded desktop's. A backup that cannot be written fails the
// HotSync. A handheld of another user is refused with nothing written.
#include "host_session.h"
#include "live_session.h"
#include "platform/hotsync_log.h"
#include "support/hotsync/handheld_replay.h"
#include "support/hotsync/read_veltrin.h"

#include "link/framing_choice.h"
#include "link/link_stop.h"
#include "link/usb/usb_bridge.h"
#include "platform/posix/settings/settings_file.h"
#include "platform/posix/sync/live_sync_backend.h"
#include "platform/posix/sync/sync_entry_points.h"
#include "support/hotsync/framing.h"
#include "support/hotsync/recordings.h"
#include "support/library_check.h"
#include "support/socket_usb_endpoints.h"
#include "support/test_support.h"
#include "tools/handheld_description.h"
#include "tools/handheld_folder_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

LinkTiming ReplayTiming() {
    LinkTiming timing;
    timing.ackTimeoutMs = 1000;
    timing.sendTries = 3;
    timing.replyTimeoutMs = 3000;
    timing.keepAliveMs = 3600 * 1000; // no keep-alive in between: the replay answers requests only
    return timing;
}

SyncOptions HotSyncOptions(const std::string &folder) {
    SyncOptions options;
    options.folder = folder;
    options.quiet = true;
    options.syncTypeGiven = true;
    options.syncType = 0;
    return options;
}

class LiveSession : public ::testing::Test {
  protected:
    TempFolder temp;
    ByteStream stream;
    DlpLink link;
    void SetUp() override {
        ResetHandheld();
        ClearLog();
        ClearSettingOverrides();
        ClearLinkStop();
    }
    void TearDown() override {
        CloseByteStream(&stream);
        DetachLiveHandheld();
        ResetHandheld();
        ClearSettingOverrides();
    }
    // Runs our server against the replay over a socket pair; answers the exit status.
    int LiveHotSync(ReplayFraming framing, SyncOptions options, HandheldReplay **replay) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        EXPECT_TRUE(AttachByteStream(fds[0], &stream));
        *replay = new HandheldReplay(framing, fds[1]);
        (*replay)->Start();
        LinkStatus opened = framing == ReplayFraming::Serial
                                 ? OpenSerialLink(&link, &stream, ReplayTiming(), 115200, false, DeadlineAfter(5000))
                                 : OpenNetworkLink(&link, &stream, ReplayTiming(), DeadlineAfter(5000));
        EXPECT_EQ(opened, LINK_OK);
        HostSession session;
        session.options = options;
        EXPECT_EQ(PrepareSession(&session), 0);
        bool conduitRan = false;
        int status = opened == LINK_OK ? RunLiveSession(&session, &link, "a replayed connection", &conduitRan) : -1;
        (*replay)->Finish();
        return status;
    }
    // Runs our server against the replay, opening as the USB recording does,
    // through the bridge of a handheld's bulk endpoints whose other side is
    // the replay; answers the exit status.
    int UsbHotSync(const std::string &recording, SyncOptions options, HandheldReplay **replay) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        *replay = new HandheldReplay(ReplayFraming::NetSync, fds[1], recording);
        (*replay)->Start();
        UsbTransport endpoints = SocketUsbEndpoints(&fds[0]);
        UsbBridge bridge;
        int linkFd = -1;
        std::string error;
        EXPECT_TRUE(StartUsbBridge(&bridge, endpoints, &linkFd, &error)) << error;
        EXPECT_TRUE(AttachByteStream(linkFd, &stream));
        uint8_t first = 0;
        EXPECT_EQ(PeekByte(&stream, &first, DeadlineAfter(5000)), LINK_OK);
        EXPECT_EQ(FramingOfFirstByte(first), LinkFraming::NetSync);
        LinkStatus opened = OpenNetworkLink(&link, &stream, ReplayTiming(), DeadlineAfter(5000));
        EXPECT_EQ(opened, LINK_OK);
        HostSession session;
        session.options = options;
        EXPECT_EQ(PrepareSession(&session), 0);
        bool conduitRan = false;
        int status = opened == LINK_OK ? RunLiveSession(&session, &link, "a replayed USB handheld", &conduitRan) : -1;
        (*replay)->Finish();
        CloseByteStream(&stream);
        StopUsbBridge(&bridge);
        close(fds[0]);
        return status;
    }
    // The same HotSync from the sample handheld's folder.
    std::vector<LoggedEntry> FolderHotSync(const std::string &library) {
        HandheldDescription sample;
        std::string error;
        EXPECT_TRUE(ParseHandheldDescription(
            ReadWholeFile(std::string(VELTRIN_SOURCE_DIR) + "/examples/sample-maps.txt"), &sample, &error));
        EXPECT_TRUE(WriteHandheldFolder(sample, temp.file("handheld"), &error)) << error;
        ResetHandheld();
        ClearLog();
        SyncOptions options = HotSyncOptions(library);
        options.handheld = temp.file("handheld");
        ClearSettingOverrides();
        EXPECT_EQ(RunHotSync(options), 0);
        return LoggedEntries();
    }
};

// Our requests in the order of our HotSync: the conduit checks the
// preference right after opening the database, before it counts.
std::vector<std::string> ExpectedRequests(const std::string &logText) {
    std::vector<std::string> requests = {"1201200400010004", "1000", "2e00", "1701200c008056656c7472696e444200",
                                         "3401200a56656c74000000028000", "2b01200101"};
    for (int i = 0; i < 6; ++i)
        requests.push_back("200121080100000" + std::to_string(i) + "0000ffff");
    requests.push_back("1901200101");
    size_t size = logText.size() + 1;
    std::string wrapper = size <= 255 ? "20" + ToHex(std::string(1, (char)size))
                                      : "a000" + ToHex(std::string{(char)(size >> 8), (char)size});
    requests.push_back("2a01" + wrapper + ToHex(logText) + "00");
    requests.push_back("2f0120020000");
    return requests;
}

// The HotSync log as the handheld's log gets it: a line per entry, the end as "OK ...".
std::string HandheldLog(const std::vector<LoggedEntry> &entries) {
    std::string text;
    for (const LoggedEntry &entry : entries) {
        if (entry.activity == 19)
            continue;
        text += (entry.activity == 20 ? "OK " : "") + entry.text + "\n";
    }
    return text;
}

TEST_F(LiveSession, TheRecordedHandheldOverTheSerialStackGetsTheLibraryOfAFolderHotSync) {
    HandheldReplay *replay = nullptr;
    int status = LiveHotSync(ReplayFraming::Serial, HotSyncOptions(temp.file("live")), &replay);
    std::unique_ptr<HandheldReplay> owned(replay);
    EXPECT_EQ(replay->failure, "");
    EXPECT_EQ(status, 0);
    std::vector<LoggedEntry> liveLog = LoggedEntries();
    EXPECT_EQ(replay->requests, ExpectedRequests(HandheldLog(liveLog)));

    // The opening and the requests under the recorded transaction ids are the
    // recorded desktop's packets byte for byte.
    const std::vector<std::string> &recorded = ReadVeltrinPackets(false);
    ASSERT_EQ(replay->opening.size(), 1u);
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), replay->opening[0]), recorded.end()) << "the init";
    size_t same = 0;
    for (const std::string &packet : replay->packets)
        for (const RecordedExchange &exchange : ReadVeltrinExchanges())
            if (exchange.transaction == (unsigned char)packet[8] && ToHex(exchange.request) == ToHex(packet.substr(14, packet.size() - 16))) {
                EXPECT_NE(std::find(recorded.begin(), recorded.end(), packet), recorded.end()) << ToHex(packet);
                ++same;
            }
    EXPECT_EQ(same, 6u); // system and user information, open conduit, open, close, end of sync

    std::vector<LoggedEntry> folderLog = FolderHotSync(temp.file("folder"));
    EXPECT_EQ(liveLog, folderLog);
    FolderFiles live = ReadFolderFiles(temp.file("live")), folder = ReadFolderFiles(temp.file("folder"));
    EXPECT_EQ(live, folder);
    EXPECT_EQ(ReadDataFolderMaps(temp.file("live") + "/Data").pictures.size(), 6u);
}

TEST_F(LiveSession, TheRecordedAnswersOverNetSyncGetTheSameLibrary) {
    HandheldReplay *replay = nullptr;
    int status = LiveHotSync(ReplayFraming::NetSync, HotSyncOptions(temp.file("live")), &replay);
    std::unique_ptr<HandheldReplay> owned(replay);
    EXPECT_EQ(replay->failure, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(replay->requests, ExpectedRequests(HandheldLog(LoggedEntries())));
    std::vector<std::string> desktop = NetSyncMessages(SentBy(LoadRecording("no-op-test.net"), false));
    ASSERT_EQ(replay->opening.size(), 2u);
    // The recorded desktop's, but for the address and port it named: a
    // socket pair has none.
    desktop[0].replace(30, 6, std::string(6, '\0'));
    EXPECT_EQ(ToHex(replay->opening[0].substr(6)), ToHex(desktop[0]));
    EXPECT_EQ(ToHex(replay->opening[1].substr(6)), ToHex(desktop[1]));
    FolderHotSync(temp.file("folder"));
    EXPECT_EQ(ReadFolderFiles(temp.file("live")), ReadFolderFiles(temp.file("folder")));
}

// The maps reached the library, but the handheld folder the user asked for
// could not be written: the HotSync did not do all it was asked to.
TEST_F(LiveSession, ABackupThatCannotBeWrittenFailsTheHotSync) {
    std::ofstream(temp.file("a-file")) << "not a folder";
    SyncOptions options = HotSyncOptions(temp.file("live"));
    options.backup = temp.file("a-file/handheld");
    HandheldReplay *replay = nullptr;
    testing::internal::CaptureStderr();
    int status = LiveHotSync(ReplayFraming::NetSync, options, &replay);
    std::string said = testing::internal::GetCapturedStderr();
    std::unique_ptr<HandheldReplay> owned(replay);
    EXPECT_EQ(replay->failure, "");
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("veltrin-sync: the backup of the handheld failed: cannot make the backup folder " +
                        temp.file("a-file/handheld") + ": "),
              std::string::npos)
        << said;
    EXPECT_EQ(ReadDataFolderMaps(temp.file("live") + "/Data").pictures.size(), 6u);
}

TEST_F(LiveSession, AHandheldOfAnotherUserIsRefusedOnBothSidesWithNothingWritten) {
    SyncOptions options = HotSyncOptions(temp.file("live"));
    options.user = "Ms. Rivera";
    HandheldReplay *replay = nullptr;
    testing::internal::CaptureStderr();
    int status = LiveHotSync(ReplayFraming::Serial, options, &replay);
    std::string said = testing::internal::GetCapturedStderr();
    std::unique_ptr<HandheldReplay> owned(replay);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(replay->failure, "");
    std::string refusal = "This computer does not take HotSyncs from this handheld. Nothing was synced.\n";
    EXPECT_EQ(replay->requests,
              (std::vector<std::string>{"1201200400010004", "1000",
                                        "2a0120" + ToHex(std::string(1, (char)(refusal.size() + 1))) + ToHex(refusal) +
                                            "00",
                                        "2f0120020003"}));
    EXPECT_EQ(said, "veltrin-sync: refused the HotSync of the handheld of \"Palm OS Emulator\": only the handheld of "
                    "\"Ms. Rivera\" is taken (--user); nothing was synced\n");
    EXPECT_FALSE(FileExists(temp.file("live") + "/Veltrin"));
    // The HotSync log holds the HotSync turned down, for --log.
    EXPECT_EQ(LoggedEntries(), (std::vector<LoggedEntry>{{LOG_SYNC_START, ""},
                                                        {LOG_ERROR, said.substr(14, said.size() - 15)},
                                                        {LOG_SYNC_FAILED, "HotSync failed"}}));
}

class UsbRecording : public LiveSession, public ::testing::WithParamInterface<const char *> {};

TEST_P(UsbRecording, ItsOpeningThroughTheBridgeGetsTheRecordedDesktopsAndTheLibraryOfAFolderHotSync) {
    HandheldReplay *replay = nullptr;
    int status = UsbHotSync(GetParam(), HotSyncOptions(temp.file("live")), &replay);
    std::unique_ptr<HandheldReplay> owned(replay);
    EXPECT_EQ(replay->failure, "");
    EXPECT_EQ(status, 0);
    std::vector<LoggedEntry> liveLog = LoggedEntries();
    EXPECT_EQ(replay->requests, ExpectedRequests(HandheldLog(liveLog)));
    std::vector<std::string> desktop = NetSyncMessages(SentBy(LoadRecording(GetParam()), false));
    ASSERT_EQ(replay->opening.size(), 2u);
    // The recorded desktop's, but for the address and port it named (its
    // own, over USB too): a USB connection has none.
    desktop[0].replace(30, 6, std::string(6, '\0'));
    EXPECT_EQ(ToHex(replay->opening[0].substr(6)), ToHex(desktop[0]));
    EXPECT_EQ(ToHex(replay->opening[1].substr(6)), ToHex(desktop[1]));
    std::vector<LoggedEntry> folderLog = FolderHotSync(temp.file("folder"));
    EXPECT_EQ(liveLog, folderLog);
    EXPECT_EQ(ReadFolderFiles(temp.file("live")), ReadFolderFiles(temp.file("folder")));
    EXPECT_EQ(ReadDataFolderMaps(temp.file("live") + "/Data").pictures.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Both, UsbRecording, ::testing::Values("read-db-test.usb", "write-db-test.usb"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('-')) == "read" ? "read_db_test" : "write_db_test";
                         });

} // namespace
