// --backup of a live HotSync, through veltrin-sync --listen and the recorded
// handheld made to lie (answers written by hand in the published DLP form):
// the record ids the handheld gave kept in the backup, a HotSync that fails
// leaving the backup of before whole, and a handheld of many large records
// written out as they come instead of held in memory. The backups are read
// back by the test's own reading of the database format: the header's count
// at byte 76, then per record an entry of its offset (4 bytes), attributes
// (1) and unique id (3).
#include "support/hotsync/handheld_replay.h"
#include "support/hotsync/read_veltrin.h"
#include "support/library_check.h"
#include "support/listening_sync.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char READ_RECORD = 0x20;
const char READ_OPEN_DB_INFO = 0x2b;
const char READ_APP_PREFERENCE = 0x34;

uint32_t BigEndian(const std::string &bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | (unsigned char)bytes[at + i];
    return value;
}

std::string BigEndianBytes(uint32_t value, int width) {
    std::string bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes += (char)(value >> (8 * i));
    return bytes;
}

// The record index a ReadRecord request asks for: after the function, the
// argument count, the argument's id and size, the database and a flag byte.
uint16_t RequestedIndex(const std::string &request) { return (uint16_t)BigEndian(request, 6, 2); }

// The recorded answer to this very request, or empty.
std::string RecordedAnswer(const std::string &request) {
    for (const RecordedExchange &exchange : ReadVeltrinExchanges())
        if (exchange.request == request)
            return exchange.answer;
    return "";
}

// A record answer: one argument (id 0x20, with its 2-byte size: marked 0x80,
// then a zero byte) of the record's unique id, index, size, attributes and
// category, then its data.
std::string RecordAnswer(uint32_t id, uint16_t index, const std::string &data) {
    std::string record = BigEndianBytes(id, 4) + BigEndianBytes(index, 2) + BigEndianBytes((uint32_t)data.size(), 2) +
                         std::string(1, '\x40') + std::string(1, '\0') + data;
    return std::string("\xa0\x01\x00\x00\xa0\x00", 6) + BigEndianBytes((uint32_t)record.size(), 2) + record;
}

// The answer to the count of the open database's records.
std::string CountAnswer(uint16_t count) { return std::string("\xab\x01\x00\x00\x20\x02", 6) + BigEndianBytes(count, 2); }

// A record database's entries, as the test reads the file.
struct BackupEntry {
    uint8_t attributes;
    uint32_t id;
    bool operator==(const BackupEntry &other) const { return attributes == other.attributes && id == other.id; }
};

// Only the head is read.
std::vector<BackupEntry> ReadEntries(const std::string &file) {
    std::ifstream stream(file, std::ios::binary);
    std::string head(78, '\0');
    std::vector<BackupEntry> entries;
    if (!stream.read(&head[0], (std::streamsize)head.size()))
        return entries;
    std::string list(8 * BigEndian(head, 76, 2), '\0');
    stream.read(&list[0], (std::streamsize)list.size());
    for (size_t at = 0; at + 8 <= (size_t)stream.gcount(); at += 8)
        entries.push_back(BackupEntry{(uint8_t)list[at + 4], BigEndian(list, at + 5, 3)});
    return entries;
}

class LiveBackup : public ::testing::Test {
  protected:
    // One HotSync with the options, of the recorded handheld with the lies
    // of answer; what veltrin-sync did. With peakKib, the most memory it held
    // during the HotSync, read while it waits for the next one.
    SyncResult HotSync(SyncSandbox *sandbox, const std::vector<std::string> &options,
                       const HandheldReplay::Answerer &answer, long *peakKib = nullptr) {
        ListeningSync listening(sandbox);
        std::vector<std::string> all = {"--wait", "20"};
        if (peakKib != nullptr)
            all.push_back("--keep-listening");
        all.insert(all.end(), options.begin(), options.end());
        listening.ListenOnTcp("net", all);
        HandheldReplay replay(ReplayFraming::NetSync, ConnectToLocalPort(listening.port()));
        replay.AnswerInstead(answer);
        replay.Start();
        replay.Finish();
        if (peakKib != nullptr) {
            EXPECT_TRUE(listening.AwaitError("Waiting for a HotSync on ", 2, 60)) << sandbox->StartedError();
            *peakKib = listening.PeakKibSoFar();
            listening.Signal(SIGTERM);
        }
        return listening.End();
    }

    static bool Truthful(const std::string &, std::string *) { return false; }

    TempFolder work;
};

// The fault as it was found: the backup numbered the records 1 to n.
TEST_F(LiveBackup, KeepsTheRecordIdsTheHandheldGave) {
    SyncSandbox sandbox;
    std::string backup = work.file("backup");
    SyncResult result = HotSync(&sandbox, {"--backup", backup}, [](const std::string &request, std::string *answer) {
        std::string recorded = RecordedAnswer(request);
        if (request[0] != READ_RECORD || recorded.empty())
            return false;
        *answer = recorded.substr(0, 8) + BigEndianBytes(0xabc000 + 7 * RequestedIndex(request), 4) + recorded.substr(12);
        return true;
    });
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::vector<BackupEntry> expected;
    for (uint32_t i = 0; i < 6; ++i)
        expected.push_back(BackupEntry{0x40, 0xabc000 + 7 * i});
    EXPECT_EQ(ReadEntries(backup + "/VeltrinDB.pdb"), expected);
}

