// One whole text to one file: line ends as asked, and a check that every byte
// reached the disk (a short write, a failed flush or close all count).
#include "pages/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool WriteBytes(FILE *file, const char *bytes, size_t length) {
    return std::fwrite(bytes, 1, length, file) == length;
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

// The file's next bytes are these.
bool FileContinuesWith(FILE *file, const char *bytes, size_t length) {
    char block[512];
    while (length > 0) {
        size_t part = length < sizeof block ? length : sizeof block;
        if (std::fread(block, 1, part, file) != part || std::memcmp(block, bytes, part) != 0)
            return false;
        bytes += part;
        length -= part;
    }
    return true;
}

} // namespace

TextFileResult WriteTextFile(const char *fileName, const char *text, size_t length, LineEnding ending,
                             int *errorCode) {
    errno = 0;
    FILE *file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        *errorCode = errno;
        return TEXT_FILE_NOT_CREATED;
    }
    errno = 0;
    bool written = WriteLines(file, text, length, ending) && std::fflush(file) == 0;
    int writeError = errno;
    bool closed = std::fclose(file) == 0;
    if (written && closed)
        return TEXT_FILE_WRITTEN;
    *errorCode = written ? errno : writeError;
    return TEXT_FILE_NOT_WRITTEN;
}

// Line by line, as WriteLines writes the text, and nothing after its end.
bool TextFileHolds(const char *fileName, const char *text, size_t length, LineEnding ending) {
    FILE *file = std::fopen(fileName, "rb");
    if (file == nullptr)
        return false;
    const char *lineEnd = ending == LINE_END_CR_LF ? "\r\n" : "\n";
    size_t lineEndLength = ending == LINE_END_CR_LF ? 2 : 1;
    const char *end = text + length;
    bool same = true;
    for (const char *line = text; same && line < end;) {
        const char *feed = static_cast<const char *>(std::memchr(line, '\n', end - line));
        const char *stop = feed != nullptr ? feed : end;
        same = FileContinuesWith(file, line, stop - line) &&
               (feed == nullptr || FileContinuesWith(file, lineEnd, lineEndLength));
        line = feed != nullptr ? feed + 1 : end;
    }
    same = same && std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    return same;
}
