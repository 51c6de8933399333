// Parsing and validating one handheld record into the map every later stage uses.
#include "mapmodel/map_record.h"

#include "conduit/error_report.h"
#include "conduit/status.h"
#include "platform/sync_manager.h"

#include <cmath>
#include <cstring>

namespace {

// A handheld position in desktop pixels: scaled, truncated toward zero and
// kept inside the signed 16-bit range.
int16_t ScalePosition(const uint8_t field[2]) {
    double scaled = std::trunc((int16_t)RecordWord(field) * COORD_SCALE);
    if (scaled > INT16_MAX)
        return INT16_MAX;
    if (scaled < INT16_MIN)
        return INT16_MIN;
    return (int16_t)scaled;
}

bool IsValidTextField(const char *field) { return field[0] != '\0' && field[MAP_TEXT_SIZE - 1] == '\0'; }

void ParseNode(const MapRecordNode *source, int nodeCount, MapNode *node) {
    node->x = ScalePosition(source->x);
    node->y = ScalePosition(source->y);
    for (int j = 0; j < nodeCount; ++j)
        node->links[j] = source->links[j];
    CopyTextField(node->text, source->text, NODE_TEXT_SIZE);
    for (int j = 0; j < nodeCount; ++j) {
        if (std::strcmp(source->labels[j], " ") == 0)
            node->labels[j][0] = '\0';
        else
            CopyTextField(node->labels[j], source->labels[j], NODE_TEXT_SIZE);
    }
}

} // namespace

uint16_t RecordWord(const uint8_t field[2]) {
    uint16_t stored;
    std::memcpy(&stored, field, sizeof stored);
    return SyncHHToHostWord(stored);
}

uint32_t RecordDWord(const uint8_t field[4]) {
    uint32_t stored;
    std::memcpy(&stored, field, sizeof stored);
    return SyncHHToHostDWord(stored);
}

void ClearMapData(MapData *map) {
    map->name[0] = '\0';
    map->author[0] = '\0';
    map->created = 0;
    map->nodeCount = 0;
    for (MapNode &node : map->nodes) {
        node.x = 0;
        node.y = 0;
        std::memset(node.links, 0, sizeof node.links);
        node.text[0] = '\0';
        for (char *label : node.labels)
            label[0] = '\0';
        node.box = Rect16{0, 0, 0, 0};
        for (Rect16 &box : node.labelBoxes)
            box = Rect16{0, 0, 0, 0};
    }
}

StepResult ParseMapRecord(const MapRecord *record, MapData *map) {
    if (!IsValidTextField(record->name)) {
        ErrorNumber = RECORD_BAD_NAME;
        return RESULT_NEXT_MAP;
    }
    if (!IsValidTextField(record->author)) {
        ErrorNumber = RECORD_BAD_AUTHOR;
        return RESULT_NEXT_MAP;
    }
    CopyTextField(map->name, record->name, MAP_TEXT_SIZE);
    CopyTextField(map->author, record->author, MAP_TEXT_SIZE);
    map->created = RecordDWord(record->created) - PALM_EPOCH_OFFSET;
    map->nodeCount = RecordWord(record->nodeCount);
    if (map->nodeCount > MAX_NODES) {
        ErrorNumber = RECORD_TOO_MANY_NODES;
        return RESULT_NEXT_MAP;
    }
    for (int i = 0; i < map->nodeCount; ++i)
        ParseNode(&record->nodes[i], map->nodeCount, &map->nodes[i]);
    return RESULT_OK;
}

void ClearRecordTail(unsigned char *buffer, size_t recordLength) {
    if (recordLength < RECORD_BUFFER_SIZE)
        std::memset(buffer + recordLength, 0, RECORD_BUFFER_SIZE - recordLength);
}
