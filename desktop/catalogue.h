// The catalogue of the maps a run knows: the maps found in the data folder
// (slots 0 to desktopCount - 1, in the order the folder search returns them)
// and the maps of the handheld (slot desktopCount + i for record i). At the end
// of the run it is pruned, sorted and cleared of duplicates, and the pages and
// XML files are written from it.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "desktop/file_stamp.h"
#include "desktop/name_table.h"

#include <cstdint>

struct SavedCatalogue;

struct Catalogue {
    CatalogueEntry **entries; // one entry allocated per slot; a null slot is empty
    uint16_t count;           // slots in use
    // Entries settled out of the catalogue whose files are still to be
    // deleted, in the slots just after the count.
    uint16_t departing;
};

// A page of the data folder as its listing gave it.
struct ListedPage {
    char name[FILE_NAME_SIZE];
    FileStamp stamp;
};

// What the one listing of the data folder in a run found: the files (not
// folders) whose names end in ".png", in the order of the folder search,
// with their stamps; the pages (".html"); and the stamp of the saved
// catalogue, when there is one.
struct DesktopFiles {
    char *names;     // each picture's name NUL-terminated, one after the other
    size_t length;   // bytes of names in use
    size_t capacity; // bytes obtained
    uint32_t count;  // names held
    FileStamp *stamps; // of each picture, count of them
    size_t stampsCapacity; // bytes obtained
    ListedPage *pages;
    size_t pageCount;
    size_t pagesCapacity; // bytes obtained
    NameTable pagesByName; // made once the listing is whole
    bool catalogueFound;
    FileStamp catalogueStamp;
};

// Lists the data folder (the current directory) once into files, emptied
// first: its pictures (their number is files->count), pages and saved
// catalogue; the unfinished files that a stopped run left there are removed.
// RESULT_OK, also when there is none; RESULT_QUIT, reported, when the search
// fails or the listing cannot be held (files then holds the names listed so
// far).
StepResult CountDesktopMaps(DesktopFiles *files);
// The listed page of that name, or nullptr.
const ListedPage *FindListedPage(const DesktopFiles *files, const char *name);
// The array and its total entries, each emptied; count becomes total.
// RESULT_OK, or RESULT_QUIT, reported, when the memory can't be had: then
// every slot that holds no entry is null (count is 0 when the array itself
// could not be had), so that ReleaseCatalogue frees exactly what was obtained.
StepResult AllocateCatalogue(uint16_t total, Catalogue *catalogue);
// Fills slots 0 onward from the listed files, at most desktopCount: a picture
// whose stamp is the one the saved catalogue holds for it (saved may be
// null) takes its identity from there, every other is read. A listed file
// that is gone since is passed over silently; one that is no usable map
// picture is logged with its name and why, and passed over too, left as it
// is. picturesUnread is set when a file was passed over because it could not
// be opened or read, as a map picture might be. RESULT_OK, or RESULT_QUIT
// when there was no memory to read a file.
StepResult ScanDesktopMaps(Catalogue *catalogue, uint16_t desktopCount, const DesktopFiles *files,
                           const SavedCatalogue *saved, bool *picturesUnread);
// Frees the listing and empties it.
void ReleaseDesktopFiles(DesktopFiles *files);
// The count of a catalogue that has no entry left, after which the run stops.
const uint16_t NO_ENTRY_LEFT = 0;

// Removes every entry that is neither ENTRY_DESKTOP nor ENTRY_HANDHELD, deleting
// its files; answers the new count.
uint16_t DropFailedEntries(Catalogue *catalogue);
// Stable order by nameKey, then created, then authorKey. The entries taken
// from the saved catalogue come in its order, checked, so that only the
// others need sorting.
void SortCatalogue(Catalogue *catalogue);
// True when the picture of desktop map a was written after that of b; false
// when either time cannot be read.
bool PictureWrittenAfter(const CatalogueEntry *a, const CatalogueEntry *b);
// Settles duplicates of one identity: of a map converted again the desktop
// copy goes; of two copies of one kind the one written last stays, and the
// other is refused. The entries that go leave the catalogue but keep their
// files until DeleteDepartedEntries. Answers the new count.
uint16_t ResolveDuplicates(Catalogue *catalogue);
// Deletes the files of the entries that left the catalogue, and frees them.
void DeleteDepartedEntries(Catalogue *catalogue);
// Deletes the entry's page, XML file and picture, in this order.
void DeleteEntryFiles(const CatalogueEntry *entry);
// Deletes one file of the current directory; a file that is not there is no
// failure, any other is reported ("File Will Not Die!").
void DeleteDesktopFile(const char *fileName);
// Frees the entries and the array, and leaves the root folder current.
void ReleaseCatalogue(Catalogue *catalogue);
