// Scenes of text: extents of a table of strings in the two map fonts, and
// single lines drawn with DrawTextA DT_CENTER in the ways the map pictures
// draw them (and in opaque mode), including text clipped by its rectangle.
#include "scenes.h"

#include <cstring>
#include <string>

namespace {

// Makes the two map fonts once, measures a table of strings in each, then draws text cases on
// canvases of their own and dumps the results. DrawTextScenes owns the fonts held here; the scenes
// only borrow them. Each scene selects a font inside a saved state and restores that state before
// it ends, so neither font is still selected when both are deleted after the last scene.
struct MapFonts {
    HFONT node;
    HFONT label;
};

// Each string is also its own label, by way of LabelFor, so a string listed twice would put two
// lines with the same label into a scene.
const char *const EXTENT_STRINGS[] = {
    "",
    "A",
    "i",
    "W",
    " ",
    ".",
    ",;:!?'\"-()",
    "0123456789",
    "1",
    "Mixed Case 42",
    "a b  c",
    "ABCDEFGHIJKLMNO",
    "WWWWWWWWWWWWWWW",
    "iiiiiiiiiiiiiii",
    "Caf\xe9",
    "\xc4\xd6\xdc\xe4\xf6\xfc\xdf",
    "\xe0\xe8\xec\xf2\xf9\xff\xe7",
    "\xa0\xa9\xae\xb0\xb1\xbf",
    "\x80",
    "\x85\x91\x92\x93\x94\x96\x97",
    "\x8a\x8c\x99\x9c\x9f",
    "\x81\x8d\x8f\x90\x9d",
    // Measured as they stand, though DrawTextA gives them a meaning.
    "R&D",
    "line\nbreak",
    "tab\tstop",
};

// The face the map fonts resolve to. Only the real GDI can be asked here;
// the comparison checks it against the face our stand-in takes.
void NoteFontFace(SceneDump *dump, const char *which, HFONT font) {
#ifdef _WIN32
    int saved = SaveDC(dump->dc);
    SelectObject(dump->dc, font);
    // Starts empty so that the note is still well formed if the face cannot be read.
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dump->dc, sizeof face, face);
    DumpNote(dump, std::string(which) + "-face", face);
    // Table 0 with no buffer makes GetFontData return the size of the font data instead of copying
    // it. GDI_ERROR would show as -1, since long has 32 bits on Windows.
    DumpNote(dump, std::string(which) + "-file-size",
             std::to_string((long)GetFontData(dump->dc, 0, 0, nullptr, 0)));
    RestoreDC(dump->dc, saved);
#else
    (void)dump;
    (void)which;
    (void)font;
#endif
}

void DrawExtentScene(SceneDump *dump, const char *which, HFONT font) {
    BeginScene(dump, std::string("extents-") + which, "exact");
    NoteFontFace(dump, which, font);
    int saved = SaveDC(dump->dc);
    SelectObject(dump->dc, font);
    for (const char *text : EXTENT_STRINGS) {
        // Reset for each string, so a failed measurement cannot repeat the size of the string
        // before it.
        SIZE size = {0, 0};
        BOOL measured = GetTextExtentPoint32A(dump->dc, text, (int)std::strlen(text), &size);
        DumpSize(dump, LabelFor(text), size);
        // Only a failure adds this line; a successful measurement leaves just the size.
        if (!measured)
            DumpValue(dump, LabelFor(text) + "-failed", 1);
    }
    RestoreDC(dump->dc, saved);
    EndScene(dump);
}

// A font selected inside a saved state is gone after the restore.
void DrawRestoredFontScene(SceneDump *dump, const MapFonts &fonts) {
    BeginScene(dump, "savedc-font", "exact");
    // This scene only measures, so it opens no canvas and needs a saved state of its own to get
    // the label font out of the context again.
    int outer = SaveDC(dump->dc);
    SelectObject(dump->dc, fonts.label);
    SaveDC(dump->dc);
    SelectObject(dump->dc, fonts.node);
    // -1 pops the latest save, the inner one, so the label font should be back. The size that
    // follows tells the two apart: the label font is made with height 15, the node font with 18.
    RestoreDC(dump->dc, -1);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dump->dc, "Veltrin", 7, &size);
    DumpSize(dump, "Veltrin", size);
    RestoreDC(dump->dc, outer);
    EndScene(dump);
}

enum Backdrop { WHITE_CANVAS, BLACK_CANVAS };

// One DrawTextA call with its surroundings. The rect is in canvas pixels and both centres and
// clips the text; backgroundColour shows only where backgroundMode is OPAQUE.
struct TextCase {
    const char *name;
    bool nodeFont;
    int width, height;
    Backdrop backdrop;
    COLORREF textColour;
    int backgroundMode;
    COLORREF backgroundColour;
    RECT rect;
    const char *text;
};

const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);

