// The maps already on the desktop: listing the data folder (the current
// directory) once, and taking the identity of each listed picture into the
// catalogue's first slots, from the saved catalogue where the picture is as
// it was saved, from the picture itself otherwise.
#include "desktop/catalogue.h"

#include "conduit/error_report.h"
#include "conduit/product.h"
#include "conduit/growing_block.h"
#include "conduit/status.h"
#include "desktop/desktop_folder.h"
#include "desktop/file_names.h"
#include "desktop/folders.h"
#include "desktop/replacement_file.h"
#include "desktop/saved_catalogue.h"
#include "picture/png_map_file.h"
#include "platform/file_system.h"
#include "platform/win_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t PATTERN_SIZE = PATH_SIZE + sizeof VELTRIN_PATH_SEPARATOR "*";
const size_t FIRST_NAMES_CAPACITY = 4096;
const size_t FIRST_FILES = 256;

// The current directory, the path separator and "*"; false when the current
// directory cannot be read.
bool MakeSearchPattern(char pattern[PATTERN_SIZE]) {
    char folder[PATH_SIZE];
    return GetCurrentFolder(folder, sizeof folder) == 0 && JoinPath(pattern, PATTERN_SIZE, folder, "*");
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// The listing's kinds of file, by the end of the name: a search by the
// pattern "*.png" finds exactly the names that end in ".png", whatever the
// case of their letters.
bool EndsWith(const char *name, size_t length, const char *ending, size_t endingLength) {
    if (length < endingLength)
        return false;
    const char *end = name + length - endingLength;
    for (size_t i = 0; i < endingLength; ++i)
        if (FoldAscii(end[i]) != FoldAscii(ending[i]))
            return false;
    return true;
}

enum ListedKind { LISTED_PICTURE, LISTED_PAGE, LISTED_UNFINISHED, LISTED_OTHER };

ListedKind KindOfListed(const char *name) {
    size_t length = std::strlen(name);
    if (EndsWith(name, length, ".png", 4))
        return LISTED_PICTURE;
    if (EndsWith(name, length, ".html", 5))
        return LISTED_PAGE;
    if (EndsWith(name, length, UNFINISHED_SUFFIX, sizeof UNFINISHED_SUFFIX - 1))
        return LISTED_UNFINISHED;
    return LISTED_OTHER;
}

// Why a file is passed over, as a sentence of the log line that names it.
const char *ProblemText(PictureProblem problem) {
    switch (problem) {
    case PICTURE_USABLE:
        break;
    case PICTURE_NAME_TOO_LONG:
        return "Its name is too long for a Veltrin file.";
    case PICTURE_NOT_OPENED:
        return "We can't open it.";
    case PICTURE_NOT_READ:
        return "We can't read it.";
    case PICTURE_NOT_A_FILE:
        return "It is not a file.";
    case PICTURE_EMPTY:
        return "It is empty.";
    case PICTURE_NOT_PNG:
        return "It is not a PNG picture.";
    case PICTURE_DAMAGED:
        return "It is not a Veltrin picture, or it is damaged.";
    case PICTURE_NO_MAP_TEXTS:
        return "It does not hold the name, author and creation time of a Veltrin.";
    case PICTURE_NEWER_FORMAT:
        return "It was made by a newer Veltrin conduit: your version of the Veltrin conduit is too old. Please go to <"
               DOWNLOAD_PAGE_ADDRESS "> and download and install a new version of Veltrin.";
    }
    return "";
}

// A file that is no usable map picture is passed over and left as it is: it
// is logged with its name and why, and the other maps are synced as usual. A
// file that the desktop could not open or read may be a map picture all the
// same, which this run then leaves out of the library's pages.
void ReportUnusableFile(const char *fileName, const UnusablePicture &why) {
    char message[ERROR_MESSAGE_SIZE];
    std::snprintf(message, sizeof message,
                  "We can't load information about the Veltrin file \"%s\" on your computer. %s We have left it as "
                  "it is.",
                  fileName, ProblemText(why.problem));
    ReportError(message, why.errorNumber);
}

// Keeps one more picture; false when there is no room for it.
bool KeepPicture(DesktopFiles *files, const char *name, const FileStamp &stamp) {
    size_t size = std::strlen(name) + 1;
    if (!GrowByDoubling(&files->names, &files->capacity, files->length + size, FIRST_NAMES_CAPACITY) ||
        !GrowByDoubling(reinterpret_cast<char **>(&files->stamps), &files->stampsCapacity,
                        (files->count + 1) * sizeof(FileStamp), FIRST_FILES * sizeof(FileStamp)))
        return false;
    std::memcpy(files->names + files->length, name, size);
    files->length += size;
    files->stamps[files->count++] = stamp;
    return true;
}

// Keeps one more page; a name too long for an entry's page is no page of a
// map. False when there is no room for it.
bool KeepPage(DesktopFiles *files, const char *name, const FileStamp &stamp) {
    if (std::strlen(name) >= FILE_NAME_SIZE)
        return true;
    if (!GrowByDoubling(reinterpret_cast<char **>(&files->pages), &files->pagesCapacity,
                        (files->pageCount + 1) * sizeof(ListedPage), FIRST_FILES * sizeof(ListedPage)))
        return false;
    ListedPage &page = files->pages[files->pageCount++];
    std::strcpy(page.name, name);
    page.stamp = stamp;
    return true;
}

// Keeps what the run needs of one listed file, the search's last: false when
// there is no room. Only the stamps of the pictures, the pages and the saved
// catalogue are asked for. Unfinished files are only noted, for the removal
// after the search, which finds them again.
bool KeepListedFile(DesktopFiles *files, HANDLE search, const WIN32_FIND_DATAA *found, bool *unfinishedFound) {
    if (IsFoundFolder(found))
        return true;
    const char *name = found->cFileName;
    switch (KindOfListed(name)) {
    case LISTED_PICTURE:
        return KeepPicture(files, name, StampOfFound(search, found));
    case LISTED_PAGE:
        return KeepPage(files, name, StampOfFound(search, found));
    case LISTED_UNFINISHED:
        *unfinishedFound = true;
        return true;
    case LISTED_OTHER:
        break;
    }
    if (std::strcmp(name, SAVED_CATALOGUE_NAME) == 0) {
        files->catalogueFound = true;
        files->catalogueStamp = StampOfFound(search, found);
    }
    return true;
}

const char NO_SPACE_MESSAGE[] = "We can't get space to work with information about your Veltrins.";

// The whole listing, into files: RESULT_OK, or RESULT_QUIT after reporting
// it. A folder without files is no failure.
StepResult ListDataFolder(DesktopFiles *files, bool *unfinishedFound) {
    char pattern[PATTERN_SIZE];
    if (!MakeSearchPattern(pattern))
        return FailStep(RESULT_QUIT, "Find Failed", 0);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD lastError = GetLastError();
        if (lastError == ERROR_NO_MORE_FILES || lastError == ERROR_FILE_NOT_FOUND)
            return RESULT_OK;
        return FailStep(RESULT_QUIT, "Find Failed", (int32_t)lastError);
    }
    do {
        if (!KeepListedFile(files, search, &found, unfinishedFound)) {
            FindClose(search);
            return FailStep(RESULT_QUIT, NO_SPACE_MESSAGE, 0);
        }
    } while (FindNextFileA(search, &found));
    DWORD lastError = GetLastError();
    if (lastError != ERROR_NO_MORE_FILES) {
        FindClose(search);
        return FailStep(RESULT_QUIT, "Find Got Lost", (int32_t)lastError);
    }
    SetLastError(0);
    if (!FindClose(search))
        return FailStep(RESULT_QUIT, "We're done searching for files, but Windows doesn't agree.",
                        (int32_t)GetLastError());
    return RESULT_OK;
}