// The fault as it was found: a HotSync whose link failed at the first record
// left a database of no record in the place of the good backup, and one
// refused as too old left the database of before beside its own
// preferences. A HotSync that failed leaves the backup of before as it was.
TEST_F(LiveBackup, AHotSyncThatFailedLeavesTheBackupOfBefore) {
    struct Case {
        const char *what;
        HandheldReplay::Answerer answer;
        const char *said;
    };
    const Case cases[] = {
        {"the handheld lost at the first record",
         [](const std::string &request, std::string *answer) {
             answer->clear();
             return request[0] == READ_RECORD;
         },
         "the HotSync failed"},
        {"the handheld's application too old",
         [](const std::string &request, std::string *answer) {
             std::string recorded = RecordedAnswer(request);
             if (request[0] != READ_APP_PREFERENCE || recorded.empty())
                 return false;
             *answer = recorded.substr(0, recorded.size() - 1) + "\x02";
             return true;
         },
         "the HotSync failed"},
    };
    SyncSandbox sandbox;
    std::string backup = work.file("backup");
    ASSERT_EQ(HotSync(&sandbox, {"--backup", backup}, Truthful).exitStatus, 0);
    FolderFiles good = ReadFolderFiles(backup);
    ASSERT_EQ(good.size(), 2u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SyncResult result = HotSync(&sandbox, {"--backup", backup}, c.answer);
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_EQ(ReadFolderFiles(backup), good);
        EXPECT_NE(result.standardError.find("veltrin-sync: the backup in " + backup + " was left as it was: " +
                                            c.said + "\n"),
                  std::string::npos)
            << result.standardError;
    }
}

// The fault as it was found: every record read was kept in memory, with or
// without --backup (4 GiB for a handheld of large records), and the backup
// made two more copies. Records that fit a handheld folder are written to the
// backup as they come; larger ones, which no folder HotSync would take, are
// left out of it with a warning; neither is held in memory.
TEST_F(LiveBackup, ManyLargeRecordsAreNotHeldInMemory) {
    struct Case {
        const char *what;
        size_t size;
        uint16_t count;
        bool kept; // in the backup
    };
    const Case cases[] = {
        {"records that fit a handheld folder", 18000, 6000, true},
        {"records too large for one", 60000, 1800, false},
    };
    const std::string noQuarantine = WithoutSanitizerQuarantine();
    long baseline = 0;
    {
        SyncSandbox sandbox;
        sandbox.SetVariable(noQuarantine);
        ASSERT_EQ(HotSync(&sandbox, {"--backup", work.file("small")}, Truthful, &baseline).exitStatus, 0);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data(c.size, 'x'); // no map: each is refused as invalid
        HandheldReplay::Answerer answer = [&c, &data](const std::string &request, std::string *reply) {
            if (request[0] == READ_OPEN_DB_INFO) {
                *reply = CountAnswer(c.count);
                return true;
            }
            if (request[0] != READ_RECORD)
                return false;
            *reply = RecordAnswer(100 + RequestedIndex(request), RequestedIndex(request), data);
            return true;
        };
        for (bool withBackup : {false, true}) {
            SCOPED_TRACE(withBackup ? "with --backup" : "without --backup");
            // A library of maps already: a handheld of nothing but records
            // that are no maps would otherwise leave none, and fail.
            SyncSandbox sandbox;
            sandbox.SetVariable(noQuarantine);
            ASSERT_EQ(HotSync(&sandbox, {}, Truthful).exitStatus, 0);
            std::string backup = work.file(std::string("backup-") + std::to_string(c.size));
            std::vector<std::string> options;
            if (withBackup)
                options.insert(options.end(), {"--backup", backup});
            long peak = 0;
            SyncResult result = HotSync(&sandbox, options, answer, &peak);
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_LT(peak - baseline, 40 * 1024) << "KiB more than a HotSync of six small maps; the records hold "
                                                  << c.size * c.count / 1024 << " KiB";
            if (!withBackup)
                continue;
            std::vector<BackupEntry> entries = ReadEntries(backup + "/VeltrinDB.pdb");
            EXPECT_EQ(entries.size(), c.kept ? c.count : 0u);
            if (c.kept) {
                EXPECT_EQ(fs::file_size(backup + "/VeltrinDB.pdb"), 78 + (8 + c.size) * c.count + 2);
                EXPECT_EQ(entries.back(), (BackupEntry{0x40, 100u + c.count - 1}));
            } else {
                EXPECT_NE(result.standardError.find("veltrin-sync: warning: the backup in " + backup + " leaves out " +
                                                    std::to_string(c.count) +
                                                    " records larger than a handheld folder takes (18178 bytes)\n"),
                          std::string::npos)
                    << result.standardError;
            }
        }
    }
}

} // namespace
