// Reading an application folder back and judging it as its user would: which
// maps its pictures hold, whether each map is there once, whole, with its page,
// XML file and row of the index page, and whether anything else lies there.
// For the tests of failing disks, stopped runs and runs side by side.
#pragma once

#include "test_support.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct MapIdentity {
    std::string name;
    std::string author;
    uint32_t created;
    bool operator<(const MapIdentity &other) const;
    bool operator==(const MapIdentity &other) const;
};

// "Cats" by Bob, created 1008083220
std::string Describe(const MapIdentity &map);

// Every file and folder under a folder, by its path relative to it (folders
// end in "/" and hold no bytes).
typedef std::map<std::string, std::string> FolderFiles;
FolderFiles ReadFolderFiles(const std::string &folder);
// The files of an application folder without the saved catalogue, which is
// derived data: what a HotSync keeps of the library.
FolderFiles WithoutSavedCatalogue(FolderFiles files);
// Makes the folder hold exactly these files and folders.
void WriteFolderFiles(const std::string &folder, const FolderFiles &files);

// The PNG files of a data folder that are map pictures, by file name, and
// those that are not: their text chunks read with libpng alone (not with the
// conduit's reader, which the tests judge) by the rules of the map file.
struct DataFolderMaps {
    std::map<std::string, MapIdentity> pictures;
    std::vector<std::string> unreadable;
};
DataFolderMaps ReadDataFolderMaps(const std::string &dataFolder);

// The maps of an application folder's pictures.
std::set<MapIdentity> MapsIn(const std::string &appFolder);

// The whole versions of each map's picture and XML file, learnt from libraries
// known to be good: a file equal to one of them was written completely.
struct KnownMaps {
    std::map<MapIdentity, std::set<std::string>> pictures;
    std::map<MapIdentity, std::set<std::string>> models;
};
void LearnLibrary(const std::string &appFolder, KnownMaps *known);

// What is wrong with a library that ought to be complete and consistent:
// exactly the maps expected, each once, whole; a page and XML file for each
// and nothing else in the data folder; every page linking its picture and
// its neighbours; the index page listing every page once, in catalogue order;
// the five web images whole. Empty when nothing is.
std::vector<std::string> LibraryProblems(const std::string &appFolder, const std::set<MapIdentity> &maps,
                                         const KnownMaps &known);

// The maps of before that the data folder no longer holds whole (one copy's
// picture and XML file both whole, and its page there and whole: a map
// without its page is lost to whoever reads the library in a browser), and
// the PNG files in it that are no whole map picture (which would stop every
// later run). What a failed or stopped run may leave besides is for the next
// run to mend.
std::vector<std::string> LostMaps(const std::string &appFolder, const std::set<MapIdentity> &before,
                                  const KnownMaps &known);

// What is untrue or missing in the log of a session that ran into trouble,
// given the library it left: the session must end, a failed one with the
// closing line after the line that says what failed; every error line must
// carry its number; and a session whose conduit ended well (also one that
// failed only after it) must have converted every map of the handheld and
// kept the maps of before listed (a map the desktop could not store fails
// the session).
std::vector<std::string> SessionProblems(const std::string &appFolder, const std::vector<LoggedEntry> &log,
                                         const std::set<MapIdentity> &handheld,
                                         const std::set<MapIdentity> &before);

// The pages the index page links to, in its order.
std::vector<std::string> IndexedPages(const std::string &appFolder);
