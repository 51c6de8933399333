// Files written under a temporary name and renamed over the final one when
// whole, and the clearing of such files left by a stopped run.
#include "desktop/replacement_file.h"

#include "desktop/disk_flush.h"
#include "desktop/folders.h"
#include "platform/file_system.h"
#include "platform/win_files.h"

#include <cerrno>
#include <cstring>

namespace {

// Removes the unfinished file; the error number of the step that failed is
// kept for the caller.
void DiscardUnfinished(ReplacementFile *file) {
    int error = errno;
    RemoveFile(file->unfinishedName);
    errno = error;
}

} // namespace

bool OpenReplacement(ReplacementFile *file, const char *finalName) {
    file->stream = nullptr;
    size_t length = std::strlen(finalName);
    if (length >= sizeof file->finalName) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(file->finalName, finalName, length + 1);
    std::memcpy(file->unfinishedName, finalName, length);
    std::memcpy(file->unfinishedName + length, UNFINISHED_SUFFIX, sizeof UNFINISHED_SUFFIX);
    errno = 0;
    file->stream = OpenStream(file->unfinishedName, "wb");
    return file->stream != nullptr;
}

ReplacementResult FinishReplacement(ReplacementFile *file, bool written, int *errorCode) {
    int writeError = errno;
    if (written) {
        errno = 0;
        written = FlushStream(file->stream) == 0 && !std::ferror(file->stream);
        writeError = errno;
    }
    errno = 0;
    bool closed = CloseStream(file->stream) == 0;
    file->stream = nullptr;
    if (!written || !closed) {
        *errorCode = !written ? writeError : errno;
        DiscardUnfinished(file);
        return REPLACEMENT_NOT_WRITTEN;
    }
    errno = 0;
    if (RenameFile(file->unfinishedName, file->finalName) != 0) {
        *errorCode = errno;
        DiscardUnfinished(file);
        return REPLACEMENT_NOT_RENAMED;
    }
    NoteWrittenFile(file->finalName);
    *errorCode = 0;
    return REPLACEMENT_DONE;
}

void AbandonReplacement(ReplacementFile *file) {
    if (file->stream != nullptr)
        CloseStream(file->stream);
    file->stream = nullptr;
    DiscardUnfinished(file);
}

void RemoveUnfinishedFiles(void) {
    char folder[PATH_SIZE];
    char pattern[PATH_SIZE + sizeof "*" UNFINISHED_SUFFIX];
    if (GetCurrentFolder(folder, sizeof folder) != 0 ||
        !JoinPath(pattern, sizeof pattern, folder, "*" UNFINISHED_SUFFIX))
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!IsFoundFolder(&found))
            RemoveFile(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
