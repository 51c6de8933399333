// The conversion run: preparation, the record loop and the finishing steps,
// each stage called in its fixed order, with the stage's status deciding
// whether to go on, give up the map or stop. Every exit releases exactly what
// exists at that point.
#include "conduit/run_conversion.h"

#include "conduit/error_report.h"
#include "conduit/status.h"
#include "desktop/catalogue.h"
#include "desktop/desktop_folder.h"
#include "desktop/file_names.h"
#include "mapmodel/bel_model.h"
#include "mapmodel/bel_xml.h"
#include "mapmodel/map_layout.h"
#include "mapmodel/map_record.h"
#include "pages/index_page.h"
#include "pages/map_page.h"
#include "picture/drawing_surface.h"
#include "picture/map_renderer.h"
#include "picture/png_map_file.h"

#include <cstdlib>
#include <cstring>

namespace {

const int16_t MAX_MAP_EXTENT = 2860;
const uint32_t MAX_CATALOGUE_TOTAL = 0xffff;

// Everything the run holds while it runs.
struct ConversionRun {
    unsigned char *readBuffer;
    unsigned char *workingCopy;
    RecordReadRequest request;
    uint16_t recordCount;
    uint16_t desktopCount;
    DesktopFiles desktopFiles;
    Catalogue catalogue;
    bool catalogueMade;
    char dataFolder[PATH_SIZE];
    float tzHours;
    DrawingSurface surface;
    bool surfaceMade;
    bool runStateMade;
    MapData map;
    Rect16 extent;
    bool errorsLogged;
    // A map of the handheld was not stored on the desktop for a reason of
    // the desktop or the link (a file not written, a name not made, no
    // memory for its picture, its record not read), or a picture of the
    // library could not be read: the run then ends as failed, so that nobody
    // deletes on the handheld what the desktop lacks.
    bool incomplete;
};

enum RecordOutcome { RECORD_DONE, RECORD_STOPS_RUN };

void YieldToHost(void) { SyncYieldCycles(1); }

bool TakeRecordBuffers(ConversionRun *run) {
    run->readBuffer = (unsigned char *)std::malloc(RECORD_BUFFER_SIZE);
    run->workingCopy = (unsigned char *)std::malloc(RECORD_BUFFER_SIZE);
    return run->readBuffer != nullptr && run->workingCopy != nullptr;
}

void ReleaseRecordBuffers(ConversionRun *run) {
    std::free(run->readBuffer);
    std::free(run->workingCopy);
    run->readBuffer = nullptr;
    run->workingCopy = nullptr;
}

// Releases whatever of the desktop's listing, the catalogue, the surface, the
// XML models and the buffers exists.
void ReleaseRun(ConversionRun *run) {
    ReleaseDesktopFiles(&run->desktopFiles);
    if (run->catalogueMade)
        ReleaseCatalogue(&run->catalogue);
    run->catalogueMade = false;
    if (run->surfaceMade)
        DestroyDrawingSurface(&run->surface);
    run->surfaceMade = false;
    if (run->runStateMade)
        ReleaseRunState();
    run->runStateMade = false;
    ReleaseRecordBuffers(run);
}

int StopRun(ConversionRun *run) {
    LogReportRequest();
    ReleaseRun(run);
    return RUN_STOPPED;
}

// Preparation steps that touch the desktop: the folder, the surface and its
// fonts, the catalogue of the maps already there, and the XML models' slots.
StepResult PrepareDesktop(ConversionRun *run, SyncDatabaseHandle database) {
    if (LocateDesktopFolder(run->dataFolder, &run->tzHours) != RESULT_OK)
        return RESULT_QUIT;
    if (CreateDrawingSurface(&run->surface) != RESULT_OK)
        return FailStep(RESULT_QUIT, "We can't prepare the drawing of your Veltrins.", (int32_t)GetLastError());
    run->surfaceMade = true;
    PrepareMapFonts(&run->surface);
    if (CountDesktopMaps(&run->desktopFiles) != RESULT_OK)
        return RESULT_QUIT;
    uint32_t total = (uint32_t)run->recordCount + run->desktopFiles.count;
    if (total > MAX_CATALOGUE_TOTAL)
        return FailStep(RESULT_QUIT,
                        "We can't work with this many Veltrins at once. Please move some of the pictures out of "
                        "your Veltrin Data folder.",
                        (int32_t)total);
    run->desktopCount = (uint16_t)run->desktopFiles.count;
    run->catalogueMade = true;
    if (AllocateCatalogue((uint16_t)total, &run->catalogue) != RESULT_OK)
        return RESULT_QUIT;
    if (ScanDesktopMaps(&run->catalogue, run->desktopCount, &run->desktopFiles, &run->incomplete) != RESULT_OK)
        return RESULT_QUIT;
    ReleaseDesktopFiles(&run->desktopFiles);
    if (PrepareRunState(run->recordCount) != RESULT_OK)
        return RESULT_QUIT;
    run->runStateMade = true;

    std::memset(&run->request, 0, sizeof run->request);
    run->request.databaseHandle = database;
    run->request.bufferSize = (uint16_t)RECORD_BUFFER_SIZE;
    run->request.bufferAddress = SyncBufferAddress(run->readBuffer);
    return RESULT_OK;
}

// A map given up after its entry was filled: logged as skipped, marked failed,
// its names forgotten (its picture was never written, and a later map of this
// run may be given the same names), its picture released.
void GiveUpMap(ConversionRun *run, CatalogueEntry *entry) {
    LogMapSkipped(run->map.name, run->map.author);
    run->errorsLogged = true;
    entry->state = ENTRY_FAILED;
    ForgetEntryFiles(entry);
    ReleaseMapPicture(&run->surface);
}

// A map given up although nothing is wrong with it: the desktop could not
// store it.
void GiveUpUnstoredMap(ConversionRun *run, CatalogueEntry *entry) {
    run->incomplete = true;
    GiveUpMap(run, entry);
}

// Reads record i into the working copy. False when there is nothing to
// convert: the record could not be read, or it is empty. A record that the
// Sync Manager could not hand over may be a map like any other, which then
// did not reach the desktop; one longer than any map is no map.
bool ReadRecord(ConversionRun *run, uint16_t i, CatalogueEntry *entry) {
    run->request.recordIndex = i;
    SyncStatus status = SyncReadRecordByIndex(&run->request);
    if (status != SYNC_ERR_NONE || run->request.recordLength > RECORD_BUFFER_SIZE) {
        ReportError("We couldn't read the data for a Veltrin.", status);
        if (status != SYNC_ERR_NONE)
            run->incomplete = true;
        return false;
    }
    if (run->request.recordLength == 0) {
        entry->state = ENTRY_FAILED;
        return false;
    }
    YieldToHost();
    ClearRecordTail(run->readBuffer, run->request.recordLength);
    std::memcpy(run->workingCopy, run->readBuffer, RECORD_BUFFER_SIZE);
    return true;
}

bool IsTooLarge(const Rect16 &extent) {
    return extent.right - extent.left >= MAX_MAP_EXTENT || extent.bottom - extent.top >= MAX_MAP_EXTENT;
}

// Names the map's files and keeps its title, author and XML name for the
// XML export. False when no unique name could be found.
bool NameMapFiles(ConversionRun *run, uint16_t i, CatalogueEntry *entry) {
    MakeFileStem(&run->map, entry->pngFile);
    if (MakeUniqueFileName(entry->pngFile) != RESULT_OK)
        return false;
    MakeHtmlName(entry->htmlFile, entry->pngFile);
    MakeXmlName(entry->xmlFile, entry->pngFile);
    KeepModelNames(i, &run->map, entry);
    return true;
}

// One record's road: read, parse, model, entry, layout, picture, names, PNG.
RecordOutcome ConvertRecord(ConversionRun *run, uint16_t i) {
    CatalogueEntry *entry = run->catalogue.entries[run->desktopCount + i];
    ClearMapData(&run->map);
    YieldToHost();
    if (!ReadRecord(run, i, entry))
        return RECORD_DONE;
    const MapRecord *record = (const MapRecord *)run->workingCopy;
    if (ParseMapRecord(record, &run->map) != RESULT_OK) {
        // The number is the one the parse left, which tells the reason.
        ReportError("One of your Veltrins is invalid. Please check to make sure all Veltrins have a valid name "
                    "and author",
                    ErrorNumber);
        return RECORD_DONE;
    }
    makeBelData(record, i);
    FillCatalogueEntry(entry, &run->map);
    entry->record = i;
    YieldToHost();

    LayoutMap(&run->map, &run->surface);
    ComputeMapExtent(&run->map, &run->extent);
    if (IsTooLarge(run->extent)) {
        ReportError("This Veltrin is too large for the desktop. Please make it smaller by moving nodes closer "
                    "together.",
                    0);
        GiveUpMap(run, entry);
        return RECORD_DONE;
    }
    YieldToHost();
    if (MakeMapBitmap(&run->extent, &run->surface) != RESULT_OK) {
        GiveUpUnstoredMap(run, entry);
        return RECORD_DONE;
    }
    StepResult drawn = DrawMap(&run->map, &run->surface);
    if (drawn == RESULT_QUIT)
        return RECORD_STOPS_RUN;
    if (drawn != RESULT_OK || !NameMapFiles(run, i, entry) ||
        WritePngMapFile(run->tzHours, entry->pngFile, &run->map, &run->surface) != RESULT_OK) {
        GiveUpUnstoredMap(run, entry);
        return RECORD_DONE;
    }
    ReleaseMapPicture(&run->surface);
    YieldToHost();
    return RECORD_DONE;
}

int StopInsideLoop(ConversionRun *run) {
    LogRunStopped(run->map.name, run->map.author);
    ReleaseMapPicture(&run->surface);
    return StopRun(run);
}

int StopAtEnd(ConversionRun *run) {
    LogRunStopped("(could not determine title)", "(could not determine name)");
    return StopRun(run);
}

// Settles the final catalogue and writes the pages, the index and the XML files.
int FinishRun(ConversionRun *run) {
    ReleaseRecordBuffers(run);
    if (DropFailedEntries(&run->catalogue) == NO_ENTRY_LEFT)
        return StopRun(run);
    SortCatalogue(&run->catalogue);
    YieldToHost();
    if (ResolveDuplicates(&run->catalogue) == NO_ENTRY_LEFT)
        return StopRun(run);
    if (WriteMapPages(&run->catalogue) != RESULT_OK)
        return StopAtEnd(run);
    YieldToHost();
    if (WriteIndexPage(&run->catalogue) != RESULT_OK)
        return StopAtEnd(run);
    YieldToHost();
    if (WriteBelXmlFiles(&run->catalogue) != RESULT_OK)
        return StopAtEnd(run);
    YieldToHost();
    if (run->incomplete)
        return StopRun(run);
    bool errorsLogged = run->errorsLogged;
    ReleaseRun(run);
    if (errorsLogged)
        LogReportRequest();
    return RUN_COMPLETED;
}

// The run over its record: preparation, the loop over the records, finishing.
int Run(ConversionRun *run, SyncDatabaseHandle database) {
    if (!TakeRecordBuffers(run)) {
        ReportError("We can't get space to read from the handheld.", 0);
        return StopRun(run);
    }
    if (CheckHandheldVersion() != RESULT_OK) {
        ReleaseRecordBuffers(run);
        return RUN_STOPPED;
    }
    SyncStatus status = SyncGetDBRecordCount(database, &run->recordCount);
    if (status != SYNC_ERR_NONE) {
        ReportError("We can't count the Veltrins on the handheld.", status);
        return StopRun(run);
    }
    if (run->recordCount == 0) {
        ReleaseRecordBuffers(run);
        return RUN_COMPLETED;
    }
    if (PrepareDesktop(run, database) != RESULT_OK)
        return StopRun(run);
    for (uint16_t i = 0; i < run->recordCount; ++i)
        if (ConvertRecord(run, i) == RECORD_STOPS_RUN)
            return StopInsideLoop(run);
    return FinishRun(run);
}

} // namespace

int RunConversion(SyncDatabaseHandle database) {
    // The run's record holds the current map, which is large: it lives on the heap.
    ConversionRun *run = (ConversionRun *)std::calloc(1, sizeof(ConversionRun));
    if (run == nullptr) {
        ReportError("We can't get space to read from the handheld.", 0);
        LogReportRequest();
        return RUN_STOPPED;
    }
    int result = Run(run, database);
    std::free(run);
    return result;
}
