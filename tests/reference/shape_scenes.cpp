// Scenes of lines, rectangles, rounded rectangles, white fills, blits and
// saved context states. Each is small, so that a difference points at one
// rule of the GDI.
#include "scenes.h"

#include <string>
#include <vector>

namespace {

struct Point {
    int x, y;
};

// A path: MoveToEx to the first point, LineTo each further one.
struct LineCase {
    const char *name;
    std::vector<Point> points;
};

const int LINE_CANVAS = 24;
// Long links of a map, where a rounding fault would build up.
const int LONG_CANVAS_WIDTH = 200;
const int LONG_CANVAS_HEIGHT = 64;

const LineCase LINE_CASES[] = {
    // Slopes of one half and two, where Bresenham's rule meets ties, in all
    // eight octants.
    {"tie-ene", {{12, 12}, {22, 17}}},
    {"tie-nne", {{12, 12}, {17, 22}}},
    {"tie-nnw", {{12, 12}, {7, 22}}},
    {"tie-wnw", {{12, 12}, {2, 17}}},
    {"tie-wsw", {{12, 12}, {2, 7}}},
    {"tie-ssw", {{12, 12}, {7, 2}}},
    {"tie-sse", {{12, 12}, {17, 2}}},
    {"tie-ese", {{12, 12}, {22, 7}}},
    // Other slopes in all eight octants.
    {"octant-ene", {{12, 12}, {23, 16}}},
    {"octant-nne", {{12, 12}, {16, 23}}},
    {"octant-nnw", {{12, 12}, {8, 23}}},
    {"octant-wnw", {{12, 12}, {1, 16}}},
    {"octant-wsw", {{12, 12}, {1, 8}}},
    {"octant-ssw", {{12, 12}, {8, 1}}},
    {"octant-sse", {{12, 12}, {16, 1}}},
    {"octant-ese", {{12, 12}, {23, 8}}},
    {"horizontal-right", {{12, 12}, {22, 12}}},
    {"horizontal-left", {{12, 12}, {2, 12}}},
    {"vertical-down", {{12, 12}, {12, 22}}},
    {"vertical-up", {{12, 12}, {12, 2}}},
    {"diagonal-down-right", {{12, 12}, {22, 22}}},
    {"diagonal-down-left", {{12, 12}, {2, 22}}},
    {"diagonal-up-left", {{12, 12}, {2, 2}}},
    {"diagonal-up-right", {{12, 12}, {22, 2}}},
    {"shallow-long", {{0, 0}, {23, 1}}},
    {"shallow-long-back", {{23, 3}, {0, 1}}},
    {"steep-long", {{1, 23}, {2, 0}}},
    {"single-right", {{5, 5}, {6, 5}}},
    {"single-left", {{5, 5}, {4, 5}}},
    {"single-down", {{5, 5}, {5, 6}}},
    {"single-diagonal", {{5, 5}, {6, 6}}},
    {"single-diagonal-back", {{5, 5}, {4, 4}}},
    {"zero-length", {{5, 5}, {5, 5}}},
    {"leaving-right", {{12, 12}, {40, 20}}},
    {"leaving-top", {{12, 12}, {12, -10}}},
    {"crossing-from-left", {{-8, 3}, {30, 20}}},
    {"crossing-corners", {{-5, -5}, {30, 30}}},
    {"crossing-from-right", {{30, 5}, {-10, 6}}},
    {"outside", {{-5, -5}, {-1, 30}}},
    {"path-square", {{2, 2}, {20, 2}, {20, 20}, {2, 20}, {2, 2}}},
    {"path-zigzag", {{2, 20}, {8, 4}, {14, 20}, {20, 4}}},
};

const LineCase LONG_LINE_CASES[] = {
    {"long-shallow", {{0, 0}, {199, 37}}},
    {"long-shallow-back", {{199, 63}, {3, 1}}},
    {"long-steep", {{10, 63}, {37, 0}}},
    {"long-almost-level", {{5, 30}, {195, 33}}},
};

void DrawLineScene(SceneDump *dump, const LineCase &line, int width, int height) {
    BeginScene(dump, std::string("line-") + line.name, "exact");
    Canvas canvas = OpenCanvas(dump->dc, width, height);
    POINT previous = {-1, -1};
    MoveToEx(dump->dc, line.points[0].x, line.points[0].y, nullptr);
    for (size_t i = 1; i < line.points.size(); ++i)
        LineTo(dump->dc, line.points[i].x, line.points[i].y);
    // Where the path ended is where the current position now is.
    MoveToEx(dump->dc, 0, 0, &previous);
    DumpValue(dump, "position", previous.x * 1000L + previous.y);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

struct BoxCase {
    const char *name;
    int left, top, right, bottom;
    int brush; // stock brush to fill with
};

const BoxCase RECTANGLE_CASES[] = {
    {"white-inside", 4, 5, 20, 19, WHITE_BRUSH},
    {"black-inside", 4, 5, 20, 19, BLACK_BRUSH},
    {"one-pixel", 16, 4, 17, 5, WHITE_BRUSH},
    {"two-pixels", 16, 4, 18, 6, WHITE_BRUSH},
    {"three-pixels", 11, 4, 14, 7, WHITE_BRUSH}, // its inside pixel lies on the backdrop
    {"one-wide", 5, 3, 6, 20, BLACK_BRUSH},
    {"one-high", 3, 5, 20, 6, BLACK_BRUSH},
    {"whole-canvas", 0, 0, 24, 24, WHITE_BRUSH},
    {"leaving-right", 8, 3, 40, 12, WHITE_BRUSH},
    {"leaving-top-left", -6, -4, 9, 8, BLACK_BRUSH},
};

void DrawRectangleScene(SceneDump *dump, const BoxCase &box) {
    BeginScene(dump, std::string("rectangle-") + box.name, "exact");
    Canvas canvas = OpenCanvas(dump->dc, 24, 24);
    DrawBackdrop(dump->dc, 24, 24);
    SelectObject(dump->dc, GetStockObject(box.brush));
    DumpValue(dump, "result", Rectangle(dump->dc, box.left, box.top, box.right, box.bottom) ? 1 : 0);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

// Node boxes: the corner ellipse of the map pictures on boxes of many sizes,
// among them boxes smaller than the ellipse.
struct RoundCase {
    int width, height;
};

const RoundCase ROUND_CASES[] = {
    {14, 20}, {15, 20}, {20, 20}, {21, 20}, {21, 21}, {22, 22}, {30, 20}, {31, 21},
    {40, 25}, {57, 20}, {86, 24}, {85, 23}, {10, 10}, {16, 12}, {14, 30}, {100, 41},
};
const int CORNER_ELLIPSE = 20;
const int ROUND_MARGIN = 3;

void DrawRoundScene(SceneDump *dump, const RoundCase &round) {
    BeginScene(dump, "roundrect-" + std::to_string(round.width) + "x" + std::to_string(round.height),
               "exact");
    int width = round.width + 2 * ROUND_MARGIN;
    int height = round.height + 2 * ROUND_MARGIN;
    Canvas canvas = OpenCanvas(dump->dc, width, height);
    DrawBackdrop(dump->dc, width, height);
    BOOL drawn = RoundRect(dump->dc, ROUND_MARGIN, ROUND_MARGIN, ROUND_MARGIN + round.width,
                           ROUND_MARGIN + round.height, CORNER_ELLIPSE, CORNER_ELLIPSE);
    DumpValue(dump, "result", drawn ? 1 : 0);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

struct FillCase {
    const char *name;
    int x, y, width, height;
};

const FillCase WHITENESS_CASES[] = {
    {"whole", 0, 0, 24, 24},
    {"inner", 4, 5, 9, 7},
    {"leaving-top-right", 18, -3, 10, 10},
    {"one-pixel", 0, 23, 1, 1},
};

void DrawWhitenessScene(SceneDump *dump, const FillCase &fill) {
    BeginScene(dump, std::string("whiteness-") + fill.name, "exact");
    Canvas canvas = OpenCanvas(dump->dc, 24, 24);
    SelectObject(dump->dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dump->dc, 0, 0, 24, 24);
    BOOL done = PatBlt(dump->dc, fill.x, fill.y, fill.width, fill.height, WHITENESS);
    DumpValue(dump, "result", done ? 1 : 0);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

// A fresh bitmap of odd size painted white, as every map picture starts.
void DrawFreshBitmapScene(SceneDump *dump) {
    BeginScene(dump, "whiteness-fresh-37x5", "exact");
    Canvas canvas = OpenCanvas(dump->dc, 37, 5);
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

// A 15 x 15 pattern made with CreateBitmap (rows of whole 16-bit words, a set
// bit white): an arrow pointing up and right, with a notch that shows any
// mirroring.
const char *const PATTERN_ROWS[15] = {
    "###############", "######........#", "#######.......#", "########......#",
    "########......#", "#######.......#", "######........#", "#####.....##..#",
    "####.....####.#", "###.....#######", "##.....########", "#.....#########",
    "##...##########", "###.###########", "#.#############",
};

HBITMAP MakePatternBitmap(void) {
    unsigned char bits[15 * 2] = {};
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if (PATTERN_ROWS[y][x] == '.')
                bits[y * 2 + x / 8] |= (unsigned char)(0x80 >> (x % 8));
    return CreateBitmap(15, 15, 1, 1, bits);
}

// Copies width x height pixels from (sourceX, sourceY) of the source bitmap to
// (x, y) of a canvas that has a black box behind, as a labelled link has.
void BlitInto(SceneDump *dump, HBITMAP source, int x, int y, int width, int height, int sourceX,
              int sourceY) {
    Canvas canvas = OpenCanvas(dump->dc, 32, 24);
    SelectObject(dump->dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dump->dc, 2, 2, 30, 20);
    HDC sourceDc = CreateCompatibleDC(dump->dc);
    int saved = SaveDC(sourceDc);
    SelectObject(sourceDc, source);
    BOOL copied = BitBlt(dump->dc, x, y, width, height, sourceDc, sourceX, sourceY, SRCCOPY);
    RestoreDC(sourceDc, saved);
    DeleteDC(sourceDc);
    DumpValue(dump, "result", copied ? 1 : 0);
    CloseCanvas(dump, &canvas, "picture");
}

struct BlitCase {
    const char *name;
    int x, y, width, height, sourceX, sourceY;
};

const BlitCase PATTERN_BLITS[] = {
    {"whole", 4, 4, 15, 15, 0, 0},
    {"part", 1, 1, 9, 8, 2, 3},
    {"leaving-bottom-right", 22, 13, 15, 15, 0, 0},
    {"leaving-top-left", -5, -6, 15, 15, 0, 0},
};

void DrawBlitScenes(SceneDump *dump) {
    for (const BlitCase &blit : PATTERN_BLITS) {
        BeginScene(dump, std::string("blit-pattern-") + blit.name, "exact");
        HBITMAP pattern = MakePatternBitmap();
        DumpBitmap(dump, "source", pattern);
        BlitInto(dump, pattern, blit.x, blit.y, blit.width, blit.height, blit.sourceX, blit.sourceY);
        DeleteObject(pattern);
        EndScene(dump);
    }
    for (int id = 101; id <= 108; ++id) {
        BeginScene(dump, "blit-arrow-" + std::to_string(id), "exact");
        HBITMAP arrow = LoadBitmapA(SceneModule(), MAKEINTRESOURCEA(id));
        DumpValue(dump, "loaded", arrow != nullptr ? 1 : 0);
        if (arrow != nullptr) {
            BlitInto(dump, arrow, 2, 2, 15, 15, 0, 0);
            DeleteObject(arrow);
        }
        EndScene(dump);
    }
}

// Saved states: what RestoreDC brings back, seen in what is drawn afterwards
// and in what the setters report as the previous value.
void DrawRestoredObjectsScene(SceneDump *dump) {
    BeginScene(dump, "savedc-objects", "exact");
    HDC dc = dump->dc;
    Canvas canvas = OpenCanvas(dc, 24, 24);
    DrawBackdrop(dc, 24, 24);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    int level = SaveDC(dc);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DumpValue(dump, "restored", RestoreDC(dc, level) ? 1 : 0);
    Rectangle(dc, 3, 3, 12, 12); // black: the brush selected before the save
    level = SaveDC(dc);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    RestoreDC(dc, -1);
    Rectangle(dc, 12, 12, 21, 21); // black again
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

void DrawRestoredPositionScene(SceneDump *dump) {
    BeginScene(dump, "savedc-position", "exact");
    HDC dc = dump->dc;
    Canvas canvas = OpenCanvas(dc, 24, 24);
    MoveToEx(dc, 3, 3, nullptr);
    int level = SaveDC(dc);
    MoveToEx(dc, 20, 5, nullptr);
    LineTo(dc, 20, 10);
    RestoreDC(dc, level);
    LineTo(dc, 12, 20); // from (3, 3), where the position was when saved
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

void DrawRestoredBitmapScene(SceneDump *dump) {
    BeginScene(dump, "savedc-bitmap", "exact");
    HDC dc = dump->dc;
    Canvas first = OpenCanvas(dc, 16, 16);
    int level = SaveDC(dc);
    HBITMAP second = CreateBitmap(16, 16, 1, 1, nullptr);
    SelectObject(dc, second);
    PatBlt(dc, 0, 0, 16, 16, WHITENESS);
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 16, 2); // into the second bitmap
    RestoreDC(dc, level);
    MoveToEx(dc, 2, 0, nullptr);
    LineTo(dc, 2, 16); // into the first again
    CloseCanvas(dump, &first, "first");
    DumpBitmap(dump, "second", second);
    DeleteObject(second);
    EndScene(dump);
}

// Nested saves: SaveDC answers the depth, RestoreDC with a positive level
// brings back that state and drops every later one, and -1 the last one.
void DrawNestedStatesScene(SceneDump *dump) {
    BeginScene(dump, "savedc-nested", "exact");
    HDC dc = dump->dc;
    Canvas canvas = OpenCanvas(dc, 8, 8);
    SetBkMode(dc, OPAQUE);
    int outer = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    int middle = SaveDC(dc);
    SetBkColor(dc, RGB(0, 0, 0));
    SetMapMode(dc, MM_TEXT);
    int inner = SaveDC(dc);
    DumpValue(dump, "depth-steps", (middle - outer) * 10 + (inner - middle));
    DumpValue(dump, "restore-middle", RestoreDC(dc, middle) ? 1 : 0);
    DumpValue(dump, "bk-colour-after-middle", (long)SetBkColor(dc, RGB(0, 0, 0)));
    DumpValue(dump, "restore-last", RestoreDC(dc, -1) ? 1 : 0);
    DumpValue(dump, "bk-mode-after-last", SetBkMode(dc, TRANSPARENT));
    DumpValue(dump, "text-colour-after-last", (long)SetTextColor(dc, RGB(0, 0, 0)));
    DumpValue(dump, "map-mode", SetMapMode(dc, MM_TEXT));
    CloseCanvas(dump, &canvas, "picture");
    EndScene(dump);
}

} // namespace

void DrawShapeScenes(SceneDump *dump) {
    for (const LineCase &line : LINE_CASES)
        DrawLineScene(dump, line, LINE_CANVAS, LINE_CANVAS);
    for (const LineCase &line : LONG_LINE_CASES)
        DrawLineScene(dump, line, LONG_CANVAS_WIDTH, LONG_CANVAS_HEIGHT);
    for (const BoxCase &box : RECTANGLE_CASES)
        DrawRectangleScene(dump, box);
    for (const RoundCase &round : ROUND_CASES)
        DrawRoundScene(dump, round);
    for (const FillCase &fill : WHITENESS_CASES)
        DrawWhitenessScene(dump, fill);
    DrawFreshBitmapScene(dump);
    DrawBlitScenes(dump);
    DrawRestoredObjectsScene(dump);
    DrawRestoredPositionScene(dump);
    DrawRestoredBitmapScene(dump);
    DrawNestedStatesScene(dump);
}
