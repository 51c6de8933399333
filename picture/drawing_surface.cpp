// The drawing surface's life: made once per run, a fresh white bitmap for
// every map, the map's picture released when the map is done, and everything
// deleted at the end of the run.
//
// Right after the context is made its state is saved once; that first saved
// state is the initial state the surface returns to.
#include "picture/drawing_surface.h"

#include "conduit/error_report.h"
#include "conduit/status.h"

#include <cstdlib>
#include <cstring>

namespace {

const int INITIAL_STATE = 1;

void MakeFontIfMissing(HFONT *font, LONG height) {
    if (*font != nullptr)
        return;
    LOGFONTA description;
    std::memset(&description, 0, sizeof description);
    description.lfHeight = height;
    std::strncpy(description.lfFaceName, MAP_FONT_FACE, LF_FACESIZE - 1);
    *font = CreateFontIndirectA(&description);
}

const char NO_PICTURE_MESSAGE[] = "We couldn't make the picture of this Veltrin.";

} // namespace

StepResult CreateDrawingSurface(DrawingSurface *surface) {
    std::memset(surface, 0, sizeof *surface);
    HDC screen = GetDC(nullptr);
    surface->dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (surface->dc == nullptr)
        return RESULT_QUIT;
    SaveDC(surface->dc);
    surface->whiteBrush = (HBRUSH)GetStockObject(WHITE_BRUSH);
    surface->blackBrush = (HBRUSH)GetStockObject(BLACK_BRUSH);
    surface->blackPen = (HPEN)GetStockObject(BLACK_PEN);
    return RESULT_OK;
}

void PrepareMapFonts(DrawingSurface *surface) {
    MakeFontIfMissing(&surface->nodeFont, NODE_FONT_HEIGHT);
    MakeFontIfMissing(&surface->labelFont, LABEL_FONT_HEIGHT);
    SetMapMode(surface->dc, MM_TEXT);
    int saved = SaveDC(surface->dc);
    SelectObject(surface->dc, surface->nodeFont);
    SelectObject(surface->dc, surface->labelFont);
    RestoreDC(surface->dc, saved);
}

// A picture with no pixels, or one the system cannot make, gives up the map
// rather than leaving the renderer to draw into nothing.
StepResult MakeMapBitmap(const Rect16 *bounds, DrawingSurface *surface) {
    int width = bounds->right - bounds->left;
    int height = bounds->bottom - bounds->top;
    if (width < 1 || height < 1)
        return FailStep(RESULT_NEXT_MAP, NO_PICTURE_MESSAGE, 0);
    surface->bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    if (surface->bitmap == nullptr)
        return FailStep(RESULT_NEXT_MAP, NO_PICTURE_MESSAGE, (int32_t)GetLastError());
    surface->bounds = *bounds;
    int saved = SaveDC(surface->dc);
    SelectObject(surface->dc, surface->bitmap);
    PatBlt(surface->dc, 0, 0, width, height, WHITENESS);
    RestoreDC(surface->dc, saved);
    return RESULT_OK;
}

void ReturnToInitialState(DrawingSurface *surface) {
    if (surface->dc == nullptr)
        return;
    RestoreDC(surface->dc, INITIAL_STATE);
    SaveDC(surface->dc);
}

void ReleaseMapPicture(DrawingSurface *surface) {
    ReturnToInitialState(surface);
    if (surface->bitmap != nullptr)
        DeleteObject(surface->bitmap);
    std::free(surface->pixels);
    std::free(surface->rows);
    surface->bitmap = nullptr;
    surface->pixels = nullptr;
    surface->rows = nullptr;
}

void DestroyDrawingSurface(DrawingSurface *surface) {
    ReturnToInitialState(surface);
    if (surface->dc != nullptr)
        DeleteDC(surface->dc);
    if (surface->nodeFont != nullptr)
        DeleteObject(surface->nodeFont);
    if (surface->labelFont != nullptr)
        DeleteObject(surface->labelFont);
    surface->dc = nullptr;
    surface->nodeFont = nullptr;
    surface->labelFont = nullptr;
}
