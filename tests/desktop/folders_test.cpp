// The folder helpers: their answers and error codes, and paths that must fit
// their buffers whole.
#include "desktop/folders.h"

#include "platform/file_system.h"
#include "support/process_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(FoldersTest, MakeChangeAndTest) {
    CurrentFolderKeeper keeper;
    TempFolder temp;
    std::string made = temp.file("Made");

    errno = 0;
    EXPECT_EQ(PathExists(made.c_str()), -1);
    EXPECT_EQ(errno, ENOENT) << "nothing of that name leaves the no-such-file code";
    EXPECT_EQ(ChangeFolder(made.c_str()), -1);

    EXPECT_EQ(MakeFolder(made.c_str()), 0);
    EXPECT_EQ(MakeFolder(made.c_str()), -1) << "an existing folder is not made again";
    EXPECT_EQ(PathExists(made.c_str()), 0);
    WriteWholeFile(temp.file("plain.png"), "x");
    EXPECT_EQ(PathExists(temp.file("plain.png").c_str()), 0) << "files count as well as folders";
    EXPECT_EQ(MakeFolder(temp.file("No/Such").c_str()), -1) << "one folder at a time";

    ASSERT_EQ(ChangeFolder(made.c_str()), 0);
    char current[260];
    ASSERT_EQ(GetCurrentFolder(current, sizeof current), 0);
    EXPECT_EQ(std::filesystem::path(current), std::filesystem::canonical(made));
    EXPECT_EQ(GetCurrentFolder(current, 4), -1) << "a folder that does not fit is no answer";
    EXPECT_STREQ(current, "");
}

TEST(FoldersTest, JoinPathNeverCutsAPathShort) {
    struct Case {
        size_t folderLength;
        size_t nameLength;
        bool fits;
    };
    // A 260-byte buffer holds 259 characters and the NUL.
    const Case cases[] = {
        {1, 1, true}, {200, 58, true}, {200, 59, false}, {258, 0, true}, {259, 0, false}, {300, 4, false},
    };
    for (const Case &c : cases) {
        std::string folder(c.folderLength, 'f');
        std::string name(c.nameLength, 'n');
        char buffer[260];
        bool fits = JoinPath(buffer, sizeof buffer, folder.c_str(), name.c_str());
        EXPECT_EQ(fits, c.fits) << c.folderLength << " + " << c.nameLength;
        EXPECT_EQ(std::string(buffer), c.fits ? folder + "/" + name : "");
    }
}

} // namespace
