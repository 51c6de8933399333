// The conversion of user texts for the Zavezazev XML file.
#include "mapmodel/xml_text.h"

#include "conduit/status.h"
#include "pages/markup_entities.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Room for a reference to any character number the table holds and more.
const size_t OWN_SIZE = 16;

// The characters of bytes 0x80 to 0x9F in Windows code page 1252; from 0xA0
// up the code page is Latin-1, byte and character alike. The bytes it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1 value.
const uint16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

unsigned WindowsCharacter(unsigned char byte) { return byte < 0xA0 ? WINDOWS_1252_HIGH[byte - 0x80] : byte; }

// Tab, line feed and carriage return are the only control characters an
// XML 1.0 document may hold.
bool IsForbiddenControl(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'; }

// The text that stands for the byte; a byte that stays as it is, or a
// reference, is written into own.
const char *Replacement(unsigned char byte, char own[OWN_SIZE]) {
    if (const char *entity = MarkupEntity((char)byte))
        return entity;
    if (IsForbiddenControl(byte))
        return "?";
    if (byte >= 0x80) {
        std::snprintf(own, OWN_SIZE, "&#%u;", WindowsCharacter(byte));
        return own;
    }
    own[0] = (char)byte;
    own[1] = '\0';
    return own;
}

} // namespace

StepResult ConvertForXml(const char *source, char *destination, size_t room) {
    if (room == 0)
        return RESULT_NEXT_MAP;
    size_t length = 0;
    destination[0] = '\0';
    for (const unsigned char *at = (const unsigned char *)source; *at != 0; ++at) {
        char own[OWN_SIZE];
        const char *piece = Replacement(*at, own);
        size_t pieceLength = std::strlen(piece);
        if (length + pieceLength >= room)
            return RESULT_NEXT_MAP;
        std::memcpy(destination + length, piece, pieceLength + 1);
        length += pieceLength;
    }
    return RESULT_OK;
}
