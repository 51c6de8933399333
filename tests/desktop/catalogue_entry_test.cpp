// The identity copied into a catalogue entry, its upper-case keys, and the
// emptied entry.
#include "desktop/catalogue_entry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

MapData MakeMap(const char *name, const char *author, uint32_t created) {
    MapData map = {};
    std::strcpy(map.name, name);
    std::strcpy(map.author, author);
    map.created = created;
    return map;
}

TEST(CatalogueEntryTest, FillCopiesTheIdentityAndLeavesFilesAndRecordAlone) {
    CatalogueEntry entry;
    EmptyCatalogueEntry(&entry);
    std::strcpy(entry.pngFile, "Old.png");
    entry.record = 7;
    MapData map = MakeMap("Cats", "bob", 3000000000u);
    FillCatalogueEntry(&entry, &map);
    EXPECT_STREQ(entry.name, "Cats");
    EXPECT_STREQ(entry.author, "bob");
    EXPECT_STREQ(entry.nameKey, "CATS");
    EXPECT_STREQ(entry.authorKey, "BOB");
    EXPECT_EQ(entry.created, 3000000000u);
    EXPECT_EQ(entry.state, ENTRY_HANDHELD);
    EXPECT_STREQ(entry.pngFile, "Old.png");
    EXPECT_STREQ(entry.htmlFile, "");
    EXPECT_EQ(entry.record, 7) << "the run sets the record, not the fill";
}

TEST(CatalogueEntryTest, FillKeepsAFullLengthNameWhole) {
    CatalogueEntry entry;
    EmptyCatalogueEntry(&entry);
    MapData map = MakeMap("abcdefghijklmnopqrstuvwx", "Zoe", 1);
    FillCatalogueEntry(&entry, &map);
    EXPECT_STREQ(entry.name, "abcdefghijklmnopqrstuvwx");
    EXPECT_STREQ(entry.nameKey, "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST(CatalogueEntryTest, UpperCaseCopyChangesOnlyTheAsciiSmallLetters) {
    struct Case {
        const char *source;
        const char *expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Cats by bob", "CATS BY BOB"},
        {"az AZ 09 `{@[", "AZ AZ 09 `{@["},
        {"caf\xe9 \xe0 la cr\xe8me \xff\x80", "CAF\xe9 \xe0 LA CR\xe8ME \xff\x80"},
    };
    for (const Case &c : cases) {
        char key[MAP_TEXT_SIZE];
        std::memset(key, 'x', sizeof key);
        UpperCaseCopy(key, c.source);
        EXPECT_STREQ(key, c.expected) << c.source;
    }
}

TEST(CatalogueEntryTest, KeysMatchAcrossLetterCaseOnly) {
    CatalogueEntry first, second;
    MapData cats = MakeMap("Cats", "Bob", 100);
    MapData shouting = MakeMap("CATS", "bob", 100);
    FillCatalogueEntry(&first, &cats);
    FillCatalogueEntry(&second, &shouting);
    EXPECT_STREQ(first.nameKey, second.nameKey);
    EXPECT_STREQ(first.authorKey, second.authorKey);

    MapData accented = MakeMap("Caf\xe9", "Bob", 100);
    MapData capital = MakeMap("CAF\xc9", "Bob", 100);
    FillCatalogueEntry(&first, &accented);
    FillCatalogueEntry(&second, &capital);
    EXPECT_STRNE(first.nameKey, second.nameKey) << "accented letters are not folded";
}

TEST(CatalogueEntryTest, EmptyAndForgetFiles) {
    CatalogueEntry entry;
    std::memset(&entry, 'x', sizeof entry);
    EmptyCatalogueEntry(&entry);
    EXPECT_STREQ(entry.name, "");
    EXPECT_STREQ(entry.author, "");
    EXPECT_STREQ(entry.nameKey, "");
    EXPECT_STREQ(entry.authorKey, "");
    EXPECT_STREQ(entry.pngFile, "");
    EXPECT_STREQ(entry.htmlFile, "");
    EXPECT_STREQ(entry.xmlFile, "");
    EXPECT_EQ(entry.created, 0u);
    EXPECT_EQ(entry.state, ENTRY_EMPTY);
    EXPECT_EQ(entry.record, NO_RECORD);

    MapData map = MakeMap("Cats", "Bob", 5);
    FillCatalogueEntry(&entry, &map);
    std::strcpy(entry.pngFile, "CatsBob.png");
    std::strcpy(entry.htmlFile, "CatsBob.html");
    std::strcpy(entry.xmlFile, "CatsBob.xml");
    ForgetEntryFiles(&entry);
    EXPECT_STREQ(entry.pngFile, "");
    EXPECT_STREQ(entry.htmlFile, "");
    EXPECT_STREQ(entry.xmlFile, "");
    EXPECT_STREQ(entry.name, "Cats") << "only the file names are forgotten";
    EXPECT_EQ(entry.state, ENTRY_HANDHELD);
}

} // namespace
