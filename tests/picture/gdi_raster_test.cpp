// The GDI stand-in's pixels: lines, rectangles, rounded rectangles, PatBlt and
// BitBlt on small bitmaps, compared with the pixels the Windows GDI draws for
// the same calls, and clipping of coordinates far outside the bitmap.
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

struct Offset {
    int x, y;
};

// Black pixels of the canvas as offsets from (ox, oy).
std::vector<Offset> BlackOffsets(const Picture &picture, int ox, int oy) {
    std::vector<Offset> offsets;
    for (int y = 0; y < (int)picture.size(); ++y)
        for (int x = 0; x < (int)picture[y].size(); ++x)
            if (picture[y][x] == 'X')
                offsets.push_back({x - ox, y - oy});
    return offsets;
}

bool SameOffsets(std::vector<Offset> a, std::vector<Offset> b) {
    auto order = [](const Offset &p, const Offset &q) { return std::make_pair(p.y, p.x) < std::make_pair(q.y, q.x); };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

TEST(GdiLines, StepAlongTheLongerAxisAndBreakTiesTowardTheSmallerCoordinate) {
    struct Case {
        int dx, dy;
        std::vector<Offset> pixels; // the end point is never drawn
    };
    const Case cases[] = {
        {4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {-4, -1, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}}},
        {-4, 1, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 1}}},
        {4, -1, {{0, 0}, {1, 0}, {2, -1}, {3, -1}}},
        {1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
        {-1, -4, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}}},
        {6, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {2, -5, {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}}},
        {3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, {}},
    };
    for (const Case &c : cases) {
        Canvas canvas(21, 21);
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        MoveToEx(canvas.dc, 10, 10, nullptr);
        EXPECT_TRUE(LineTo(canvas.dc, 10 + c.dx, 10 + c.dy));
        Picture picture = canvas.Pixels();
        EXPECT_TRUE(SameOffsets(BlackOffsets(picture, 10, 10), c.pixels)) << c.dx << "," << c.dy << Show(picture);
        POINT position;
        MoveToEx(canvas.dc, 0, 0, &position);
        EXPECT_EQ(position.x, 10 + c.dx);
        EXPECT_EQ(position.y, 10 + c.dy);
    }
}

TEST(GdiLines, FarAwayEndPointsAreClippedWithoutChangingTheVisiblePixels) {
    Canvas canvas(21, 21);
    // Horizontal across the whole bitmap from two billion pixels away.
    MoveToEx(canvas.dc, -2000000000, 5, nullptr);
    LineTo(canvas.dc, 2000000000, 5);
    // Nearly vertical: x is exactly 15.5 at y = 0 (a tie, so 15) and a hair
    // more below it (so 16).
    MoveToEx(canvas.dc, 15, -2000000000, nullptr);
    LineTo(canvas.dc, 16, 2000000000);
    // Entirely outside.
    MoveToEx(canvas.dc, -100, -100, nullptr);
    LineTo(canvas.dc, 2000000000, -2000000000);
    Picture picture = canvas.Pixels();
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            bool black = y == 5 || (y == 0 && x == 15) || (y > 0 && x == 16);
            EXPECT_EQ(picture[y][x], black ? 'X' : '.') << x << "," << y << Show(picture);
        }
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    struct Case {
        const char *what;
        int left, top, right, bottom;
        int brush;
        Picture expected;
    };
    const Case cases[] = {
        {"outline only", 1, 1, 6, 5, WHITE_BRUSH, {"........", ".XXXXX..", ".X...X..", ".X...X..", ".XXXXX..", "........"}},
        {"right to left, bottom to top", 6, 5, 1, 1, WHITE_BRUSH,
         {"........", ".XXXXX..", ".X...X..", ".X...X..", ".XXXXX..", "........"}},
        {"solid", 2, 1, 5, 4, BLACK_BRUSH, {"........", "..XXX...", "..XXX...", "..XXX...", "........", "........"}},
        {"one pixel wide", 3, 1, 4, 5, WHITE_BRUSH, {"........", "...X....", "...X....", "...X....", "...X....", "........"}},
        {"one pixel", 3, 1, 4, 2, BLACK_BRUSH, Plain(8, 6, '.')},
        {"no width", 3, 1, 3, 5, BLACK_BRUSH, Plain(8, 6, '.')},
        {"reaching outside", -3, 2, 12, 9, WHITE_BRUSH,
         {"........", "........", "XXXXXXXX", "........", "........", "........"}},
    };
    for (const Case &c : cases) {
        Canvas canvas(8, 6);
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        SelectObject(canvas.dc, GetStockObject(c.brush));
        EXPECT_TRUE(Rectangle(canvas.dc, c.left, c.top, c.right, c.bottom));
        EXPECT_EQ(canvas.Pixels(), c.expected) << c.what << Show(canvas.Pixels());
    }
}

