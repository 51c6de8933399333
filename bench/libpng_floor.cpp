// libpng alone, with the settings of the map file writer.
#include "libpng_floor.h"

#include <cstdio>
#include <cstring>

namespace {

void AppendToMemory(png_structp png, png_bytep data, size_t length) {
    auto *memory = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    memory->insert(memory->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// The reading side, once the structures exist; false when libpng fails.
bool ReadPicture(png_structp png, png_infop info, FILE *file, MapPngPicture *picture) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 1 || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY)
        return false;
    picture->width = png_get_image_width(png, info);
    picture->height = png_get_image_height(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    picture->pixels.assign(rowBytes * picture->height, 0);
    picture->rows.clear();
    for (uint32_t y = 0; y < picture->height; ++y)
        picture->rows.push_back(picture->pixels.data() + y * rowBytes);
    png_read_image(png, picture->rows.data());
    png_read_end(png, info);
    png_textp texts = nullptr;
    int count = png_get_text(png, info, &texts, nullptr);
    picture->texts.clear();
    for (int i = 0; i < count; ++i)
        picture->texts.push_back({texts[i].key, std::string(texts[i].text, texts[i].text_length)});
    return true;
}

// The writing side, once the structures exist; false when libpng fails.
bool WriteRows(png_structp png, png_infop info, png_bytepp rows, uint32_t width, uint32_t height, png_text *texts,
               int textCount, std::vector<unsigned char> *memory) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, memory, AppendToMemory, FlushNothing);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_16 white;
    std::memset(&white, 0, sizeof white);
    white.gray = 1;
    png_set_bKGD(png, info, &white);
    png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool ReadMapPngPicture(const char *fileName, MapPngPicture *picture) {
    FILE *file = std::fopen(fileName, "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool read = info != nullptr && ReadPicture(png, info, file, picture);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return read;
}

bool EncodeMapRows(png_bytepp rows, uint32_t width, uint32_t height, const std::vector<MapPngText> &texts,
                   std::vector<unsigned char> *memory) {
    memory->clear();
    std::vector<png_text> entries(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        std::memset(&entries[i], 0, sizeof entries[i]);
        entries[i].compression = PNG_TEXT_COMPRESSION_NONE;
        entries[i].key = (png_charp)texts[i].key.c_str();
        entries[i].text = (png_charp)texts[i].text.c_str();
        entries[i].text_length = texts[i].text.size();
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written =
        info != nullptr && WriteRows(png, info, rows, width, height, entries.data(), (int)entries.size(), memory);
    png_destroy_write_struct(&png, &info);
    return written;
}

bool ReadFileBytes(const char *fileName, std::vector<unsigned char> *bytes) {
    FILE *file = std::fopen(fileName, "rb");
    if (file == nullptr)
        return false;
    bytes->clear();
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}
