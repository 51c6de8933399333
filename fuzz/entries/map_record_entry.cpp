// The map record target: one input as a record of VeltrinDB, taken down the
// road of one record in a run, in the run's order. The picture is written as
// a PNG file in the scratch folder and read back: it must carry the map's
// identity. The model's XML must read as the map's texts.
#include "fuzz/entries/document_checks.h"
#include "fuzz/entries/fuzz_entries.h"
#include "fuzz/entries/fuzz_support.h"

#include "conduit/module_instance.h"
#include "conduit/status.h"
#include "desktop/catalogue_entry.h"
#include "desktop/file_names.h"
#include "mapmodel/bel_model.h"
#include "mapmodel/bel_xml.h"
#include "mapmodel/map_layout.h"
#include "mapmodel/map_record.h"
#include "picture/drawing_surface.h"
#include "picture/map_renderer.h"
#include "picture/png_map_file.h"
#include "platform/posix/hotsync_log_store.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const int MAX_MAP_EXTENT = 2860; // the run refuses maps this large
const float TZ_HOURS = -3.5f;
const int32_t SLOT = 0;

// What a run holds while it converts: made once, as a run makes it once.
struct RunPieces {
    unsigned char record[RECORD_BUFFER_SIZE];
    MapData map;
    DrawingSurface surface;
};

RunPieces *Pieces() {
    static RunPieces *pieces = [] {
        RunPieces *made = new RunPieces;
        moduleInstance = GetRunningModule();
        CreateDrawingSurface(&made->surface);
        PrepareMapFonts(&made->surface);
        return made;
    }();
    if (ModelSlots.slotCount == 0)
        PrepareRunState(1);
    return pieces;
}

bool Fail(std::string *problem, const std::string &text) {
    *problem = text;
    return false;
}

bool IsTooLarge(const Rect16 &extent) {
    return extent.right - extent.left >= MAX_MAP_EXTENT || extent.bottom - extent.top >= MAX_MAP_EXTENT;
}

// The names of the map's files: letters and digits, the extension, and room
// for the NUL in their fields.
bool CheckFileNames(const CatalogueEntry *entry, std::string *problem) {
    const char *names[] = {entry->pngFile, entry->htmlFile, entry->xmlFile};
    for (const char *name : names) {
        size_t length = strnlen(name, FILE_NAME_SIZE);
        if (length == 0 || length == FILE_NAME_SIZE)
            return Fail(problem, "a file name is empty or fills its field");
        for (size_t i = 0; i < length; ++i)
            if (!std::isalnum((unsigned char)name[i]) && name[i] != '.' && name[i] != '_')
                return Fail(problem, std::string("a file name holds '") + name[i] + "': " + name);
    }
    return true;
}

// The PNG file read back: the map's identity, or a failed entry for a map
// whose creation time is 0 (such a file is not a map of the desktop).
bool CheckReadBack(const MapData *map, const char *pngFile, std::string *problem) {
    CatalogueEntry entry;
    EmptyCatalogueEntry(&entry);
    int read = ReadPngMapInfo(pngFile, &entry, nullptr);
    if (map->created == 0)
        return read == RESULT_NEXT_MAP && entry.state == ENTRY_FAILED
                   ? true
                   : Fail(problem, "a map of creation time 0 reads back as a map");
    if (read != RESULT_OK || entry.state != ENTRY_DESKTOP)
        return Fail(problem, "the written PNG file does not read back");
    if (std::strcmp(entry.name, map->name) != 0 || std::strcmp(entry.author, map->author) != 0 ||
        entry.created != map->created || std::strcmp(entry.pngFile, pngFile) != 0)
        return Fail(problem, "the PNG file reads back another identity");
    return true;
}

bool CheckModelXml(std::string *problem) {
    TextBuffer text;
    if (!StartTextBuffer(&text, XML_BUFFER_SIZE, true))
        return Fail(problem, "no memory for the XML text");
    FormatBelXml(&text, SLOT);
    bool good = !text.failed || Fail(problem, "the XML text was cut short");
    good = good && CheckBelXml(std::string(text.bytes, text.length), SLOT, problem);
    ReleaseTextBuffer(&text);
    return good;
}

// Layout, picture and PNG file of a parsed map, as far as the run takes it.
bool DrawAndStore(RunPieces *run, CatalogueEntry *entry, std::string *problem) {
    Rect16 extent;
    LayoutMap(&run->map, &run->surface);
    ComputeMapExtent(&run->map, &extent);
    if (IsTooLarge(extent) || MakeMapBitmap(&extent, &run->surface) != RESULT_OK)
        return true;
    bool good = true;
    if (DrawMap(&run->map, &run->surface) != RESULT_OK) {
        good = Fail(problem, "a laid-out map could not be drawn");
    } else if (WritePngMapFile(TZ_HOURS, entry->pngFile, &run->map, &run->surface) != RESULT_OK) {
        good = Fail(problem, "the picture could not be written");
    } else {
        good = CheckReadBack(&run->map, entry->pngFile, problem);
        std::remove(entry->pngFile);
    }
    ReleaseMapPicture(&run->surface);
    return good;
}

} // namespace

bool FuzzMapRecord(const uint8_t *data, size_t size, std::string *problem) {
    // The run refuses longer records and gives up empty ones before parsing.
    if (size == 0 || size > RECORD_BUFFER_SIZE)
        return true;
    RunPieces *run = Pieces();
    EnterScratchFolder();
    std::memcpy(run->record, data, size);
    ClearRecordTail(run->record, size);
    const MapRecord *record = (const MapRecord *)run->record;

    ClearMapData(&run->map);
    bool good = true;
    if (ParseMapRecord(record, &run->map) == RESULT_OK) {
        makeBelData(record, SLOT);
        CatalogueEntry entry;
        EmptyCatalogueEntry(&entry);
        FillCatalogueEntry(&entry, &run->map);
        MakeFileStem(&run->map, entry.pngFile);
        MakeHtmlName(entry.htmlFile, entry.pngFile);
        MakeXmlName(entry.xmlFile, entry.pngFile);
        KeepModelNames(SLOT, &run->map, &entry);
        good = CheckFileNames(&entry, problem) && DrawAndStore(run, &entry, problem) && CheckModelXml(problem);
    }
    HotSyncLogClear();
    LeaveScratchFolder();
    return good;
}