// The entry of a picture that the saved catalogue holds as it is now.
void TakeSavedMap(CatalogueEntry *entry, const SavedMap &map, int32_t position) {
    EmptyCatalogueEntry(entry);
    std::strcpy(entry->name, map.name);
    UpperCaseCopy(entry->nameKey, entry->name);
    std::strcpy(entry->author, map.author);
    UpperCaseCopy(entry->authorKey, entry->author);
    entry->created = map.created;
    std::strcpy(entry->pngFile, map.pngFile);
    MakeHtmlName(entry->htmlFile, entry->pngFile);
    MakeXmlName(entry->xmlFile, entry->pngFile);
    entry->state = ENTRY_DESKTOP;
    entry->saved = position;
    entry->pictureStamp = map.picture;
    entry->pageStamp = map.page;
}

// A file of the listing that is gone since the count is passed over
// silently, as a search made now would not have found it. Only a test that
// finds nothing of the name shows that: a test that fails otherwise leaves
// the file one that cannot be opened.
bool IsGone(const UnusablePicture &why, const char *fileName) {
    if (why.problem != PICTURE_NOT_OPENED)
        return false;
    return ErrorOf(PathExists(fileName)) == ENOENT;
}

} // namespace

StepResult CountDesktopMaps(DesktopFiles *files) {
    ReleaseDesktopFiles(files);
    bool unfinishedFound = false;
    StepResult listed = ListDataFolder(files, &unfinishedFound);
    // What a stopped run left unfinished goes before anything here is read.
    if (unfinishedFound)
        RemoveUnfinishedFiles();
    if (listed != RESULT_OK)
        return listed;
    if (!MakeNameTable(&files->pagesByName, files->pages, files->pageCount, sizeof(ListedPage), 0))
        return FailStep(RESULT_QUIT, NO_SPACE_MESSAGE, 0);
    return RESULT_OK;
}

