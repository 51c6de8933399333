// A map's whole road through the run, and each of its stages alone, on the
// typical, the largest and the empty map: parsing the record, building its XML
// model, laying it out, drawing it and reading its pixels back, and
// formatting its XML file. (The PNG map file alone is in map_file_bench.cpp.)
#include "bench_maps.h"

#include "conduit/map_conversion.h"
#include "conduit/status.h"
#include "mapmodel/bel_model.h"
#include "mapmodel/bel_xml.h"
#include "mapmodel/map_layout.h"
#include "mapmodel/map_record.h"
#include "pages/text_buffer.h"
#include "picture/map_renderer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

void BM_ParseMapRecord(benchmark::State &state) {
    int which = (int)state.range(0);
    const MapRecord *record = BenchMapRecord(which);
    std::unique_ptr<MapData> map(new MapData);
    for (auto _ : state) {
        ClearMapData(map.get());
        if (ParseMapRecord(record, map.get()) != RESULT_OK)
            state.SkipWithError("the record was refused");
        benchmark::DoNotOptimize(map->nodeCount);
    }
    state.SetLabel(BenchMapName(which));
}

// The record's whole road: parsed, modelled, laid out, drawn, named, noted
// in the journal and written as its XML and PNG files into an empty data
// folder. A run always writes files of a new name: their removal goes
// untimed.
void BM_ConvertMapRecord(benchmark::State &state) {
    int which = (int)state.range(0);
    const MapRecord *record = BenchMapRecord(which);
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(BenchFolder("veltrin-bench-records"));
    for (auto _ : state) {
        CatalogueEntry entry;
        EmptyCatalogueEntry(&entry);
        if (ConvertMapRecord(BenchConversion(), record, (uint16_t)which, &entry) != RECORD_CONVERTED)
            state.SkipWithError("the record was not converted");
        state.PauseTiming();
        std::remove(entry.pngFile);
        std::remove(entry.xmlFile);
        state.ResumeTiming();
    }
    EndMapConversion(BenchConversion());
    RemoveCopyJournal();
    std::filesystem::current_path(saved);
    state.SetLabel(BenchMapName(which));
}

// The map's model in slot which, as its road left it.
void PrepareModel(int which) {
    Rect16 extent;
    LaidOutBenchMap(which, &extent);
}

void BM_MakeBelData(benchmark::State &state) {
    int which = (int)state.range(0);
    PrepareModel(which);
    const MapRecord *record = BenchMapRecord(which);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeBelData(record, which));
    state.SetLabel(BenchMapName(which));
}

// The layout works on the map in place; every round sizes the same boxes anew.
void BM_LayoutMap(benchmark::State &state) {
    int which = (int)state.range(0);
    Rect16 extent;
    MapData *map = const_cast<MapData *>(LaidOutBenchMap(which, &extent));
    DrawingSurface *surface = BenchSurface();
    for (auto _ : state) {
        LayoutMap(map, surface);
        ComputeMapExtent(map, &extent);
        benchmark::DoNotOptimize(extent);
    }
    state.SetLabel(BenchMapName(which));
}

// A fresh white bitmap, the links and nodes, the pixels read back, the
// picture released: everything between the layout and the PNG file.
void BM_DrawMap(benchmark::State &state) {
    int which = (int)state.range(0);
    for (auto _ : state) {
        if (!DrawBenchMap(which))
            state.SkipWithError("drawing failed");
        ReleaseMapPicture(BenchSurface());
    }
    state.SetLabel(BenchMapName(which));
}

void BM_FormatBelXml(benchmark::State &state) {
    int which = (int)state.range(0);
    PrepareModel(which);
    TextBuffer text;
    StartTextBuffer(&text, XML_BUFFER_SIZE, true);
    for (auto _ : state) {
        FormatBelXml(&text, which);
        benchmark::DoNotOptimize(text.bytes);
    }
    state.counters["bytes"] = (double)text.length;
    ReleaseTextBuffer(&text);
    state.SetLabel(BenchMapName(which));
}

} // namespace

BENCHMARK(BM_ConvertMapRecord)->DenseRange(0, BENCH_MAP_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMapRecord)->DenseRange(0, BENCH_MAP_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeBelData)->DenseRange(0, BENCH_MAP_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutMap)->DenseRange(0, BENCH_MAP_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMap)->DenseRange(0, BENCH_MAP_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatBelXml)->DenseRange(0, BENCH_MAP_COUNT - 1)->Unit(benchmark::kMicrosecond);
