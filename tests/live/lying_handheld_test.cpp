// veltrin-sync --listen and the recorded handheld made to lie (answers the
// test writes by hand in the published DLP form: the request's function with
// its high bit, the argument count, the 16-bit error code, the arguments): an
// answer to another record than the one asked, an End of Sync answered with
// an error, and peers that fail after their opening while a service keeps
// listening.
#include "support/hotsync/handheld_replay.h"
#include "support/hotsync/read_veltrin.h"
#include "support/library_check.h"
#include "support/listening_sync.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

const char READ_USER_INFO = 0x10;
const char READ_RECORD = 0x20;
const char END_OF_SYNC = 0x2f;
const char TWINS[] = "You have two Veltrins with the same names";

// The recorded answer to the first record read.
std::string FirstRecordAnswer() {
    for (const RecordedExchange &exchange : ReadVeltrinExchanges())
        if (!exchange.request.empty() && exchange.request[0] == READ_RECORD)
            return exchange.answer;
    ADD_FAILURE() << "the recording reads no record";
    return "";
}

// An answer without arguments carrying the error code.
std::string ErrorAnswer(char function, unsigned error) {
    return std::string{(char)(function | 0x80), 0, (char)(error >> 8), (char)error};
}

class LyingHandheld : public ::testing::Test {
  protected:
    // One HotSync of the recorded handheld with the lies of answer.
    void HotSync(const HandheldReplay::Answerer &answer) {
        HandheldReplay replay(ReplayFraming::NetSync, ConnectToLocalPort(listening.port()));
        replay.AnswerInstead(answer);
        replay.Start();
        replay.Finish();
    }

    SyncSandbox sandbox;
    ListeningSync listening{&sandbox};
};

// The fault as it was found: a handheld that answers every record read with
// the same record gave one map and five refusals of "twins". An answer that
// names another record than the one asked is garbled: the HotSync fails, and
// the map read once is not refused as a twin of itself.
TEST_F(LyingHandheld, AnAnswerForAnotherRecordIsNotTakenForTheOneAsked) {
    const std::string first = FirstRecordAnswer();
    listening.ListenOnTcp("net", {"--wait", "20"});
    HotSync([&first](const std::string &request, std::string *answer) {
        if (request[0] != READ_RECORD)
            return false;
        *answer = first;
        return true;
    });
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    int garbled = 0;
    for (const LoggedEntry &entry : result.log) {
        EXPECT_EQ(entry.text.find(TWINS), std::string::npos) << entry.text;
        garbled += entry.text.find("The handheld's answer to reading record ") == 0 &&
                   entry.text.find(" was garbled.") != std::string::npos;
    }
    EXPECT_EQ(garbled, 5) << result.output;
    EXPECT_EQ(MapsIn(sandbox.app()).size(), 1u);
    EXPECT_NE(result.standardError.find("veltrin-sync: HotSync failed: 1 map converted"), std::string::npos)
        << result.standardError;
}

// The fault as it was found: the handheld refused the end of the sync, and
// the HotSync still ended "finished".
TEST_F(LyingHandheld, AnEndOfSyncAnsweredWithAnErrorFailsTheHotSync) {
    listening.ListenOnTcp("net", {"--wait", "20"});
    HotSync([](const std::string &request, std::string *answer) {
        if (request[0] != END_OF_SYNC)
            return false;
        *answer = ErrorAnswer(END_OF_SYNC, 1);
        return true;
    });
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    EXPECT_NE(result.standardError.find("veltrin-sync: HotSync failed: 6 maps converted"), std::string::npos)
        << result.standardError;
    bool told = false;
    for (const LoggedEntry &entry : result.log)
        told = told || entry.text == "The handheld answered \"system error\" (error 1) to the end of the HotSync.";
    EXPECT_TRUE(told) << result.output;
}

// The fault as it was found: under --keep-listening any peer that came
// through the opening and then failed turned the exit status to 1. Only the
// HotSyncs that reached the conduit count.
TEST_F(LyingHandheld, PeersThatFailBeforeTheConduitDoNotFailAServiceThatKeepsListening) {
    listening.ListenOnTcp("net", {"--keep-listening"});
    // Hangs up at the first request; then tells no user.
    HotSync([](const std::string &, std::string *answer) {
        answer->clear();
        return true;
    });
    HotSync([](const std::string &request, std::string *answer) {
        if (request[0] != READ_USER_INFO)
            return false;
        *answer = ErrorAnswer(READ_USER_INFO, 0);
        return true;
    });
    HotSync([](const std::string &, std::string *) { return false; });
    ASSERT_TRUE(listening.AwaitError("Waiting for a HotSync on ", 4)) << sandbox.StartedError();
    listening.Signal(SIGTERM);
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(MapsIn(sandbox.app()).size(), 6u);
}

} // namespace
