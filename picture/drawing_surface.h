// The off-screen drawing surface of a run: the memory device context, the
// current map's monochrome bitmap, the stock pen and brushes, the two map
// fonts, and the picture's pixel rows for the PNG writer.
#pragma once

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
