// The names of a map's three files in the data folder, which share one stem,
// and the map's title for the XML export.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "mapmodel/map_data.h"

#include <cstddef>

const size_t TITLE_SIZE = 100;

// Stem from the map's name and author, then ".png".
void MakeFileStem(const MapData *map, char pngFile[FILE_NAME_SIZE]);
// Numbers the name until no file of that name is in the current directory.
// RESULT_OK, or RESULT_NEXT_MAP with the name emptied.
StepResult MakeUniqueFileName(char pngFile[FILE_NAME_SIZE]);
// The PNG name with its last extension replaced by ".html" or ".xml" (a name
// with more than one "." keeps all but its last part). False, with the name
// emptied, when the result would not fit; names made here always fit.
bool MakeHtmlName(char htmlFile[FILE_NAME_SIZE], const char *pngFile);
bool MakeXmlName(char xmlFile[FILE_NAME_SIZE], const char *pngFile);
// True when the name could have been made here: a stem of 4 to 26 letters,
// digits (or the fallback stem's underscore), then ".png". Such a name is a
// plain name of the data folder, never a path.
bool IsMadeFileName(const char *pngFile);
// The map's name, " by ", its author.
void MakeModelTitle(const MapData *map, char title[TITLE_SIZE]);
