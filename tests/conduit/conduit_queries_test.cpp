// The host's questions: the conduit's name, version and information queries,
// with their exact answers for every argument case.
#include "conduit/conduit_exports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const ConduitNameQuery GOOD_NAME_QUERY = {1, 80};

TEST(ConduitQueries, NameAndVersion) {
    char name[32];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(GetConduitName(name), 0);
    EXPECT_EQ(std::string(name, 20), std::string("Veltrin Win conduit\0", 20));
    EXPECT_EQ(name[20], 'x') << "only the name and its NUL are written";
    EXPECT_EQ(GetConduitVersion(), 257u);
}

TEST(ConduitInfo, ArgumentChecksComeInOrder) {
    uint32_t value = 0;
    uint32_t size = 4;
    struct Case {
        const char *what;
        uint32_t query;
        const void *input;
        void *output;
        uint32_t *size;
        int32_t answer;
    };
    const Case cases[] = {
        {"no output, unknown query", 7, &GOOD_NAME_QUERY, nullptr, &size, 4209},
        {"no output", 0, &GOOD_NAME_QUERY, nullptr, &size, 4209},
        {"no size", 1, nullptr, &value, nullptr, 4215},
        {"no size, unknown query", 3, nullptr, &value, nullptr, 4215},
        {"unknown query", 3, nullptr, &value, &size, 4208},
        {"name without input", 0, nullptr, &value, &size, 4212},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetConduitInfo(c.query, c.input, c.output, c.size), c.answer) << c.what;
}

TEST(ConduitInfo, NameQueryChecksItsInputRecord) {
    const ConduitNameQuery bad[] = {{0, 80}, {2, 80}, {1, 79}, {1, 0}};
    for (const ConduitNameQuery &query : bad) {
        char name[40] = "untouched";
        uint32_t size = sizeof name;
        EXPECT_EQ(GetConduitInfo(0, &query, name, &size), 4213) << query.version << " " << query.size;
        EXPECT_STREQ(name, "untouched");
    }
}

TEST(ConduitInfo, NameQueryFillsAsManyBytesAsTheSizeSays) {
    struct Case {
        uint32_t size;
        std::string written;
    };
    const Case cases[] = {
        {10, "Veltrin Wi"},
        {19, "Veltrin Win conduit"},
        {20, std::string("Veltrin Win conduit\0", 20)},
        {24, std::string("Veltrin Win conduit\0\0\0\0\0", 24)},
    };
    for (const Case &c : cases) {
        char name[32];
        std::memset(name, 'x', sizeof name);
        uint32_t size = c.size;
        EXPECT_EQ(GetConduitInfo(0, &GOOD_NAME_QUERY, name, &size), 0);
        EXPECT_EQ(std::string(name, c.size), c.written) << c.size;
        EXPECT_EQ(name[c.size], 'x') << "nothing past the size";
        EXPECT_EQ(size, c.size) << "the size is not changed";
    }
}

TEST(ConduitInfo, NumberQueriesNeedFourBytes) {
    struct Case {
        uint32_t query;
        uint32_t size;
        int32_t answer;
        uint32_t sizeAfter;
        uint32_t value;
    };
    const uint32_t UNTOUCHED = 0xdeadbeef;
    const Case cases[] = {
        {1, 4, 0, 4, 268435456u},
        {1, 8, 4211, 8, UNTOUCHED},
        {1, 0, 4211, 0, UNTOUCHED},
        {2, 4, 0, 4, 0u},
        {2, 8, 4211, 4, UNTOUCHED},
        {2, 2, 4211, 4, UNTOUCHED},
    };
    for (const Case &c : cases) {
        uint32_t value = UNTOUCHED;
        uint32_t size = c.size;
        EXPECT_EQ(GetConduitInfo(c.query, nullptr, &value, &size), c.answer) << c.query << "/" << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.query << "/" << c.size;
        EXPECT_EQ(value, c.value) << c.query << "/" << c.size;
    }
}

} // namespace
