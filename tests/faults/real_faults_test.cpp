// HotSyncs through veltrin-sync on folders that really fail: a read-only data
// folder, files where folders should be, a full file system, a handheld that
// cannot be read. Each session says what failed, loses nothing, and a normal
// HotSync mends the library once the fault is gone. The superuser may write
// anywhere, so as the superuser veltrin-sync runs without that privilege.
#include "platform/hotsync_log.h"
#include "support/handheld_descriptions.h"
#include "support/log_lines.h"
#include "support/library_check.h"
#include "support/png_fixtures.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs veltrin-sync as a user whom file permissions bind.
void BindByPermissions(SyncSandbox *sandbox) {
    if (geteuid() == 0)
        sandbox->SetCommandPrefix("setpriv --bounding-set=-dac_override,-dac_read_search --");
}

class RealFaultsTest : public ::testing::Test {
  protected:
    // A library of Cats and Dogs, and the whole files of every map the tests
    // sync, learnt from HotSyncs that went well.
    void SetUp() override {
        SyncSandbox clean;
        clean.MakeHandheld(std::string(CATS) + DOGS + FISH);
        ASSERT_EQ(clean.Sync().exitStatus, 0);
        LearnLibrary(clean.app(), &known);
        sandbox.MakeHandheld(std::string(CATS) + DOGS);
        ASSERT_EQ(sandbox.Sync().exitStatus, 0);
        LearnLibrary(sandbox.app(), &known);
        before = MapsIn(sandbox.app());
        ASSERT_EQ(before.size(), 2u);
        BindByPermissions(&sandbox);
    }

    SyncSandbox sandbox;
    KnownMaps known;
    std::set<MapIdentity> before;
};

TEST_F(RealFaultsTest, AReadOnlyDataFolderGivesUpTheNewMapsKeepsTheLibraryAndFails) {
    // The pages of the maps already there hold their text and are left as
    // they are, so only the maps to be written are given up; since they did
    // not reach the desktop, the HotSync fails.
    sandbox.MakeHandheld(std::string(CATS) + FISH);
    FolderFiles library = ReadFolderFiles(sandbox.app());
    fs::permissions(sandbox.data(), fs::perms::owner_read | fs::perms::owner_exec);
    SyncResult result = sandbox.Sync();
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    // The journal of the new copies is the first file that cannot be made.
    const LoggedEntry noFile = Error("We can't create the file for your Veltrin.", EACCES);
    EXPECT_EQ(result.log, (Log{START, FAST, noFile, Skipped("Cats", "Bob"), noFile, Skipped("Fish", "Kim"),
                               REPORT, FAILED}));
    EXPECT_EQ(ReadFolderFiles(sandbox.app()), library);

    fs::permissions(sandbox.data(), fs::perms::owner_all);
    EXPECT_EQ(sandbox.Sync().exitStatus, 0);
    std::set<MapIdentity> all = before;
    std::set<MapIdentity> now = MapsIn(sandbox.app());
    all.insert(now.begin(), now.end());
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(LibraryProblems(sandbox.app(), all, known), std::vector<std::string>{});
}

