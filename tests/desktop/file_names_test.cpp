// The stem of a map's files, its numbering against the files of the data
// folder, the page and XML names, and the map's title.
#include "desktop/file_names.h"

#include "conduit/error_report.h"
#include "conduit/status.h"
#include "platform/hotsync_log.h"
#include "support/process_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

MapData MakeMap(const char *name, const char *author) {
    MapData map = {};
    std::strcpy(map.name, name);
    std::strcpy(map.author, author);
    return map;
}

TEST(FileNamesTest, StemsFromNameAndAuthor) {
    struct Case {
        const char *name;
        const char *author;
        const char *pngFile;
    };
    const Case cases[] = {
        {"My first map!", "Bob Smith", "MyfirstmapBobSmith.png"},
        {"Photosynthesis basics", "Al", "PhotosynthesiAl.png"},
        {"A", "", "A000.png"},
        {"Abc", "", "Abc000.png"},
        {"Ab", "C", "AbC000.png"},
        {"Abcd", "", "Abcd.png"},
        {"!!", "??", "generic_name.png"},
        {"", "", "generic_name.png"},
        {"Caf\xe9 \xe0 Paris", "Zo\xeb", "CafParisZo.png"},
        {"", "Bob", "Bob000.png"},
        {"abcdefghijklmnopqrstuvwx", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijklmABCDEFGHIJKLM.png"},
        {"a-b_c.d/e\\f", "0 1 2", "abcdef012.png"},
    };
    for (const Case &c : cases) {
        MapData map = MakeMap(c.name, c.author);
        char pngFile[FILE_NAME_SIZE];
        MakeFileStem(&map, pngFile);
        EXPECT_STREQ(pngFile, c.pngFile) << c.name << " by " << c.author;
    }
}

// The names a stem is given in turn: as built, then with 1 to 997 in place of
// its last characters.
std::string NumberedName(const std::string &pngFile, int n) {
    std::string stem = pngFile.substr(0, pngFile.find('.'));
    if (n == 0)
        return pngFile;
    std::string digits = std::to_string(n);
    return stem.substr(0, stem.size() - digits.size()) + digits + ".png";
}

class UniqueNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearLog();
        SetErrorMessage("");
        ASSERT_EQ(chdir(data_.path().c_str()), 0);
    }

    CurrentFolderKeeper keeper_;
    TempFolder data_;
};

const char IDENTICAL_NAMES[] =
    "> We can't currently handle large numbers of maps with identical names. Please change the name of your "
    "Veltrin. (Err #0)";
const char VERY_SHORT_NAMES[] =
    "> We can't currently handle large numbers of maps with very short, identical names. This will be fixed "
    "soon. (Err #0)";

TEST_F(UniqueNameTest, NumbersTheNameUntilItIsFree) {
    struct Case {
        const char *pngFile;
        int taken; // the first names of its sequence that are taken
        const char *result;
        const char *logged; // the error entry when the map is given up
    };
    const Case cases[] = {
        {"CatsBob.png", 0, "CatsBob.png", nullptr},
        {"CatsBob.png", 1, "CatsBo1.png", nullptr},
        {"CatsBob.png", 9, "CatsBo9.png", nullptr},
        {"CatsBob.png", 10, "CatsB10.png", nullptr},
        {"CatsBob.png", 99, "CatsB99.png", nullptr},
        {"CatsBob.png", 100, "Cats100.png", nullptr},
        {"CatsBob.png", 997, "Cats997.png", nullptr},
        {"CatsBob.png", 998, "", IDENTICAL_NAMES},
        {"generic_name.png", 1, "generic_nam1.png", nullptr},
        {"A000.png", 1, "A001.png", nullptr},
        {"A000.png", 10, "A010.png", nullptr},
        {"A000.png", 100, "A100.png", nullptr},
        {"AB.png", 10, "10.png", nullptr},
        {"AB.png", 100, "", VERY_SHORT_NAMES},
        {"A.png", 10, "", VERY_SHORT_NAMES},
    };
    for (const Case &c : cases) {
        TempFolder data;
        ASSERT_EQ(chdir(data.path().c_str()), 0);
        for (int n = 0; n < c.taken; ++n)
            WriteWholeFile(data.file(NumberedName(c.pngFile, n)), "png");
        ClearLog();
        char pngFile[FILE_NAME_SIZE];
        std::strcpy(pngFile, c.pngFile);
        int result = MakeUniqueFileName(pngFile);
        EXPECT_EQ(result, c.logged ? RESULT_NEXT_MAP : RESULT_OK) << c.pngFile << " " << c.taken;
        EXPECT_STREQ(pngFile, c.result) << c.pngFile << " " << c.taken;
        std::vector<LoggedEntry> expected;
        if (c.logged)
            expected.push_back({LOG_ERROR, c.logged});
        EXPECT_EQ(LoggedEntries(), expected) << c.pngFile << " " << c.taken;
    }
}

