// The catalogue's final order and the removal of duplicates: entries sorted by
// name key, creation time and author key; of two neighbours with one identity
// only one survives.
#include "desktop/catalogue.h"

#include "conduit/error_report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// strcmp compares the bytes as unsigned values, and a text that begins a
// longer one comes first.
bool ComesBefore(const CatalogueEntry *a, const CatalogueEntry *b) {
    int names = std::strcmp(a->nameKey, b->nameKey);
    if (names != 0)
        return names < 0;
    if (a->created != b->created)
        return a->created < b->created;
    return std::strcmp(a->authorKey, b->authorKey) < 0;
}

bool SameIdentity(const CatalogueEntry *a, const CatalogueEntry *b) {
    return a->created == b->created && std::strcmp(a->nameKey, b->nameKey) == 0 &&
           std::strcmp(a->authorKey, b->authorKey) == 0;
}

bool IsConvertedAgain(const CatalogueEntry *a, const CatalogueEntry *b) {
    return (a->state == ENTRY_DESKTOP && b->state == ENTRY_HANDHELD) ||
           (a->state == ENTRY_HANDHELD && b->state == ENTRY_DESKTOP);
}

void RemoveEntry(CatalogueEntry *entry) {
    DeleteEntryFiles(entry);
    std::free(entry);
}

// Two maps of one kind with one identity cannot both be synced: the first goes.
void RefuseTwin(CatalogueEntry *entry) {
    ReportError("You have two Veltrins with the same names by the same person that were created at the exact same "
                "time. We cannot sync these safely. Please change the name of one of these Veltrins.",
                0);
    LogMapSkipped(entry->name, entry->author);
    RemoveEntry(entry);
}

} // namespace

void SortCatalogue(Catalogue *catalogue) {
    if (catalogue->count < 2)
        return;
    std::stable_sort(catalogue->entries, catalogue->entries + catalogue->count, ComesBefore);
}

// Each neighbour pair is settled in turn, and after a removal the survivor is
// compared with the next entry. The survivors are gathered at the front in the
// same pass, so the work stays linear in the count.
uint16_t ResolveDuplicates(Catalogue *catalogue) {
    if (catalogue->count < 2)
        return catalogue->count;
    CatalogueEntry **entries = catalogue->entries;
    uint16_t kept = 0;
    CatalogueEntry *current = entries[0];
    for (uint16_t next = 1; next < catalogue->count; ++next) {
        CatalogueEntry *neighbour = entries[next];
        bool twins = SameIdentity(current, neighbour);
        if (twins && IsConvertedAgain(current, neighbour)) {
            // The desktop copy goes, whichever of the two comes first.
            if (current->state == ENTRY_DESKTOP) {
                RemoveEntry(current);
                current = neighbour;
            } else {
                RemoveEntry(neighbour);
            }
        } else if (twins && current->state == neighbour->state) {
            RefuseTwin(current);
            current = neighbour;
        } else {
            entries[kept++] = current;
            current = neighbour;
        }
    }
    entries[kept++] = current;
    for (uint16_t slot = kept; slot < catalogue->count; ++slot)
        entries[slot] = nullptr;
    catalogue->count = kept;
    return kept;
}