TEST_F(RealFaultsTest, AFileWhereAFolderShouldBeStopsTheHotSync) {
    struct Case {
        const char *what;
        std::function<std::string(SyncSandbox &)> place; // answers the file's path
        LoggedEntry logged;
    };
    const Case cases[] = {
        {"a file for the data folder", [](SyncSandbox &s) { return s.data(); },
         Error("We're unable to make the data folder.", EEXIST)},
        {"a file for the images folder", [](SyncSandbox &s) { return s.app() + "/Images"; },
         Error("We're unable to make the images folder.", EEXIST)},
        {"a file for the application folder", [](SyncSandbox &s) { return s.app(); },
         Error("We're unable to make the application folder.", EEXIST)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.place(sandbox);
        fs::rename(file, file + ".away");
        WriteWholeFile(file, "a file of the user's");
        SyncResult result = sandbox.Sync();
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_EQ(result.log, (Log{START, FAST, c.logged, REPORT, FAILED}));
        EXPECT_EQ(ReadWholeFile(file), "a file of the user's");

        fs::remove(file);
        fs::rename(file + ".away", file);
        EXPECT_EQ(sandbox.Sync().exitStatus, 0);
        EXPECT_EQ(LibraryProblems(sandbox.app(), before, known), std::vector<std::string>{});
    }
}

TEST_F(RealFaultsTest, ASettingsFileNamingAFileStopsTheHotSync) {
    TempFolder elsewhere;
    std::string file = elsewhere.file("notes.txt");
    WriteWholeFile(file, "a file of the user's");
    // --install refuses it; a settings file written by hand may still name it.
    EXPECT_EQ(sandbox.Run({"--install", file}).exitStatus, 2);
    fs::create_directories(sandbox.config() + "/Orvik");
    WriteWholeFile(sandbox.config() + "/Orvik/Veltrin.conf", "folder=" + file + "\n");
    SyncResult result = sandbox.Run({sandbox.handheld()}, true);
    EXPECT_EQ(result.exitStatus, 1) << result.output;
    EXPECT_EQ(result.log, (Log{START, FAST, Error("We're unable to make the application folder.", EEXIST), REPORT,
                               FAILED}));
    EXPECT_EQ(ReadWholeFile(file), "a file of the user's");
    EXPECT_EQ(SyncSandbox::FilesIn(elsewhere.path()), std::vector<std::string>{"notes.txt"});
}

TEST_F(RealFaultsTest, AHandheldThatCannotBeReadStopsTheHotSyncBeforeTheDesktop) {
    struct Case {
        const char *what;
        std::string locked; // made unreadable
    };
    const Case cases[] = {
        {"the handheld folder", sandbox.handheld()},
        {"the database file", sandbox.handheld() + "/VeltrinDB.pdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FolderFiles library = ReadFolderFiles(sandbox.app());
        fs::permissions(c.locked, fs::perms::none);
        SyncResult result = sandbox.Sync();
        fs::permissions(c.locked, fs::perms::owner_all);
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_EQ(result.log, (Log{START, FAST, Error("We can't read data from the handheld.", 0x4101), REPORT,
                                   FAILED}));
        EXPECT_EQ(ReadFolderFiles(sandbox.app()), library);
    }
}

// Files in the data folder that are no map pictures stop nothing: each is
// named once in the log with the reason and left as it is, and the new maps
// of the handheld are copied as usual.
TEST_F(RealFaultsTest, UnusablePicturesInTheDataFolderArePassedOverAndNewMapsStillCome) {
    struct Odd {
        std::string name;
        std::function<void(const std::string &)> make;
        const char *why;
    };
    TextChunks chatty;
    for (int i = 0; i < 10000; ++i)
        chatty.push_back({"Comment", "one of many"});
    const std::string longName = std::string(40, 'L') + ".png";
    // In the order the folder is searched: by the upper-case names.
    const Odd odd[] = {
        {"Chatty.png", [&chatty](const std::string &path) { WriteTextPng(path, chatty); },
         "It is not a Veltrin picture, or it is damaged."},
        {"Device.png", [](const std::string &path) { fs::create_symlink("/dev/zero", path); }, "It is not a file."},
        {longName, [](const std::string &path) { WriteWholeFile(path, "x"); }, "Its name is too long for a Veltrin file."},
        {"Pipe.png", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "It is not a file."},
        {"Zero.png", [](const std::string &path) { WriteWholeFile(path, ""); }, "It is empty."},
    };
    for (const Odd &o : odd)
        o.make(sandbox.data() + "/" + o.name);
    std::string chattyBytes = ReadWholeFile(sandbox.data() + "/Chatty.png");
    sandbox.MakeHandheld(std::string(CATS) + DOGS + FISH);
    // A HotSync that waits for the pipe's writer is ended, and fails the test.
    sandbox.SetCommandPrefix("timeout 60");
    SyncResult result = sandbox.Sync();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    Log expected{START, FAST};
    for (const Odd &o : odd)
        expected.push_back(Error("We can't load information about the Veltrin file \"" + o.name +
                                     "\" on your computer. " + o.why + " We have left it as it is.",
                                 0));
    expected.push_back(DONE);
    EXPECT_EQ(result.log, expected);
    EXPECT_EQ(ReadWholeFile(sandbox.data() + "/Chatty.png"), chattyBytes);
    EXPECT_TRUE(fs::is_symlink(sandbox.data() + "/Device.png"));
    EXPECT_TRUE(fs::is_fifo(sandbox.data() + "/Pipe.png"));
    EXPECT_EQ(fs::file_size(sandbox.data() + "/Zero.png"), 0u);
    EXPECT_TRUE(FileExists(sandbox.data() + "/" + longName));

    for (const Odd &o : odd)
        fs::remove(sandbox.data() + "/" + o.name);
    std::set<MapIdentity> all = MapsIn(sandbox.app());
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(LibraryProblems(sandbox.app(), all, known), std::vector<std::string>{});
}

// A handheld database that never ends (a named pipe, a device) is refused at
// once, before anything is read from it, with the message of a database
// that cannot be read.
TEST_F(RealFaultsTest, AnEndlessHandheldDatabaseIsRefusedAtOnce) {
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const std::string &path) { fs::create_symlink("/dev/zero", path); }},
    };
    // A HotSync that waits or reads on is ended, and fails the test.
    sandbox.SetCommandPrefix("timeout 60");
    std::string database = sandbox.handheld() + "/VeltrinDB.pdb";
    fs::rename(database, database + ".saved");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FolderFiles library = ReadFolderFiles(sandbox.app());
        c.make(database);
        SyncResult result = sandbox.Sync();
        EXPECT_EQ(result.exitStatus, 1) << result.output;
        EXPECT_EQ(result.log, (Log{START, FAST, Error("We can't read data from the handheld.", 0x4111), REPORT,
                                   FAILED}));
        EXPECT_EQ(ReadFolderFiles(sandbox.app()), library);
        fs::remove(database);
    }
    fs::rename(database + ".saved", database);
}

