// The PNG map file against libpng alone: writing a map picture to its file
// against encoding the same rows with the same settings into memory, and
// reading the metadata of a library of map files against just opening each
// file, reading its first 4 KiB and closing it.
#include "conduit/product.h"
#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "picture/png_map_file.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A map-like picture: white, with framed boxes and lines between them.
struct Picture {
    int width;
    int height;
    size_t rowBytes;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char *> rows;
    DrawingSurface surface;
};

void SetBlack(Picture *picture, int x, int y) {
    if (x >= 0 && y >= 0 && x < picture->width && y < picture->height)
        picture->rows[y][x / 8] &= (unsigned char)~(0x80 >> (x % 8));
}

void DrawLine(Picture *picture, int x0, int y0, int x1, int y1) {
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
        SetBlack(picture, x0 + (x1 - x0) * i / std::max(steps, 1), y0 + (y1 - y0) * i / std::max(steps, 1));
}

Picture *MakeMapPicture(int width, int height) {
    Picture *picture = new Picture;
    picture->width = width;
    picture->height = height;
    picture->rowBytes = (size_t)(width + 7) / 8;
    picture->pixels.assign(picture->rowBytes * (size_t)height, 0xFF);
    for (int y = 0; y < height; ++y)
        picture->rows.push_back(picture->pixels.data() + (size_t)y * picture->rowBytes);
    const int nodes = 32;
    int centres[nodes][2];
    unsigned seed = 12345;
    for (auto &centre : centres) {
        seed = seed * 1103515245 + 12345;
        centre[0] = 40 + (int)(seed >> 8) % std::max(width - 80, 1);
        seed = seed * 1103515245 + 12345;
        centre[1] = 20 + (int)(seed >> 8) % std::max(height - 40, 1);
    }
    for (int i = 0; i < nodes; ++i)
        DrawLine(picture, centres[i][0], centres[i][1], centres[(i * 7 + 3) % nodes][0], centres[(i * 7 + 3) % nodes][1]);
    for (const auto &centre : centres) {
        int left = centre[0] - 38, right = centre[0] + 38, top = centre[1] - 12, bottom = centre[1] + 12;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (x == left || x == right || y == top || y == bottom || (x * 5 + y * 3) % 17 == 0)
                    SetBlack(picture, x, y);
                else if (x >= 0 && y >= 0 && x < width && y < height)
                    picture->rows[y][x / 8] |= (unsigned char)(0x80 >> (x % 8));
    }
    std::memset(&picture->surface, 0, sizeof picture->surface);
    picture->surface.bounds = Rect16{0, 0, (int16_t)height, (int16_t)width};
    picture->surface.rows = picture->rows.data();
    return picture;
}

MapData *MakeMap(int number) {
    MapData *map = static_cast<MapData *>(std::calloc(1, sizeof(MapData)));
    std::snprintf(map->name, sizeof map->name, "Photosynthesis %d", number);
    std::snprintf(map->author, sizeof map->author, "Alexandra Bell");
    map->created = 1008079509u + (uint32_t)number;
    return map;
}

std::string BenchFolder(const char *name) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void BM_WriteMapFile(benchmark::State &state) {
    int size = (int)state.range(0);
    Picture *picture = MakeMapPicture(size, size);
    MapData *map = MakeMap(1);
    std::string file = BenchFolder("veltrin-bench-write") + "/PhotosynthesiAlexandraB.png";
    // A run always writes a file of a new name: the last one goes untimed.
    for (auto _ : state) {
        if (WritePngMapFile(5, file.c_str(), map, &picture->surface) != RESULT_OK)
            state.SkipWithError("writing failed");
        state.PauseTiming();
        state.counters["bytes"] = (double)std::filesystem::file_size(file);
        std::remove(file.c_str());
        state.ResumeTiming();
    }
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
    std::free(map);
    delete picture;
}

void AppendToMemory(png_structp png, png_bytep data, size_t length) {
    auto *memory = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    memory->insert(memory->end(), data, data + length);
}

void SetText(png_text *entry, const char *key, const char *text) {
    std::memset(entry, 0, sizeof *entry);
    entry->compression = PNG_TEXT_COMPRESSION_NONE;
    entry->key = (png_charp)key;
    entry->text = (png_charp)text;
    entry->text_length = std::strlen(text);
}

