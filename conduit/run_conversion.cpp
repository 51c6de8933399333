// The conversion run: preparation, the record loop (each record read and
// taken down its road, conduit/map_conversion.h) and the finishing steps,
// each stage called in its fixed order, with the stage's status deciding
// whether to go on, give up the map or stop. Every exit releases exactly what
// exists at that point.
//
// Nothing the library held is deleted before its replacement is on the disk:
// a run first completes what a stopped one left (desktop/interrupted_run.h),
// notes each new copy in its journal before writing it, writes the pages and
// the index, flushes everything it wrote to the disk, and only then deletes
// the older copies and the refused twins, and last its journal. Stopped at
// any point, the library keeps every map whole, and the next run completes
// the replacements.
#include "conduit/run_conversion.h"

#include "conduit/error_report.h"
#include "conduit/handheld_version.h"
#include "conduit/map_conversion.h"
#include "conduit/status.h"
#include "conduit/sync_account.h"
#include "desktop/catalogue.h"
#include "desktop/copy_journal.h"
#include "desktop/desktop_folder.h"
#include "desktop/disk_flush.h"
#include "desktop/interrupted_run.h"
#include "desktop/saved_catalogue.h"
#include "mapmodel/bel_model.h"
#include "mapmodel/map_record.h"
#include "pages/index_page.h"
#include "pages/map_page.h"
#include "picture/drawing_surface.h"

#include <cstdlib>
#include <cstring>

