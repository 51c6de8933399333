// Parsing handheld records: validation order, field copies, scaling and the
// zeroed tail of a short record.
#include "conduit/error_report.h"
#include "conduit/status.h"
#include "mapmodel/map_record.h"
#include "support/record_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct ParsedMap {
    std::unique_ptr<MapData> map{new MapData};
    int status;
    explicit ParsedMap(RecordBuffer &buffer) {
        std::memset(map.get(), 0x5a, sizeof *map); // garbage that clearing must remove
        ClearMapData(map.get());
        ErrorNumber = 0;
        status = ParseMapRecord(buffer.record(), map.get());
    }
};

TEST(ParseMapRecord, RefusesBadNamesAuthorsAndNodeCounts) {
    struct Case {
        const char *what;
        void (*change)(MapRecord *);
        int32_t errorNumber;
    };
    const Case cases[] = {
        {"empty name", [](MapRecord *r) { r->name[0] = '\0'; }, RECORD_BAD_NAME},
        {"name without NUL", [](MapRecord *r) { std::memset(r->name, 'a', 25); }, RECORD_BAD_NAME},
        {"empty name and author",
         [](MapRecord *r) {
             r->name[0] = '\0';
             r->author[0] = '\0';
         },
         RECORD_BAD_NAME},
        {"empty author", [](MapRecord *r) { r->author[0] = '\0'; }, RECORD_BAD_AUTHOR},
        {"author without NUL", [](MapRecord *r) { std::memset(r->author, 'b', 25); }, RECORD_BAD_AUTHOR},
        {"33 nodes", [](MapRecord *r) { PutBigEndian(r->nodeCount, 33, 2); }, RECORD_TOO_MANY_NODES},
        {"65535 nodes", [](MapRecord *r) { PutBigEndian(r->nodeCount, 0xffff, 2); }, RECORD_TOO_MANY_NODES},
    };
    for (const Case &c : cases) {
        RecordBuffer buffer;
        c.change(buffer.record());
        ParsedMap parsed(buffer);
        EXPECT_EQ(parsed.status, RESULT_NEXT_MAP) << c.what;
        EXPECT_EQ(ErrorNumber, c.errorNumber) << c.what;
    }
}

TEST(ParseMapRecord, AcceptsTheLimits) {
    struct Case {
        const char *name;
        uint16_t nodeCount;
    };
    const Case cases[] = {{"abcdefghijklmnopqrstuvwx", 0}, {"A", 32}};
    for (const Case &c : cases) {
        RecordBuffer buffer(c.nodeCount);
        std::strcpy(buffer.record()->name, c.name);
        ParsedMap parsed(buffer);
        EXPECT_EQ(parsed.status, RESULT_OK) << c.name;
        EXPECT_STREQ(parsed.map->name, c.name);
        EXPECT_STREQ(parsed.map->author, "Ann");
        EXPECT_EQ(parsed.map->nodeCount, c.nodeCount);
    }
}

TEST(ParseMapRecord, TextFieldsAreFilledWithNulPastTheText) {
    RecordBuffer buffer;
    std::memset(buffer.record()->name, 'z', 24);
    std::memcpy(buffer.record()->name, "Cat\0junk", 8);
    ParsedMap parsed(buffer);
    ASSERT_EQ(parsed.status, RESULT_OK);
    EXPECT_EQ(std::string(parsed.map->name, sizeof parsed.map->name), std::string("Cat") + std::string(22, '\0'));
}

TEST(ParseMapRecord, CreationTimeMovesToThe1970Epoch) {
    struct Case {
        uint32_t handheld;
        uint32_t desktop;
    };
    const Case cases[] = {{2082844800u, 0u}, {0u, 2212122496u}, {3091027509u, 1008182709u}};
    for (const Case &c : cases) {
        RecordBuffer buffer;
        PutBigEndian(buffer.record()->created, c.handheld, 4);
        ParsedMap parsed(buffer);
        EXPECT_EQ(parsed.map->created, c.desktop) << c.handheld;
    }
}

