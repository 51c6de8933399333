// Writing database files in the handheld's backup format: a record database
// (.pdb) or a resource database (.prc), header and entry list big-endian. The
// bytes are returned so that tests can damage them before writing them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

struct PalmResource {
    char type[4];
    uint16_t id;
    Bytes data;
};

// A record database with the given name (at most 31 characters), type and
// creator (four characters each); record i holds records[i], and its entry
// the attribute byte attributes[i] (0 where the list is shorter) and the
// unique id i + 1.
Bytes MakeRecordDatabase(const std::string &name, const char type[4], const char creator[4],
                         const std::vector<Bytes> &records, const std::vector<uint8_t> &attributes = {});

// The entry of a record whose bytes are written after the head.
struct PalmRecordEntry {
    uint32_t size;
    uint8_t attributes;
    uint32_t uniqueId; // the low 24 bits are kept, as the format holds them
};
// The head of a record database (header, entry list and the two bytes after
// it) whose records, of the entries' sizes, follow it one after the other.
Bytes MakeRecordDatabaseHead(const std::string &name, const char type[4], const char creator[4],
                             const std::vector<PalmRecordEntry> &entries);

// A resource database: the resource attribute set, one entry per resource.
Bytes MakeResourceDatabase(const std::string &name, const char type[4], const char creator[4],
                           const std::vector<PalmResource> &resources);

// Writes the bytes as the file at path; false when that fails.
bool WriteBytes(const std::string &path, const Bytes &bytes);

// A number of width bytes, most significant first, as the format stores them.
void PutBigEndian(unsigned char *field, uint32_t value, int width);
