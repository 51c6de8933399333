// The copies of the data folder by map, each marked as noted by the journal
// of a stopped run or not, and the settling of each map's copies: decided for
// all first, the pages of the maps kept written, the copies kept and the
// pages flushed to the disk, then the others deleted.
#include "desktop/interrupted_run.h"

#include "conduit/error_report.h"
#include "desktop/copy_journal.h"
#include "desktop/desktop_folder.h"
#include "desktop/disk_flush.h"
#include "desktop/file_names.h"
#include "desktop/folders.h"
#include "pages/index_page.h"
#include "pages/map_page.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

const char NO_SPACE_MESSAGE[] = "We can't get space to finish the HotSync that was interrupted.";
const char NOT_ON_DISK_MESSAGE[] = "We can't make sure that your Veltrins have reached the disk.";
const char JOURNAL_STAYS_MESSAGE[] =
    "We can't remove \"" COPY_JOURNAL_NAME "\", which an interrupted HotSync left in your Veltrin Data folder. "
    "Please move it out of that folder.";

struct DesktopCopy {
    CatalogueEntry *entry;
    bool noted;    // written by the stopped run, as far as its journal tells
    bool complete; // noted, and its XML file is there
    bool goes;
    bool replaces; // stays where another copy of its map goes
};

// Everything the settling holds: the journal's names, the copies, and the
// catalogue of the copies that stay, in order, for their pages.
struct Settling {
    NotedCopies noted;
    DesktopCopy *copies;
    size_t count;
    Catalogue kept; // its entries are the copies', not its own
};

bool ComesBefore(const DesktopCopy &a, const DesktopCopy &b) { return IdentityComesBefore(a.entry, b.entry); }

bool IsThere(const char *fileName) { return fileName[0] != '\0' && PathExists(fileName) == 0; }

bool IsGone(const char *fileName) {
    return ErrorOf(PathExists(fileName)) == ENOENT;
}

// The copies of one map, first to last, by the journal: with a complete new
// copy, every other goes; without one, the new copies go when an older copy
// is there.
void SettleByJournal(DesktopCopy *first, DesktopCopy *last) {
    bool complete = false;
    bool older = false;
    for (const DesktopCopy *copy = first; copy != last; ++copy) {
        complete = complete || copy->complete;
        older = older || !copy->noted;
    }
    for (DesktopCopy *copy = first; copy != last; ++copy)
        copy->goes = complete ? !copy->complete : copy->noted && older;
}

// The copies of one map by the folder alone, every one of them maybe the
// stopped run's: the complete copy written last stays (the first of them
// when that cannot be told), or the copy written last when none is complete.
void SettleByFolder(DesktopCopy *first, DesktopCopy *last) {
    DesktopCopy *kept = first;
    for (DesktopCopy *copy = first + 1; copy != last; ++copy)
        if (copy->complete != kept->complete ? copy->complete : PictureWrittenAfter(copy->entry, kept->entry))
            kept = copy;
    for (DesktopCopy *copy = first; copy != last; ++copy)
        copy->goes = copy != kept;
}

void SettleEveryMap(Settling *settling) {
    DesktopCopy *copies = settling->copies;
    size_t count = settling->count;
    std::stable_sort(copies, copies + count, ComesBefore);
    for (size_t first = 0; first < count;) {
        size_t last = first + 1;
        while (last < count && IsSameIdentity(copies[first].entry, copies[last].entry))
            ++last;
        if (settling->noted.readable)
            SettleByJournal(copies + first, copies + last);
        else
            SettleByFolder(copies + first, copies + last);
        for (size_t i = first; i < last; ++i)
            copies[i].replaces = !copies[i].goes && last - first > 1;
        first = last;
    }
}

// The copies of the desktop maps, each marked as the journal tells: with a
// journal that cannot be read, any of them may be the stopped run's.
void GatherCopies(Settling *settling, Catalogue *catalogue, uint16_t desktopCount) {
    for (uint16_t slot = 0; slot < desktopCount && slot < catalogue->count; ++slot) {
        CatalogueEntry *entry = catalogue->entries[slot];
        if (entry->state != ENTRY_DESKTOP)
            continue;
        bool noted = !settling->noted.readable || IsNotedCopy(&settling->noted, entry->pngFile);
        settling->copies[settling->count++] = DesktopCopy{entry, noted, noted && IsThere(entry->xmlFile), false, false};
    }
}

