// The text form of the scene dumps (see scene_dump.h).
#include "scene_dump.h"

#include <cctype>
#include <vector>

namespace {

// A BITMAPINFO with room for the two colours of a 1-bit picture.
struct MonochromeInfo {
    BITMAPINFOHEADER header;
    // GetDIBits writes both entries right behind the header, where a plain BITMAPINFO declares
    // room for only one.
    RGBQUAD colours[2];
};

// Packs the colour as 0xRRGGBB for the %06lx in DumpBitmap: red 255, green 128, blue 0 prints as
// ff8000.
long ColourValue(const RGBQUAD &colour) {
    return (long)colour.rgbRed << 16 | (long)colour.rgbGreen << 8 | colour.rgbBlue;
}

// The leftmost pixel is the highest bit of its byte: x = 10 tests 0x20 in byte 1. A clear bit
// prints as '#' without a look at the colour table, which DumpBitmap writes out separately.
void WriteRow(FILE *out, const unsigned char *row, int width) {
    std::string line(width, '.');
    for (int x = 0; x < width; ++x)
        if ((row[x / 8] & (0x80 >> (x % 8))) == 0)
            line[x] = '#';
    std::fprintf(out, "%s\n", line.c_str());
}

} // namespace

std::string LabelFor(const char *text) {
    std::string label;
    // The bytes are read as unsigned because isalnum is undefined for negative values, and a byte
    // such as 0xe9 must print as two hex digits.
    for (const unsigned char *p = (const unsigned char *)text; *p != 0; ++p) {
        if (std::isalnum(*p) || *p == '-') {
            label += (char)*p;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", *p);
            label += escaped;
        }
    }
    // An empty label would leave its line one word short. Parentheses are escaped in other labels,
    // so this one cannot collide with them.
    return label.empty() ? "(empty)" : label;
}

void BeginScene(SceneDump *dump, const std::string &name, const char *kind) {
    std::fprintf(dump->out, "scene %s %s\n", name.c_str(), kind);
}

void DumpValue(SceneDump *dump, const std::string &label, long value) {
    std::fprintf(dump->out, "value %s %ld\n", label.c_str(), value);
}

void DumpSize(SceneDump *dump, const std::string &label, const SIZE &size) {
    std::fprintf(dump->out, "value %s %ld %ld\n", label.c_str(), (long)size.cx, (long)size.cy);
}

void DumpRect(SceneDump *dump, const std::string &label, const RECT &rect) {
    std::fprintf(dump->out, "value %s %ld %ld %ld %ld\n", label.c_str(), (long)rect.left,
                 (long)rect.top, (long)rect.right, (long)rect.bottom);
}

void DumpNote(SceneDump *dump, const std::string &label, const std::string &text) {
    std::fprintf(dump->out, "note %s %s\n", label.c_str(), text.c_str());
}

void DumpBitmap(SceneDump *dump, const std::string &label, HBITMAP bitmap) {
    BITMAP facts = {};
    int got = GetObjectA(bitmap, sizeof facts, &facts);
    DumpValue(dump, label + "-object", got != 0 ? 1 : 0);
    std::fprintf(dump->out, "value %s-format %ld %ld %d %d\n", label.c_str(), (long)facts.bmWidth,
                 (long)facts.bmHeight, facts.bmPlanes, facts.bmBitsPixel);
    int width = facts.bmWidth;
    int height = facts.bmHeight;
    // With no bitmap to read, facts is still all zero; the object and format values are already
    // written, and the scene goes on without a picture.
    if (got == 0 || width <= 0 || height <= 0)
        return;

    // DIB rows are padded to 32 bits: a width of 37 gives 68 / 32 = 2 words, so 8 bytes.
    size_t rowLength = ((size_t)width + 31) / 32 * 4;
    std::vector<unsigned char> bits(rowLength * height, 0);
    MonochromeInfo info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    // A positive height asks for the rows bottom-up, which is why the loop below starts at the
    // last row of the buffer.
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    int rows = GetDIBits(dump->dc, bitmap, 0, (UINT)height, bits.data(), (BITMAPINFO *)&info,
                         DIB_RGB_COLORS);
    DumpValue(dump, label + "-rows-read", rows);
    std::fprintf(dump->out, "value %s-colours %06lx %06lx\n", label.c_str(),
                 ColourValue(info.colours[0]), ColourValue(info.colours[1]));
    std::fprintf(dump->out, "bitmap %s %d %d\n", label.c_str(), width, height);
    for (int y = 0; y < height; ++y)
        WriteRow(dump->out, bits.data() + (size_t)(height - 1 - y) * rowLength, width);
}

// Each row needs at least (width + 7) / 8 bytes with a set bit for white, as WriteRow reads them;
// no padding is assumed, since each row has its own pointer.
void DumpRows(SceneDump *dump, const std::string &label, int width, int height,
              unsigned char *const *rows) {
    std::fprintf(dump->out, "bitmap %s %d %d\n", label.c_str(), width, height);
    for (int y = 0; y < height; ++y)
        WriteRow(dump->out, rows[y], width);
}

void EndScene(SceneDump *dump) { std::fprintf(dump->out, "end\n"); }
