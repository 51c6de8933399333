// Reading the text description of a handheld: texts and their escapes, the
// handheld clock's times, the database options, and the messages that point
// at a wrong line.
#include "tools/handheld_description.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HandheldDescription Parsed(const std::string &text) {
    HandheldDescription handheld;
    std::string error;
    EXPECT_TRUE(ParseHandheldDescription(text, &handheld, &error)) << error;
    return handheld;
}

TEST(ParseHandheldDescription, ReadsMapsNodesAndLinks) {
    HandheldDescription handheld = Parsed("# a comment\n"
                                          "\n"
                                          "map \"Caf\\xe9 \\\"#1\\\" \\\\\"   # after\n"
                                          "  author \"Ann\"\n"
                                          "  node a -32768 32767 \"A\"\n"
                                          "  node b 5 6\n"
                                          "  link a b \"to b\"\n"
                                          "  link b a\n"
                                          "  link b b \"\"\n"
                                          "map \"Second\"\n"
                                          "author \"\"\n");
    ASSERT_EQ(handheld.maps.size(), 2u);
    const MapDescription &map = handheld.maps[0];
    EXPECT_EQ(map.line, 3);
    EXPECT_EQ(map.name, "Caf\xe9 \"#1\" \\");
    EXPECT_EQ(map.author, "Ann");
    EXPECT_EQ(map.created, DEFAULT_CREATED);
    ASSERT_EQ(map.nodes.size(), 2u);
    EXPECT_EQ(map.nodes[0].x, -32768);
    EXPECT_EQ(map.nodes[0].y, 32767);
    EXPECT_EQ(map.nodes[1].text, "");
    ASSERT_EQ(map.links.size(), 3u);
    EXPECT_EQ(map.links[0].from, 0u);
    EXPECT_EQ(map.links[0].to, 1u);
    EXPECT_EQ(map.links[0].label, "to b");
    EXPECT_FALSE(map.links[1].labelled);
    EXPECT_TRUE(map.links[2].labelled);
    EXPECT_EQ(map.links[2].label, "");
    EXPECT_EQ(RecordLength(map), 58u + 2 * 566);
    EXPECT_EQ(handheld.maps[1].author, "");
    EXPECT_EQ(RecordLength(handheld.maps[1]), 58u);
    EXPECT_EQ(handheld.preference, PREFERENCE_WORD);
    EXPECT_EQ(handheld.preferenceValue, 3);
    EXPECT_FALSE(handheld.databaseMissing);
}

TEST(ParseHandheldDescription, ReadsTimesOfTheHandheldClock) {
    struct Case {
        const char *time;
        uint32_t seconds; // since 1904-01-01 00:00
    };
    const Case cases[] = {
        {"1904-01-01 00:00", 0},
        {"1970-01-01 00:00:00", 2082844800u},
        {"2000-02-29 23:59:59", 3034713599u},
        {"2004-05-17 14:30", 3167649000u},
        {"2040-02-06 06:28:15", 4294967295u},
    };
    for (const Case &c : cases) {
        HandheldDescription handheld =
            Parsed(std::string("map \"M\"\nauthor \"A\"\ncreated ") + c.time + "\n");
        ASSERT_EQ(handheld.maps.size(), 1u);
        EXPECT_EQ(handheld.maps[0].created, c.seconds) << c.time;
    }
}

TEST(ParseHandheldDescription, ReadsTheRecordAndDatabaseOptions) {
    HandheldDescription handheld = Parsed("preference byte 7\n"
                                          "database missing\n"
                                          "map \"M\"\nauthor \"A\"\n"
                                          "node a 0 0\n"
                                          "nodecount 33\n"
                                          "length 18179\n"
                                          "patch 24 41 0a\n");
    const MapDescription &map = handheld.maps[0];
    EXPECT_TRUE(map.nodeCountGiven);
    EXPECT_EQ(map.nodeCount, 33);
    EXPECT_EQ(RecordLength(map), 18179u);
    ASSERT_EQ(map.patches.size(), 1u);
    EXPECT_EQ(map.patches[0].offset, 24u);
    EXPECT_EQ(map.patches[0].bytes, (std::vector<unsigned char>{0x41, 0x0a}));
    EXPECT_EQ(handheld.preference, PREFERENCE_BYTE);
    EXPECT_EQ(handheld.preferenceValue, 7);
    EXPECT_TRUE(handheld.databaseMissing);
    EXPECT_EQ(map.state, RECORD_KEPT);
    EXPECT_EQ(Parsed("preference missing\n").preference, PREFERENCE_MISSING);
    EXPECT_EQ(Parsed("preference none\n").preference, PREFERENCE_NO_FILE);
    EXPECT_EQ(Parsed("preference 4\n").preferenceValue, 4);
}

