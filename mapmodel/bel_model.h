// The Zavezazev model of each map converted in a run: one node per map node
// and one relation per link, kept per handheld record until the XML files are
// written at the end of the run.
//
// "Bel" in the names of the model and its XML (BelModel, BelNode,
// BelRelation, makeBelData, FormatBelXml, WriteBelXmlFiles) is the conduit's
// own short name for the Zavezazev model; it means nothing more. The names
// stay as they are, since the operations are known by them.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "mapmodel/map_data.h"

#include <cstddef>
#include <cstdint>

const int MAX_RELATIONS = MAX_NODES * MAX_NODES; // every node may link to every node, itself included
const int16_t RELATION_ID_BASE = 100;            // relation k has the id 100 + k, apart from node ids 0 to 31
const size_t BEL_TEXT_SIZE = 100;

struct BelNode {
    int16_t x;  // handheld position, unscaled, shifted so that the leftmost node has x 10
    int16_t y;  // likewise, the topmost node has y 10
    int16_t id; // the node's index
    char text[NODE_TEXT_SIZE];
};

struct BelRelation {
    int16_t id;                // RELATION_ID_BASE + its number, counted from 1
    char text[NODE_TEXT_SIZE]; // the link label as the handheld stores it (" " for none)
    int16_t sourceId;          // the node the link starts from
    int16_t targetId;          // the node it points to
};

struct BelModel {
    int32_t nodeCount;
    int32_t relationCount;
    BelNode nodes[MAX_NODES];             // in record order
    BelRelation relations[MAX_RELATIONS]; // relation k in entry k - 1, in the order of the link matrix
};

// One slot per handheld record of the run: the record's model and the texts
// its XML file is written with.
struct RunState {
    int32_t slotCount;
    BelModel *bel;
    char (*title)[BEL_TEXT_SIZE];       // the map's name, " by ", its author
    char (*author)[BEL_TEXT_SIZE];      // the map's author
    char (*xmlFileName)[BEL_TEXT_SIZE]; // the map's XML file in the data folder
};

// The slots of the current run; they live as long as the loaded library.
extern RunState ModelSlots;

// Gives every record of the run a slot, all counts 0 and all texts empty (the
// slots of an earlier run are released first). RESULT_OK or RESULT_QUIT.
StepResult PrepareRunState(uint16_t recordCount);
void ReleaseRunState(void);

// Builds the model of slot from the raw handheld record, which has passed
// validation. RESULT_OK, or RESULT_NEXT_MAP when the run has no such slot.
StepResult makeBelData(const MapRecord *record, int32_t slot);

// Keeps the map's title, the entry's author and its XML file name in slot,
// once the map has its file names. RESULT_OK, or RESULT_NEXT_MAP when the run
// has no such slot.
StepResult KeepModelNames(int32_t slot, const MapData *map, const CatalogueEntry *entry);