const ListedPage *FindListedPage(const DesktopFiles *files, const char *name) {
    size_t position = FindName(&files->pagesByName, name);
    return position == NAME_NOT_FOUND ? nullptr : &files->pages[position];
}

StepResult ScanDesktopMaps(Catalogue *catalogue, uint16_t desktopCount, const DesktopFiles *files,
                           const SavedCatalogue *saved, bool *picturesUnread) {
    uint16_t slots = desktopCount < catalogue->count ? desktopCount : catalogue->count;
    uint16_t slot = 0;
    const char *name = files->names;
    for (uint32_t i = 0; i < files->count && slot < slots; ++i, name += std::strlen(name) + 1) {
        CatalogueEntry *entry = catalogue->entries[slot];
        int32_t position = saved != nullptr ? FindSavedPicture(saved, name, files->stamps[i]) : NOT_SAVED;
        if (position != NOT_SAVED) {
            TakeSavedMap(entry, saved->maps[position], position);
            ++slot;
            continue;
        }
        UnusablePicture why;
        StepResult status = ReadPngMapInfo(name, entry, &why);
        if (status == RESULT_OK) {
            entry->pictureStamp = files->stamps[i];
            ++slot;
            continue;
        }
        // The reader has said why it could not go on.
        if (status == RESULT_QUIT)
            return RESULT_QUIT;
        EmptyCatalogueEntry(entry);
        if (IsGone(why, name))
            continue;
        ReportUnusableFile(name, why);
        if (why.problem == PICTURE_NOT_OPENED || why.problem == PICTURE_NOT_READ)
            *picturesUnread = true;
    }
    return RESULT_OK;
}

void ReleaseDesktopFiles(DesktopFiles *files) {
    std::free(files->names);
    std::free(files->stamps);
    std::free(files->pages);
    ReleaseNameTable(&files->pagesByName);
    std::memset(files, 0, sizeof *files);
}
