// The maps already on the desktop: counting the PNG files of the data folder
// (the current directory) and reading the metadata of each into the
// catalogue's first slots.
#include "desktop/catalogue.h"

#include "conduit/error_report.h"
#include "conduit/status.h"
#include "desktop/desktop_folder.h"
#include "desktop/folders.h"
#include "picture/png_map_file.h"
#include "platform/win_files.h"

namespace {

const size_t PATTERN_SIZE = PATH_SIZE + sizeof VELTRIN_PATH_SEPARATOR "*.png";

// The current directory, the path separator and "*.png"; false when the
// current directory cannot be read.
bool MakeSearchPattern(char pattern[PATTERN_SIZE]) {
    char folder[PATH_SIZE];
    return GetCurrentFolder(folder, sizeof folder) == 0 && JoinPath(pattern, PATTERN_SIZE, folder, "*.png");
}

bool IsFolder(const WIN32_FIND_DATAA *found) { return (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool SearchFoundNothing(DWORD lastError) {
    return lastError == ERROR_NO_MORE_FILES || lastError == ERROR_FILE_NOT_FOUND || lastError == 0;
}

int QuitRun(const char *message, int32_t number) {
    ReportError(message, number);
    return RESULT_QUIT;
}

// The scan stops at the first file that is no usable map picture, naming it.
int ReportUnusableFile(const char *fileName, int status) {
    SetErrorMessage("We can't load information about the Veltrin file \"");
    AppendErrorMessage(fileName);
    AppendErrorMessage("\" on your computer.");
    ErrorNumber = status;
    LogError();
    return RESULT_QUIT;
}

} // namespace

int CountDesktopMaps(uint16_t *count) {
    *count = 0;
    char pattern[PATTERN_SIZE];
    if (!MakeSearchPattern(pattern))
        return QuitRun("Find Failed", 0);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD lastError = GetLastError();
        if (lastError == ERROR_NO_MORE_FILES || lastError == ERROR_FILE_NOT_FOUND)
            return RESULT_OK;
        return QuitRun("Find Failed", (int32_t)lastError);
    }
    do {
        if (!IsFolder(&found))
            ++*count;
    } while (FindNextFileA(search, &found));
    DWORD lastError = GetLastError();
    if (lastError != ERROR_NO_MORE_FILES) {
        FindClose(search);
        return QuitRun("Find Got Lost", (int32_t)lastError);
    }
    SetLastError(0);
    if (!FindClose(search))
        return QuitRun("We're done searching for files, but Windows doesn't agree.", (int32_t)GetLastError());
    return RESULT_OK;
}

int ScanDesktopMaps(Catalogue *catalogue, uint16_t desktopCount) {
    char pattern[PATTERN_SIZE];
    if (!MakeSearchPattern(pattern))
        return QuitRun("Find not Found?!", 0);
    SetLastError(0);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD lastError = GetLastError();
        return SearchFoundNothing(lastError) ? RESULT_OK : QuitRun("Find not Found?!", (int32_t)lastError);
    }
    // Files added since the count are passed over: the catalogue has no
    // slots for them.
    uint16_t slots = desktopCount < catalogue->count ? desktopCount : catalogue->count;
    uint16_t slot = 0;
    do {
        if (IsFolder(&found) || slot >= slots)
            continue;
        int status = ReadPngMapInfo(found.cFileName, catalogue->entries[slot]);
        if (status != RESULT_OK) {
            FindClose(search);
            return ReportUnusableFile(found.cFileName, status);
        }
        ++slot;
    } while (FindNextFileA(search, &found));
    DWORD lastError = GetLastError();
    if (!SearchFoundNothing(lastError)) {
        FindClose(search);
        return QuitRun("Our Search Party got lost.", (int32_t)lastError);
    }
    if (!FindClose(search))
        return QuitRun("We're quitting, because our search cannot be ended...", 0);
    return RESULT_OK;
}
