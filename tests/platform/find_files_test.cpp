// The file search stand-in: which names a pattern finds, in which order, with
// which attributes, and the last error codes of a search that ends or fails.
#include "platform/win_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Found {
    std::string name;
    bool isFolder;
    bool operator==(const Found &other) const { return name == other.name && isFolder == other.isFolder; }
};

void PrintTo(const Found &found, std::ostream *out) { *out << found.name << (found.isFolder ? "/" : ""); }

// Every item of a search, and the last error code it ended with.
std::vector<Found> SearchAll(const std::string &pattern, DWORD *lastError) {
    std::vector<Found> items;
    WIN32_FIND_DATAA found;
    SetLastError(0);
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        *lastError = GetLastError();
        return items;
    }
    do
        items.push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    while (FindNextFileA(search, &found));
    *lastError = GetLastError();
    EXPECT_TRUE(FindClose(search));
    return items;
}

// Matches come in the order of their upper-case names ('_' after the letters).
TEST(FindFiles, PatternsMatchWithoutRegardToCaseInOneOrder) {
    TempFolder data;
    for (const char *name : {"b.PNG", "a.png", "c.Png", "d.pngx", "e.pn", "notes.txt", ".png", "ab.png", "_x.png"})
        WriteWholeFile(data.file(name), "x");
    ASSERT_EQ(mkdir(data.file("old.png").c_str(), 0755), 0);

    struct Case {
        const char *pattern;
        std::vector<Found> items;
        DWORD lastError;
    };
    const Case cases[] = {
        {"*.png",
         {{".png", false}, {"a.png", false}, {"ab.png", false}, {"b.PNG", false}, {"c.Png", false}, {"old.png", true},
          {"_x.png", false}},
         ERROR_NO_MORE_FILES},
        {"?.PNG", {{"a.png", false}, {"b.PNG", false}, {"c.Png", false}}, ERROR_NO_MORE_FILES},
        {"A*", {{"a.png", false}, {"ab.png", false}}, ERROR_NO_MORE_FILES},
        {"*.gif", {}, ERROR_FILE_NOT_FOUND},
    };
    for (const Case &c : cases) {
        DWORD lastError = 0;
        EXPECT_EQ(SearchAll(data.path() + "/" + c.pattern, &lastError), c.items) << c.pattern;
        EXPECT_EQ(lastError, (DWORD)c.lastError) << c.pattern;
    }
    DWORD lastError = 0;
    EXPECT_TRUE(SearchAll(data.file("missing") + "/*.png", &lastError).empty());
    EXPECT_EQ(lastError, (DWORD)ERROR_PATH_NOT_FOUND);
}

// Each file comes with its size and last write time as a Windows file time:
// 100-nanosecond ticks since 1601, the write time stat gives counted on from
// there; a folder with neither.
TEST(FindFiles, FilesComeWithTheirSizeAndWriteTime) {
    TempFolder data;
    WriteWholeFile(data.file("big.png"), std::string(70000, 'x'));
    WriteWholeFile(data.file("empty.png"), "");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, data.file("big.png").c_str(), times, 0), 0);
    ASSERT_EQ(mkdir(data.file("sub.png").c_str(), 0755), 0);
    struct Expected {
        const char *name;
        uint64_t size;
        uint64_t ticks;
    };
    const uint64_t BIG_TICKS = (1700000000ull + 11644473600ull) * 10000000ull + 1234567;
    struct stat status;
    ASSERT_EQ(stat(data.file("empty.png").c_str(), &status), 0);
    const uint64_t EMPTY_TICKS =
        ((uint64_t)status.st_mtim.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)status.st_mtim.tv_nsec / 100;
    const Expected expected[] = {{"big.png", 70000, BIG_TICKS}, {"empty.png", 0, EMPTY_TICKS}, {"sub.png", 0, 0}};
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((data.path() + "/*.png").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    for (const Expected &e : expected) {
        EXPECT_STREQ(found.cFileName, e.name);
        uint64_t size = 1, ticks = 1;
        FoundFileStamp(search, &found, &size, &ticks);
        EXPECT_EQ(size, e.size) << e.name;
        EXPECT_EQ(ticks, e.ticks) << e.name;
        bool more = FindNextFileA(search, &found);
        EXPECT_EQ(more, &e != &expected[2]) << e.name;
    }
    EXPECT_TRUE(FindClose(search));
}

