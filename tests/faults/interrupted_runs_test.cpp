// A HotSync that converts the three maps of a library again, with new content,
// stopped at every one of its file operations: killed there (nothing after it
// reaches the disk), or cut off by a power failure (nothing that was not
// flushed to the disk survives). Right after the stop every map still has a
// copy whose picture, XML file and page are whole. Each stop is followed by a
// HotSync after the maps were deleted on the handheld, so that nothing can be
// mended from it. Every map must then be there once and complete, its
// picture and XML file of one version: the newest written so far (a kill) or
// flushed so far (a power cut); and no refusal of twins may be logged for the
// copies the stopped HotSync left. The HotSync that completes a stopped one
// is stopped at every operation too, and a HotSync with nothing to convert
// still leaves the library complete.
#include "desktop/copy_journal.h"
#include "platform/hotsync_log.h"
#include "platform/posix/files/file_fault_control.h"
#include "platform/posix/sync/folder_sync_backend.h"
#include "support/conduit_fixture.h"
#include "support/library_check.h"
#include "support/log_lines.h"
#include "support/test_support.h"
#include "tools/handheld_folder_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char OLD_MAPS[] =
    "map \"Cats\"\nauthor \"Bob\"\ncreated 2001-12-11 15:07\nnode a 10 10 \"Cat\"\nnode b 80 40 \"Rat\"\nlink a b\n"
    "map \"Dogs\"\nauthor \"Al\"\ncreated 2002-01-05 08:00\nnode a 10 10 \"Dog\"\n"
    "map \"Owls\"\nauthor \"Ann\"\ncreated 2003-07-01 21:30\nnode a 10 10 \"Owl\"\n";
// The same three maps, edited on the handheld.
const char NEW_MAPS[] =
    "map \"Cats\"\nauthor \"Bob\"\ncreated 2001-12-11 15:07\nnode a 10 10 \"Cat\"\nnode b 80 40 \"Mouse\"\n"
    "link a b \"chases\"\n"
    "map \"Dogs\"\nauthor \"Al\"\ncreated 2002-01-05 08:00\nnode a 10 10 \"Dog\"\nnode b 60 60 \"Bone\"\nlink a b\n"
    "map \"Owls\"\nauthor \"Ann\"\ncreated 2003-07-01 21:30\nnode a 40 10 \"Owl\"\n";
// What the handheld holds once the three are deleted on it.
const char OTHER_MAP[] = "map \"Moon\"\nauthor \"Kim\"\ncreated 2005-05-05 05:05\nnode a 10 10 \"Moon\"\n";

const char REFUSAL[] = "You have two Veltrins with the same names";

enum Version { VERSION_OLD, VERSION_NEW };

class InterruptedRunsTest : public ConduitTest {
  protected:
    // The versions' whole files, learnt from HotSyncs that went well; the
    // library of the old versions; the replacing HotSync's operations.
    void SetUp() override {
        ConduitTest::SetUp();
        MakeHandheldIn(oldMaps_, OLD_MAPS);
        MakeHandheldIn(newMaps_, NEW_MAPS);
        MakeHandheldIn(otherMap_, OTHER_MAP);
        MakeHandheldIn(noMaps_, "");
        MakeHandheldIn(noDatabase_, "");
        std::filesystem::remove(noDatabase_.file("VeltrinDB.pdb"));
        ASSERT_EQ(SyncWith(oldMaps_).back(), DONE);
        LearnLibrary(App(), &known_[VERSION_OLD]);
        before_ = ReadFolderFiles(App());
        for (const auto &[file, map] : ReadDataFolderMaps(Data()).pictures)
            maps_.insert(map);
        ASSERT_EQ(maps_.size(), 3u);

        ResetFileOperations();
        RecordFileOperations(true);
        ASSERT_EQ(SyncWith(newMaps_).back(), DONE);
        operations_ = FileOperationCount();
        for (unsigned long k = 1; k <= operations_; ++k)
            described_.push_back(DescribeFileOperation(k));
        RecordFileOperations(false);
        ResetFileOperations();
        LearnLibrary(App(), &known_[VERSION_NEW]);
        for (const auto &[file, map] : ReadDataFolderMaps(Data()).pictures)
            newPictures_[map] = file;
        ASSERT_EQ(newPictures_.size(), 3u);
        ASSERT_EQ(SyncWith(otherMap_).back(), DONE);
        for (const auto &[file, map] : ReadDataFolderMaps(Data()).pictures)
            all_.insert(map);
        ASSERT_EQ(all_.size(), 4u);
        LearnLibrary(App(), &everyVersion_);
        for (const KnownMaps &version : known_) {
            for (const auto &[map, files] : version.pictures)
                everyVersion_.pictures[map].insert(files.begin(), files.end());
            for (const auto &[map, files] : version.models)
                everyVersion_.models[map].insert(files.begin(), files.end());
        }
    }