namespace {

const uint32_t MAX_CATALOGUE_TOTAL = 0xffff;

// Everything the run holds while it runs.
struct ConversionRun {
    unsigned char *readBuffer;
    unsigned char *workingCopy;
    RecordReadRequest request;
    uint16_t recordCount;
    uint16_t desktopCount;
    DesktopFiles desktopFiles; // the data folder's one listing, kept for the pages
    size_t savedCount;         // the maps of the catalogue the last run saved
    Catalogue catalogue;
    bool catalogueMade;
    char dataFolder[PATH_SIZE];
    MapConversion conversion; // the surface, the time-zone hours and the current map
    bool surfaceMade;
    bool runStateMade;
    bool errorsLogged;
    // A map of the handheld was not stored on the desktop for a reason of
    // the desktop or the link (a file not written, a name not made, no
    // memory for its picture, its record not read), or a picture of the
    // library could not be read: the run then ends as failed, so that nobody
    // deletes on the handheld what the desktop lacks.
    bool incomplete;
    // The status of the last record the Sync Manager could not hand over,
    // and its index: the records after it that fail alike are told with it.
    SyncStatus lastReadFailure;
    uint16_t lastUnreadRecord;
    // The connection to the handheld is lost: no record is asked for again.
    bool handheldLost;
};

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
// XML models and the buffers exists; the journal is closed (and stays for
// the next run when this one did not remove it).
void ReleaseRun(ConversionRun *run) {
    EndMapConversion(&run->conversion);
    ForgetWrittenFiles();
    ReleaseDesktopFiles(&run->desktopFiles);
    if (run->catalogueMade)
        ReleaseCatalogue(&run->catalogue);
    run->catalogueMade = false;
    if (run->surfaceMade)
        DestroyDrawingSurface(&run->conversion.surface);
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

// The desktop maps into the catalogue's first slots: from the saved
// catalogue where their pictures are as it saved them, read otherwise.
StepResult ScanWithSavedCatalogue(ConversionRun *run) {
    SavedCatalogue saved;
    LoadSavedCatalogue(run->desktopFiles.catalogueFound ? run->desktopFiles.catalogueStamp : FileStamp{0, 0}, &saved);
    run->savedCount = saved.count;
    StepResult scanned =
        ScanDesktopMaps(&run->catalogue, run->desktopCount, &run->desktopFiles, &saved, &run->incomplete);
    ReleaseSavedCatalogue(&saved);
    return scanned;
}

// Preparation steps that touch the desktop: the folder, the surface and its
// fonts, the catalogue of the maps already there (with what a stopped run
// left completed), and the XML model's slot.
StepResult PrepareDesktop(ConversionRun *run) {
    ForgetWrittenFiles();
    if (LocateDesktopFolder(run->dataFolder, &run->conversion.tzHours) != RESULT_OK)
        return RESULT_QUIT;
    if (CreateDrawingSurface(&run->conversion.surface) != RESULT_OK)
        return FailStep(RESULT_QUIT, "We can't prepare the drawing of your Veltrins.", (int32_t)GetLastError());
    run->surfaceMade = true;
    PrepareMapFonts(&run->conversion.surface);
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
    if (ScanWithSavedCatalogue(run) != RESULT_OK)
        return RESULT_QUIT;
    if (run->incomplete)
        NoteHotSyncFailed();
    if (CompleteInterruptedRun(&run->catalogue, run->desktopCount) != RESULT_OK)
        return RESULT_QUIT;
    // One model slot for the whole run (the conversion's, 0): each record is
    // converted, its XML file written, before the next is read.
    if (PrepareRunState(1) != RESULT_OK)
        return RESULT_QUIT;
    run->runStateMade = true;
    return RESULT_OK;
}

// One request for every record: only the index changes from read to read.
void PrepareReadRequest(ConversionRun *run, SyncDatabaseHandle database) {
    std::memset(&run->request, 0, sizeof run->request);
    run->request.databaseHandle = database;
    run->request.bufferSize = (uint16_t)RECORD_BUFFER_SIZE;
    run->request.bufferAddress = SyncBufferAddress(run->readBuffer);
}

// With nothing to convert the desktop is left alone, unless a stopped run
// left its journal: then what it left is completed, so that every map has
// its page and its row of the index again.
int CompleteStoppedRunOnly(ConversionRun *run) {
    if (InterruptedRunLeftJournal() && PrepareDesktop(run) != RESULT_OK)
        return StopRun(run);
    ReleaseRun(run);
    return RUN_COMPLETED;
}

// A map deleted on the handheld without archiving it leaves only its place
// there until a HotSync purges it: nothing to convert and nothing to report.
// An archived map keeps its data and is converted like any other.
bool IsDeletedNotArchived(uint8_t attributes) {
    return (attributes & SYNC_RECORD_DELETED) != 0 && (attributes & SYNC_RECORD_ARCHIVED) == 0;
}

// A record the Sync Manager could not hand over: the map may be one like any
// other, which then did not reach the desktop. A record that fails as the one
// before it did is told with it, and once the handheld is lost, the records
// still to come are left out with the first of them, unasked.
void ReportUnreadRecord(ConversionRun *run, uint16_t i, SyncStatus status) {
    run->incomplete = true;
    bool toldAlready = run->lastReadFailure == status && run->lastUnreadRecord + 1 == i;
    run->lastReadFailure = status;
    run->lastUnreadRecord = i;
    run->handheldLost = status == SYNC_ERR_LOST_CONNECTION;
    if (toldAlready) {
        NoteNextLeftOut();
        return;
    }
    NoteLeftOut(LEFT_OUT_UNREADABLE, i, nullptr, nullptr, status, 0);
    if (run->handheldLost)
        for (uint32_t later = (uint32_t)i + 1; later < run->recordCount; ++later)
            NoteNextLeftOut();
    ReportError("We couldn't read the data for a Veltrin.", status);
    NoteHotSyncFailed();
}

// Reads record i into the working copy. False when there is nothing to
// convert: the record could not be read, it is empty, or it is deleted. A
// record that the Sync Manager could not hand over may be a map like any
// other, which then did not reach the desktop; one longer than any map is no
// map.
bool ReadRecord(ConversionRun *run, uint16_t i, CatalogueEntry *entry) {
    run->request.recordIndex = i;
    run->request.recordAttributes = 0; // not the attributes of the record before
    SyncStatus status = SyncReadRecordByIndex(&run->request);
    if (status == SYNC_ERR_NONE && IsDeletedNotArchived(run->request.recordAttributes)) {
        entry->state = ENTRY_FAILED;
        return false;
    }
    if (status != SYNC_ERR_NONE) {
        ReportUnreadRecord(run, i, status);
        return false;
    }
    if (run->request.recordLength > RECORD_BUFFER_SIZE) {
        // The read buffer holds the beginning of a record too long to be a map.
        const MapRecord *start = (const MapRecord *)run->readBuffer;
        NoteLeftOut(LEFT_OUT_OVERSIZED, i, start->name, start->author, (int32_t)run->request.recordLength, 0);
        ReportError("We couldn't read the data for a Veltrin.", status);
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

// Reads record i and takes it down its road. False when the run cannot go on.
bool ConvertRecord(ConversionRun *run, uint16_t i) {
    CatalogueEntry *entry = run->catalogue.entries[run->desktopCount + i];
    YieldToHost();
    if (!ReadRecord(run, i, entry))
        return true;
    RecordOutcome outcome = ConvertMapRecord(&run->conversion, (const MapRecord *)run->workingCopy, i, entry);
    if (outcome == RECORD_GIVEN_UP || outcome == RECORD_NOT_STORED)
        run->errorsLogged = true;
    if (outcome == RECORD_NOT_STORED) {
        run->incomplete = true;
        NoteHotSyncFailed();
    }
    return outcome != RECORD_STOPS_RUN;
}

int StopInsideLoop(ConversionRun *run) {
    LogRunStopped(run->conversion.map.name, run->conversion.map.author);
    return StopRun(run);
}

int StopAtEnd(ConversionRun *run) {
    LogRunStopped("(could not determine title)", "(could not determine name)");
    return StopRun(run);
}

const char NOT_ON_DISK_MESSAGE[] = "We can't make sure that your Veltrins have reached the disk.";

// What the run wrote, its journal among it, on the disk itself. False after
// reporting it: then nothing may be deleted.
bool StoreOnDisk(ConversionRun *run) {
    int error = EndMapConversion(&run->conversion);
    if (error == 0)
        error = FlushWrittenFiles();
    if (error != 0)
        ReportFileError(NOT_ON_DISK_MESSAGE, error, error);
    return error == 0;
}

// The copies replaced and the twins refused go, then the journal that named
// their replacements; each step reaches the disk before the next. False
// after reporting it when the disk may still hold the journal or the copies.
bool DeleteReplacedCopies(ConversionRun *run) {
    DeleteDepartedEntries(&run->catalogue);
    int error = FlushCurrentFolder();
    if (error == 0)
        error = RemoveCopyJournal();
    if (error == 0)
        error = FlushCurrentFolder();
    if (error != 0)
        ReportFileError(NOT_ON_DISK_MESSAGE, error, error);
    return error == 0;
}

// Settles the final catalogue, writes the pages, the index and the saved
// catalogue, and deletes what the new copies replace once they are on the
// disk.
int FinishRun(ConversionRun *run) {
    ReleaseRecordBuffers(run);
    if (DropFailedEntries(&run->catalogue) == NO_ENTRY_LEFT)
        return StopRun(run);
    SortCatalogue(&run->catalogue);
    YieldToHost();
    if (ResolveDuplicates(&run->catalogue) == NO_ENTRY_LEFT)
        return StopRun(run);
    if (WriteMapPages(&run->catalogue, &run->desktopFiles, run->savedCount) != RESULT_OK)
        return StopAtEnd(run);
    YieldToHost();
    if (WriteIndexPage(&run->catalogue) != RESULT_OK)
        return StopAtEnd(run);
    YieldToHost();
    SaveCatalogue(&run->catalogue);
    if (!StoreOnDisk(run) || !DeleteReplacedCopies(run))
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
    NoteRecordCount(run->recordCount);
    if (run->recordCount == 0)
        return CompleteStoppedRunOnly(run);
    if (PrepareDesktop(run) != RESULT_OK)
        return StopRun(run);
    PrepareReadRequest(run, database);
    for (uint16_t i = 0; i < run->recordCount && !run->handheldLost; ++i)
        if (!ConvertRecord(run, i))
            return StopInsideLoop(run);
    return FinishRun(run);
}

// The run's record holds the current map, which is large: it lives on the
// heap. Null after reporting it when it cannot be had.
ConversionRun *StartRun(void) {
    ConversionRun *run = (ConversionRun *)std::calloc(1, sizeof(ConversionRun));
    if (run == nullptr) {
        ReportError("We can't get space to read from the handheld.", 0);
        LogReportRequest();
        NoteHotSyncFailed();
    }
    return run;
}

} // namespace

int RunConversion(SyncDatabaseHandle database) {
    ConversionRun *run = StartRun();
    if (run == nullptr)
        return RUN_STOPPED;
    int result = Run(run, database);
    std::free(run);
    if (result == RUN_STOPPED)
        NoteHotSyncFailed();
    return result;
}

int CompleteStoppedRun(void) {
    ConversionRun *run = StartRun();
    if (run == nullptr)
        return RUN_STOPPED;
    int result = CompleteStoppedRunOnly(run);
    std::free(run);
    if (result == RUN_STOPPED)
        NoteHotSyncFailed();
    return result;
}