// The pages of the copies that stay, in the catalogue's order, and the index
// page listing them; then those pages and the copies that replace others on
// the disk. False after reporting it: then nothing may be deleted.
bool StoreKeptCopies(Settling *settling) {
    Catalogue *kept = &settling->kept;
    for (size_t i = 0; i < settling->count; ++i)
        if (!settling->copies[i].goes)
            kept->entries[kept->count++] = settling->copies[i].entry;
    // Without the run's listing every page is formatted, and each page's
    // stamp left unknown, so that the run's own pages are formatted anew too.
    if (WriteMapPages(kept, nullptr, 0) != RESULT_OK || WriteIndexPage(kept) != RESULT_OK)
        return false;
    for (size_t i = 0; i < settling->count; ++i) {
        if (!settling->copies[i].replaces)
            continue;
        NoteWrittenFile(settling->copies[i].entry->pngFile);
        NoteWrittenFile(settling->copies[i].entry->xmlFile);
    }
    int error = FlushWrittenFiles();
    if (error == 0)
        return true;
    ReportFileError(NOT_ON_DISK_MESSAGE, error, error);
    return false;
}

void RemoveGoingCopies(const Settling *settling) {
    for (size_t i = 0; i < settling->count; ++i) {
        if (!settling->copies[i].goes)
            continue;
        DeleteEntryFiles(settling->copies[i].entry);
        EmptyCatalogueEntry(settling->copies[i].entry);
    }
}

// A noted copy whose picture never came leaves its XML file or page, which
// no picture claims; a picture that is there but no usable map is left as
// it is.
void RemoveLeftovers(const NotedCopies *noted) {
    for (size_t i = 0; i < noted->count; ++i) {
        const char *pngFile = noted->copies[i].pngFile;
        char htmlFile[FILE_NAME_SIZE];
        char xmlFile[FILE_NAME_SIZE];
        if (!IsGone(pngFile) || !MakeHtmlName(htmlFile, pngFile) || !MakeXmlName(xmlFile, pngFile))
            continue;
        DeleteDesktopFile(htmlFile);
        DeleteDesktopFile(xmlFile);
    }
}

// The copies gone are gone on the disk before the journal that named their
// replacements is.
StepResult RemoveJournal(void) {
    FlushCurrentFolder();
    int error = RemoveCopyJournal();
    if (error != 0)
        return FailFileStep(RESULT_QUIT, JOURNAL_STAYS_MESSAGE, error, error);
    FlushCurrentFolder();
    return RESULT_OK;
}

StepResult Settle(Settling *settling, Catalogue *catalogue, uint16_t desktopCount) {
    size_t slots = desktopCount > 0 ? desktopCount : 1;
    settling->copies = static_cast<DesktopCopy *>(std::malloc(slots * sizeof(DesktopCopy)));
    settling->kept.entries = static_cast<CatalogueEntry **>(std::malloc(slots * sizeof(CatalogueEntry *)));
    if (settling->copies == nullptr || settling->kept.entries == nullptr)
        return FailStep(RESULT_QUIT, NO_SPACE_MESSAGE, 0);
    GatherCopies(settling, catalogue, desktopCount);
    SettleEveryMap(settling);
    if (!StoreKeptCopies(settling))
        return RESULT_QUIT;
    RemoveGoingCopies(settling);
    RemoveLeftovers(&settling->noted);
    return RemoveJournal();
}

} // namespace

StepResult CompleteInterruptedRun(Catalogue *catalogue, uint16_t desktopCount) {
    Settling settling{};
    if (ReadCopyJournal(&settling.noted) != RESULT_OK)
        return RESULT_QUIT;
    StepResult result = settling.noted.found ? Settle(&settling, catalogue, desktopCount) : RESULT_OK;
    ReleaseNotedCopies(&settling.noted);
    std::free(settling.copies);
    std::free(settling.kept.entries);
    return result;
}

bool InterruptedRunLeftJournal(void) { return DataFolderHolds(COPY_JOURNAL_NAME); }
