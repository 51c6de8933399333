// The layout of a map: a box around every node's text, a box for every link's
// label near the middle of the link, and the extent that holds them all.
// Texts are measured with the drawing surface's fonts, so that the boxes fit
// exactly the texts the renderer draws.
#pragma once

#include "mapmodel/map_data.h"
#include "picture/drawing_surface.h"

const int NODE_TEXT_MARGIN = 14;
const int NODE_MIN_HEIGHT = 20;
const int LABEL_MARGIN = 20;
const int LABEL_MIN_HEIGHT = 15;
const int LINK_SHIFT = 5;
const int EXTENT_MARGIN = 10;
// A map whose extent is this many pixels or more in either direction is too
// large for the desktop: the run refuses it.
const int MAX_MAP_EXTENT = 2860;

// Fills the box of every node and the label box of every link. The surface's
// fonts must exist.
void LayoutMap(MapData *map, DrawingSurface *surface);

// One node's box around its centre, sized to its text in the node font.
void MeasureNodeBox(MapNode *node, DrawingSurface *surface);

// One label box, sized to the label in the label font and centred on the
// middle of the two end points.
void MeasureLabelBox(int x1, int y1, int x2, int y2, const char *label, Rect16 *labelBox,
                     DrawingSurface *surface);

// The extent of a laid-out map: every node box and label box, and a margin.
void ComputeMapExtent(const MapData *map, Rect16 *extent);

// True when the extent is MAX_MAP_EXTENT pixels or more wide or high, or holds
// no pixel at all: every box is wider and higher than nothing, so only a map
// whose boxes reach past the 16-bit coordinates has such an extent, and it
// lies far beyond what the desktop can draw.
bool IsMapTooLarge(const Rect16 *extent);

// Stores the four values, each truncated to 16 bits.
void SetRect16(Rect16 *rect, int top, int left, int bottom, int right);

// The offset (dx, dy) by which both ends of a link from (x1, y1) to (x2, y2)
// are shifted, so that the two links between a pair of nodes lie apart.
void LinkShift(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int *dx, int *dy);

// The number of nodes to go through: the map's count, at most MAX_NODES.
int LaidOutNodeCount(const MapData *map);
