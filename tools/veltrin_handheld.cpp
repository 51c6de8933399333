// veltrin-handheld DESCRIPTION HANDHELD-FOLDER: makes a handheld folder, as a
// HotSync backup would leave it, from a plain-text description of maps.
#include "tools/handheld_description.h"
#include "tools/handheld_folder_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char USAGE[] = "usage: veltrin-handheld DESCRIPTION HANDHELD-FOLDER\n"
                     "Writes VeltrinDB.pdb and Saved Preferences.prc into HANDHELD-FOLDER\n"
                     "from the maps described in DESCRIPTION (format: tools/README.md).\n";

bool ReadDescription(const char *path, std::string *text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return !in.bad();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::string text, error;
    if (!ReadDescription(argv[1], &text)) {
        std::fprintf(stderr, "veltrin-handheld: cannot read %s\n", argv[1]);
        return 1;
    }
    HandheldDescription handheld;
    if (!ParseHandheldDescription(text, &handheld, &error)) {
        std::fprintf(stderr, "veltrin-handheld: %s, %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteHandheldFolder(handheld, argv[2], &error)) {
        std::fprintf(stderr, "veltrin-handheld: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
