// The PNG metadata target: one input as a file of the data folder named
// "map.png", read for its identity as the catalogue scan reads it. Whatever
// the file holds, the entry's texts stay inside their fields, and the answer
// and the entry's state agree.
#include "fuzz/entries/fuzz_entries.h"
#include "fuzz/entries/fuzz_support.h"

#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "picture/png_map_file.h"
#include "platform/posix/hotsync_log_store.h"

#include <cstring>

namespace {

const char FILE_NAME[] = "map.png";

bool Fail(std::string *problem, const std::string &text) {
    *problem = text;
    return false;
}

bool TextsEnded(const CatalogueEntry *entry) {
    return strnlen(entry->name, sizeof entry->name) < sizeof entry->name &&
           strnlen(entry->author, sizeof entry->author) < sizeof entry->author &&
           strnlen(entry->nameKey, sizeof entry->nameKey) < sizeof entry->nameKey &&
           strnlen(entry->authorKey, sizeof entry->authorKey) < sizeof entry->authorKey &&
           strnlen(entry->pngFile, sizeof entry->pngFile) < sizeof entry->pngFile &&
           strnlen(entry->htmlFile, sizeof entry->htmlFile) < sizeof entry->htmlFile &&
           strnlen(entry->xmlFile, sizeof entry->xmlFile) < sizeof entry->xmlFile;
}

bool CheckDesktopEntry(const CatalogueEntry *entry, std::string *problem) {
    if (entry->state != ENTRY_DESKTOP)
        return Fail(problem, "a map read whole is not a desktop entry");
    if (entry->name[0] == '\0' || entry->author[0] == '\0' || entry->created == 0)
        return Fail(problem, "a map without name, author or creation time is accepted");
    if (std::strcmp(entry->pngFile, FILE_NAME) != 0 || std::strcmp(entry->htmlFile, "map.html") != 0 ||
        std::strcmp(entry->xmlFile, "map.xml") != 0)
        return Fail(problem, "the entry's file names are not the file's");
    return true;
}

} // namespace

bool FuzzPngMapInfo(const uint8_t *data, size_t size, std::string *problem) {
    if (!WriteScratchFile(FILE_NAME, data, size))
        return Fail(problem, "the scratch folder cannot be written");
    CatalogueEntry entry;
    EmptyCatalogueEntry(&entry);
    EnterScratchFolder();
    int read = ReadPngMapInfo(FILE_NAME, &entry);
    LeaveScratchFolder();
    HotSyncLogClear();
    if (!TextsEnded(&entry))
        return Fail(problem, "a text of the entry fills its field");
    switch (read) {
    case RESULT_OK:
        return CheckDesktopEntry(&entry, problem);
    case RESULT_NEXT_MAP:
        return entry.state != ENTRY_DESKTOP || Fail(problem, "a refused file leaves a desktop entry");
    case RESULT_QUIT:
        return entry.state == ENTRY_EMPTY || Fail(problem, "a file that is no PNG changes the entry");
    }
    return Fail(problem, "an answer other than the three statuses");
}
