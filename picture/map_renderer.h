// Drawing a laid-out map on the drawing surface and reading its pixels back:
// links as thin lines with an arrow image and a black label box with white
// text, then the nodes as white rounded boxes with black text over them.
#pragma once

#include "conduit/status.h"
#include "mapmodel/map_data.h"
#include "picture/drawing_surface.h"
#include "resources/resource_ids.h"

// The arrow images of the module (ARROW_UP, ARROW_DOWN_LEFT, ...) are named
// in resources/resource_ids.h; a link without a direction has none.
const int NO_ARROW = 0;
const int ARROW_SIZE = 15; // an arrow image is this many pixels square

// Draws the whole map into the surface's bitmap, then fills the surface's
// pixels and rows (rows[0] the top row). RESULT_OK, RESULT_NEXT_MAP when
// there is no memory for the pixels, RESULT_QUIT when an arrow image cannot
// be loaded or the pixels cannot be read; every failure is reported.
StepResult DrawMap(const MapData *map, DrawingSurface *surface);

// One link from source to target (entry j of the source's links): its line,
// its arrow, and its label box and label. RESULT_OK or RESULT_QUIT.
StepResult DrawLink(const MapNode *source, const MapNode *target, int j, DrawingSurface *surface);

// One node's rounded box and text, in the font selected in the context.
void DrawNode(const MapNode *node, DrawingSurface *surface);

// A map box as a Win32 rectangle.
void Rect16ToRect(const Rect16 *box, RECT *rect);

// The image that shows the direction of a link from (x1, y1) to (x2, y2), or
// NO_ARROW when the two points coincide and the link has no direction.
int ArrowDirection(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
