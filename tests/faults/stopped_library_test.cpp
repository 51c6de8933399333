// veltrin-sync on the library a HotSync stopped before its pages left: the
// files of a first HotSync, the pictures and XML files of the second's new
// copies beside them, and the second's journal naming those copies (written
// by hand), whole, damaged or replaced by something that is no file. The
// HotSync that follows completes it: every map once with its page, no map
// refused as a twin of its own older copy, the summary counting the maps it
// converted.
#include "support/handheld_descriptions.h"
#include "support/library_check.h"
#include "support/log_lines.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char JOURNAL[] = "Data/HotSync in progress.journal";
const char JOURNAL_HEADER[] = "Veltrin copies in progress 1\n";
const char TWINS[] = "You have two Veltrins with the same names";

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class StoppedLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.MakeHandheld(std::string(CATS) + DOGS + FISH);
        ASSERT_EQ(sandbox.Sync().exitStatus, 0);
        FolderFiles first = ReadFolderFiles(sandbox.app());
        LearnLibrary(sandbox.app(), &known);
        ASSERT_EQ(sandbox.Sync().exitStatus, 0);
        LearnLibrary(sandbox.app(), &known);
        maps = MapsIn(sandbox.app());
        ASSERT_EQ(maps.size(), 3u);
        stopped = first;
        for (const auto &[path, bytes] : ReadFolderFiles(sandbox.app()))
            if (first.count(path) == 0 && (EndsWith(path, ".png") || EndsWith(path, ".xml"))) {
                stopped[path] = bytes;
                if (EndsWith(path, ".png"))
                    journal += path.substr(path.find('/') + 1) + "\n";
            }
        ASSERT_EQ(stopped.size(), first.size() + 6) << "the second HotSync's copies take new names";
    }

    // The stopped library, with its journal as make leaves it.
    void PlaceStoppedLibrary(const std::function<void(const std::string &)> &make) {
        // What stood in the journal's place is never read as a file.
        std::error_code error;
        fs::remove_all(sandbox.app() + "/" + JOURNAL, error);
        WriteFolderFiles(sandbox.app(), stopped);
        make(sandbox.app() + "/" + JOURNAL);
    }

    // What is wrong after a HotSync that completed the stopped library.
    std::vector<std::string> Problems(const SyncResult &result, const std::string &summary) {
        std::vector<std::string> problems;
        if (result.exitStatus != 0)
            problems.push_back("exit status " + std::to_string(result.exitStatus) + ":\n" + result.output);
        for (const LoggedEntry &entry : result.log)
            if (entry.text.find(TWINS) != std::string::npos)
                problems.push_back("a map was refused as a twin");
        if (result.standardError.find(summary) == std::string::npos)
            problems.push_back("the summary does not say \"" + summary + "\":\n" + result.standardError);
        for (const std::string &problem : LibraryProblems(sandbox.app(), maps, known))
            problems.push_back(problem);
        return problems;
    }

    SyncSandbox sandbox;
    KnownMaps known;
    std::set<MapIdentity> maps;
    FolderFiles stopped;
    std::string journal; // the names of the second HotSync's pictures, a line each
};

// The summary counts the maps converted, though the completion freed the
// names they are written under again ("0 maps converted" when all were).
TEST_F(StoppedLibraryTest, TheHotSyncAfterCountsTheMapsItConverted) {
    PlaceStoppedLibrary([this](const std::string &path) { WriteWholeFile(path, JOURNAL_HEADER + journal); });
    EXPECT_EQ(Problems(sandbox.Sync(), "HotSync finished: 3 maps converted, 0 skipped, 0 refused"),
              std::vector<std::string>{});
}

// A journal that cannot be read is settled from the folder alone: no map is
// refused as the twin of its older copy, whether the handheld has maps to
// convert or none.
TEST_F(StoppedLibraryTest, AJournalThatCannotBeReadLeavesEveryMapOnceWithoutFalseTwins) {
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
    };
    const std::string header = JOURNAL_HEADER;
    const Case cases[] = {
        {"empty", [](const std::string &path) { WriteWholeFile(path, ""); }},
        {"cut short in its first line", [&](const std::string &path) { WriteWholeFile(path, header.substr(0, 5)); }},
        {"garbage", [](const std::string &path) { WriteWholeFile(path, std::string(1000, '\x7f')); }},
        {"sparse and larger than any journal",
         [&](const std::string &path) {
             WriteWholeFile(path, header + journal);
             fs::resize_file(path, 64ull << 20);
         }},
        {"a link to an endless device", [](const std::string &path) { fs::create_symlink("/dev/zero", path); }},
        {"a named pipe", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"an empty folder", [](const std::string &path) { fs::create_directory(path); }},
    };
    // A HotSync that waits for the pipe's writer is ended, and fails the test.
    sandbox.SetCommandPrefix("timeout 60");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sandbox.MakeHandheld(std::string(CATS) + DOGS + FISH);
        PlaceStoppedLibrary(c.make);
        EXPECT_EQ(Problems(sandbox.Sync(), "HotSync finished: 3 maps converted, 0 skipped, 0 refused"),
                  std::vector<std::string>{});
        sandbox.MakeHandheld("");
        PlaceStoppedLibrary(c.make);
        EXPECT_EQ(Problems(sandbox.Sync(), "HotSync finished: 0 maps converted, 0 skipped, 0 refused"),
                  std::vector<std::string>{});
    }
}

// A folder of the user's in the journal's place cannot be removed: the
// HotSync says which file stands in its way and stops, losing nothing; once
// it is moved, the next HotSync completes the library.
TEST_F(StoppedLibraryTest, AJournalThatCannotBeRemovedIsNamedAndNothingIsLost) {
    PlaceStoppedLibrary([](const std::string &path) {
        fs::create_directory(path);
        WriteWholeFile(path + "/notes.txt", "a file of the user's");
    });
    SyncResult stuck = sandbox.Sync();
    EXPECT_EQ(stuck.exitStatus, 1) << stuck.output;
    EXPECT_EQ(stuck.log, (Log{START, FAST,
                              Error("We can't remove \"HotSync in progress.journal\", which an interrupted HotSync "
                                    "left in your Veltrin Data folder. Please move it out of that folder.",
                                    ENOTEMPTY),
                              REPORT, FAILED}));
    EXPECT_EQ(LostMaps(sandbox.app(), maps, known), std::vector<std::string>{});
    EXPECT_EQ(ReadWholeFile(sandbox.app() + "/" + JOURNAL + "/notes.txt"), "a file of the user's");

    fs::rename(sandbox.app() + "/" + JOURNAL, sandbox.app() + "/notes");
    fs::remove_all(sandbox.app() + "/notes");
    EXPECT_EQ(Problems(sandbox.Sync(), "HotSync finished: 3 maps converted, 0 skipped, 0 refused"),
              std::vector<std::string>{});
}

} // namespace
