// The saved catalogue's file: a signature and the number of maps, then each
// map as its picture's name, the picture's stamp, the name, author and
// creation time, and the page's stamp, and last the Adler-32 checksum of all
// that came before it. Texts are a length byte and the text's bytes, numbers
// little-endian. The file is
// written a part at a time and read whole, and checked before any map of it
// is taken.
#include "desktop/saved_catalogue.h"

#include "conduit/growing_block.h"
#include "desktop/replacement_file.h"
#include "platform/file_system.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char SIGNATURE[8] = {'V', 'l', 't', 'C', 'a', 't', '1', '\n'};
const size_t HEADER_SIZE = sizeof SIGNATURE + 4;
const size_t TRAILER_SIZE = 4;
// The most a map takes: its three texts at their longest, five numbers.
const size_t LARGEST_MAP = (1 + FILE_NAME_SIZE - 1) + 2 * (1 + MAP_TEXT_SIZE - 1) + 4 * 8 + 4;
const size_t LARGEST_FILE = HEADER_SIZE + 65535 * LARGEST_MAP + TRAILER_SIZE;
// What the writing holds before it hands it to the file.
const size_t WRITTEN_PART_SIZE = 64 * 1024;

// ---- Reading ---------------------------------------------------------------

struct Reading {
    const unsigned char *at;
    const unsigned char *end;
    bool ok;
};

// Little-endian numbers of four and eight bytes (the compiler makes each one
// load or store).
uint32_t LittleEndian32(const unsigned char *bytes) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

void PutLittleEndian32(unsigned char *bytes, uint32_t value) {
    bytes[0] = (unsigned char)value;
    bytes[1] = (unsigned char)(value >> 8);
    bytes[2] = (unsigned char)(value >> 16);
    bytes[3] = (unsigned char)(value >> 24);
}

// A number of 1, 4 or 8 bytes.
uint64_t TakeNumber(Reading *reading, int bytes) {
    if (reading->end - reading->at < bytes) {
        reading->ok = false;
        return 0;
    }
    const unsigned char *at = reading->at;
    reading->at += bytes;
    if (bytes == 1)
        return at[0];
    uint64_t value = LittleEndian32(at);
    return bytes == 4 ? value : value | (uint64_t)LittleEndian32(at + 4) << 32;
}

// A text of at most size - 1 bytes, without a NUL in it.
void TakeText(Reading *reading, char *text, size_t size) {
    size_t length = (size_t)TakeNumber(reading, 1);
    if (!reading->ok || length >= size || (size_t)(reading->end - reading->at) < length ||
        std::memchr(reading->at, '\0', length) != nullptr) {
        reading->ok = false;
        text[0] = '\0';
        return;
    }
    std::memcpy(text, reading->at, length);
    text[length] = '\0';
    reading->at += length;
}

FileStamp TakeStamp(Reading *reading) {
    FileStamp stamp;
    stamp.size = TakeNumber(reading, 8);
    stamp.writtenTime = TakeNumber(reading, 8);
    return stamp;
}

// A stamp too close to the catalogue's own time may belong to a file changed
// again since, within the file system's time resolution: it is not trusted.
FileStamp Trusted(const FileStamp &stamp, uint64_t catalogueTime) {
    if (stamp.writtenTime > catalogueTime || catalogueTime - stamp.writtenTime < UNTRUSTED_STAMP_TICKS)
        return FileStamp{0, 0};
    return stamp;
}

bool TakeMaps(Reading *reading, SavedCatalogue *saved, uint64_t catalogueTime) {
    for (size_t i = 0; i < saved->count && reading->ok; ++i) {
        SavedMap &map = saved->maps[i];
        TakeText(reading, map.pngFile, sizeof map.pngFile);
        map.picture = Trusted(TakeStamp(reading), catalogueTime);
        TakeText(reading, map.name, sizeof map.name);
        TakeText(reading, map.author, sizeof map.author);
        map.created = (uint32_t)TakeNumber(reading, 4);
        map.page = Trusted(TakeStamp(reading), catalogueTime);
    }
    return reading->ok && reading->at == reading->end;
}

// The file's bytes, at most LARGEST_FILE of them; false when it cannot be
// read whole or is larger. The listing's size of it is room enough for all
// of it, unless it grew since.
bool ReadCatalogueFile(uint64_t listedSize, unsigned char **bytes, size_t *length) {
    FILE *file = OpenStream(SAVED_CATALOGUE_NAME, "rb");
    if (file == nullptr)
        return false;
    char *block = nullptr;
    size_t capacity = 0;
    size_t had = 0;
    size_t first = listedSize < LARGEST_FILE ? (size_t)listedSize + 1 : LARGEST_FILE + 1;
    bool read = true;
    while (read) {
        read = GrowByDoubling(&block, &capacity, had + 1, first);
        size_t got = read ? ReadStream(block + had, 1, capacity - had, file) : 0;
        had += got;
        if (got == 0 || had > LARGEST_FILE)
            break;
    }
    read = read && !std::ferror(file) && had <= LARGEST_FILE;
    CloseStream(file);
    *bytes = reinterpret_cast<unsigned char *>(block);
    *length = had;
    return read;
}

