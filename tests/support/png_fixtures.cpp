// Map pictures and PNG files for the tests.
#include "png_fixtures.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

std::unique_ptr<TestPicture> MakeTestPicture(int width, int height) {
    auto picture = std::make_unique<TestPicture>();
    picture->rowBytes = (size_t)(width + 7) / 8;
    picture->pixels.assign(picture->rowBytes * (size_t)height, 0xFF);
    for (int y = 0; y < height; ++y) {
        unsigned char *row = picture->pixels.data() + (size_t)y * picture->rowBytes;
        for (int x = 0; x < width; ++x) {
            // A frame, a diagonal and a few scattered dots in black.
            bool black = x == 0 || y == 0 || x == width - 1 || y == height - 1 || x == y || (x * 7 + y * 3) % 11 == 0;
            if (black)
                row[x / 8] &= (unsigned char)~(0x80 >> (x % 8));
        }
        picture->rows.push_back(row);
    }
    std::memset(&picture->surface, 0, sizeof picture->surface);
    picture->surface.bounds = Rect16{10, 20, (int16_t)(10 + height), (int16_t)(20 + width)};
    picture->surface.rows = picture->rows.data();
    picture->surface.pixels = picture->pixels.data();
    return picture;
}

std::unique_ptr<MapData> MakeTestMap(const std::string &name, const std::string &author, uint32_t created) {
    auto map = std::make_unique<MapData>();
    std::memset(map.get(), 0, sizeof *map);
    std::snprintf(map->name, sizeof map->name, "%s", name.c_str());
    std::snprintf(map->author, sizeof map->author, "%s", author.c_str());
    map->created = created;
    return map;
}

namespace {

std::vector<png_text> TextEntries(const TextChunks &chunks) {
    std::vector<png_text> entries(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::memset(&entries[i], 0, sizeof entries[i]);
        entries[i].compression = PNG_TEXT_COMPRESSION_NONE;
        entries[i].key = const_cast<char *>(chunks[i].first.c_str());
        entries[i].text = const_cast<char *>(chunks[i].second.c_str());
        entries[i].text_length = chunks[i].second.size();
    }
    return entries;
}

// The text chunks libpng has read into info, after those of texts.
void AddTexts(png_structp png, png_infop info, TextChunks *texts) {
    png_textp entries = nullptr;
    int count = png_get_text(png, info, &entries, nullptr);
    for (int i = 0; i < count; ++i)
        texts->emplace_back(entries[i].key, std::string(entries[i].text, entries[i].text_length));
}

} // namespace

void WriteTextPng(const std::string &path, const TextChunks &beforeImage, const TextChunks &afterImage) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    std::vector<png_text> before = TextEntries(beforeImage);
    std::vector<png_text> after = TextEntries(afterImage);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_info_struct(png, &endInfo);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, 4, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!before.empty())
        png_set_text(png, info, before.data(), (int)before.size());
    if (!after.empty())
        png_set_text(png, endInfo, after.data(), (int)after.size());
    png_write_info(png, info);
    png_byte row[4] = {0, 80, 160, 255};
    png_write_row(png, row);
    png_write_row(png, row);
    png_write_end(png, endInfo);
    png_destroy_info_struct(png, &endInfo);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

bool ReadPngTexts(const std::string &path, TextChunks *texts) {
    texts->clear();
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        texts->clear();
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    AddTexts(png, info, texts);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

bool ReadPngImage(const std::string &path, PngImage *image) {
    *image = PngImage();
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    png_infop endInfo = info != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    if (endInfo == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        std::fclose(file);
        *image = PngImage();
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    AddTexts(png, info, &image->texts);
    image->width = png_get_image_width(png, info);
    image->height = png_get_image_height(png, info);
    // One byte per pixel, so that no padding bits of a row are compared.
    png_set_packing(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    image->pixels.assign(rowBytes * image->height, '\0');
    for (uint32_t y = 0; y < image->height; ++y)
        rows.push_back((png_bytep)&image->pixels[y * rowBytes]);
    png_read_image(png, rows.data());
    png_read_end(png, endInfo);
    AddTexts(png, endInfo, &image->texts);
    png_destroy_read_struct(&png, &info, &endInfo);
    std::fclose(file);
    return true;
}
