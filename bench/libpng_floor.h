// The floor of the map file's writing: libpng alone encoding a picture's rows
// with the map file's settings (1-bit greyscale, Adam7 interlace, a white
// bKGD, the six uncompressed texts) into memory, with no file and nothing of
// the conduit around it. Map files are read back into the same form, so that
// whatever the conduit wrote can be encoded again and compared byte for byte.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct MapPngText {
    std::string key;
    std::string text;
};

// A map picture as its file holds it: rows top first, 1 bit per pixel, a set
// bit white, and the text chunks in file order.
struct MapPngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    std::vector<MapPngText> texts;
};

// Reads a map file written by the conduit; false when it is no 1-bit
// greyscale PNG.
bool ReadMapPngPicture(const char *fileName, MapPngPicture *picture);

// Encodes the rows and texts with the map file's settings, replacing the
// contents of memory (whose capacity is kept). False when libpng fails.
bool EncodeMapRows(png_bytepp rows, uint32_t width, uint32_t height, const std::vector<MapPngText> &texts,
                   std::vector<unsigned char> *memory);

// The file's own bytes.
bool ReadFileBytes(const char *fileName, std::vector<unsigned char> *bytes);
