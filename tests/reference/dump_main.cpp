// Draws every scene of the GDI reference tier and writes the dump to the
// standard output. Built twice: for Windows (run under Wine, the reference)
// and natively over our stand-in.
#include "scenes.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main() {
#ifdef _WIN32
    // Lines end in LF alone on both sides.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    HDC screen = GetDC(nullptr);
    SceneDump dump = {stdout, CreateCompatibleDC(screen)};
    ReleaseDC(nullptr, screen);
    if (dump.dc == nullptr) {
        std::fprintf(stderr, "no memory device context\n");
        return 1;
    }
    SetMapMode(dump.dc, MM_TEXT);
    DrawShapeScenes(&dump);
    DrawTextScenes(&dump);
    DrawMapScenes(&dump);
    DeleteDC(dump.dc);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
