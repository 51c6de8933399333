// The map renderer. Everything is drawn in surface pixels: a map point less
// the top-left corner of the surface's bounds.
#include "picture/map_renderer.h"

#include "conduit/error_report.h"
#include "conduit/module_instance.h"
#include "conduit/product.h"
#include "conduit/status.h"
#include "mapmodel/map_layout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const int NODE_CORNER = 20;
const int LABEL_TEXT_INDENT = 17; // the arrow square and two pixels
const int LABEL_TEXT_END_INDENT = 2;
const int NODE_TEXT_INDENT = 7;
const COLORREF WHITE = RGB(255, 255, 255);
const COLORREF BLACK = RGB(0, 0, 0);
// Texts are drawn as measured: on one line, with "&" as it stands.
const UINT TEXT_FORMAT = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX;

// cos and sin of 22.5 degrees: the borders between the eight directions.
const double STEEP = 0.92388;
const double SHALLOW = 0.382683;

const char NO_MEMORY_MESSAGE[] = "We didn't have enough memory to save the Veltrin.";
const char NO_ARROWS_MESSAGE[] = "The arrow images could not be found. Please download and install a fresh version "
                                 "of this conduit from <" DOWNLOAD_PAGE_ADDRESS ">.";
const char NO_PIXELS_MESSAGE[] = "We couldn't read the pixels of the Veltrin's picture.";

// Room for the header and the two colours that GetDIBits fills in.
struct MonochromeInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

int SurfaceX(const DrawingSurface *surface, int x) { return x - surface->bounds.left; }

int SurfaceY(const DrawingSurface *surface, int y) { return y - surface->bounds.top; }

RECT SurfaceRect(const DrawingSurface *surface, const Rect16 *box) {
    RECT rect;
    Rect16ToRect(box, &rect);
    rect.left = SurfaceX(surface, rect.left);
    rect.right = SurfaceX(surface, rect.right);
    rect.top = SurfaceY(surface, rect.top);
    rect.bottom = SurfaceY(surface, rect.bottom);
    return rect;
}

void DrawLabelText(const char *label, RECT box, DrawingSurface *surface) {
    SetBkMode(surface->dc, TRANSPARENT);
    SetTextColor(surface->dc, WHITE);
    SelectObject(surface->dc, surface->labelFont);
    SelectObject(surface->dc, surface->blackPen);
    box.left += LABEL_TEXT_INDENT;
    box.right -= LABEL_TEXT_END_INDENT;
    DrawTextA(surface->dc, label, (int)strnlen(label, NODE_TEXT_SIZE), &box, TEXT_FORMAT);
}

// Copies the arrow image to the square at (x, y). False when the image
// cannot be loaded.
bool DrawArrow(int arrow, int x, int y, DrawingSurface *surface) {
    HBITMAP image = LoadBitmapA(moduleInstance, MAKEINTRESOURCEA(arrow));
    if (image == nullptr)
        return false;
    HDC imageDc = CreateCompatibleDC(surface->dc);
    int saved = SaveDC(imageDc);
    SelectObject(imageDc, image);
    BitBlt(surface->dc, x, y, ARROW_SIZE, ARROW_SIZE, imageDc, 0, 0, SRCCOPY);
    RestoreDC(imageDc, saved);
    DeleteDC(imageDc);
    DeleteObject(image);
    return true;
}

// Row length of a device-independent bitmap: whole bytes, padded to 4.
size_t DibRowLength(const BITMAP &info) {
    size_t bytes = ((size_t)info.bmBitsPixel * (size_t)info.bmWidth + 7) / 8;
    return (bytes + 3) / 4 * 4;
}

// Reads the bitmap (not selected into the context) into the surface's
// pixels, bottom row first, and points rows at them top row first.
StepResult ReadPicturePixels(DrawingSurface *surface) {
    BITMAP info;
    if (GetObjectA(surface->bitmap, sizeof info, &info) == 0)
        return FailStep(RESULT_QUIT, NO_PIXELS_MESSAGE, (int32_t)GetLastError());
    size_t rowLength = DibRowLength(info);
    size_t height = (size_t)info.bmHeight;
    surface->pixels = (unsigned char *)std::malloc(rowLength * height);
    if (surface->pixels == nullptr)
        return FailStep(RESULT_NEXT_MAP, NO_MEMORY_MESSAGE, 0);
    MonochromeInfo header;
    std::memset(&header, 0, sizeof header);
    header.header.biSize = sizeof header.header;
    header.header.biWidth = info.bmWidth;
    header.header.biHeight = info.bmHeight;
    header.header.biPlanes = 1;
    header.header.biBitCount = info.bmBitsPixel;
    header.header.biCompression = BI_RGB;
    if (GetDIBits(surface->dc, surface->bitmap, 0, (UINT)height, surface->pixels, (BITMAPINFO *)&header,
                  DIB_RGB_COLORS) == 0)
        return FailStep(RESULT_QUIT, NO_PIXELS_MESSAGE, (int32_t)GetLastError());
    surface->rows = (unsigned char **)std::malloc(height * sizeof *surface->rows);
    if (surface->rows == nullptr)
        return FailStep(RESULT_NEXT_MAP, NO_MEMORY_MESSAGE, 0);
    for (size_t d = 0; d < height; ++d)
        surface->rows[height - 1 - d] = surface->pixels + d * rowLength;
    return RESULT_OK;
}

} // namespace

