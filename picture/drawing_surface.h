// The off-screen drawing surface of a run: the memory device context, the
// current map's monochrome bitmap, the stock pen and brushes, the two map
// fonts, and the picture's pixel rows for the PNG writer.
//
// Every operation that selects objects into dc or changes its colours or
// modes saves the context's state first and restores it before it returns,
// so that between operations the context holds its initial objects: bitmap
// is selected only while something draws into it.
#pragma once

#include "conduit/status.h"
#include "mapmodel/map_data.h"
#include "platform/win_gdi.h"

struct DrawingSurface {
    Rect16 bounds;         // the map's extent; map point (x, y) is pixel (x - left, y - top)
    unsigned char **rows;  // one pointer per picture row into pixels, rows[0] the top row
    HDC dc;                // memory context compatible with the screen
    HBITMAP bitmap;        // the current map's picture, 1 plane, 1 bit per pixel
    HPEN blackPen;         // stock: link lines and node outlines
    HBRUSH whiteBrush;     // stock: node fill
    HBRUSH blackBrush;     // stock: label boxes
    HFONT nodeFont;        // node texts
    HFONT labelFont;       // link labels
    unsigned char *pixels; // the bitmap's bits, bottom row first, rows padded to 4 bytes
};

// Cell heights of the two fonts, in pixels.
const LONG NODE_FONT_HEIGHT = 18;
const LONG LABEL_FONT_HEIGHT = 15;
#define MAP_FONT_FACE "Arial"

// Once per run: clears the record and makes the memory context.
// RESULT_OK, or RESULT_QUIT when no context could be made (nothing logged).
StepResult CreateDrawingSurface(DrawingSurface *surface);

// Makes each of the two fonts that is not made yet; calling it again changes
// nothing.
void PrepareMapFonts(DrawingSurface *surface);

// Once per map: a white bitmap of the extent's size, and the extent as the
// surface's bounds. RESULT_OK, or RESULT_NEXT_MAP after reporting that the
// picture could not be made.
StepResult MakeMapBitmap(const Rect16 *bounds, DrawingSurface *surface);

// Brings the context back to the state it had when it was made, whatever
// was left selected in it.
void ReturnToInitialState(DrawingSurface *surface);

// Once per map, also after a map that failed: frees the bitmap, the pixels
// and the rows, whichever exist.
void ReleaseMapPicture(DrawingSurface *surface);

// Once per run: deletes the context and the fonts, whichever exist.
void DestroyDrawingSurface(DrawingSurface *surface);