    void MakeHandheldIn(const TempFolder &folder, const char *description) {
        HandheldDescription handheld;
        std::string error;
        ASSERT_TRUE(ParseHandheldDescription(description, &handheld, &error)) << error;
        ASSERT_TRUE(WriteHandheldFolder(handheld, folder.path(), &error)) << error;
    }

    Log SyncWith(const TempFolder &handheld) {
        SetHandheldFolder(handheld.path().c_str());
        ClearLog();
        Sync();
        return LoggedEntries();
    }

    // The first operation of the replacing HotSync that is described so.
    unsigned long FindOperation(const std::string &description) const {
        for (unsigned long k = 1; k <= operations_; ++k)
            if (described_[k - 1] == description)
                return k;
        ADD_FAILURE() << "no operation \"" << description << "\"";
        return 0;
    }

    // The operation after which the new picture of the map stands.
    unsigned long NewPictureOperation(const MapIdentity &map) const {
        const std::string &file = newPictures_.at(map);
        return FindOperation("rename " + file + ".unfinished " + file);
    }

    // What is wrong with the library, and with the log of the HotSync that
    // followed the stopped one, when each map should hold the version given.
    std::vector<std::string> Problems(const Log &log, const std::map<MapIdentity, Version> &expected) {
        std::vector<std::string> problems;
        if (log.empty() || !(log.back() == DONE))
            problems.push_back("the HotSync after did not end well:\n" + LoggedLines(log));
        for (const LoggedEntry &entry : log)
            if (entry.text.find(REFUSAL) != std::string::npos)
                problems.push_back("a refusal of twins was logged");
        std::map<MapIdentity, std::vector<std::string>> copies;
        for (const auto &[file, map] : ReadDataFolderMaps(Data()).pictures)
            copies[map].push_back(file);
        for (const auto &[map, version] : expected) {
            if (copies[map].size() != 1) {
                problems.push_back(Describe(map) + " is there " + std::to_string(copies[map].size()) + " times");
                continue;
            }
            std::string stem = copies[map][0].substr(0, copies[map][0].rfind('.'));
            const KnownMaps &known = known_[version];
            bool picture = known.pictures.at(map).count(ReadWholeFile(Data() + "/" + stem + ".png")) > 0;
            bool model = known.models.at(map).count(ReadWholeFile(Data() + "/" + stem + ".xml")) > 0;
            if (!picture || !model)
                problems.push_back(Describe(map) + " lacks its " + (version == VERSION_NEW ? "newest" : "old") +
                                   (picture ? " XML file" : " picture"));
        }
        for (const std::string &problem : LibraryProblems(App(), all_, everyVersion_))
            problems.push_back(problem);
        return problems;
    }

