// Two application folders held side by side, as the live HotSync tests hold
// a library against the one a folder HotSync of the same handheld left: the
// same files and folders, each file the same bytes, and each PNG file also
// the same texts and pixels as libpng decodes them, so that a picture that
// differs says how.
#pragma once

#include <string>
#include <vector>

// What differs, one line per file; empty when nothing does.
std::vector<std::string> LibraryDifferences(const std::string &expected, const std::string &actual);
