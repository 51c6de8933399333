// Sizing the boxes of a map and its extent. Sizes are split into a lower half
// (rounded down) before the centre and the rest after it, so an odd size puts
// its extra pixel after the centre.
#include "mapmodel/map_layout.h"

#include <algorithm>
#include <cstring>

namespace {

// The text's extent in the font, with the caller's selected font untouched.
SIZE MeasureText(DrawingSurface *surface, HFONT font, const char *text) {
    SIZE extent = {0, 0};
    int saved = SaveDC(surface->dc);
    SelectObject(surface->dc, font);
    GetTextExtentPoint32A(surface->dc, text, (int)strnlen(text, NODE_TEXT_SIZE), &extent);
    RestoreDC(surface->dc, saved);
    return extent;
}

void CentreBox(Rect16 *box, int x, int y, int width, int height) {
    SetRect16(box, y - height / 2, x - width / 2, y + (height - height / 2), x + (width - width / 2));
}

void Widen(Rect16 *extent, const Rect16 &box) {
    extent->top = std::min(extent->top, box.top);
    extent->left = std::min(extent->left, box.left);
    extent->bottom = std::max(extent->bottom, box.bottom);
    extent->right = std::max(extent->right, box.right);
}

} // namespace

int LaidOutNodeCount(const MapData *map) { return std::min<int>(map->nodeCount, MAX_NODES); }

bool IsMapTooLarge(const Rect16 *extent) {
    int width = extent->right - extent->left;
    int height = extent->bottom - extent->top;
    return width >= MAX_MAP_EXTENT || height >= MAX_MAP_EXTENT || width < 1 || height < 1;
}

void SetRect16(Rect16 *rect, int top, int left, int bottom, int right) {
    rect->top = (int16_t)top;
    rect->left = (int16_t)left;
    rect->bottom = (int16_t)bottom;
    rect->right = (int16_t)right;
}

// Each character adds one pixel to the measured width.
void MeasureNodeBox(MapNode *node, DrawingSurface *surface) {
    SIZE extent = MeasureText(surface, surface->nodeFont, node->text);
    int width = extent.cx + NODE_TEXT_MARGIN + (int)strnlen(node->text, NODE_TEXT_SIZE);
    int height = std::max<int>(extent.cy, NODE_MIN_HEIGHT);
    CentreBox(&node->box, node->x, node->y, width, height);
}

void MeasureLabelBox(int x1, int y1, int x2, int y2, const char *label, Rect16 *labelBox,
                     DrawingSurface *surface) {
    SIZE extent = MeasureText(surface, surface->labelFont, label);
    int width = extent.cx + LABEL_MARGIN;
    int height = std::max<int>(extent.cy, LABEL_MIN_HEIGHT);
    CentreBox(labelBox, (x1 + x2) / 2, (y1 + y2) / 2, width, height);
}

// Down the screen dy is +5, otherwise -5; dx points back against the link's
// horizontal direction, and follows dy for a vertical link.
void LinkShift(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int *dx, int *dy) {
    *dy = y1 < y2 ? LINK_SHIFT : -LINK_SHIFT;
    if (x1 < x2)
        *dx = -LINK_SHIFT;
    else if (x1 > x2)
        *dx = LINK_SHIFT;
    else
        *dx = *dy;
}

void LayoutMap(MapData *map, DrawingSurface *surface) {
    int count = LaidOutNodeCount(map);
    for (int i = 0; i < count; ++i)
        MeasureNodeBox(&map->nodes[i], surface);
    for (int i = 0; i < count; ++i) {
        MapNode *from = &map->nodes[i];
        for (int j = 0; j < count; ++j) {
            if (!IsLinked(from->links, j))
                continue;
            const MapNode *to = &map->nodes[j];
            int dx, dy;
            LinkShift(from->x, from->y, to->x, to->y, &dx, &dy);
            MeasureLabelBox((int16_t)(from->x + dx), (int16_t)(from->y + dy), (int16_t)(to->x + dx),
                            (int16_t)(to->y + dy), from->labels[j], &from->labelBoxes[j], surface);
        }
    }
}

// A map without nodes starts from node 0's all-zero box.
void ComputeMapExtent(const MapData *map, Rect16 *extent) {
    int count = LaidOutNodeCount(map);
    Rect16 covered = map->nodes[0].box;
    for (int i = 1; i < count; ++i)
        Widen(&covered, map->nodes[i].box);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            if (IsLinked(map->nodes[i].links, j))
                Widen(&covered, map->nodes[i].labelBoxes[j]);
    SetRect16(extent, covered.top - EXTENT_MARGIN, covered.left - EXTENT_MARGIN, covered.bottom + EXTENT_MARGIN,
              covered.right + EXTENT_MARGIN);
}