// A file system of its own, mounted only for this test's processes (a mount
// namespace of their own), so that nothing stays mounted whatever happens.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string &folder, const std::string &size = "120k") : folder_(folder) {
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool Grow() { return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, "size=16m") == 0; }

  private:
    std::string folder_;
    bool mounted_ = false;
};

// Where no file system can be mounted, the full disk of the file operations
// test controls stands in (fault_points_test).
TEST(FullFileSystemTest, AFullDiskLosesNoMapAndTheNextHotSyncAfterRoomIsMadeMendsAll) {
    // The sample maps again and a hundred new ones: far more than fits.
    const std::string everything = std::string(CATS) + DOGS + FISH + ManyMaps(100);
    KnownMaps known;
    SyncSandbox clean;
    clean.MakeHandheld(everything);
    ASSERT_EQ(clean.Sync().exitStatus, 0);
    LearnLibrary(clean.app(), &known);
    std::set<MapIdentity> all = MapsIn(clean.app());
    ASSERT_EQ(all.size(), 103u);

    SyncSandbox sandbox;
    SmallFileSystem small(fs::path(sandbox.app()).parent_path().string());
    if (!small.mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    sandbox.MakeHandheld(std::string(CATS) + DOGS + FISH);
    ASSERT_EQ(sandbox.Sync().exitStatus, 0);
    std::set<MapIdentity> before = MapsIn(sandbox.app());
    ASSERT_EQ(before.size(), 3u);

    sandbox.MakeHandheld(everything);
    SyncResult full = sandbox.Sync();
    std::string context = LoggedLines(full.log);
    bool told = std::count(full.log.begin(), full.log.end(),
                           Error("We had problems writing the graphic for your Veltrin.", 0)) +
                    std::count(full.log.begin(), full.log.end(),
                               Error("We can't create the file for your Veltrin.", 0)) +
                    std::count(full.log.begin(), full.log.end(),
                               Error("We can't create the Zavezazev XML file for one of your Veltrins.", 0)) >
                0;
    EXPECT_TRUE(told) << context;
    EXPECT_EQ(SessionProblems(sandbox.app(), full.log, all, before), std::vector<std::string>{}) << context;
    EXPECT_EQ(LostMaps(sandbox.app(), before, known), std::vector<std::string>{}) << context;

    ASSERT_TRUE(small.Grow());
    SyncResult mended = sandbox.Sync();
    EXPECT_EQ(mended.exitStatus, 0) << mended.output;
    EXPECT_EQ(LibraryProblems(sandbox.app(), all, known), std::vector<std::string>{});
    // The mounted folder is left empty before it goes.
    fs::remove_all(sandbox.app());
}

// Fills the file system of folder up to room bytes left, with one file;
// false when it cannot.
bool LeaveRoom(const std::string &filler, unsigned long long room) {
    struct statvfs status;
    if (statvfs(fs::path(filler).parent_path().c_str(), &status) != 0)
        return false;
    unsigned long long free = (unsigned long long)status.f_bavail * status.f_frsize;
    if (free <= room)
        return true;
    int descriptor = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    bool filled = posix_fallocate(descriptor, 0, (off_t)(free - room)) == 0;
    close(descriptor);
    return filled;
}

// The fault as it was found: on a small file system a HotSync that converts
// every map again runs out of room part way, and so does the next; the
// completion of the first then deleted older copies whose replacements had
// no page yet, and the new pages could not be written. At each of many
// levels of room, every map keeps a whole copy with its page through both,
// and once room is made a HotSync with nothing to convert leaves the library
// complete.
TEST(FullFileSystemTest, AFullDiskAtAnyLevelLeavesEveryMapWithItsPage) {
    const int MAPS = 30;
    const int LEVELS = 18;
    SyncSandbox sandbox;
    std::string mounted = fs::path(sandbox.app()).parent_path().string();
    SmallFileSystem small(mounted, "16m");
    if (!small.mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    sandbox.MakeHandheld(ManyMaps(MAPS));
    KnownMaps known;
    ASSERT_EQ(sandbox.Sync().exitStatus, 0);
    LearnLibrary(sandbox.app(), &known);
    ASSERT_EQ(sandbox.Sync().exitStatus, 0);
    LearnLibrary(sandbox.app(), &known);
    std::set<MapIdentity> maps = MapsIn(sandbox.app());
    ASSERT_EQ(maps.size(), (size_t)MAPS);
    FolderFiles library = ReadFolderFiles(sandbox.app());
    // The room a whole new copy of the library takes, in the file system's pages.
    unsigned long long copy = 0;
    for (const auto &[path, bytes] : library)
        copy += (bytes.size() + 4095) / 4096 * 4096;

    const std::string filler = mounted + "/filler";
    for (int level = 0; level < LEVELS; ++level) {
        unsigned long long room = copy * level / (LEVELS - 1) / 4096 * 4096;
        SCOPED_TRACE("room for " + std::to_string(room / 1024) + " KiB");
        fs::remove(filler);
        WriteFolderFiles(sandbox.app(), library);
        ASSERT_TRUE(LeaveRoom(filler, room));
        for (int run = 1; run <= 2; ++run) {
            SyncResult full = sandbox.Sync();
            EXPECT_EQ(LostMaps(sandbox.app(), maps, known), std::vector<std::string>{})
                << "HotSync " << run << " on the full disk:\n" << full.output;
        }
        fs::remove(filler);
        sandbox.MakeHandheld("");
        SyncResult mended = sandbox.Sync();
        EXPECT_EQ(mended.exitStatus, 0) << mended.output;
        EXPECT_EQ(LibraryProblems(sandbox.app(), maps, known), std::vector<std::string>{});
        sandbox.MakeHandheld(ManyMaps(MAPS));
    }
    fs::remove_all(sandbox.app());
}

// A full disk told as a person can act on it: the conduit's lines stay as
// they have always been (Err #0), the system's words for the write that
// failed follow them, the
// maps given up the same way are told once, libpng says nothing of its own,
// and the summary gives the first error that failed the HotSync as its cause.
TEST(FullFileSystemTest, AFullDiskIsToldOnceWithTheSystemsWords) {
    SyncSandbox sandbox;
    SmallFileSystem small(fs::path(sandbox.app()).parent_path().string(), "300k");
    if (!small.mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    sandbox.MakeHandheld(ManyMaps(300));
    SyncResult full = sandbox.Sync();
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_EQ(full.output.find("libpng"), std::string::npos) << full.output;
    EXPECT_NE(full.standardOutput.find(" (Err #0)\n  No space left on device\n"), std::string::npos)
        << full.standardOutput;
    EXPECT_NE(full.standardOutput.find("\n... and the same for "), std::string::npos) << full.standardOutput;
    EXPECT_LT(std::count(full.standardOutput.begin(), full.standardOutput.end(), '\n'), 40) << full.standardOutput;
    // The cause is the first error of a map that did not reach the desktop.
    auto firstSkipped = std::find_if(full.log.begin(), full.log.end(), [](const LoggedEntry &entry) {
        return entry.text.rfind("> This error occurred while converting", 0) == 0;
    });
    ASSERT_NE(firstSkipped, full.log.begin());
    ASSERT_NE(firstSkipped, full.log.end());
    const std::string cause = (firstSkipped - 1)->text.substr(2);
    EXPECT_NE(cause.find("(Err #0)"), std::string::npos) << cause;
    EXPECT_NE(full.standardError.find("; cause: " + cause + ": No space left on device\n"), std::string::npos)
        << full.standardError;
    EXPECT_NE(full.standardError.find(" more maps left out\n"), std::string::npos) << full.standardError;
    fs::remove_all(sandbox.app());
}

} // namespace
