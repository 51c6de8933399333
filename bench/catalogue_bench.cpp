// Settling the catalogue of a large library: sorting 10,000 desktop maps and
// as many maps of the run, half of them converted again, and resolving the
// duplicates. The work should grow with n log n, not with n squared.
#include "desktop/catalogue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

void FillEntry(CatalogueEntry *entry, int number, uint8_t state) {
    std::snprintf(entry->name, sizeof entry->name, "Map %d", number * 7919 % 10007);
    UpperCaseCopy(entry->nameKey, entry->name);
    std::snprintf(entry->author, sizeof entry->author, "Author %d", number % 13);
    UpperCaseCopy(entry->authorKey, entry->author);
    entry->created = 1008079509u + (uint32_t)number;
    entry->state = state;
}

void BM_SortAndResolveDuplicates(benchmark::State &state) {
    const uint16_t desktop = (uint16_t)state.range(0);
    const uint16_t handheld = desktop;
    for (auto _ : state) {
        state.PauseTiming();
        Catalogue catalogue{nullptr, 0};
        AllocateCatalogue((uint16_t)(desktop + handheld), &catalogue);
        for (uint16_t i = 0; i < desktop; ++i)
            FillEntry(catalogue.entries[i], i, ENTRY_DESKTOP);
        // Every other desktop map was converted again; the others are new.
        for (uint16_t i = 0; i < handheld; ++i)
            FillEntry(catalogue.entries[desktop + i], i % 2 == 0 ? i : desktop + i, ENTRY_HANDHELD);
        state.ResumeTiming();
        SortCatalogue(&catalogue);
        benchmark::DoNotOptimize(ResolveDuplicates(&catalogue));
        state.PauseTiming();
        ReleaseCatalogue(&catalogue);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SortAndResolveDuplicates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
