// Helpers of the picture tests.
#include "picture_test_support.h"

#include <fstream>

namespace {

struct MonochromeInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

} // namespace

Canvas::Canvas(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
}

Canvas::~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
}

Picture Canvas::Pixels() const {
    HGDIOBJ spare = CreateBitmap(0, 0, 1, 1, nullptr); // the default 1 x 1 bitmap
    HGDIOBJ mine = SelectObject(dc, spare);
    Picture picture = ReadBitmap(bitmap);
    SelectObject(dc, mine);
    return picture;
}

void Canvas::Blacken() const {
    int saved = SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, width, height);
    RestoreDC(dc, saved);
}

Picture ReadBitmap(HBITMAP bitmap) {
    BITMAP size;
    if (GetObjectA(bitmap, sizeof size, &size) == 0)
        return Picture();
    int rowBytes = (size.bmWidth + 31) / 32 * 4;
    std::vector<unsigned char> bits((size_t)rowBytes * size.bmHeight);
    MonochromeInfo info{};
    info.header.biSize = 40;
    info.header.biWidth = size.bmWidth;
    info.header.biHeight = -size.bmHeight; // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    HDC dc = CreateCompatibleDC(nullptr);
    int read = GetDIBits(dc, bitmap, 0, size.bmHeight, bits.data(), (BITMAPINFO *)&info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (read != size.bmHeight)
        return Picture();
    Picture picture;
    for (int y = 0; y < size.bmHeight; ++y) {
        std::string row;
        for (int x = 0; x < size.bmWidth; ++x)
            row += (bits[(size_t)y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? '.' : 'X';
        picture.push_back(row);
    }
    return picture;
}

Picture SurfacePixels(const DrawingSurface &surface) {
    Picture picture;
    int width = surface.bounds.right - surface.bounds.left;
    int height = surface.bounds.bottom - surface.bounds.top;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += (surface.rows[y][x / 8] >> (7 - x % 8)) & 1 ? '.' : 'X';
        picture.push_back(row);
    }
    return picture;
}

Picture Crop(const Picture &picture, int x, int y, int width, int height) {
    Picture part;
    for (int row = y; row < y + height && row < (int)picture.size(); ++row)
        part.push_back(picture[row].substr(x, width));
    return part;
}

Picture Plain(int width, int height, char pixel) { return Picture(height, std::string(width, pixel)); }

void WritePbm(const std::string &path, const Picture &picture) {
    std::ofstream out(path);
    out << "P1\n" << (picture.empty() ? 0 : picture[0].size()) << " " << picture.size() << "\n";
    for (const std::string &row : picture) {
        for (char pixel : row)
            out << (pixel == 'X' ? '1' : '0');
        out << "\n";
    }
}

std::string Show(const Picture &picture) {
    std::string text = "\n";
    for (const std::string &row : picture)
        text += row + "\n";
    return text;
}