// A link is what it leads to: a folder, or a file with that file's stamp. An
// item gone since the search started has no stamp.
TEST(FindFiles, LinksAreWhatTheyLeadToAndAGoneFileHasNoStamp) {
    TempFolder data;
    WriteWholeFile(data.file("target.bin"), std::string(1234, 'x'));
    ASSERT_EQ(mkdir(data.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("target.bin", data.file("a-file.lnk").c_str()), 0);
    ASSERT_EQ(symlink("folder", data.file("b-folder.lnk").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", data.file("c-dangling.lnk").c_str()), 0);
    WriteWholeFile(data.file("d-gone.lnk"), "gone");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((data.path() + "/*.lnk").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ASSERT_EQ(unlink(data.file("d-gone.lnk").c_str()), 0);
    struct Expected {
        const char *name;
        bool isFolder;
        uint64_t size;
    };
    const Expected expected[] = {
        {"a-file.lnk", false, 1234}, {"b-folder.lnk", true, 0}, {"c-dangling.lnk", false, 0}, {"d-gone.lnk", false, 0}};
    for (const Expected &e : expected) {
        EXPECT_STREQ(found.cFileName, e.name);
        EXPECT_EQ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, e.isFolder) << e.name;
        uint64_t size = 1, ticks = 1;
        FoundFileStamp(search, &found, &size, &ticks);
        EXPECT_EQ(size, e.size) << e.name;
        EXPECT_EQ(ticks != 0, e.size != 0) << e.name;
        FindNextFileA(search, &found);
    }
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
}

// A folder of thousands of names, many sharing their first eight or sixteen
// letters and some equal but for case, comes in the same order as a small
// one: by the upper-case names, then by the bytes.
TEST(FindFiles, AFolderOfThousandsOfNamesComesInTheSameOrder) {
    TempFolder data;
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        std::string stem = std::string(i % 3 == 0 ? "Maps" : "maps") + "AndMoreMaps" + std::to_string(i % 1700);
        names.push_back(stem + (i % 2 == 0 ? ".png" : ".PNG") + std::to_string(i / 1700));
    }
    names.push_back("a");
    names.push_back("A");
    names.push_back("MapsAndMoreMaps");
    // The bytes around the letters, and bytes past ASCII whose low seven bits
    // are letters, keep their case.
    for (const char *name : {"zmap", "Zmap2", "{map", "`map", "@map", "amap", "Amap2", "\xe1ndMoreMapsAndMore",
                             "\xc1ndMoreMapsAndMore", "\xd0ndMoreMapsAndMore", "mapsAndMoreMaps\xfa",
                             "MAPSANDMOREMAPS\xda", "mapsandmoremapsz", "MAPSANDMOREMAPS{"})
        names.push_back(name);
    for (const std::string &name : names)
        WriteWholeFile(data.file(name), "");
    auto fold = [](std::string text) {
        for (char &c : text)
            c = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
        return text;
    };
    // The folder itself and the one above it come first, as "*" finds them.
    std::vector<Found> expected{{".", true}, {"..", true}};
    std::sort(names.begin(), names.end(), [&](const std::string &a, const std::string &b) {
        std::string foldedA = fold(a), foldedB = fold(b);
        return foldedA != foldedB ? foldedA < foldedB : a < b;
    });
    for (const std::string &name : names)
        expected.push_back({name, false});
    DWORD lastError = 0;
    EXPECT_EQ(SearchAll(data.path() + "/*", &lastError), expected);
}

TEST(FindFiles, AnEndedOrUnknownSearchCannotGoOn) {
    WIN32_FIND_DATAA found;
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &found));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

} // namespace
