// Filling a MapRecord from a map description and taking its bytes.
#include "tools/map_record_bytes.h"

#include "mapmodel/map_data.h"
#include "tools/palm_database_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// The one-blank label that the handheld stores for a link without label.
const char NO_LABEL[] = " ";

// Texts were checked to fit their fields when the description was read.
void PutText(char *field, size_t size, const std::string &text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size));
}

void FillRecord(const MapDescription &map, MapRecord *record) {
    PutText(record->name, sizeof record->name, map.name);
    PutText(record->author, sizeof record->author, map.author);
    PutBigEndian(record->created, map.created, 4);
    PutBigEndian(record->nodeCount, map.nodeCountGiven ? map.nodeCount : (uint16_t)map.nodes.size(), 2);
    for (size_t i = 0; i < map.nodes.size(); ++i) {
        MapRecordNode &node = record->nodes[i];
        PutBigEndian(node.x, (uint16_t)map.nodes[i].x, 2);
        PutBigEndian(node.y, (uint16_t)map.nodes[i].y, 2);
        PutText(node.text, sizeof node.text, map.nodes[i].text);
    }
    for (const LinkDescription &link : map.links) {
        MapRecordNode &node = record->nodes[link.from];
        node.links[link.to] = 1;
        PutText(node.labels[link.to], sizeof node.labels[link.to],
                link.labelled ? link.label : NO_LABEL);
    }
}

} // namespace

std::vector<unsigned char> MakeMapRecordBytes(const MapDescription &map) {
    MapRecord record;
    std::memset(&record, 0, sizeof record);
    FillRecord(map, &record);
    const unsigned char *bytes = (const unsigned char *)&record;
    std::vector<unsigned char> laidOut(bytes, bytes + sizeof record);
    laidOut.resize(RecordLength(map), 0);
    // The reader refuses patches past the record's end; any that a caller
    // builds by hand are cut at it.
    for (const RecordPatch &patch : map.patches)
        for (size_t i = 0; i < patch.bytes.size() && patch.offset + i < laidOut.size(); ++i)
            laidOut[patch.offset + i] = patch.bytes[i];
    return laidOut;
}
