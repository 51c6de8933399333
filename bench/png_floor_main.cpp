// veltrin-png-floor: libpng alone encoding the pictures of map files that the
// conduit wrote, with the map file's settings, into memory. The whole-sync
// benchmark compares the conduit's time per map with this floor.
//
//   veltrin-png-floor [--repeat N] MAP.png...
//
// Prints the number of maps, how many encoded to exactly the bytes of their
// file (all of them, or the settings differ), and the encoding time per map,
// wall and processor time: the median and the least of N rounds. Reading the
// files is not timed.
#include "libpng_floor.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Inputs {
    std::vector<MapPngPicture> pictures;
    std::vector<std::vector<unsigned char>> files;
};

// One round over every picture; the last encoding of each is kept.
bool EncodeAllPictures(Inputs *inputs, std::vector<std::vector<unsigned char>> *encoded) {
    for (size_t i = 0; i < inputs->pictures.size(); ++i) {
        MapPngPicture &picture = inputs->pictures[i];
        if (!EncodeMapRows(picture.rows.data(), picture.width, picture.height, picture.texts, &(*encoded)[i]))
            return false;
    }
    return true;
}

double ProcessorMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

int Usage() {
    std::fprintf(stderr, "usage: veltrin-png-floor [--repeat N] MAP.png...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    int repeat = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeat = std::atoi(argv[2]);
        first = 3;
    }
    if (repeat < 1 || first >= argc)
        return Usage();
    Inputs inputs;
    for (int i = first; i < argc; ++i) {
        inputs.pictures.emplace_back();
        inputs.files.emplace_back();
        if (!ReadMapPngPicture(argv[i], &inputs.pictures.back()) || !ReadFileBytes(argv[i], &inputs.files.back())) {
            std::fprintf(stderr, "veltrin-png-floor: %s is no map picture\n", argv[i]);
            return 1;
        }
    }
    size_t count = inputs.pictures.size();
    std::vector<std::vector<unsigned char>> encoded(count);
    for (auto &memory : encoded)
        memory.reserve(1 << 16);
    std::vector<double> perMap, cpuPerMap;
    for (int round = 0; round < repeat; ++round) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = ProcessorMicroseconds();
        if (!EncodeAllPictures(&inputs, &encoded)) {
            std::fprintf(stderr, "veltrin-png-floor: libpng failed\n");
            return 1;
        }
        std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        perMap.push_back(took.count() / (double)count);
        cpuPerMap.push_back((ProcessorMicroseconds() - cpuStart) / (double)count);
    }
    size_t identical = 0;
    for (size_t i = 0; i < count; ++i)
        identical += encoded[i] == inputs.files[i];
    std::sort(perMap.begin(), perMap.end());
    std::sort(cpuPerMap.begin(), cpuPerMap.end());
    std::printf("maps %zu\nidentical %zu\nper-map-us %.1f\nleast-per-map-us %.1f\ncpu-per-map-us %.1f\n", count,
                identical, perMap[perMap.size() / 2], perMap.front(), cpuPerMap[cpuPerMap.size() / 2]);
    return identical == count ? 0 : 1;
}