    // Stops the replacing HotSync at every operation, as stop() says, then
    // syncs the handheld without the three maps and checks the library. The
    // HotSync after depends on nothing but the library it finds, so each
    // library a stop leaves is checked once for each outcome expected of it.
    template <typename Stop, typename Survivor>
    void StopAtEveryOperation(const char *how, Stop stop, Survivor survivor) {
        ASSERT_GT(operations_, 50u);
        int failures = 0;
        std::set<std::string> checked;
        for (unsigned long k = 1; k <= operations_ && failures < 5; ++k) {
            WriteFolderFiles(App(), before_);
            stop(k, [this] { SyncWith(newMaps_); });
            std::vector<std::string> problems = LostMaps(App(), maps_, everyVersion_);
            std::map<MapIdentity, Version> expected;
            std::string state;
            for (const MapIdentity &map : maps_) {
                expected[map] = survivor(map, k);
                state += expected[map] == VERSION_NEW ? 'n' : 'o';
            }
            for (const auto &[path, bytes] : ReadFolderFiles(App()))
                state += path + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
            if (!checked.insert(state).second && problems.empty())
                continue;
            Log after = SyncWith(otherMap_);
            for (const std::string &problem : Problems(after, expected))
                problems.push_back(problem);
            if (problems.empty())
                continue;
            ++failures;
            std::string text;
            for (const std::string &problem : problems)
                text += "  " + problem + "\n";
            ADD_FAILURE() << how << " at operation " << k << " of " << operations_ << " (" << described_[k - 1]
                          << "):\n"
                          << text;
        }
        std::printf("%s at each of %lu operations, %zu libraries left\n", how, operations_, checked.size());
    }

    TempFolder oldMaps_;
    TempFolder newMaps_;
    TempFolder otherMap_;
    TempFolder noMaps_;     // a database without records
    TempFolder noDatabase_; // no database at all
    FolderFiles before_;
    KnownMaps known_[2];
    KnownMaps everyVersion_;
    std::set<MapIdentity> maps_;
    std::set<MapIdentity> all_;
    std::map<MapIdentity, std::string> newPictures_;
    unsigned long operations_ = 0;
    std::vector<std::string> described_;
};

// The fault as it was found: a map edited on the handheld, the HotSync
// stopped just after its new picture is written, the map then deleted on
// the handheld. The next HotSync kept the old copy and deleted the new one.
TEST_F(InterruptedRunsTest, AMapEditedAndDeletedOnTheHandheldKeepsItsNewestCopy) {
    MapIdentity cats{"Cats", "Bob", 0};
    for (const MapIdentity &map : maps_)
        if (map.name == "Cats")
            cats = map;
    unsigned long written = NewPictureOperation(cats);
    WriteFolderFiles(App(), before_);
    ResetFileOperations();
    FailFileOperationsFrom(written + 1, EIO, ALL_FILE_OPERATIONS);
    SyncWith(newMaps_);
    ResetFileOperations();
    Log after = SyncWith(otherMap_);
    std::map<MapIdentity, Version> expected;
    for (const MapIdentity &map : maps_)
        expected[map] = map == cats || NewPictureOperation(map) < written ? VERSION_NEW : VERSION_OLD;
    EXPECT_EQ(Problems(after, expected), std::vector<std::string>{});
}

TEST_F(InterruptedRunsTest, AKillAtAnyOperationKeepsTheNewestCopyOfEveryMap) {
    StopAtEveryOperation(
        "killed",
        [](unsigned long k, auto sync) {
            ResetFileOperations();
            FailFileOperationsFrom(k, EIO, ALL_FILE_OPERATIONS);
            sync();
            ResetFileOperations();
        },
        [this](const MapIdentity &map, unsigned long k) {
            return NewPictureOperation(map) < k ? VERSION_NEW : VERSION_OLD;
        });
}

// The new copies reach the disk in one flush of the data folder, after each
// of their files was flushed: before it, a power cut leaves the old copies;
// after it, the new ones.
TEST_F(InterruptedRunsTest, APowerCutAtAnyOperationKeepsEveryMapWithItsNewestCopyOnTheDisk) {
    unsigned long flushed = FindOperation("flush folder " + Data());
    StopAtEveryOperation(
        "power cut",
        [this](unsigned long k, auto sync) {
            StartPowerCutSimulation(App().c_str());
            ResetFileOperations();
            FailFileOperationsFrom(k, EIO, ALL_FILE_OPERATIONS);
            sync();
            ResetFileOperations();
            SimulatePowerCut();
            StopPowerCutSimulation();
        },
        [flushed](const MapIdentity &, unsigned long k) { return flushed < k ? VERSION_NEW : VERSION_OLD; });
}