TEST_F(UniqueNameTest, AFolderOfTheNameTakesItToo) {
    ASSERT_EQ(mkdir(data_.file("CatsBob.png").c_str(), 0777), 0);
    char pngFile[FILE_NAME_SIZE] = "CatsBob.png";
    EXPECT_EQ(MakeUniqueFileName(pngFile), RESULT_OK);
    EXPECT_STREQ(pngFile, "CatsBo1.png");
}

TEST_F(UniqueNameTest, ATestThatFailsOtherwiseGivesTheMapUp) {
    // A link to itself cannot be followed: the test fails with another code
    // than no-such-file.
    ASSERT_EQ(symlink("CatsBob.png", data_.file("CatsBob.png").c_str()), 0);
    char pngFile[FILE_NAME_SIZE] = "CatsBob.png";
    EXPECT_EQ(MakeUniqueFileName(pngFile), RESULT_NEXT_MAP);
    EXPECT_STREQ(pngFile, "");
    EXPECT_EQ(LoggedEntries(),
              (std::vector<LoggedEntry>{{LOG_ERROR, "> We could not come up with a unique filename. (Err #-1)"}}));
}

TEST_F(UniqueNameTest, APathThatWouldNotFitGivesTheMapUp) {
    struct Case {
        size_t folderLength; // of the current folder
        const char *logged;
    };
    const Case cases[] = {
        {250, "> We can't name this Veltrin because its path in the data folder would be longer than 259 "
              "characters. (Err #0)"},
        {300, "> We can't name this Veltrin because we can't read the path of the data folder. (Err #34)"},
    };
    for (const Case &c : cases) {
        TempFolder data;
        std::string deep = data.path();
        while (deep.size() < c.folderLength)
            deep += "/" + std::string(std::min<size_t>(40, c.folderLength - deep.size()), 'd');
        std::filesystem::create_directories(deep);
        ASSERT_EQ(chdir(deep.c_str()), 0);
        ClearLog();
        char pngFile[FILE_NAME_SIZE] = "CatsBob.png";
        EXPECT_EQ(MakeUniqueFileName(pngFile), RESULT_NEXT_MAP) << c.folderLength;
        EXPECT_STREQ(pngFile, "");
        EXPECT_EQ(LoggedEntries(), (std::vector<LoggedEntry>{{LOG_ERROR, c.logged}})) << c.folderLength;
    }
}

TEST(FileNamesTest, PageAndXmlNamesReplaceTheLastExtension) {
    struct Case {
        const char *pngFile;
        const char *htmlFile;
        const char *xmlFile;
    };
    const Case cases[] = {
        {"CatsBo1.png", "CatsBo1.html", "CatsBo1.xml"},
        {"generic_name.png", "generic_name.html", "generic_name.xml"},
        {"my.map.png", "my.map.html", "my.map.xml"},
        {"Shout.PNG", "Shout.html", "Shout.xml"},
        {"abcdefghijklmnopqrstuvwxyz.png", "abcdefghijklmnopqrstuvwxyz.html", "abcdefghijklmnopqrstuvwxyz.xml"},
        // 31 characters: the page name would need 32.
        {"abcdefghijklmnopqrstuvwxyz0.png", "", "abcdefghijklmnopqrstuvwxyz0.xml"},
    };
    for (const Case &c : cases) {
        char htmlFile[FILE_NAME_SIZE];
        char xmlFile[FILE_NAME_SIZE];
        EXPECT_EQ(MakeHtmlName(htmlFile, c.pngFile), c.htmlFile[0] != '\0') << c.pngFile;
        EXPECT_TRUE(MakeXmlName(xmlFile, c.pngFile)) << c.pngFile;
        EXPECT_STREQ(htmlFile, c.htmlFile) << c.pngFile;
        EXPECT_STREQ(xmlFile, c.xmlFile) << c.pngFile;
    }
}

TEST(FileNamesTest, TitleIsNameByAuthor) {
    struct Case {
        const char *name;
        const char *author;
        const char *title;
    };
    const Case cases[] = {
        {"Cats", "Bob", "Cats by Bob"},
        {"", "", " by "},
        {"<Tom & Jerry>", "\"Al\"", "<Tom & Jerry> by \"Al\""},
        {"100% %s %n", "x", "100% %s %n by x"},
        {"abcdefghijklmnopqrstuvwx", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijklmnopqrstuvwx by ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    for (const Case &c : cases) {
        MapData map = MakeMap(c.name, c.author);
        char title[TITLE_SIZE];
        MakeModelTitle(&map, title);
        EXPECT_STREQ(title, c.title);
    }
}

} // namespace
