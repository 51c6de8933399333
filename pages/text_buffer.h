// A text built completely in memory before it is written to a file: the map
// pages in a buffer of fixed size, the index page and the XML files in one
// that grows with the text.
#pragma once

#include "conduit/status.h"

#include <cstddef>
#include <cstring>

struct TextBuffer {
    char *bytes;     // the text, always NUL-terminated
    size_t length;   // bytes of text before the NUL
    size_t capacity; // bytes obtained, the NUL included
    bool grows;      // false: the text never takes more than its first capacity
    bool failed;     // a piece was left out because no room could be had
};

// Obtains capacity bytes and starts with the empty text; false when the
// memory can't be had.
bool StartTextBuffer(TextBuffer *text, size_t capacity, bool grows);
void ReleaseTextBuffer(TextBuffer *text);
// Back to the empty text, keeping the memory.
void EmptyTextBuffer(TextBuffer *text);

// Appends the length bytes of piece whole, or leaves them out and marks the
// text failed.
void AppendBytes(TextBuffer *text, const char *piece, size_t length);
// The same for a NUL-terminated piece (inline, so that the length of a
// literal is known when the program is compiled).
inline void AppendText(TextBuffer *text, const char *piece) { AppendBytes(text, piece, std::strlen(piece)); }
// Appends a user text converted for HTML in the given mode, in the room the
// text has left (a growing text first makes room for the longest conversion).
// The answer of ConvertForHtml: RESULT_OK or RESULT_NEXT_MAP.
StepResult AppendConverted(TextBuffer *text, const char *source, int mode);