// libpng alone, with the map file's settings and texts, into memory.
void BM_LibpngEncodeInMemory(benchmark::State &state) {
    int size = (int)state.range(0);
    Picture *picture = MakeMapPicture(size, size);
    MapData *map = MakeMap(1);
    std::vector<unsigned char> memory;
    memory.reserve(4 << 20);
    for (auto _ : state) {
        memory.clear();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("encoding failed");
            break;
        }
        png_set_write_fn(png, &memory, AppendToMemory, nullptr);
        png_set_IHDR(png, info, (png_uint_32)size, (png_uint_32)size, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color_16 white;
        std::memset(&white, 0, sizeof white);
        white.gray = 1;
        png_set_bKGD(png, info, &white);
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%lu", (unsigned long)map->created);
        png_text texts[6];
        SetText(&texts[0], "Creation Time", "11 Dec 2001 19:05:09 +0500");
        SetText(&texts[1], "Software", "Orvik " CONDUIT_NAME " version " CONDUIT_VERSION_TEXT " by the Orvik Veltrin team");
        SetText(&texts[2], "Author", map->author);
        SetText(&texts[3], "Description", map->name);
        SetText(&texts[4], "Creation Time (seconds since Jan 1, 1904)", seconds);
        SetText(&texts[5], "File format version", FILE_FORMAT_VERSION);
        png_set_text(png, info, texts, 6);
        png_write_info(png, info);
        png_write_image(png, picture->surface.rows);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(memory.data());
    }
    state.counters["bytes"] = (double)memory.size();
    std::free(map);
    delete picture;
}

// A library of map files, made once for the reading benchmarks.
const int LIBRARY_SIZE = 5000;

const std::string &MapLibrary() {
    static std::string folder;
    if (!folder.empty())
        return folder;
    folder = BenchFolder("veltrin-bench-library");
    std::atexit([] { std::filesystem::remove_all(folder); });
    Picture *picture = MakeMapPicture(300, 300);
    for (int i = 0; i < LIBRARY_SIZE; ++i) {
        MapData *map = MakeMap(i);
        char name[32];
        std::snprintf(name, sizeof name, "Photosy%05dAlexan.png", i);
        WritePngMapFile(5, (folder + "/" + name).c_str(), map, &picture->surface);
        std::free(map);
    }
    delete picture;
    return folder;
}

std::vector<std::string> LibraryNames() {
    std::vector<std::string> names;
    for (int i = 0; i < LIBRARY_SIZE; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Photosy%05dAlexan.png", i);
        names.push_back(name);
    }
    return names;
}

void BM_ReadMapInfo(benchmark::State &state) {
    std::string saved = std::filesystem::current_path().string();
    std::filesystem::current_path(MapLibrary());
    std::vector<std::string> names = LibraryNames();
    for (auto _ : state)
        for (const std::string &name : names) {
            CatalogueEntry entry;
            EmptyCatalogueEntry(&entry);
            if (ReadPngMapInfo(name.c_str(), &entry) != RESULT_OK) {
                state.SkipWithError("reading failed");
                break;
            }
            benchmark::DoNotOptimize(entry.created);
        }
    state.SetItemsProcessed(state.iterations() * LIBRARY_SIZE);
    std::filesystem::current_path(saved);
}

void BM_OpenRead4KiBClose(benchmark::State &state) {
    std::string saved = std::filesystem::current_path().string();
    std::filesystem::current_path(MapLibrary());
    std::vector<std::string> names = LibraryNames();
    static char buffer[4096];
    for (auto _ : state)
        for (const std::string &name : names) {
            FILE *file = std::fopen(name.c_str(), "rb");
            if (file == nullptr) {
                state.SkipWithError("opening failed");
                break;
            }
            benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
    state.SetItemsProcessed(state.iterations() * LIBRARY_SIZE);
    std::filesystem::current_path(saved);
}

} // namespace

// Each size with the map file and libpng alone side by side.
BENCHMARK(BM_WriteMapFile)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngEncodeInMemory)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteMapFile)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngEncodeInMemory)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteMapFile)->Arg(2859)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngEncodeInMemory)->Arg(2859)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadMapInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRead4KiBClose)->Unit(benchmark::kMillisecond);