TEST(ParseHandheldDescription, ReadsDeletedAndArchivedMaps) {
    HandheldDescription handheld = Parsed("map \"Gone\"\nauthor \"A\"\nnode a 0 0\ndeleted\n"
                                          "map \"Left\"\nauthor \"A\"\ndeleted\nlength 30\n"
                                          "map \"Old\"\nauthor \"A\"\nnode a 0 0\ndeleted archived\n");
    ASSERT_EQ(handheld.maps.size(), 3u);
    // A deleted map loses its data unless a length keeps some.
    EXPECT_EQ(handheld.maps[0].state, RECORD_DELETED);
    EXPECT_EQ(RecordLength(handheld.maps[0]), 0u);
    EXPECT_EQ(RecordLength(handheld.maps[1]), 30u);
    EXPECT_EQ(handheld.maps[2].state, RECORD_ARCHIVED);
    EXPECT_EQ(RecordLength(handheld.maps[2]), 58u + 566);
}

TEST(ParseHandheldDescription, NamesTheLineOfAMistake) {
    const std::string map = "map \"M\"\nauthor \"A\"\n"; // lines 1 and 2
    struct Case {
        std::string text;
        const char *error;
    };
    const Case cases[] = {
        {"node a 0 0\n", "line 1: \"node\" before the first \"map\" line"},
        {map + "nod a 0 0\n", "line 3: unknown keyword \"nod\""},
        {"map \"M\"\nnode a 0 0\nmap \"N\"\nauthor \"B\"\n",
         "line 3: map \"M\" of line 1 has no \"author\" line"},
        {"map \"Exactly twenty-five chars\"\n",
         "line 1: a map name \"Exactly twenty-five chars\" is longer than 24 characters"},
        {"map M\n", "line 1: a map name must be a quoted text"},
        {map + "node a 0 0 \"Sixteen letters!\"\n",
         "line 3: a node text \"Sixteen letters!\" is longer than 15 characters"},
        {map + "node a 0 0 \"a\\x00b\"\n", "line 3: a node text holds a NUL byte"},
        {map + "node a 0 32768\n", "line 3: 32768 is outside -32768 to 32767"},
        {map + "node a 0 1.5\n", "line 3: \"1.5\" is not a number"},
        {map + "node a 0 0\nnode a 1 1\n", "line 4: node a is given twice"},
        {map + "node a 0 0\nlink a b\n", "line 4: no node b above this link"},
        {map + "node a 0 0\nlink a a\nlink a a \"x\"\n", "line 5: link a a is given twice"},
        {map + "node a 0 0\nlink a\n", "line 4: expected: link FROM TO [\"LABEL\"]"},
        {map + "created 2001-02-29 12:00\n",
         "line 3: 2001-02-29 12:00 is not a time of the handheld's clock (1904-01-01 00:00:00 "
         "to 2040-02-06 06:28:15)"},
        {map + "created 2040-02-06 06:28:16\n",
         "line 3: 2040-02-06 06:28:16 is not a time of the handheld's clock (1904-01-01 00:00:00 "
         "to 2040-02-06 06:28:15)"},
        {map + "created 2004-05-17 14h30\n", "line 3: expected: created YYYY-MM-DD HH:MM[:SS]"},
        {map + "created 2004-05-17 14:30:\n", "line 3: expected: created YYYY-MM-DD HH:MM[:SS]"},
        {"map \"M\n", "line 1: a text is not closed with \""},
        {"map \"M\\n\"\n", "line 1: unknown escape in a text (use \\\", \\\\ or \\xHH)"},
        {map + "length 10\npatch 9 00 00\n",
         "line 4: a patch of map \"M\" lies past the end of its 10-byte record"},
        {map + "patch 0 4g\n", "line 3: \"4g\" is not a byte in two hexadecimal digits"},
        {"preference high\n", "line 1: expected: preference VALUE | byte VALUE | missing | none"},
        {"preference byte 256\n", "line 1: 256 is outside 0 to 255"},
        {"database absent\n", "line 1: expected: database missing"},
        {map + "deleted forever\n", "line 3: expected: deleted [archived]"},
        {map + "node a 0 0 \"A\"\ndeleted\npatch 58 01\n",
         "line 5: a patch of map \"M\" lies past the end of its 0-byte record"},
    };
    for (const Case &c : cases) {
        HandheldDescription handheld;
        std::string error;
        EXPECT_FALSE(ParseHandheldDescription(c.text, &handheld, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ParseHandheldDescription, RefusesAThirtyThirdNode) {
    std::string text = "map \"M\"\nauthor \"A\"\n";
    for (int i = 0; i < 33; ++i)
        text += "node n" + std::to_string(i) + " 0 0\n";
    HandheldDescription handheld;
    std::string error;
    EXPECT_FALSE(ParseHandheldDescription(text, &handheld, &error));
    EXPECT_EQ(error, "line 35: a map holds at most 32 nodes (\"nodecount\" stores a larger count)");
}

} // namespace