TEST(ParseMapRecord, PositionsAreScaledTruncatedAndClamped) {
    struct Case {
        int16_t handheld;
        int16_t desktop;
    };
    const Case cases[] = {{100, 130}, {7, 9}, {-7, -9}, {0, 0}, {25205, 32766}, {25206, 32767}, {25207, INT16_MAX},
                          {INT16_MAX, INT16_MAX}, {-25206, -32767}, {-25207, INT16_MIN}, {INT16_MIN, INT16_MIN}};
    for (const Case &c : cases) {
        RecordBuffer buffer(1);
        PutBigEndian(buffer.record()->nodes[0].x, (uint16_t)c.handheld, 2);
        PutBigEndian(buffer.record()->nodes[0].y, (uint16_t)c.handheld, 2);
        ParsedMap parsed(buffer);
        EXPECT_EQ(parsed.map->nodes[0].x, c.desktop) << c.handheld;
        EXPECT_EQ(parsed.map->nodes[0].y, c.desktop) << c.handheld;
    }
}

TEST(ParseMapRecord, LinksAndLabelsAreTakenOnlyBelowTheNodeCount) {
    RecordBuffer buffer(3);
    MapRecordNode &node = buffer.record()->nodes[0];
    node.links[0] = 1;
    node.links[1] = 2;
    node.links[2] = 1;
    node.links[3] = 1; // past the node count
    std::strcpy(node.labels[0], " ");
    std::strcpy(node.labels[1], "  ");
    std::strcpy(node.labels[3], "ignored");
    std::memset(node.labels[2], 'L', 16); // no NUL
    std::memset(node.text, 'T', 16);      // no NUL
    ParsedMap parsed(buffer);
    ASSERT_EQ(parsed.status, RESULT_OK);
    const MapNode &parsedNode = parsed.map->nodes[0];
    EXPECT_EQ(parsedNode.links[0], 1);
    EXPECT_EQ(parsedNode.links[1], 2);
    EXPECT_EQ(parsedNode.links[2], 1);
    EXPECT_EQ(parsedNode.links[3], 0);
    EXPECT_STREQ(parsedNode.labels[0], "") << "one blank means no label";
    EXPECT_STREQ(parsedNode.labels[1], "  ");
    EXPECT_STREQ(parsedNode.labels[2], std::string(15, 'L').c_str());
    EXPECT_STREQ(parsedNode.labels[3], "");
    EXPECT_STREQ(parsedNode.text, std::string(15, 'T').c_str());
}

TEST(ParseMapRecord, ARefusedNodeCountKeepsTheFieldsAlreadySet) {
    RecordBuffer buffer(33);
    PutBigEndian(buffer.record()->created, 2082844810u, 4);
    ParsedMap parsed(buffer);
    EXPECT_EQ(parsed.status, RESULT_NEXT_MAP);
    EXPECT_STREQ(parsed.map->name, "Map");
    EXPECT_EQ(parsed.map->created, 10u);
    EXPECT_EQ(parsed.map->nodeCount, 33);
}

TEST(ClearMapData, EmptiesEveryField) {
    std::unique_ptr<MapData> map(new MapData);
    std::memset(map.get(), 0x77, sizeof *map);
    ClearMapData(map.get());
    EXPECT_STREQ(map->name, "");
    EXPECT_STREQ(map->author, "");
    EXPECT_EQ(map->created, 0u);
    EXPECT_EQ(map->nodeCount, 0);
    for (const MapNode &node : map->nodes) {
        EXPECT_EQ(node.x, 0);
        EXPECT_EQ(node.y, 0);
        for (uint8_t link : node.links)
            EXPECT_EQ(link, 0);
        EXPECT_STREQ(node.text, "");
        EXPECT_EQ(node.box.top | node.box.left | node.box.bottom | node.box.right, 0);
        for (int j = 0; j < MAX_NODES; ++j) {
            EXPECT_STREQ(node.labels[j], "");
            const Rect16 &box = node.labelBoxes[j];
            EXPECT_EQ(box.top | box.left | box.bottom | box.right, 0);
        }
    }
}

TEST(ClearRecordTail, AShortRecordReadsAsZerosPastItsEnd) {
    RecordBuffer earlier(2);
    std::memset(earlier.bytes.get() + 58, 0xee, RECORD_BUFFER_SIZE - 58); // an earlier, longer record
    const size_t shortLength = 58 + 566 / 2;                            // half a node block
    ClearRecordTail(earlier.bytes.get(), shortLength);
    for (size_t i = shortLength; i < RECORD_BUFFER_SIZE; ++i)
        ASSERT_EQ(earlier.bytes[i], 0) << i;
    EXPECT_EQ(earlier.bytes[shortLength - 1], 0xee);
    ClearRecordTail(earlier.bytes.get(), RECORD_BUFFER_SIZE); // a full record: nothing to clear
    EXPECT_EQ(earlier.bytes[shortLength - 1], 0xee);
}

} // namespace
