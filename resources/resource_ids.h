// The numbers of the module's resources that the conduit loads: the arrow
// bitmaps of the map pictures and the web images that auto-repair writes out.
// Plain macros, so that the resource compiler reads this file too: the .rc
// script includes it and names the resources by these names. (The dialog and
// its pictures have theirs in conduit/configure_dialog_ids.h.)
#pragma once

// The arrow images (BITMAP), by the way a link points.
#define ARROW_UP_RIGHT 101
#define ARROW_DOWN 102
#define ARROW_DOWN_RIGHT 103
#define ARROW_LEFT 104
#define ARROW_RIGHT 105
#define ARROW_UP_LEFT 106
#define ARROW_UP 107
#define ARROW_DOWN_LEFT 108

// The web images (BINDATA) of the application folder's Images folder.
#define LEFT_ARROW_IMAGE 111
#define VELTRIN_LOGO_IMAGE 112
#define RIGHT_ARROW_IMAGE 113
#define UP_ARROW_IMAGE 114
#define ORVIK_LOGO_IMAGE 115
