// Helpers of the picture tests: a small white canvas to draw scenes on, and
// pictures as rows of text (X black, . white, top row first) so that expected
// pixels can be written down as they look.
#pragma once

#include "picture/drawing_surface.h"
#include "platform/win_gdi.h"

#include <string>
#include <vector>

typedef std::vector<std::string> Picture;

// A memory context with a white width x height bitmap selected into it.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    int width;
    int height;
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    // The bitmap's pixels (read with the bitmap briefly deselected).
    Picture Pixels() const;
    // Paints the whole canvas black.
    void Blacken() const;
};

// A bitmap's pixels; the bitmap must not be selected into a context.
Picture ReadBitmap(HBITMAP bitmap);

// The picture of a drawn surface, from its rows.
Picture SurfacePixels(const DrawingSurface &surface);

// Part of a picture: width x height pixels from (x, y).
Picture Crop(const Picture &picture, int x, int y, int width, int height);

// A picture of one colour.
Picture Plain(int width, int height, char pixel);

// Writes the picture as a plain PBM file (1 is black).
void WritePbm(const std::string &path, const Picture &picture);

// Prints pictures one row per line in failure messages.
std::string Show(const Picture &picture);
