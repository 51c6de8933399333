// The journal's file: a first line that makes it ours, then one picture's
// name per line, each written to the system as soon as it is noted. Read
// back, it is taken line by line, and only whole lines of names this system
// makes count.
#include "desktop/copy_journal.h"

#include "conduit/error_report.h"
#include "desktop/disk_flush.h"
#include "desktop/file_names.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char JOURNAL_HEADER[] = "Veltrin copies in progress 1\n";
// A run converts at most 65,535 records: a longer file is none of ours.
const size_t MAX_NOTES = 65535;
// Each note at most a name and two line feeds.
const size_t MAX_JOURNAL_SIZE = sizeof JOURNAL_HEADER + MAX_NOTES * (FILE_NAME_SIZE + 1);
const char NO_SPACE_MESSAGE[] = "We can't get space to finish the HotSync that was interrupted.";

// 0, or the error number of the write or flush that failed.
int WriteAndFlush(FILE *stream, const char *text) {
    size_t length = std::strlen(text);
    if (WriteStream(text, 1, length, stream) != length)
        return ErrorOfShortCount();
    return ErrorOf(FlushStream(stream));
}

bool ComesBefore(const NotedCopy &a, const NotedCopy &b) { return std::strcmp(a.pngFile, b.pngFile) < 0; }

// The file's bytes, up to one more than the largest journal (their number in
// *size, which is then too large when the file is larger); null when there
// is no memory for them. *failed tells a read that failed part way.
char *ReadJournalBytes(FILE *file, size_t *size, bool *failed) {
    char *bytes = static_cast<char *>(std::malloc(MAX_JOURNAL_SIZE + 1));
    if (bytes == nullptr)
        return nullptr;
    *size = ReadStream(bytes, 1, MAX_JOURNAL_SIZE + 1, file);
    *failed = std::ferror(file) != 0;
    bytes[*size < MAX_JOURNAL_SIZE ? *size : MAX_JOURNAL_SIZE] = '\0';
    return bytes;
}

// Keeps each whole line after the header that is a made name.
void TakeNames(const char *bytes, size_t size, NotedCopies *noted) {
    const char *end = bytes + size;
    const char *line = bytes + sizeof JOURNAL_HEADER - 1;
    while (line < end) {
        const char *feed = static_cast<const char *>(std::memchr(line, '\n', end - line));
        if (feed == nullptr)
            break; // cut short by a power cut
        size_t length = (size_t)(feed - line);
        if (length < FILE_NAME_SIZE && noted->count < MAX_NOTES) {
            char name[FILE_NAME_SIZE];
            std::memcpy(name, line, length);
            name[length] = '\0';
            if (IsMadeFileName(name))
                std::strcpy(noted->copies[noted->count++].pngFile, name);
        }
        line = feed + 1;
    }
}

} // namespace

int NoteNewCopy(CopyJournal *journal, const char *pngFile) {
    if (journal->stream == nullptr) {
        journal->stream = OpenStream(COPY_JOURNAL_NAME, "wb");
        if (journal->stream == nullptr)
            return errno;
        if (int error = WriteAndFlush(journal->stream, JOURNAL_HEADER)) {
            // A journal without its first line is none: it is begun again.
            CloseStream(journal->stream);
            journal->stream = nullptr;
            RemoveFile(COPY_JOURNAL_NAME);
            return error;
        }
        journal->cutShort = false;
    }
    char line[FILE_NAME_SIZE + 2];
    std::snprintf(line, sizeof line, "%s%s\n", journal->cutShort ? "\n" : "", pngFile);
    int error = WriteAndFlush(journal->stream, line);
    journal->cutShort = error != 0;
    return error;
}

int CloseCopyJournal(CopyJournal *journal) {
    if (journal->stream == nullptr)
        return 0;
    int error = ErrorOf(CloseStream(journal->stream));
    journal->stream = nullptr;
    NoteWrittenFile(COPY_JOURNAL_NAME);
    return error;
}

int RemoveCopyJournal(void) {
    int error = ErrorOf(RemoveFile(COPY_JOURNAL_NAME));
    return error == ENOENT ? 0 : error;
}

StepResult ReadCopyJournal(NotedCopies *noted) {
    *noted = NotedCopies{false, false, nullptr, 0};
    FILE *file = OpenStream(COPY_JOURNAL_NAME, "rb");
    noted->found = file != nullptr || errno != ENOENT;
    if (file == nullptr)
        return RESULT_OK;
    size_t size = 0;
    bool failed = false;
    char *bytes = ReadJournalBytes(file, &size, &failed);
    CloseStream(file);
    if (bytes == nullptr)
        return FailStep(RESULT_QUIT, NO_SPACE_MESSAGE, 0);
    noted->readable =
        !failed && size <= MAX_JOURNAL_SIZE && std::strncmp(bytes, JOURNAL_HEADER, sizeof JOURNAL_HEADER - 1) == 0;
    if (noted->readable) {
        size_t lines = (size_t)std::count(bytes, bytes + size, '\n');
        noted->copies = static_cast<NotedCopy *>(std::malloc((lines > 0 ? lines : 1) * sizeof(NotedCopy)));
        if (noted->copies == nullptr) {
            std::free(bytes);
            return FailStep(RESULT_QUIT, NO_SPACE_MESSAGE, 0);
        }
        TakeNames(bytes, size, noted);
        std::sort(noted->copies, noted->copies + noted->count, ComesBefore);
    }
    std::free(bytes);
    return RESULT_OK;
}

bool IsNotedCopy(const NotedCopies *noted, const char *pngFile) {
    NotedCopy wanted;
    if (std::strlen(pngFile) >= sizeof wanted.pngFile)
        return false;
    std::strcpy(wanted.pngFile, pngFile);
    return std::binary_search(noted->copies, noted->copies + noted->count, wanted, ComesBefore);
}

void ReleaseNotedCopies(NotedCopies *noted) {
    std::free(noted->copies);
    noted->copies = nullptr;
    noted->count = 0;
}