// Pixels of the Windows GDI: each case drawn once over white (the outline)
// and once over black with the white brush (the inside).
TEST(GdiShapes, RoundRectCornersAreQuartersOfTheEllipseAtMostAsLargeAsTheBox) {
    struct Case {
        const char *what;
        int width, height, ellipseWidth, ellipseHeight;
        Picture outline;
        Picture inside;
    };
    const Case cases[] = {
        {"ellipse wider than the box (an empty node)",
         14,
         20,
         20,
         20,
         {".......XXXX.......", "......X....X......", ".....X......X.....", "....X........X....",
          "...X..........X...", "...X..........X...", "..X............X..", "..X............X..",
          "..X............X..", "..X............X..", "..X............X..", "..X............X..",
          "..X............X..", "..X............X..", "...X..........X...", "...X..........X...",
          "....X........X....", ".....X......X.....", "......X....X......", ".......XXXX......."},
         {"XXXXXXXXXXXXXXXXXX", "XXXXXXX....XXXXXXX", "XXXXXX......XXXXXX", "XXXXX........XXXXX",
          "XXXX..........XXXX", "XXXX..........XXXX", "XXX............XXX", "XXX............XXX",
          "XXX............XXX", "XXX............XXX", "XXX............XXX", "XXX............XXX",
          "XXX............XXX", "XXX............XXX", "XXXX..........XXXX", "XXXX..........XXXX",
          "XXXXX........XXXXX", "XXXXXX......XXXXXX", "XXXXXXX....XXXXXXX", "XXXXXXXXXXXXXXXXXX"}},
        {"a node box with straight sides",
         30,
         22,
         20,
         20,
         {".........XXXXXXXXXXXXXXXX.........", ".......XX................XX.......",
          "......X....................X......", ".....X......................X.....",
          "....X........................X....", "...X..........................X...",
          "...X..........................X...", "..X............................X..",
          "..X............................X..", "..X............................X..",
          "..X............................X..", "..X............................X..",
          "..X............................X..", "..X............................X..",
          "..X............................X..", "...X..........................X...",
          "...X..........................X...", "....X........................X....",
          ".....X......................X.....", "......X....................X......",
          ".......XX................XX.......", ".........XXXXXXXXXXXXXXXX........."},
         {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "XXXXXXXXX................XXXXXXXXX",
          "XXXXXXX....................XXXXXXX", "XXXXXX......................XXXXXX",
          "XXXXX........................XXXXX", "XXXX..........................XXXX",
          "XXXX..........................XXXX", "XXX............................XXX",
          "XXX............................XXX", "XXX............................XXX",
          "XXX............................XXX", "XXX............................XXX",
          "XXX............................XXX", "XXX............................XXX",
          "XXX............................XXX", "XXXX..........................XXXX",
          "XXXX..........................XXXX", "XXXXX........................XXXXX",
          "XXXXXX......................XXXXXX", "XXXXXXX....................XXXXXXX",
          "XXXXXXXXX................XXXXXXXXX", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"}},
        {"odd ellipse taller than the box",
         9,
         7,
         5,
         9,
         {"....XXXXX....", "...X.....X...", "..X.......X..", "..X.......X..", "..X.......X..",
          "...X.....X...", "....XXXXX...."},
         {"XXXXXXXXXXXXX", "XXXX.....XXXX", "XXX.......XXX", "XXX.......XXX", "XXX.......XXX",
          "XXXX.....XXXX", "XXXXXXXXXXXXX"}},
        {"corners of two pixels make a rectangle",
         5,
         3,
         2,
         20,
         {"..XXXXX..", "..X...X..", "..XXXXX.."},
         {"XXXXXXXXX", "XXX...XXX", "XXXXXXXXX"}},
    };
    for (const Case &c : cases) {
        int w = c.width + 4, h = c.height + 4;
        Canvas white(w, h);
        SelectObject(white.dc, GetStockObject(BLACK_PEN));
        SelectObject(white.dc, GetStockObject(WHITE_BRUSH));
        EXPECT_TRUE(RoundRect(white.dc, 2, 2, 2 + c.width, 2 + c.height, c.ellipseWidth, c.ellipseHeight));
        EXPECT_EQ(Crop(white.Pixels(), 0, 2, w, c.height), c.outline) << c.what << Show(white.Pixels());
        Canvas black(w, h);
        black.Blacken();
        SelectObject(black.dc, GetStockObject(BLACK_PEN));
        SelectObject(black.dc, GetStockObject(WHITE_BRUSH));
        RoundRect(black.dc, 2, 2, 2 + c.width, 2 + c.height, c.ellipseWidth, c.ellipseHeight);
        EXPECT_EQ(Crop(black.Pixels(), 0, 2, w, c.height), c.inside) << c.what << Show(black.Pixels());
    }
}

TEST(GdiShapes, BoxesFarOutsideTheBitmapAreClipped) {
    Canvas canvas(16, 12);
    SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(canvas.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_EQ(canvas.Pixels(), Plain(16, 12, 'X'));

    PatBlt(canvas.dc, 0, 0, 16, 12, WHITENESS);
    EXPECT_TRUE(RoundRect(canvas.dc, -2000000000, 5, 2000000000, 2000000000, 20, 20));
    Picture picture = canvas.Pixels();
    EXPECT_EQ(Crop(picture, 0, 0, 16, 5), Plain(16, 5, '.'));
    EXPECT_EQ(Crop(picture, 0, 5, 16, 7), Plain(16, 7, 'X'));

    PatBlt(canvas.dc, 0, 0, 16, 12, WHITENESS);
    RoundRect(canvas.dc, 100, 100, 2000000000, 2000000000, 20, 20);
    RoundRect(canvas.dc, -2000000000, -2000000000, -100, -100, 20, 20);
    EXPECT_EQ(canvas.Pixels(), Plain(16, 12, '.'));
}

TEST(GdiBlits, PatBltPaintsTheAreaWhiteFromEitherCorner) {
    Canvas canvas(8, 5);
    canvas.Blacken();
    EXPECT_TRUE(PatBlt(canvas.dc, 6, 1, -4, 2, WHITENESS));
    EXPECT_TRUE(PatBlt(canvas.dc, -100, 4, 1000, 1000, WHITENESS));
    EXPECT_FALSE(PatBlt(canvas.dc, 0, 0, 8, 5, SRCCOPY));
    Picture expected = {"XXXXXXXX", "XX....XX", "XX....XX", "XXXXXXXX", "........"};
    EXPECT_EQ(canvas.Pixels(), expected);
}

TEST(GdiBlits, BitBltCopiesOnlyWhatLiesInsideBothBitmaps) {
    // Rows of 2 bytes: a 4 x 3 source with a diagonal of white pixels.
    const unsigned char bits[] = {0x80, 0, 0x40, 0, 0x20, 0};
    HBITMAP sourceBitmap = CreateBitmap(4, 3, 1, 1, bits);
    HDC source = CreateCompatibleDC(nullptr);
    SelectObject(source, sourceBitmap);
    Canvas canvas(6, 4);
    canvas.Blacken();
    // Lands partly left of the canvas, and asks for one column more than the
    // source has.
    EXPECT_TRUE(BitBlt(canvas.dc, -1, 1, 5, 3, source, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(canvas.dc, 4, 0, 2, 2, source, 2, 2, SRCCOPY));
    Picture expected = {"XXXXXX", "XXXXXX", ".XXXXX", "X.XXXX"};
    expected[0][4] = '.'; // the source's (2, 2)
    EXPECT_EQ(canvas.Pixels(), expected) << Show(canvas.Pixels());
    DeleteDC(source);
    DeleteObject(sourceBitmap);
}

} // namespace
