// The scenes of the GDI reference tier, drawn through the GDI subset the
// conduit uses (platform/win_gdi.h). The same sources are compiled against the
// real GDI (run under Wine) and against our stand-in; each group writes its
// scenes into the dump in a fixed order.
#pragma once

#include "scene_dump.h"

// Lines, rectangles, rounded rectangles, white fills, blits and the saved
// states of the context: these must match pixel for pixel.
void DrawShapeScenes(SceneDump *dump);
// Text measured in the two map fonts, and text drawn with DrawTextA.
void DrawTextScenes(SceneDump *dump);
// Whole maps laid out and drawn by the conduit's own layout and renderer.
void DrawMapScenes(SceneDump *dump);

// ---- helpers shared by the groups ----

// A monochrome bitmap of the given size, selected into dc inside a saved
// state, painted white, with the stock black pen and white brush selected.
struct Canvas {
    HBITMAP bitmap;
    int savedState;
};
Canvas OpenCanvas(HDC dc, int width, int height);
// Restores the state saved by OpenCanvas (which deselects the bitmap), dumps
// the bitmap under the label and deletes it.
void CloseCanvas(SceneDump *dump, Canvas *canvas, const char *label);

// Three lines across the whole area, so that what a shape fills shows.
void DrawBackdrop(HDC dc, int width, int height);

// The two fonts of the map pictures: LOGFONT all zero but the height and the
// face "Arial".
HFONT MakeMapFont(LONG height);
const LONG SCENE_NODE_FONT_HEIGHT = 18;
const LONG SCENE_LABEL_FONT_HEIGHT = 15;

// The module whose resources hold the arrow bitmaps 101 to 108.
HINSTANCE SceneModule(void);
