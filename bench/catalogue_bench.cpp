// The end of a run over a large library: sorting the catalogue, resolving its
// duplicates, and formatting a map page and the index page. The catalogue
// holds N desktop maps and N maps of the run, half of them desktop maps
// converted again. Sorting should grow with n log n and everything else
// linearly, never with n squared.
#include "bench_maps.h"

#include "conduit/status.h"
#include "pages/index_page.h"
#include "pages/map_page.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void MakeCatalogue(Catalogue *catalogue, uint16_t each) {
    *catalogue = Catalogue{nullptr, 0, 0};
    AllocateCatalogue((uint16_t)(2 * each), catalogue);
    FillBenchCatalogue(catalogue, each, each);
}

// The catalogue is released without leaving the benchmark's folder.
void ReleaseBenchCatalogue(Catalogue *catalogue) {
    std::filesystem::path folder = std::filesystem::current_path();
    ReleaseCatalogue(catalogue);
    std::filesystem::current_path(folder);
}

void BM_SortCatalogue(benchmark::State &state) {
    uint16_t each = (uint16_t)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Catalogue catalogue;
        MakeCatalogue(&catalogue, each);
        state.ResumeTiming();
        SortCatalogue(&catalogue);
        state.PauseTiming();
        ReleaseBenchCatalogue(&catalogue);
        state.ResumeTiming();
    }
}

// The duplicates settled and the files of the entries that go deleted, in an
// empty folder, so every deletion is the system call a run makes for a file
// that is already gone.
void BM_ResolveDuplicates(benchmark::State &state) {
    uint16_t each = (uint16_t)state.range(0);
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(BenchFolder("veltrin-bench-duplicates"));
    for (auto _ : state) {
        state.PauseTiming();
        Catalogue catalogue;
        MakeCatalogue(&catalogue, each);
        SortCatalogue(&catalogue);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ResolveDuplicates(&catalogue));
        DeleteDepartedEntries(&catalogue);
        state.PauseTiming();
        ReleaseBenchCatalogue(&catalogue);
        state.ResumeTiming();
    }
    std::filesystem::current_path(saved);
}

// The page of a map in the middle of the catalogue, with both neighbours.
void BM_FormatMapPage(benchmark::State &state) {
    Catalogue catalogue;
    MakeCatalogue(&catalogue, 100);
    TextBuffer text;
    StartTextBuffer(&text, PAGE_BUFFER_SIZE, false);
    for (auto _ : state) {
        if (FormatMapPage(&text, 100, &catalogue) != RESULT_OK)
            state.SkipWithError("the page did not fit");
        benchmark::DoNotOptimize(text.bytes);
    }
    state.counters["bytes"] = (double)text.length;
    ReleaseTextBuffer(&text);
    ReleaseBenchCatalogue(&catalogue);
}

// The index page of all 2N entries, in a buffer that starts at its first
// capacity every time, as in a run.
void BM_BuildIndexPage(benchmark::State &state) {
    uint16_t each = (uint16_t)state.range(0);
    Catalogue catalogue;
    MakeCatalogue(&catalogue, each);
    SortCatalogue(&catalogue);
    size_t length = 0;
    for (auto _ : state) {
        TextBuffer text;
        StartTextBuffer(&text, INDEX_BUFFER_SIZE, true);
        if (BuildIndexPage(&text, &catalogue) != RESULT_OK)
            state.SkipWithError("the index did not fit");
        length = text.length;
        ReleaseTextBuffer(&text);
    }
    state.counters["bytes"] = (double)length;
    state.SetItemsProcessed(state.iterations() * catalogue.count);
    ReleaseBenchCatalogue(&catalogue);
}

} // namespace

BENCHMARK(BM_SortCatalogue)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveDuplicates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatMapPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildIndexPage)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
