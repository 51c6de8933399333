// A concept map: the record as the handheld stores it (MapRecord) and the map
// after parsing (MapData with its MapNode entries), on which every later stage
// works. Positions are desktop pixels, y growing downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

const int MAX_NODES = 32;
const size_t MAP_TEXT_SIZE = 25;  // name and author: 24 characters and NUL
const size_t NODE_TEXT_SIZE = 16; // node texts and labels: 15 characters and NUL
const size_t RECORD_BUFFER_SIZE = 18178;
const uint32_t PALM_EPOCH_OFFSET = 2082844800u; // seconds from 1904-01-01 to 1970-01-01
const double COORD_SCALE = 1.3;                 // desktop pixels per handheld unit

// A rectangle in desktop coordinates, fields in this order.
struct Rect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Copies a text into a field of size bytes: up to its NUL, at most size - 1
// characters, the rest of the field filled with NUL. Every text of a map is
// copied so, whatever the source field held past its end.
inline void CopyTextField(char *destination, const char *source, size_t size) {
    size_t length = strnlen(source, size - 1);
    std::memcpy(destination, source, length);
    std::memset(destination + length, 0, size - length);
}

// Entry j of a node's links stands for a link from the node to node j only
// when it is 1; the handheld may leave other values there.
inline bool IsLinked(const uint8_t links[MAX_NODES], int j) { return links[j] == 1; }

// One node block of a record: numbers big-endian, texts NUL-terminated.
struct MapRecordNode {
    uint8_t x[2];
    uint8_t y[2];
    uint8_t links[MAX_NODES];
    uint8_t reserved[2];
    char text[NODE_TEXT_SIZE];
    char labels[MAX_NODES][NODE_TEXT_SIZE];
};

// One record of the handheld database "VeltrinDB".
struct MapRecord {
    char name[MAP_TEXT_SIZE];
    char author[MAP_TEXT_SIZE];
    uint8_t created[4];
    uint8_t reserved[2];
    uint8_t nodeCount[2];
    MapRecordNode nodes[MAX_NODES];
};

static_assert(sizeof(MapRecordNode) == 566, "a node block is 566 bytes");
static_assert(offsetof(MapRecordNode, text) == 38, "node text at 38");
static_assert(offsetof(MapRecordNode, labels) == 54, "labels at 54");
static_assert(offsetof(MapRecord, created) == 50, "creation time at 50");
static_assert(offsetof(MapRecord, nodeCount) == 56, "node count at 56");
static_assert(offsetof(MapRecord, nodes) == 58, "node blocks at 58");
static_assert(sizeof(MapRecord) == 58 + 32 * 566, "a record covers 18170 bytes");
static_assert(sizeof(MapRecord) <= RECORD_BUFFER_SIZE, "a record fits the read buffer");

struct MapNode {
    int16_t x; // centre
    int16_t y;
    uint8_t links[MAX_NODES]; // entry j equal to 1: a link from this node to node j
    char text[NODE_TEXT_SIZE];
    char labels[MAX_NODES][NODE_TEXT_SIZE]; // "" is a link without label
    Rect16 box;
    Rect16 labelBoxes[MAX_NODES];
};

struct MapData {
    char name[MAP_TEXT_SIZE];
    char author[MAP_TEXT_SIZE];
    uint32_t created; // seconds since 1970-01-01 of the handheld's clock
    uint16_t nodeCount;
    MapNode nodes[MAX_NODES];
};
