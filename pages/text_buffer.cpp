// Building a text in memory: bounded appends, growth by doubling, and the HTML
// conversion of user texts into the room that is left.
#include "pages/text_buffer.h"

#include "conduit/growing_block.h"
#include "pages/html_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Makes room for more bytes of text after the current ones (and the NUL).
// False when a fixed text has not that much room or the memory can't be had;
// the text is unchanged then.
bool MakeRoom(TextBuffer *text, size_t more) {
    if (text->capacity - text->length > more)
        return true;
    if (!text->grows || more > SIZE_MAX - 1 - text->length)
        return false;
    return GrowByDoubling(&text->bytes, &text->capacity, text->length + more + 1, text->capacity);
}

} // namespace

bool StartTextBuffer(TextBuffer *text, size_t capacity, bool grows) {
    text->bytes = capacity > 0 ? static_cast<char *>(std::malloc(capacity)) : nullptr;
    text->length = 0;
    text->capacity = text->bytes != nullptr ? capacity : 0;
    text->grows = grows;
    text->failed = false;
    if (text->bytes == nullptr)
        return false;
    text->bytes[0] = '\0';
    return true;
}

void ReleaseTextBuffer(TextBuffer *text) {
    std::free(text->bytes);
    text->bytes = nullptr;
    text->length = 0;
    text->capacity = 0;
}

void EmptyTextBuffer(TextBuffer *text) {
    text->length = 0;
    text->bytes[0] = '\0';
    text->failed = false;
}

void AppendBytes(TextBuffer *text, const char *piece, size_t length) {
    if (!MakeRoom(text, length)) {
        text->failed = true;
        return;
    }
    std::memcpy(text->bytes + text->length, piece, length);
    text->length += length;
    text->bytes[text->length] = '\0';
}

StepResult AppendConverted(TextBuffer *text, const char *source, int mode) {
    size_t longest = std::strlen(source) * HTML_LONGEST_REPLACEMENT;
    // Without that much room the conversion is held to what there is.
    MakeRoom(text, longest);
    char *end = text->bytes + text->length;
    StepResult status = ConvertForHtml(source, end, text->capacity - text->length, mode);
    text->length += std::strlen(end);
    return status;
}
