// The libFuzzer program of one target: FUZZ_ENTRY names its entry function.
// A broken property is a crash for the fuzzer, so the input is kept.
#include "fuzz/entries/fuzz_entries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string problem;
    if (!FUZZ_ENTRY(data, size, &problem)) {
        std::fprintf(stderr, "veltrin fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
