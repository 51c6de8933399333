// The PNG map file: the picture of a map as a 1-bit greyscale interlaced PNG
// whose six text chunks carry the map's name, author, creation time and the
// file-format version. The writer stores a freshly drawn map; the reader takes
// the identity of a map found in the data folder back into a catalogue entry.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "mapmodel/map_data.h"
#include "picture/drawing_surface.h"

// Writes the surface's picture and the map's texts to fileName (relative to
// the current directory), replacing any file of that name. tzHours is the
// desktop's standard time-zone bias in hours. RESULT_OK or RESULT_NEXT_MAP;
// a file the writer could not complete is removed.
StepResult WritePngMapFile(float tzHours, const char *fileName, const MapData *map, const DrawingSurface *surface);

// Fills a fresh entry from the text chunks of fileName. RESULT_OK with the
// entry ENTRY_DESKTOP; RESULT_NEXT_MAP when the file's metadata is unusable
// (incomplete or too long for the entry: ENTRY_FAILED); RESULT_QUIT when the
// file cannot be opened or is no PNG file.
StepResult ReadPngMapInfo(const char *fileName, CatalogueEntry *entry);
