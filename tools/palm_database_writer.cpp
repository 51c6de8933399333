// The database file writer: the 78-byte header, the entry list, the two
// zero bytes that conventionally follow it, then the records or resources.
#include "tools/palm_database_writer.h"

#include "platform/posix/sync/palm_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const size_t LIST_GAP = 2; // the zero bytes after the entry list
const uint16_t BACKUP_ATTRIBUTE = 0x0008;
// Creation and modification date of the files: 2005-01-01 00:00 of the
// handheld's clock, so that the same description always gives the same bytes.
const uint32_t FILE_DATE = 3187382400u;

// The header of a database of count entries of entrySize bytes each, with
// room for the entry list after it.
Bytes MakeHeader(const std::string &name, uint16_t attributes, const char type[4],
                 const char creator[4], size_t count, size_t entrySize) {
    unsigned char header[PALM_HEADER_SIZE] = {};
    std::memcpy(header, name.data(), std::min(name.size(), PALM_NAME_SIZE - 1));
    PutBigEndian(header + PALM_ATTRIBUTES_AT, attributes, 2);
    PutBigEndian(header + 34, 1, 2);         // version
    PutBigEndian(header + 36, FILE_DATE, 4); // created
    PutBigEndian(header + 40, FILE_DATE, 4); // modified
    std::memcpy(header + PALM_TYPE_AT, type, 4);
    std::memcpy(header + PALM_CREATOR_AT, creator, 4);
    PutBigEndian(header + PALM_COUNT_AT, (uint32_t)count, 2);
    Bytes bytes(header, header + PALM_HEADER_SIZE);
    bytes.resize(PALM_HEADER_SIZE + count * entrySize + LIST_GAP, 0);
    return bytes;
}

} // namespace

void PutBigEndian(unsigned char *field, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        field[i] = (unsigned char)(value >> (8 * (width - 1 - i)));
}

Bytes MakeRecordDatabaseHead(const std::string &name, const char type[4], const char creator[4],
                             const std::vector<PalmRecordEntry> &entries) {
    Bytes bytes = MakeHeader(name, BACKUP_ATTRIBUTE, type, creator, entries.size(), PALM_RECORD_ENTRY_SIZE);
    uint32_t offset = (uint32_t)bytes.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t entry = PALM_HEADER_SIZE + i * PALM_RECORD_ENTRY_SIZE;
        PutBigEndian(&bytes[entry], offset, 4);
        bytes[entry + 4] = entries[i].attributes;
        PutBigEndian(&bytes[entry + 5], entries[i].uniqueId, 3);
        offset += entries[i].size;
    }
    return bytes;
}

Bytes MakeRecordDatabase(const std::string &name, const char type[4], const char creator[4],
                         const std::vector<Bytes> &records, const std::vector<uint8_t> &attributes) {
    std::vector<PalmRecordEntry> entries;
    for (size_t i = 0; i < records.size(); ++i)
        entries.push_back(
            PalmRecordEntry{(uint32_t)records[i].size(), i < attributes.size() ? attributes[i] : (uint8_t)0, (uint32_t)(i + 1)});
    Bytes bytes = MakeRecordDatabaseHead(name, type, creator, entries);
    for (const Bytes &record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

Bytes MakeResourceDatabase(const std::string &name, const char type[4], const char creator[4],
                           const std::vector<PalmResource> &resources) {
    Bytes bytes = MakeHeader(name, PALM_RESOURCE_DATABASE | BACKUP_ATTRIBUTE, type, creator,
                             resources.size(), PALM_RESOURCE_ENTRY_SIZE);
    for (size_t i = 0; i < resources.size(); ++i) {
        size_t entry = PALM_HEADER_SIZE + i * PALM_RESOURCE_ENTRY_SIZE;
        std::memcpy(bytes.data() + entry, resources[i].type, 4);
        PutBigEndian(&bytes[entry + 4], resources[i].id, 2);
        PutBigEndian(&bytes[entry + 6], (uint32_t)bytes.size(), 4);
        bytes.insert(bytes.end(), resources[i].data.begin(), resources[i].data.end());
    }
    return bytes;
}

bool WriteBytes(const std::string &path, const Bytes &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
