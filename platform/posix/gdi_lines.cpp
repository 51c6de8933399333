// One-pixel lines as the Windows GDI draws them: one pixel per step along the
// longer axis, from the start point up to the end point (not drawn), each at
// the nearer pixel of the other axis, an exact tie going to the smaller
// coordinate. Only the steps that fall inside the bitmap are walked, so a
// line between far-away points costs no more than the bitmap is wide.
#include "platform/posix/gdi_internal.h"

#include <algorithm>

namespace {

typedef __int128 Wide;

// a / b rounded up, for b > 0.
int64_t CeilDivide(Wide a, Wide b) { return (int64_t)(a >= 0 ? (a + b - 1) / b : -((-a) / b)); }

// The steps i from 0 up to length (not included) at which start + direction * i
// lies in [0, size).
void VisibleSteps(int64_t start, int direction, int64_t length, int64_t size, int64_t *first, int64_t *last) {
    if (direction > 0) {
        *first = std::max<int64_t>(0, -start);
        *last = std::min<int64_t>(length, size - start);
    } else {
        *first = std::max<int64_t>(0, start - size + 1);
        *last = std::min<int64_t>(length, start + 1);
    }
}

// The other axis at step i of a line whose longer axis runs `major` steps
// while the other moves by `minorDelta`: the exact position rounded to the
// nearer pixel, a tie to the smaller coordinate.
int64_t MinorAt(int64_t minorStart, int64_t minorDelta, int64_t major, int64_t i) {
    return minorStart + CeilDivide((Wide)2 * minorDelta * i - major, (Wide)2 * major);
}

} // namespace

void DrawLinePixels(MonoBitmap *bitmap, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool white) {
    if (bitmap == nullptr)
        return;
    int64_t dx = x1 - x0;
    int64_t dy = y1 - y0;
    int64_t adx = dx < 0 ? -dx : dx;
    int64_t ady = dy < 0 ? -dy : dy;
    int64_t first, last;
    if (adx >= ady && adx > 0) {
        int sx = dx > 0 ? 1 : -1;
        VisibleSteps(x0, sx, adx, bitmap->width, &first, &last);
        for (int64_t i = first; i < last; ++i)
            PutPixel(bitmap, x0 + sx * i, MinorAt(y0, dy, adx, i), white);
    } else if (ady > adx) {
        int sy = dy > 0 ? 1 : -1;
        VisibleSteps(y0, sy, ady, bitmap->height, &first, &last);
        for (int64_t i = first; i < last; ++i)
            PutPixel(bitmap, MinorAt(x0, dx, ady, i), y0 + sy * i, white);
    }
}

BOOL LineTo(HDC dc, int x, int y) {
    DeviceContext *context = LiveContext(dc);
    if (context == nullptr)
        return FALSE;
    POINT &position = context->state.position;
    DrawLinePixels(TargetBitmap(context), position.x, position.y, x, y, PenIsWhite(context->state));
    position.x = x;
    position.y = y;
    return TRUE;
}
