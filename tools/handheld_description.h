// The plain-text description of a handheld: its maps, its preference and
// which database files it holds, as read by ParseHandheldDescription. The
// format is documented in tools/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NodeDescription {
    std::string id; // the name links use for the node
    int16_t x;      // handheld units
    int16_t y;
    std::string text;
};

struct LinkDescription {
    size_t from; // node indexes
    size_t to;
    bool labelled;     // false: stored as the one-blank label of a link without label
    std::string label;
};

// Bytes written over the record after it is laid out.
struct RecordPatch {
    size_t offset;
    std::vector<unsigned char> bytes;
};

// What the handheld keeps of a map the user deleted: nothing but its place,
// or, archived, its data too. Both are marked deleted until a HotSync purges
// them.
enum RecordState {
    RECORD_KEPT,
    RECORD_DELETED,  // without its data
    RECORD_ARCHIVED, // deleted, with its data
};

struct MapDescription {
    int line; // of its "map" line
    std::string name;
    std::string author;
    uint32_t created; // handheld clock: seconds since 1904-01-01 00:00
    std::vector<NodeDescription> nodes;
    std::vector<LinkDescription> links;
    bool nodeCountGiven;
    uint16_t nodeCount; // stored instead of the number of nodes when given
    bool lengthGiven;
    uint32_t length; // record length instead of 58 + 566 x nodes when given
    std::vector<RecordPatch> patches;
    RecordState state;
};

enum PreferenceForm {
    PREFERENCE_WORD,    // 2 bytes, most significant first
    PREFERENCE_BYTE,    // 1 byte
    PREFERENCE_MISSING, // the preferences database without the application's preference
    PREFERENCE_NO_FILE, // no preferences database at all
};

struct HandheldDescription {
    std::vector<MapDescription> maps;
    PreferenceForm preference = PREFERENCE_WORD;
    uint16_t preferenceValue = 3;
    bool databaseMissing = false;
};

// Default creation time of a map: 2000-01-01 00:00 of the handheld's clock.
const uint32_t DEFAULT_CREATED = 3029529600u;

// The attribute byte of a map's record entry in the database file.
uint8_t RecordAttributes(const MapDescription &map);

// Reads a whole description. False with "line N: what is wrong" in error.
bool ParseHandheldDescription(const std::string &text, HandheldDescription *handheld,
                              std::string *error);

// The length of a map's record: as given, else 0 for a map deleted without
// its data and 58 + 566 x its nodes for any other.
uint32_t RecordLength(const MapDescription &map);

// A date and time of the handheld's clock as seconds since 1904-01-01 00:00;
// false when the date is not a real one or lies outside the 32-bit range.
bool HandheldSeconds(int year, int month, int day, int hour, int minute, int second,
                     uint32_t *seconds);