// The fault as it was found: the HotSync after a stopped one deleted the older
// copies for new ones that had no page yet, and was stopped in turn before it
// wrote the pages; a HotSync of a handheld without maps then ended well and
// left the maps without pages, the index linking to them, and the journal.
// Here every library a kill of the replacing HotSync leaves with its journal
// is completed by a HotSync killed at each operation of the completion and
// at the first one after it; every map
// must keep a whole copy with its page, and a HotSync that finds nothing to
// convert (a database without records, or none) must then leave the library
// complete.
TEST_F(InterruptedRunsTest, AKillWhileAStoppedHotSyncIsCompletedLeavesEveryMapWithItsPage) {
    const std::string journal = "Data/" COPY_JOURNAL_NAME;
    std::vector<FolderFiles> stopped;
    std::set<std::string> shapes;
    for (unsigned long k = 1; k <= operations_; ++k) {
        WriteFolderFiles(App(), before_);
        ResetFileOperations();
        FailFileOperationsFrom(k, EIO, ALL_FILE_OPERATIONS);
        SyncWith(newMaps_);
        ResetFileOperations();
        FolderFiles left = ReadFolderFiles(App());
        std::string shape = left.count(journal) > 0 ? left[journal] : "";
        for (const auto &[path, bytes] : left)
            shape += path + '\0';
        if (left.count(journal) > 0 && shapes.insert(shape).second)
            stopped.push_back(left);
    }
    ASSERT_FALSE(stopped.empty());
    const TempFolder *const empties[] = {&noMaps_, &noDatabase_};
    int failures = 0;
    unsigned long kills = 0;
    std::set<FolderFiles> checked;
    for (size_t s = 0; s < stopped.size() && failures < 5; ++s) {
        // The completion ends with the removal of the journal; the run after
        // it is a HotSync of a whole library, which the sweeps above stop.
        WriteFolderFiles(App(), stopped[s]);
        ResetFileOperations();
        RecordFileOperations(true);
        SyncWith(otherMap_);
        unsigned long operations = FileOperationCount();
        for (unsigned long k = 1; k <= FileOperationCount(); ++k)
            if (DescribeFileOperation(k) == "remove " COPY_JOURNAL_NAME) {
                operations = k + 1;
                break;
            }
        RecordFileOperations(false);
        for (unsigned long k = 1; k <= operations && failures < 5; ++k) {
            WriteFolderFiles(App(), stopped[s]);
            ResetFileOperations();
            FailFileOperationsFrom(k, EIO, ALL_FILE_OPERATIONS);
            SyncWith(otherMap_);
            ResetFileOperations();
            ++kills;
            std::vector<std::string> problems = LostMaps(App(), maps_, everyVersion_);
            FolderFiles left = ReadFolderFiles(App());
            if (problems.empty() && !checked.insert(left).second)
                continue;
            std::set<MapIdentity> expected = maps_;
            for (const MapIdentity &map : MapsIn(App()))
                expected.insert(map);
            for (const TempFolder *empty : empties) {
                WriteFolderFiles(App(), left);
                Log mended = SyncWith(*empty);
                std::string which = empty == &noMaps_ ? "no record" : "no database";
                if (mended.empty() || !(mended.back() == DONE))
                    problems.push_back("the HotSync of " + which + " did not end well:\n" + LoggedLines(mended));
                for (const std::string &problem : LibraryProblems(App(), expected, everyVersion_))
                    problems.push_back("after the HotSync of " + which + ": " + problem);
            }
            if (problems.empty())
                continue;
            ++failures;
            std::string text;
            for (const std::string &problem : problems)
                text += "  " + problem + "\n";
            ADD_FAILURE() << "library " << s << " of " << stopped.size() << ", completed and killed at operation "
                          << k << " of " << operations << ":\n"
                          << text;
        }
    }
    std::printf("%zu libraries with a journal, their completion killed %lu times, %zu libraries left\n",
                stopped.size(), kills, checked.size());
}

} // namespace
