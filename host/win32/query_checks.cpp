// The host's questions to the conduit through the loaded DLL: its name, its
// version and the information queries with their checks in order.
#include "host/win32/rig_checks.h"

#include "host/win32/rig_check.h"

#include <cstring>

namespace {

const unsigned char UNTOUCHED = 0xCC;
const size_t OUTPUT_SIZE = 100;
const char NAME[] = "Veltrin Win conduit";

enum InputKind { INPUT_NONE, INPUT_GOOD, INPUT_BAD_VERSION, INPUT_BAD_SIZE };

struct InfoCase {
    const char *what;
    uint32_t query;
    InputKind input;
    bool output;    // an output buffer is passed
    bool sizeGiven; // a size address is passed
    uint32_t size;
    int32_t result;
    uint32_t sizeAfter;
    // What the output then holds in its first outputLength bytes; the rest is
    // untouched.
    const char *outputBytes;
    size_t outputLength;
};

// The 32-bit answers in memory order (the desktop is little-endian).
const char BIT_28[] = "\x00\x00\x00\x10";
const char ZERO[] = "\x00\x00\x00\x00";
// The name padded with NUL to 80 bytes.
const char NAME_IN_80[80] = "Veltrin Win conduit";

const InfoCase INFO_CASES[] = {
    {"no output before an unknown query", 7, INPUT_GOOD, false, true, 4, 4209, 4, "", 0},
    {"no size address", 0, INPUT_GOOD, true, false, 0, 4215, 0, "", 0},
    {"query above 2", 3, INPUT_GOOD, true, true, 4, 4208, 4, "", 0},
    {"name without input", 0, INPUT_NONE, true, true, 80, 4212, 80, "", 0},
    {"name with input version 2", 0, INPUT_BAD_VERSION, true, true, 80, 4213, 80, "", 0},
    {"name with input size 81", 0, INPUT_BAD_SIZE, true, true, 80, 4213, 80, "", 0},
    {"name into 80 bytes", 0, INPUT_GOOD, true, true, 80, 0, 80, NAME_IN_80, 80},
    {"name into 10 bytes", 0, INPUT_GOOD, true, true, 10, 0, 10, NAME, 10},
    {"name into 19 bytes", 0, INPUT_GOOD, true, true, 19, 0, 19, NAME, 19},
    {"version word, size 4", 1, INPUT_NONE, true, true, 4, 0, 4, BIT_28, 4},
    {"version word, size 8", 1, INPUT_NONE, true, true, 8, 4211, 8, "", 0},
    {"default action, size 4", 2, INPUT_NONE, true, true, 4, 0, 4, ZERO, 4},
    {"default action, size 8", 2, INPUT_NONE, true, true, 8, 4211, 4, "", 0},
    {"default action, size 0", 2, INPUT_NONE, true, true, 0, 4211, 4, "", 0},
};

void CheckInfoCase(const ConduitLibrary &library, const InfoCase &c) {
    int32_t inputs[4][2] = {{0, 0}, {1, 80}, {2, 80}, {1, 81}};
    unsigned char output[OUTPUT_SIZE];
    std::memset(output, UNTOUCHED, sizeof output);
    uint32_t size = c.size;
    int32_t result = library.getConduitInfo(c.query, c.input == INPUT_NONE ? nullptr : inputs[c.input],
                                            c.output ? output : nullptr, c.sizeGiven ? &size : nullptr);
    std::string what = std::string("GetConduitInfo, ") + c.what;
    CheckEqual(result, c.result, what + ": result");
    if (c.sizeGiven)
        CheckEqual(size, c.sizeAfter, what + ": size afterwards");
    if (c.output) {
        std::string expected = std::string(c.outputBytes, c.outputLength) +
                               std::string(sizeof output - c.outputLength, (char)UNTOUCHED);
        CheckEqual(std::string((const char *)output, sizeof output), expected, what + ": output");
    }
}

} // namespace

void RunQueryChecks(const ConduitLibrary &library) {
    char name[32];
    std::memset(name, UNTOUCHED, sizeof name);
    CheckEqual(library.getConduitName(name), 0, "GetConduitName: result");
    CheckEqual(std::string(name, sizeof NAME), std::string(NAME, sizeof NAME),
               "GetConduitName: the name and its NUL");
    Check(name[sizeof NAME] == (char)UNTOUCHED, "GetConduitName writes 20 bytes");

    CheckEqual(library.getConduitVersion(), 257, "GetConduitVersion");

    for (const InfoCase &c : INFO_CASES)
        CheckInfoCase(library, c);
}
