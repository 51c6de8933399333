// Reading a database file as the handheld's backup leaves it: a record
// database (.pdb) or a resource database (.prc). The whole file is read and its
// header and entry list are checked against the file's size, so that nothing
// read later is taken from outside the file. Portable C++ over stdio only: the
// same reader serves the stand-in Sync Manager on Linux and on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a database file is, by the first rule of the format it breaks.
enum PalmLoadResult {
    PALM_LOADED = 0,
    PALM_UNREADABLE,            // the file cannot be opened or read
    PALM_HEADER_CUT_SHORT,      // the file ends inside the header
    PALM_NAME_UNENDED,          // the name field holds no NUL
    PALM_LIST_CONTINUED,        // the entry list goes on elsewhere in the file
    PALM_LIST_PAST_END,         // the entry list runs past the end of the file
    PALM_OFFSET_IN_HEADER,      // an offset points into the header or the entry list
    PALM_OFFSETS_NOT_ASCENDING, // a record starts before the one before it
    PALM_OFFSET_PAST_END,       // an offset points past the end of the file
};

// Sizes of the file format: the header up to and including the record count,
// and one entry of the list that follows it.
const size_t PALM_HEADER_SIZE = 78;
const size_t PALM_NAME_SIZE = 32;
const size_t PALM_RECORD_ENTRY_SIZE = 8;   // offset, attributes, 3-byte unique id
const size_t PALM_RESOURCE_ENTRY_SIZE = 10; // type, id, offset
const uint16_t PALM_RESOURCE_DATABASE = 0x0001; // header attribute bit

// Byte offsets of the header fields that the reader and the maker share.
const size_t PALM_ATTRIBUTES_AT = 32;
const size_t PALM_APP_INFO_AT = 52;
const size_t PALM_SORT_INFO_AT = 56;
const size_t PALM_TYPE_AT = 60;
const size_t PALM_CREATOR_AT = 64;
const size_t PALM_NEXT_LIST_AT = 72;
const size_t PALM_COUNT_AT = 76;

// One record or resource: where its bytes lie in the file. Record i runs from
// its offset to the next entry's offset, the last one to the end of the file.
struct PalmEntry {
    uint32_t offset;
    uint32_t length;
    uint32_t type; // resources only: four characters, the first most significant
    uint16_t id;   // resources only
};

struct PalmDatabase {
    std::string name; // up to the NUL of the 32-byte name field
    uint16_t attributes;
    uint32_t type;
    uint32_t creator;
    std::vector<unsigned char> bytes; // the whole file
    std::vector<PalmEntry> entries;
};

// Reads and checks the file at path. On PALM_LOADED every entry lies inside
// bytes; on any other result database is left in an unspecified state.
PalmLoadResult LoadPalmDatabase(const char *path, PalmDatabase *database);

// The same checks over bytes already in memory (database->bytes).
PalmLoadResult CheckPalmDatabase(PalmDatabase *database);

bool IsResourceDatabase(const PalmDatabase &database);

// The resource of the given type and id, or nullptr.
const PalmEntry *FindPalmResource(const PalmDatabase &database, uint32_t type, uint16_t id);

// Four characters as a 32-bit number, the first in the most significant byte.
uint32_t FourCharCode(const char code[4]);
