// Building the Zavezazev model of a map from its handheld record, and the
// per-record slots that hold the models until the end of the run.
#include "mapmodel/bel_model.h"

#include "conduit/error_report.h"
#include "conduit/status.h"
#include "desktop/file_names.h"
#include "mapmodel/map_record.h"

#include <cstdlib>
#include <cstring>

static_assert(BEL_TEXT_SIZE == TITLE_SIZE, "a slot's title is made in place");

RunState ModelSlots = {0, nullptr, nullptr, nullptr, nullptr};

namespace {

const int16_t MARGIN = 10; // the leftmost and topmost nodes lie this far in

bool HasSlot(int32_t slot) {
    if (slot >= 0 && slot < ModelSlots.slotCount)
        return true;
    ReportError("We have no place to keep the Zavezazev model of this Veltrin.", slot);
    return false;
}

void ReadNodes(const MapRecord *record, BelModel *model) {
    for (int i = 0; i < model->nodeCount; ++i) {
        BelNode *node = &model->nodes[i];
        node->x = (int16_t)RecordWord(record->nodes[i].x);
        node->y = (int16_t)RecordWord(record->nodes[i].y);
        node->id = (int16_t)i;
        CopyTextField(node->text, record->nodes[i].text, NODE_TEXT_SIZE);
    }
}

// Moves the nodes so that the smallest x and the smallest y become the margin.
void ShiftNodes(BelModel *model) {
    if (model->nodeCount == 0)
        return;
    int16_t smallestX = model->nodes[0].x;
    int16_t smallestY = model->nodes[0].y;
    for (int i = 1; i < model->nodeCount; ++i) {
        if (model->nodes[i].x < smallestX)
            smallestX = model->nodes[i].x;
        if (model->nodes[i].y < smallestY)
            smallestY = model->nodes[i].y;
    }
    // In 16 bits, as the handheld's positions are: far-apart nodes wrap around.
    for (int i = 0; i < model->nodeCount; ++i) {
        model->nodes[i].x = (int16_t)(uint16_t)(model->nodes[i].x - smallestX + MARGIN);
        model->nodes[i].y = (int16_t)(uint16_t)(model->nodes[i].y - smallestY + MARGIN);
    }
}

// One relation per link, all links of node 0 first by target, then node 1's...
void ReadRelations(const MapRecord *record, BelModel *model) {
    model->relationCount = 0;
    for (int i = 0; i < model->nodeCount; ++i) {
        for (int j = 0; j < model->nodeCount; ++j) {
            if (!IsLinked(record->nodes[i].links, j))
                continue;
            BelRelation *relation = &model->relations[model->relationCount++];
            relation->id = (int16_t)(RELATION_ID_BASE + model->relationCount);
            CopyTextField(relation->text, record->nodes[i].labels[j], NODE_TEXT_SIZE);
            relation->sourceId = model->nodes[i].id;
            relation->targetId = model->nodes[j].id;
        }
    }
}

} // namespace

StepResult PrepareRunState(uint16_t recordCount) {
    ReleaseRunState();
    if (recordCount == 0)
        return RESULT_OK;
    ModelSlots.bel = static_cast<BelModel *>(std::calloc(recordCount, sizeof *ModelSlots.bel));
    ModelSlots.title = static_cast<char(*)[BEL_TEXT_SIZE]>(std::calloc(recordCount, BEL_TEXT_SIZE));
    ModelSlots.author = static_cast<char(*)[BEL_TEXT_SIZE]>(std::calloc(recordCount, BEL_TEXT_SIZE));
    ModelSlots.xmlFileName = static_cast<char(*)[BEL_TEXT_SIZE]>(std::calloc(recordCount, BEL_TEXT_SIZE));
    if (ModelSlots.bel == nullptr || ModelSlots.title == nullptr || ModelSlots.author == nullptr ||
        ModelSlots.xmlFileName == nullptr) {
        ReleaseRunState();
        return FailStep(RESULT_QUIT, "We can't get space to keep the Zavezazev models of your Veltrins.", 0);
    }
    ModelSlots.slotCount = recordCount;
    return RESULT_OK;
}

void ReleaseRunState(void) {
    std::free(ModelSlots.bel);
    std::free(ModelSlots.title);
    std::free(ModelSlots.author);
    std::free(ModelSlots.xmlFileName);
    ModelSlots = RunState{0, nullptr, nullptr, nullptr, nullptr};
}

StepResult makeBelData(const MapRecord *record, int32_t slot) {
    if (!HasSlot(slot))
        return RESULT_NEXT_MAP;
    BelModel *model = &ModelSlots.bel[slot];
    uint16_t nodeCount = RecordWord(record->nodeCount);
    // The parse has refused larger counts; the model never reads past its nodes.
    model->nodeCount = nodeCount <= MAX_NODES ? nodeCount : MAX_NODES;
    ReadNodes(record, model);
    ShiftNodes(model);
    ReadRelations(record, model);
    return RESULT_OK;
}

StepResult KeepModelNames(int32_t slot, const MapData *map, const CatalogueEntry *entry) {
    if (!HasSlot(slot))
        return RESULT_NEXT_MAP;
    MakeModelTitle(map, ModelSlots.title[slot]);
    CopyTextField(ModelSlots.author[slot], entry->author, BEL_TEXT_SIZE);
    CopyTextField(ModelSlots.xmlFileName[slot], entry->xmlFile, BEL_TEXT_SIZE);
    return RESULT_OK;
}
