// The canvas and font helpers every scene group draws with.
#include "scenes.h"

#include <cstring>

// The saved state and the bitmap travel together in the returned Canvas: whatever a scene selects
// or sets on dc afterwards is undone by the single restore in CloseCanvas, so each open needs its
// close.
Canvas OpenCanvas(HDC dc, int width, int height) {
    Canvas canvas;
    canvas.savedState = SaveDC(dc);
    canvas.bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    SelectObject(dc, canvas.bitmap);
    // CreateBitmap was given no bits, so the pixels are undefined until this fill.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    return canvas;
}

void CloseCanvas(SceneDump *dump, Canvas *canvas, const char *label) {
    RestoreDC(dump->dc, canvas->savedState);
    DumpBitmap(dump, label, canvas->bitmap);
    DeleteObject(canvas->bitmap);
    canvas->bitmap = nullptr;
}

void DrawBackdrop(HDC dc, int width, int height) {
    MoveToEx(dc, 0, height / 2, nullptr);
    LineTo(dc, width, height / 2);
    MoveToEx(dc, width / 2, 0, nullptr);
    LineTo(dc, width / 2, height);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, width, height);
}

HFONT MakeMapFont(LONG height) {
    LOGFONTA font;
    std::memset(&font, 0, sizeof font);
    // A positive height is matched against the cell height, a negative one against the character
    // height.
    font.lfHeight = height;
    std::strcpy(font.lfFaceName, "Arial");
    return CreateFontIndirectA(&font);
}

HINSTANCE SceneModule(void) {
#ifdef _WIN32
    return GetModuleHandleA(nullptr);
#else
    return GetRunningModule();
#endif
}
