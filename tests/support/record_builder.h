// Handheld records built by hand for the parser and model tests: a zeroed
// buffer of the run's record size, named "Map" by "Ann", nodes and links
// added one by one, numbers written big-endian as the handheld stores them
// (by the handheld maker's PutBigEndian, tools/palm_database_writer.h).
#pragma once

#include "mapmodel/map_data.h"
#include "tools/palm_database_writer.h"

#include <cstdint>
#include <memory>

struct RecordBuffer {
    std::unique_ptr<unsigned char[]> bytes{new unsigned char[RECORD_BUFFER_SIZE]()};
    // The record's node count is nodeCount; its nodes are all zeros.
    explicit RecordBuffer(uint16_t nodeCount = 0);
    MapRecord *record() { return reinterpret_cast<MapRecord *>(bytes.get()); }
    // Appends a node at the handheld position with the text.
    RecordBuffer &Node(int x, int y, const char *text);
    // A link from node from to node to, with the label as the handheld stores it.
    RecordBuffer &Link(int from, int to, const char *label);
};
