// The name table: every record found by its name, the first of equal names,
// and no name that no record holds, however alike the names are.
#include "desktop/name_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records as the listing and the saved catalogue lay them out: a number, then
// the name some bytes in.
struct Record {
    uint32_t number;
    char name[28];
};

Record MakeRecord(uint32_t number, const std::string &name) {
    Record record = {number, {}};
    std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
    return record;
}

TEST(NameTable, FindsEachRecordByItsNameAndNoOther) {
    // Names that differ in one byte at every place, names that begin others,
    // an empty one, and thousands of a library's.
    std::vector<std::string> names = {"", "a", "ab", "abc", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnop",
                                      "abcdefghijklmnopq"};
    std::string base = "WatercycleOfMsRivera.png";
    for (size_t at = 0; at < base.size(); ++at) {
        std::string changed = base;
        changed[at] = (char)(changed[at] + 1);
        names.push_back(changed);
    }
    for (int i = 0; i < 5000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05dWatercycMsRivera.png", i);
        names.push_back(name);
    }
    std::vector<Record> records;
    for (size_t i = 0; i < names.size(); ++i)
        records.push_back(MakeRecord((uint32_t)i, names[i]));
    // A second record of a name comes after the first, which is the one found.
    records.push_back(MakeRecord(99999, names[3]));
    NameTable table;
    ASSERT_TRUE(MakeNameTable(&table, records.data(), records.size(), sizeof(Record), offsetof(Record, name)));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(FindName(&table, names[i].c_str()), i) << names[i];
    for (const char *absent : {"abcd", "abcdefghij", "00000WatercycMsRivera.pn", "00000WatercycMsRivera.png ",
                               "05000WatercycMsRivera.png", "00000watercycMsRivera.png"})
        EXPECT_EQ(FindName(&table, absent), NAME_NOT_FOUND) << absent;
    ReleaseNameTable(&table);
    EXPECT_EQ(FindName(&table, "a"), NAME_NOT_FOUND);
}

TEST(NameTable, OfNoRecordsFindsNothing) {
    NameTable table;
    ASSERT_TRUE(MakeNameTable(&table, nullptr, 0, sizeof(Record), offsetof(Record, name)));
    EXPECT_EQ(FindName(&table, ""), NAME_NOT_FOUND);
    EXPECT_EQ(FindName(&table, "a"), NAME_NOT_FOUND);
    ReleaseNameTable(&table);
}

} // namespace
