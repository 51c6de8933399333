// Map pictures and PNG files for the tests of the map file and the catalogue:
// a small picture with a pattern in it, a map with a given identity, and PNG
// files with any text chunks, made and read with libpng.
#pragma once

#include "mapmodel/map_data.h"
#include "picture/drawing_surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A surface whose rows hold a pattern of black and white pixels; the padding
// bits at the end of each row are set, as a real bitmap may leave them.
struct TestPicture {
    std::vector<unsigned char> pixels;
    std::vector<unsigned char *> rows;
    DrawingSurface surface;
    size_t rowBytes;
};
std::unique_ptr<TestPicture> MakeTestPicture(int width, int height);

std::unique_ptr<MapData> MakeTestMap(const std::string &name, const std::string &author, uint32_t created);

using TextChunks = std::vector<std::pair<std::string, std::string>>;
// A 4 x 2 greyscale PNG with tEXt chunks before and after the image data.
void WriteTextPng(const std::string &path, const TextChunks &beforeImage, const TextChunks &afterImage = {});
// The text chunks before the image data of the file, as libpng reads them,
// in file order; false when libpng cannot read the file that far.
bool ReadPngTexts(const std::string &path, TextChunks *texts);

// A PNG file as libpng decodes it: its size, every text chunk (before and
// after the image data, in file order) and its pixels, one byte each, row
// after row, whatever the file's bit depth and interlacing.
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    TextChunks texts;
    std::string pixels;
};
// False when libpng cannot read the whole file.
bool ReadPngImage(const std::string &path, PngImage *image);
