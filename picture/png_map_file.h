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

// Why a file of the data folder is no map picture that can be used.
enum PictureProblem {
    PICTURE_USABLE,
    PICTURE_NAME_TOO_LONG, // its name, or its page's or XML file's, does not fit an entry
    PICTURE_NOT_OPENED,    // it cannot be opened (errorNumber says why)
    PICTURE_NOT_READ,      // reading it failed part way (errorNumber says why)
    PICTURE_NOT_A_FILE,    // a named pipe, a device or a folder
    PICTURE_EMPTY,
    PICTURE_NOT_PNG,       // it does not begin as a PNG file does
    PICTURE_DAMAGED,       // libpng refused it, or it holds too much before its picture
    PICTURE_NO_MAP_TEXTS,  // not the six texts, or without a name, an author or a creation time
    PICTURE_NEWER_FORMAT,  // its file-format version is not the one this conduit writes
};

struct UnusablePicture {
    PictureProblem problem;
    int errorNumber; // the runtime's error number for PICTURE_NOT_OPENED and PICTURE_NOT_READ, else 0
};

// Fills a fresh entry from the text chunks of fileName. RESULT_OK with the
// entry ENTRY_DESKTOP; RESULT_NEXT_MAP when the file is no usable map picture
// (the entry ENTRY_FAILED, why filled in when given, nothing logged);
// RESULT_QUIT, after reporting it, when there was no memory to read it. The
// file is never changed, and no more of it is read than a map file holds
// before its picture.
StepResult ReadPngMapInfo(const char *fileName, CatalogueEntry *entry, UnusablePicture *why);
