// What a run makes of the journal a stopped run left in the data folder: the
// new copies it names settled against the older copies of their maps, the
// leftovers of a copy whose picture never came removed, the pages of the
// maps kept written, a journal that cannot be read settled by the folder
// alone, and foreign lines touching nothing. The journals are written by
// hand.
#include "conduit/status.h"
#include "desktop/catalogue.h"
#include "desktop/copy_journal.h"
#include "desktop/desktop_folder.h"
#include "desktop/disk_flush.h"
#include "desktop/interrupted_run.h"
#include "pages/index_page.h"
#include "picture/png_map_file.h"
#include "platform/hotsync_log.h"
#include "support/png_fixtures.h"
#include "support/process_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const uint32_t T = 1008079509;
const char HEADER[] = "Veltrin copies in progress 1\n";

// What lies in the data folder before the run: a map's files, or a file.
struct Placed {
    const char *stem; // the map's files; with a null map, the one file of this name
    const char *map;  // the map's name, by Bob at time T; null for a plain file
    bool picture;
    bool page;
    bool xml;
    int minutesOld = 0; // how long ago the picture was written
};

std::set<std::string> FilesIn(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

class InterruptedRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(data);
        std::snprintf(AppFolder, sizeof AppFolder, "%s", app.path().c_str());
        ASSERT_EQ(chdir(data.c_str()), 0);
        ClearLog();
    }

    std::string DataFile(const std::string &name) const { return data + "/" + name; }

    void Place(const Placed &placed) {
        std::string stem = placed.stem;
        if (placed.map == nullptr) {
            WriteWholeFile(DataFile(stem), "a file of the user's");
            return;
        }
        if (placed.picture) {
            auto map = MakeTestMap(placed.map, "Bob", T);
            auto picture = MakeTestPicture(8, 8);
            ASSERT_EQ(WritePngMapFile(0, (stem + ".png").c_str(), map.get(), &picture->surface), RESULT_OK);
            fs::last_write_time(DataFile(stem + ".png"),
                                fs::file_time_type::clock::now() - std::chrono::minutes(placed.minutesOld));
        }
        if (placed.page)
            WriteWholeFile(DataFile(stem + ".html"), "page");
        if (placed.xml)
            WriteWholeFile(DataFile(stem + ".xml"), "model");
    }

    void PlaceAll(const std::vector<Placed> &placed) {
        for (const std::string &file : FilesIn(data))
            fs::remove_all(DataFile(file));
        fs::remove(app.file(INDEX_PAGE_NAME));
        for (const Placed &p : placed)
            Place(p);
    }

    // Scans the data folder and completes the stopped run, which must answer
    // result; answers the pictures of the desktop entries left.
    std::set<std::string> Complete(StepResult result = RESULT_OK) {
        ForgetWrittenFiles(); // the files placed, as a run begins
        DesktopFiles files{};
        EXPECT_EQ(CountDesktopMaps(&files), RESULT_OK);
        uint16_t desktopCount = (uint16_t)files.count;
        Catalogue catalogue{nullptr, 0, 0};
        EXPECT_EQ(AllocateCatalogue(desktopCount, &catalogue), RESULT_OK);
        bool unread = false;
        EXPECT_EQ(ScanDesktopMaps(&catalogue, desktopCount, &files, nullptr, &unread), RESULT_OK);
        ReleaseDesktopFiles(&files);
        ClearLog();
        EXPECT_EQ(CompleteInterruptedRun(&catalogue, desktopCount), result);
        std::set<std::string> entries;
        for (uint16_t slot = 0; slot < catalogue.count; ++slot)
            if (catalogue.entries[slot]->state == ENTRY_DESKTOP)
                entries.insert(catalogue.entries[slot]->pngFile);
        ReleaseCatalogue(&catalogue);
        EXPECT_EQ(chdir(data.c_str()), 0);
        return entries;
    }

    // The pages the index page links to, in its order.
    std::vector<std::string> IndexedPages() const {
        std::vector<std::string> pages;
        std::string index = ReadWholeFile(app.file(INDEX_PAGE_NAME));
        const std::string link = "<A HREF=\"Data/";
        for (size_t at = index.find(link); at != std::string::npos; at = index.find(link, at + 1)) {
            size_t start = at + link.size();
            pages.push_back(index.substr(start, index.find('"', start) - start));
        }
        return pages;
    }

    TempFolder outside;
    TempFolder app;
    std::string data = app.file("Data");
    CurrentFolderKeeper keeper;
};

