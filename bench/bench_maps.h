// The maps the benchmarks work on: the descriptions in bench/maps/ (a map of
// typical size, the largest the desktop takes and an empty one), turned into
// handheld records by the handheld maker, and each stage's input prepared as
// the run prepares it: the record taken down its road once, with the run's
// own drawing surface.
#pragma once

#include "conduit/map_conversion.h"
#include "desktop/catalogue.h"
#include "mapmodel/map_data.h"
#include "picture/drawing_surface.h"

#include <string>

enum BenchMap { TYPICAL_MAP = 0, LARGEST_MAP = 1, EMPTY_MAP = 2, BENCH_MAP_COUNT = 3 };

// "typical", "largest", "empty": also the description's file name.
const char *BenchMapName(int which);

// The map's record as the run's working copy holds it: RECORD_BUFFER_SIZE
// bytes, zeros past the record's end.
const MapRecord *BenchMapRecord(int which);

// What the record's road works with in a run: its surface, made on first use
// with its fonts, and the time-zone hours. The model slots of the benchmark
// maps (slot = which) are made with it.
MapConversion *BenchConversion(void);
DrawingSurface *BenchSurface(void);

// The map as its road left it: parsed and laid out, with its extent; its
// model is in slot which (kept for each map).
const MapData *LaidOutBenchMap(int which, Rect16 *extent);

// Draws the map into the bench surface: afterwards the surface holds its
// picture until ReleaseMapPicture. False when a stage failed.
bool DrawBenchMap(int which);

// A fresh empty folder under the temporary folder; removed when the program ends.
std::string BenchFolder(const char *name);

// A catalogue as a run settles it: desktop maps, the maps of this run (every
// other one a desktop map converted again), named like real ones.
void FillBenchCatalogue(Catalogue *catalogue, uint16_t desktop, uint16_t handheld);
