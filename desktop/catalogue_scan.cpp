// The maps already on the desktop: listing the PNG files of the data folder
// (the current directory) once, and reading the metadata of each listed file
// into the catalogue's first slots.
#include "desktop/catalogue.h"

#include "conduit/error_report.h"
#include "conduit/growing_block.h"
#include "conduit/status.h"
#include "desktop/desktop_folder.h"
#include "desktop/folders.h"
#include "picture/png_map_file.h"
#include "platform/file_system.h"
#include "platform/win_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t PATTERN_SIZE = PATH_SIZE + sizeof VELTRIN_PATH_SEPARATOR "*.png";
const size_t FIRST_NAMES_CAPACITY = 4096;

// The current directory, the path separator and "*.png"; false when the
// current directory cannot be read.
bool MakeSearchPattern(char pattern[PATTERN_SIZE]) {
    char folder[PATH_SIZE];
    return GetCurrentFolder(folder, sizeof folder) == 0 && JoinPath(pattern, PATTERN_SIZE, folder, "*.png");
}

// The scan stops at the first file that is no usable map picture, naming it.
StepResult ReportUnusableFile(const char *fileName, StepResult status) {
    char message[ERROR_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "We can't load information about the Veltrin file \"%s\" on your computer.",
                  fileName);
    return FailStep(RESULT_QUIT, message, (int32_t)status);
}

// Keeps one more name; false when there is no room for it.
bool KeepName(DesktopFiles *files, const char *name) {
    size_t size = std::strlen(name) + 1;
    if (!GrowByDoubling(&files->names, &files->capacity, files->length + size, FIRST_NAMES_CAPACITY))
        return false;
    std::memcpy(files->names + files->length, name, size);
    files->length += size;
    ++files->count;
    return true;
}

// A file of the listing that is gone since the count is passed over, as a
// search made now would not have found it. Only a test that finds nothing of
// the name shows that: a test that fails otherwise leaves the file unusable.
bool IsGone(const char *fileName) {
    errno = 0;
    return PathExists(fileName) != 0 && errno == ENOENT;
}

} // namespace

StepResult CountDesktopMaps(DesktopFiles *files) {
    ReleaseDesktopFiles(files);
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
        if (!IsFoundFolder(&found) && !KeepName(files, found.cFileName)) {
            FindClose(search);
            return FailStep(RESULT_QUIT, "We can't get space to work with information about your Veltrins.", 0);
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

StepResult ScanDesktopMaps(Catalogue *catalogue, uint16_t desktopCount, const DesktopFiles *files) {
    uint16_t slots = desktopCount < catalogue->count ? desktopCount : catalogue->count;
    uint16_t slot = 0;
    const char *name = files->names;
    for (uint32_t i = 0; i < files->count && slot < slots; ++i, name += std::strlen(name) + 1) {
        StepResult status = ReadPngMapInfo(name, catalogue->entries[slot]);
        if (status == RESULT_QUIT && IsGone(name))
            continue;
        if (status != RESULT_OK)
            return ReportUnusableFile(name, status);
        ++slot;
    }
    return RESULT_OK;
}

void ReleaseDesktopFiles(DesktopFiles *files) {
    std::free(files->names);
    *files = DesktopFiles{nullptr, 0, 0, 0};
}