TEST_F(InterruptedRunTest, SettlesTheNewCopiesItsJournalNames) {
    struct Case {
        const char *what;
        std::vector<Placed> placed;
        std::string journal; // empty for none
        std::set<std::string> files;
        std::set<std::string> entries;
    };
    const Case cases[] = {
        {"a complete new copy: the older copy goes, the new one gets its page",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1", "Cats", true, false, true}},
         std::string(HEADER) + "CatsBo1.png\n",
         {"CatsBo1.png", "CatsBo1.html", "CatsBo1.xml"},
         {"CatsBo1.png"}},
        {"a new copy without its XML file goes beside an older copy",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1", "Cats", true, false, false}},
         std::string(HEADER) + "CatsBo1.png\n",
         {"CatsBob.png", "CatsBob.html", "CatsBob.xml"},
         {"CatsBob.png"}},
        {"a new copy without its XML file stays as the map's only copy",
         {{"CatsBo1", "Cats", true, false, false}},
         std::string(HEADER) + "CatsBo1.png\n",
         {"CatsBo1.png", "CatsBo1.html"},
         {"CatsBo1.png"}},
        {"a new copy whose picture never came leaves no XML file",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1", "Cats", false, false, true}},
         std::string(HEADER) + "CatsBo1.png\n",
         {"CatsBob.png", "CatsBob.html", "CatsBob.xml"},
         {"CatsBob.png"}},
        {"a noted picture that is no map is left as it is",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1.png", nullptr, false, false, false}},
         std::string(HEADER) + "CatsBo1.png\n",
         {"CatsBob.png", "CatsBob.html", "CatsBob.xml", "CatsBo1.png"},
         {"CatsBob.png"}},
        {"two new copies of one map both stay, to be refused as twins",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1", "Cats", true, false, true},
          {"CatsBo2", "Cats", true, false, true}},
         std::string(HEADER) + "CatsBo1.png\nCatsBo2.png\n",
         {"CatsBo1.png", "CatsBo1.html", "CatsBo1.xml", "CatsBo2.png", "CatsBo2.html", "CatsBo2.xml"},
         {"CatsBo1.png", "CatsBo2.png"}},
        {"a line cut short names nothing",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1", "Cats", true, false, true}},
         std::string(HEADER) + "DogsAl.png\nCatsBo1.pn",
         {"CatsBob.png", "CatsBob.html", "CatsBob.xml", "CatsBo1.png", "CatsBo1.html", "CatsBo1.xml"},
         {"CatsBob.png", "CatsBo1.png"}},
        {"no journal: nothing is settled, no page written",
         {{"CatsBob", "Cats", true, true, true}, {"CatsBo1", "Cats", true, false, true}},
         "",
         {"CatsBob.png", "CatsBob.html", "CatsBob.xml", "CatsBo1.png", "CatsBo1.xml"},
         {"CatsBob.png", "CatsBo1.png"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlaceAll(c.placed);
        if (!c.journal.empty())
            WriteWholeFile(DataFile(COPY_JOURNAL_NAME), c.journal);
        EXPECT_EQ(Complete(), c.entries);
        EXPECT_EQ(FilesIn(data), c.files) << "the journal goes too";
        EXPECT_EQ(LoggedEntries(), std::vector<LoggedEntry>{});
        if (c.journal.empty())
            continue;
        // Each map kept has its page, and the index lists them all.
        std::vector<std::string> pages;
        for (const std::string &picture : c.entries) {
            std::string page = picture.substr(0, picture.size() - 4) + ".html";
            pages.push_back(page);
            EXPECT_NE(ReadWholeFile(DataFile(page)).find("<IMG SRC=\"" + picture + "\""), std::string::npos) << page;
        }
        EXPECT_EQ(IndexedPages(), pages);
    }
}

// A journal that is there but cannot be read names nothing, and any copy may
// be the stopped run's: of the copies of one map the complete one written
// last stays, silently; a map of one copy keeps it.
TEST_F(InterruptedRunTest, AJournalThatCannotBeReadIsSettledByTheFolderAlone) {
    const std::string journal = DataFile(COPY_JOURNAL_NAME);
    struct Case {
        const char *what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"an empty journal", [&] { WriteWholeFile(journal, ""); }},
        {"a journal cut short in its first line", [&] { WriteWholeFile(journal, std::string(HEADER).substr(0, 9)); }},
        {"a journal without its first line", [&] { WriteWholeFile(journal, "CatsBo1.png\n"); }},
        {"garbage", [&] {
             const char garbage[] = "\x89PNG\r\n\x1a\n\0\0garbage";
             WriteWholeFile(journal, std::string(garbage, sizeof garbage - 1));
         }},
        {"a sparse journal larger than any", [&] {
             WriteWholeFile(journal, HEADER);
             fs::resize_file(journal, 64ull << 20);
         }},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", journal); }},
        {"an empty folder", [&] { fs::create_directory(journal); }},
        {"a journal that may not be read", [&] {
             WriteWholeFile(journal, std::string(HEADER) + "CatsBo1.png\n");
             fs::permissions(journal, fs::perms::none);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlaceAll({{"CatsBob", "Cats", true, true, true, 30},
                  {"CatsBo1", "Cats", true, false, true, 10},
                  {"CatsBo2", "Cats", true, false, false, 1},
                  {"DogsBob", "Dogs", true, true, true, 40}});
        c.make();
        if (geteuid() == 0 && std::string(c.what) == "a journal that may not be read")
            continue; // the superuser reads it all the same
        EXPECT_EQ(Complete(), (std::set<std::string>{"CatsBo1.png", "DogsBob.png"}));
        EXPECT_EQ(FilesIn(data), (std::set<std::string>{"CatsBo1.png", "CatsBo1.html", "CatsBo1.xml", "DogsBob.png",
                                                        "DogsBob.html", "DogsBob.xml"}));
        EXPECT_EQ(LoggedEntries(), std::vector<LoggedEntry>{});
        EXPECT_EQ(IndexedPages(), (std::vector<std::string>{"CatsBo1.html", "DogsBob.html"}));
    }
}

// What stands in the journal's place and cannot be removed is named, and the
// run stops: no run could note its new copies there.
TEST_F(InterruptedRunTest, AJournalThatCannotBeRemovedIsNamed) {
    PlaceAll({{"CatsBob", "Cats", true, true, true}});
    fs::create_directory(DataFile(COPY_JOURNAL_NAME));
    WriteWholeFile(DataFile(COPY_JOURNAL_NAME) + "/notes.txt", "a file of the user's");
    EXPECT_EQ(Complete(RESULT_QUIT), (std::set<std::string>{"CatsBob.png"}));
    std::vector<LoggedEntry> log = LoggedEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "> We can't remove \"HotSync in progress.journal\", which an interrupted HotSync left in "
                           "your Veltrin Data folder. Please move it out of that folder. (Err #" +
                               std::to_string(ENOTEMPTY) + ")");
    EXPECT_EQ(ReadWholeFile(DataFile(COPY_JOURNAL_NAME) + "/notes.txt"), "a file of the user's");
}

// A line that is a path, or no name this system makes, never reaches a file,
// wherever it points.
TEST_F(InterruptedRunTest, AJournalLineThatIsNoMadeNameTouchesNothing) {
    WriteWholeFile(outside.file("Secret.xml"), "not ours");
    WriteWholeFile(outside.file("Secret.html"), "not ours");
    Place({"CatsBob", "Cats", true, true, true});
    std::string relative = fs::relative(outside.path(), data).string();
    WriteWholeFile(DataFile(COPY_JOURNAL_NAME), std::string(HEADER) + relative + "/Secret.png\n" + outside.path() +
                                                    "/Secret.png\nCats Bob.png\nCat.png\n" + std::string(40, 'x') +
                                                    ".png\n");
    EXPECT_EQ(Complete(), (std::set<std::string>{"CatsBob.png"}));
    EXPECT_EQ(FilesIn(outside.path()), (std::set<std::string>{"Secret.html", "Secret.xml"}));
    EXPECT_EQ(FilesIn(data), (std::set<std::string>{"CatsBob.png", "CatsBob.html", "CatsBob.xml"}));
}

} // namespace