// Some cases differ from a neighbour in one respect only. The first two have rects 86 and 85
// pixels wide, so the same word leaves an odd remainder in one of them and shows how the centring
// rounds. The line feed cases use rects 40 and 20 pixels high, with and without room for a second
// line.
const TextCase TEXT_CASES[] = {
    {"node-centred", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 93, 22}, "Concept"},
    {"node-odd-room", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 92, 22}, "Concept"},
    {"node-lower", true, 100, 28, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 6, 93, 28}, "Lower top"},
    {"node-fifteen", true, 200, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 193, 22},
     "WWWWWWWWWWWWWWW"},
    {"node-bytes-above-127", true, 140, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {4, 2, 136, 22},
     "Caf\xe9 \xc4\xd6\xdc\xdf \x80\x93\x94"},
    {"node-empty", true, 40, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 33, 22}, ""},
    {"node-opaque-on-black", true, 100, 24, BLACK_CANVAS, BLACK, OPAQUE, WHITE, {7, 2, 93, 22}, "Opaque"},
    {"label-white-on-black", false, 100, 20, BLACK_CANVAS, WHITE, TRANSPARENT, WHITE, {17, 1, 98, 19},
     "a label"},
    {"label-opaque-black-cell", false, 100, 20, WHITE_CANVAS, WHITE, OPAQUE, BLACK, {5, 2, 95, 18},
     "Black cell"},
    {"label-digits-punctuation", false, 100, 20, BLACK_CANVAS, WHITE, TRANSPARENT, WHITE,
     {17, 1, 98, 19}, "12:30, ok?"},
    {"clipped-sides", true, 60, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {10, 2, 50, 22},
     "A much longer text"},
    {"clipped-bottom", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {5, 2, 95, 12},
     "Half height"},
    {"clipped-opaque", true, 60, 24, BLACK_CANVAS, BLACK, OPAQUE, WHITE, {10, 2, 50, 14},
     "A much longer text"},
    // Without DT_NOPREFIX an ampersand marks the next character; without
    // DT_SINGLELINE a line feed starts a new line; tabs are not expanded.
    {"node-ampersand", true, 120, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 113, 22},
     "Salt & Pepper"},
    {"node-double-ampersand", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 93, 22},
     "R&&D"},
    {"node-line-feed", true, 100, 44, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 93, 42},
     "Two\nlines"},
    {"node-line-feed-clipped", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 93, 22},
     "Two\nlines"},
    {"node-tab", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 93, 22}, "Tab\there"},
    // Bytes without a character in code page 1252: the font has no glyph.
    {"node-missing-glyph", true, 100, 24, WHITE_CANVAS, BLACK, TRANSPARENT, WHITE, {7, 2, 93, 22},
     "No \x81 glyph"},
    {"label-clipped", false, 60, 20, BLACK_CANVAS, WHITE, TRANSPARENT, WHITE, {17, 1, 58, 19},
     "Too long a label"},
};

// Rectangle draws its border with the current pen, so the outermost pixels turn black only because
// OpenCanvas selected the black pen. The restore brings back the brush that was selected before.
void FillCanvasBlack(HDC dc, int width, int height) {
    int saved = SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, width, height);
    RestoreDC(dc, saved);
}

void DrawTextScene(SceneDump *dump, const TextCase &scene, const MapFonts &fonts) {
    BeginScene(dump, std::string("text-") + scene.name, "text");
    HDC dc = dump->dc;
    Canvas canvas = OpenCanvas(dc, scene.width, scene.height);
    if (scene.backdrop == BLACK_CANVAS)
        FillCanvasBlack(dc, scene.width, scene.height);
    // From here on the settings fall inside the state saved by OpenCanvas, so CloseCanvas drops
    // them and the next case starts without them.
    SelectObject(dc, scene.nodeFont ? fonts.node : fonts.label);
    SetTextColor(dc, scene.textColour);
    SetBkColor(dc, scene.backgroundColour);
    SetBkMode(dc, scene.backgroundMode);
    // DrawTextA takes a pointer it may write through, while the table is const. The copy is dumped
    // after the call, so a change to it would show.
    RECT rect = scene.rect;
    // DT_CENTER is the only flag, so DrawTextA clips to the rect, and the returned text height
    // goes into the dump as well.
    int height = DrawTextA(dc, scene.text, (int)std::strlen(scene.text), &rect, DT_CENTER);
    DumpValue(dump, "height", height);
    DumpRect(dump, "rect-after", rect);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

// Colours and background mode set before a save are the ones in force after
// the restore.
void DrawRestoredTextStateScene(SceneDump *dump, const MapFonts &fonts) {
    BeginScene(dump, "text-savedc-colours", "text");
    HDC dc = dump->dc;
    Canvas canvas = OpenCanvas(dc, 100, 24);
    FillCanvasBlack(dc, 100, 24);
    SelectObject(dc, fonts.node);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, WHITE);
    SetTextColor(dc, BLACK);
    // Mode and both colours are reversed after this save, so a setting that fails to come back
    // spoils the picture. Correct is black text in a white cell; a leftover text colour would give
    // white on white, a leftover mode or background colour black on black.
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, BLACK);
    SetTextColor(dc, WHITE);
    RestoreDC(dc, saved);
    RECT rect = {7, 2, 93, 22};
    DrawTextA(dc, "Restored", 8, &rect, DT_CENTER);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

} // namespace

void DrawTextScenes(SceneDump *dump) {
    MapFonts fonts = {MakeMapFont(SCENE_NODE_FONT_HEIGHT), MakeMapFont(SCENE_LABEL_FONT_HEIGHT)};
    DrawExtentScene(dump, "node", fonts.node);
    DrawExtentScene(dump, "label", fonts.label);
    DrawRestoredFontScene(dump, fonts);
    for (const TextCase &scene : TEXT_CASES)
        DrawTextScene(dump, scene, fonts);
    DrawRestoredTextStateScene(dump, fonts);
    // Deleted only now, when the last scene has restored the context and neither font is selected
    // in it.
    DeleteObject(fonts.node);
    DeleteObject(fonts.label);
}
