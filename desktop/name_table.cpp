// An open-addressing hash table of record positions, by the records' names,
// probed one slot after another.
#include "desktop/name_table.h"

#include <cstdlib>
#include <cstring>

namespace {

// The name eight bytes at a time (the last word padded with zeros), each
// word mixed in by a multiplication and a shift that brings the high bits
// down, then the whole finished as MurmurHash3 finishes its 64-bit hashes.
size_t HashOf(const char *name) {
    size_t length = std::strlen(name);
    uint64_t hash = 0xcbf29ce484222325ull ^ length;
    for (size_t at = 0; at < length; at += 8) {
        uint64_t word = 0;
        if (length - at >= 8)
            std::memcpy(&word, name + at, 8);
        else
            for (size_t i = at; i < length; ++i)
                word = word << 8 | (unsigned char)name[i];
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        hash ^= hash >> 29;
    }
    hash = (hash ^ hash >> 33) * 0xff51afd7ed558ccdull;
    hash = (hash ^ hash >> 33) * 0xc4ceb9fe1a85ec53ull;
    return (size_t)(hash ^ hash >> 33);
}

const char *NameAt(const NameTable *table, size_t position) {
    return table->base + position * table->stride + table->nameOffset;
}

} // namespace

bool MakeNameTable(NameTable *table, const void *base, size_t count, size_t stride, size_t nameOffset) {
    *table = NameTable{static_cast<const char *>(base), stride, nameOffset, nullptr, 0};
    size_t slotCount = 16;
    while (slotCount < 2 * count)
        slotCount *= 2;
    if (count >= UINT32_MAX)
        return false;
    table->slots = static_cast<uint32_t *>(std::calloc(slotCount, sizeof *table->slots));
    if (table->slots == nullptr)
        return false;
    table->slotCount = slotCount;
    for (size_t position = 0; position < count; ++position) {
        size_t slot = HashOf(NameAt(table, position)) & (slotCount - 1);
        while (table->slots[slot] != 0)
            slot = (slot + 1) & (slotCount - 1);
        table->slots[slot] = (uint32_t)(position + 1);
    }
    return true;
}

// Equal names lie in the order of their records, so the first found is the
// first record of the name.
size_t FindName(const NameTable *table, const char *name) {
    if (table->slotCount == 0)
        return NAME_NOT_FOUND;
    for (size_t slot = HashOf(name) & (table->slotCount - 1); table->slots[slot] != 0;
         slot = (slot + 1) & (table->slotCount - 1)) {
        size_t position = table->slots[slot] - 1;
        if (std::strcmp(NameAt(table, position), name) == 0)
            return position;
    }
    return NAME_NOT_FOUND;
}

void ReleaseNameTable(NameTable *table) {
    std::free(table->slots);
    *table = NameTable{nullptr, 0, 0, nullptr, 0};
}
