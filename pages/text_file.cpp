// One whole text to one file: line ends as asked, written under a temporary
// name and renamed over the final one only when every byte reached the disk
// (a short write, a failed flush or close all count), so that a page or XML
// file is never left half written and the old one stays on a failure.
#include "pages/text_file.h"

#include "desktop/replacement_file.h"
#include "platform/file_system.h"

#include <cerrno>
#include <cstring>

namespace {

bool WriteBytes(FILE *file, const char *bytes, size_t length) {
    return WriteStream(bytes, 1, length, file) == length;
}

bool WriteLines(FILE *file, const char *text, size_t length, LineEnding ending) {
    if (ending == LINE_END_AS_IS)
        return WriteBytes(file, text, length);
    const char *end = text + length;
    const char *line = text;
    while (line < end) {
        const char *feed = static_cast<const char *>(std::memchr(line, '\n', end - line));
        if (feed == nullptr)
            return WriteBytes(file, line, end - line);
        if (!WriteBytes(file, line, feed - line) || !WriteBytes(file, "\r\n", 2))
            return false;
        line = feed + 1;
    }
    return true;
}

} // namespace

TextFileResult WriteTextFile(const char *fileName, const char *text, size_t length, LineEnding ending,
                             int *errorCode) {
    ReplacementFile file;
    if (!OpenReplacement(&file, fileName)) {
        *errorCode = errno;
        return TEXT_FILE_NOT_CREATED;
    }
    errno = 0;
    bool written = WriteLines(file.stream, text, length, ending);
    switch (FinishReplacement(&file, written, errorCode)) {
    case REPLACEMENT_DONE:
        return TEXT_FILE_WRITTEN;
    case REPLACEMENT_NOT_WRITTEN:
        return TEXT_FILE_NOT_WRITTEN;
    case REPLACEMENT_NOT_RENAMED:
        break;
    }
    return TEXT_FILE_NOT_REPLACED;
}
