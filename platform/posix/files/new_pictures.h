// The map pictures that a HotSync brought into being, told by the file
// operations themselves: every picture (a name ending in ".png") renamed into
// place or removed in the current directory is noted, with whether a file of
// its name was there before the HotSync touched it; a picture renamed into a
// name whose file the HotSync removed is new. The host counts
// the maps converted from these notes, without listing the library before
// and after the HotSync.
#pragma once

#include <cstddef>
#include <string>

// Forgets every note: a HotSync starts.
void ForgetNewPictures(void);
// Notes a picture about to be renamed into place or removed (called by the
// file operations before they do it).
void NotePictureTouched(const char *name);
// The pictures noted as not there before the HotSync that are there now, in
// folder (the data folder the HotSync wrote into).
size_t CountNewPictures(const std::string &folder);