// The maps of the file's bytes; false when they are no saved catalogue.
bool TakeCatalogue(const unsigned char *bytes, size_t length, uint64_t catalogueTime, SavedCatalogue *saved) {
    if (length < HEADER_SIZE + TRAILER_SIZE || std::memcmp(bytes, SIGNATURE, sizeof SIGNATURE) != 0)
        return false;
    Reading trailer = {bytes + length - TRAILER_SIZE, bytes + length, true};
    uint32_t checksum = (uint32_t)TakeNumber(&trailer, 4);
    Reading reading = {bytes + sizeof SIGNATURE, bytes + length - TRAILER_SIZE, true};
    size_t count = (size_t)TakeNumber(&reading, 4);
    if (checksum != (uint32_t)adler32(adler32(0, nullptr, 0), bytes, (uInt)(length - TRAILER_SIZE)) || count > 65535)
        return false;
    saved->maps = static_cast<SavedMap *>(std::calloc(count > 0 ? count : 1, sizeof(SavedMap)));
    if (saved->maps == nullptr)
        return false;
    saved->count = count;
    return TakeMaps(&reading, saved, catalogueTime) &&
           MakeNameTable(&saved->byPicture, saved->maps, count, sizeof(SavedMap), offsetof(SavedMap, pngFile));
}

// ---- Writing ---------------------------------------------------------------

// The file being written, the part not yet handed to it, the checksum of
// the parts handed to it, and the error number of the write that failed (0
// while none has).
struct Writing {
    FILE *stream;
    unsigned char part[WRITTEN_PART_SIZE];
    size_t length;
    uLong checksum;
    int writeError;
};

void WritePart(Writing *writing) {
    writing->checksum = adler32(writing->checksum, writing->part, (uInt)writing->length);
    if (writing->writeError == 0 && writing->length > 0) {
        errno = 0;
        if (WriteStream(writing->part, 1, writing->length, writing->stream) != writing->length)
            writing->writeError = ErrorOfShortCount();
    }
    writing->length = 0;
}

void PutBytes(Writing *writing, const void *bytes, size_t count) {
    if (writing->length + count > sizeof writing->part)
        WritePart(writing);
    std::memcpy(writing->part + writing->length, bytes, count);
    writing->length += count;
}

// A number of 1, 4 or 8 bytes.
void PutNumber(Writing *writing, uint64_t value, int bytes) {
    unsigned char little[8];
    little[0] = (unsigned char)value;
    if (bytes > 1)
        PutLittleEndian32(little, (uint32_t)value);
    if (bytes > 4)
        PutLittleEndian32(little + 4, (uint32_t)(value >> 32));
    PutBytes(writing, little, (size_t)bytes);
}

void PutText(Writing *writing, const char *text) {
    size_t length = std::strlen(text);
    PutNumber(writing, length, 1);
    PutBytes(writing, text, length);
}

void PutStamp(Writing *writing, const FileStamp &stamp) {
    PutNumber(writing, stamp.size, 8);
    PutNumber(writing, stamp.writtenTime, 8);
}

void PutMap(Writing *writing, const CatalogueEntry *entry) {
    PutText(writing, entry->pngFile);
    PutStamp(writing, entry->pictureStamp);
    PutText(writing, entry->name);
    PutText(writing, entry->author);
    PutNumber(writing, entry->created, 4);
    PutStamp(writing, entry->pageStamp);
}

} // namespace

void LoadSavedCatalogue(const FileStamp &stamp, SavedCatalogue *saved) {
    std::memset(saved, 0, sizeof *saved);
    if (!IsKnownStamp(stamp))
        return;
    unsigned char *bytes = nullptr;
    size_t length = 0;
    bool taken =
        ReadCatalogueFile(stamp.size, &bytes, &length) && TakeCatalogue(bytes, length, stamp.writtenTime, saved);
    std::free(bytes);
    if (!taken)
        ReleaseSavedCatalogue(saved);
}

int32_t FindSavedPicture(const SavedCatalogue *saved, const char *pngFile, const FileStamp &stamp) {
    size_t position = FindName(&saved->byPicture, pngFile);
    if (position == NAME_NOT_FOUND || !IsSameStamp(saved->maps[position].picture, stamp))
        return NOT_SAVED;
    return (int32_t)position;
}

void ReleaseSavedCatalogue(SavedCatalogue *saved) {
    std::free(saved->maps);
    ReleaseNameTable(&saved->byPicture);
    std::memset(saved, 0, sizeof *saved);
}

void SaveCatalogue(const Catalogue *catalogue) {
    Writing *writing = static_cast<Writing *>(std::malloc(sizeof(Writing)));
    ReplacementFile file;
    if (writing == nullptr || OpenReplacement(&file, SAVED_CATALOGUE_NAME) != 0) {
        std::free(writing);
        return;
    }
    writing->stream = file.stream;
    writing->length = 0;
    writing->checksum = adler32(0, nullptr, 0);
    writing->writeError = 0;
    PutBytes(writing, SIGNATURE, sizeof SIGNATURE);
    PutNumber(writing, catalogue->count, 4);
    for (uint16_t i = 0; i < catalogue->count; ++i)
        PutMap(writing, catalogue->entries[i]);
    WritePart(writing);
    PutNumber(writing, writing->checksum, 4);
    WritePart(writing);
    int errorCode = 0;
    FinishReplacement(&file, writing->writeError, &errorCode);
    std::free(writing);
}