void Rect16ToRect(const Rect16 *box, RECT *rect) {
    rect->left = box->left;
    rect->top = box->top;
    rect->right = box->right;
    rect->bottom = box->bottom;
}

// The direction with y growing upwards: the sine of the link's angle, kept
// as a float, chooses among up, the two upper diagonals, left and right, the
// two lower diagonals and down.
int ArrowDirection(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int16_t dx = (int16_t)(x2 - x1);
    int16_t dy = (int16_t)-(y2 - y1);
    double length = std::sqrt((double)dx * dx + (double)dy * dy);
    if (length == 0)
        return NO_ARROW;
    float sine = (float)(dy / length);
    if (sine >= STEEP)
        return ARROW_UP;
    if (sine >= SHALLOW)
        return dx > 0 ? ARROW_UP_RIGHT : ARROW_UP_LEFT;
    if (sine > -SHALLOW)
        return dx > 0 ? ARROW_RIGHT : ARROW_LEFT;
    if (sine > -STEEP)
        return dx > 0 ? ARROW_DOWN_RIGHT : ARROW_DOWN_LEFT;
    return ARROW_DOWN;
}

// A link whose ends coincide has no direction: it is drawn without an arrow.
StepResult DrawLink(const MapNode *source, const MapNode *target, int j, DrawingSurface *surface) {
    HDC dc = surface->dc;
    int saved = SaveDC(dc);
    int dx, dy;
    LinkShift(source->x, source->y, target->x, target->y, &dx, &dy);
    int16_t x1 = (int16_t)(source->x + dx), y1 = (int16_t)(source->y + dy);
    int16_t x2 = (int16_t)(target->x + dx), y2 = (int16_t)(target->y + dy);

    SelectObject(dc, surface->bitmap);
    SetBkColor(dc, WHITE);
    SetTextColor(dc, BLACK);
    SelectObject(dc, surface->blackPen);
    SelectObject(dc, surface->blackBrush);
    MoveToEx(dc, SurfaceX(surface, x1), SurfaceY(surface, y1), nullptr);
    LineTo(dc, SurfaceX(surface, x2), SurfaceY(surface, y2));

    RECT box = SurfaceRect(surface, &source->labelBoxes[j]);
    const char *label = source->labels[j];
    if (label[0] != '\0')
        Rectangle(dc, box.left, box.top, box.right, box.bottom);

    int arrow = ArrowDirection(x1, y1, x2, y2);
    if (arrow != NO_ARROW && !DrawArrow(arrow, box.left, box.top, surface)) {
        RestoreDC(dc, saved);
        return FailStep(RESULT_QUIT, NO_ARROWS_MESSAGE, 0);
    }
    if (label[0] != '\0')
        DrawLabelText(label, box, surface);
    RestoreDC(dc, saved);
    return RESULT_OK;
}

void DrawNode(const MapNode *node, DrawingSurface *surface) {
    HDC dc = surface->dc;
    int saved = SaveDC(dc);
    RECT box = SurfaceRect(surface, &node->box);
    SelectObject(dc, surface->bitmap);
    SelectObject(dc, surface->blackPen);
    SelectObject(dc, surface->whiteBrush);
    SetBkColor(dc, WHITE);
    SetTextColor(dc, BLACK);
    SetBkMode(dc, TRANSPARENT);
    RoundRect(dc, box.left, box.top, box.right, box.bottom, NODE_CORNER, NODE_CORNER);
    box.left += NODE_TEXT_INDENT;
    box.right -= NODE_TEXT_INDENT;
    DrawTextA(dc, node->text, (int)strnlen(node->text, NODE_TEXT_SIZE), &box, TEXT_FORMAT);
    RestoreDC(dc, saved);
}

// The pixels are read after the drawing state is restored, so that the
// bitmap is not selected while it is read.
StepResult DrawMap(const MapData *map, DrawingSurface *surface) {
    HDC dc = surface->dc;
    int saved = SaveDC(dc);
    SetBkColor(dc, WHITE);
    SetTextColor(dc, BLACK);
    SelectObject(dc, surface->labelFont);
    int count = LaidOutNodeCount(map);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            if (!IsLinked(map->nodes[i].links, j))
                continue;
            StepResult status = DrawLink(&map->nodes[i], &map->nodes[j], j, surface);
            if (status != RESULT_OK) {
                RestoreDC(dc, saved);
                return status;
            }
        }
    }
    SelectObject(dc, surface->nodeFont);
    for (int i = 0; i < count; ++i)
        DrawNode(&map->nodes[i], surface);
    RestoreDC(dc, saved);
    return ReadPicturePixels(surface);
}
