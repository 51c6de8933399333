// Writing a text built in memory to a file in one go, the one place where the
// pages and XML files reach the disk, and telling whether a file already
// holds such a text. The file is replaced only by a whole new one
// (desktop/replacement_file.h). Files are always opened in binary mode;
// the lines of pages and XML files are given CR LF here, so both builds write
// the same bytes.
#pragma once

#include <cstddef>

enum LineEnding {
    LINE_END_AS_IS, // the text's line feeds stay single bytes
    LINE_END_CR_LF, // every line feed is written as carriage return and line feed
};

enum TextFileResult {
    TEXT_FILE_WRITTEN,      // the whole text reached the file, which is closed
    TEXT_FILE_NOT_CREATED,  // the file could not be created
    TEXT_FILE_NOT_WRITTEN,  // the file was created, but not all of the text reached it
    TEXT_FILE_NOT_REPLACED, // the whole text was written, but could not take the file's name
};

// Writes the text's length bytes as the file (relative to the current
// directory), replacing a file of that name. On every failure an existing file
// of that name is left as it was, and errorCode holds the runtime's error
// number of the step that failed (0 when it left none).
TextFileResult WriteTextFile(const char *fileName, const char *text, size_t length, LineEnding ending,
                             int *errorCode);

// True when the file (relative to the current directory) already holds
// exactly the bytes that WriteTextFile would write for the text; false when
// they differ or the file cannot be read.
bool TextFileHolds(const char *fileName, const char *text, size_t length, LineEnding ending);
