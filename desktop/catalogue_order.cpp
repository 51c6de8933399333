// The catalogue's final order and the removal of duplicates: entries sorted by
// name key, creation time and author key; of two neighbours with one identity
// only one survives, and the files of the others are deleted at the end.
#include "desktop/catalogue.h"

#include "conduit/error_report.h"
#include "conduit/sync_account.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsConvertedAgain(const CatalogueEntry *a, const CatalogueEntry *b) {
    return (a->state == ENTRY_DESKTOP && b->state == ENTRY_HANDHELD) ||
           (a->state == ENTRY_HANDHELD && b->state == ENTRY_DESKTOP);
}

bool IsStaying(const CatalogueEntry *entry) { return entry->state != ENTRY_DEPARTING; }

// Two maps of one kind with one identity cannot both be synced: one goes.
void RefuseTwin(CatalogueEntry *entry) {
    ReportError("You have two Veltrins with the same names by the same person that were created at the exact same "
                "time. We cannot sync these safely. Please change the name of one of these Veltrins.",
                0);
    NoteLeftOut(LEFT_OUT_TWIN, entry->state == ENTRY_HANDHELD ? (uint32_t)entry->record : NOT_A_RECORD, entry->name,
                entry->author, 0, 0);
    LogMapSkipped(entry->name, entry->author);
    entry->state = ENTRY_DEPARTING;
}

// Of two twins the one written last is kept: of two desktop copies the one
// whose picture is newer (the first of the pair when that cannot be told),
// of two maps of the handheld the later record. Answers the one kept.
CatalogueEntry *KeepTheLastWritten(CatalogueEntry *first, CatalogueEntry *second) {
    if (first->state == ENTRY_DESKTOP && PictureWrittenAfter(first, second)) {
        RefuseTwin(second);
        return first;
    }
    RefuseTwin(first);
    return second;
}

// An entry and its place in the catalogue before the sort: a stable sort
// orders by identity, and entries of one identity by that place.
struct PlacedEntry {
    CatalogueEntry *entry;
    size_t place;
};

bool PlacedComesBefore(const PlacedEntry &a, const PlacedEntry &b) {
    if (IdentityComesBefore(a.entry, b.entry))
        return true;
    return !IdentityComesBefore(b.entry, a.entry) && a.place < b.place;
}

// Every entry comes strictly before the next: no two share an identity.
bool IsStrictlyOrdered(const PlacedEntry *entries, size_t count) {
    for (size_t i = 1; i < count; ++i)
        if (!IdentityComesBefore(entries[i - 1].entry, entries[i].entry))
            return false;
    return true;
}

// The entries of the catalogue in two parts of parts (2 x count slots): those
// taken from the saved catalogue in the saved order, from the first slot, and
// the others in the catalogue's order, from slot count. False when two claim
// one place or there is no memory.
bool SplitBySavedOrder(const Catalogue *catalogue, PlacedEntry *parts, size_t *savedCount, size_t *otherCount) {
    size_t count = catalogue->count;
    int32_t places = 0;
    for (size_t i = 0; i < count; ++i)
        places = std::max(places, catalogue->entries[i]->saved + 1);
    PlacedEntry *bySaved = static_cast<PlacedEntry *>(std::calloc((size_t)places + 1, sizeof *bySaved));
    if (bySaved == nullptr)
        return false;
    bool split = true;
    *otherCount = 0;
    for (size_t i = 0; split && i < count; ++i) {
        CatalogueEntry *entry = catalogue->entries[i];
        if (entry->saved == NOT_SAVED)
            parts[count + (*otherCount)++] = PlacedEntry{entry, i};
        else if (bySaved[entry->saved].entry == nullptr)
            bySaved[entry->saved] = PlacedEntry{entry, i};
        else
            split = false;
    }
    *savedCount = 0;
    for (int32_t place = 0; place < places; ++place)
        if (bySaved[place].entry != nullptr)
            parts[(*savedCount)++] = bySaved[place];
    std::free(bySaved);
    return split;
}

// The entries taken from the saved catalogue are already in order when the
// saved order still holds (no two of them of one identity); the others are
// sorted and merged into them, each identity's entries in the catalogue's
// order: the order a stable sort of the whole catalogue gives. False, with
// the catalogue as it was, when the saved order does not hold or there is no
// memory.
bool SortBySavedOrder(Catalogue *catalogue) {
    size_t count = catalogue->count;
    PlacedEntry *parts = static_cast<PlacedEntry *>(std::malloc(3 * count * sizeof *parts));
    size_t savedCount = 0;
    size_t otherCount = 0;
    bool sorted = parts != nullptr && SplitBySavedOrder(catalogue, parts, &savedCount, &otherCount) &&
                  IsStrictlyOrdered(parts, savedCount);
    if (sorted) {
        PlacedEntry *others = parts + count;
        PlacedEntry *merged = parts + 2 * count;
        std::sort(others, others + otherCount, PlacedComesBefore);
        std::merge(parts, parts + savedCount, others, others + otherCount, merged, PlacedComesBefore);
        for (size_t i = 0; i < count; ++i)
            catalogue->entries[i] = merged[i].entry;
    }
    std::free(parts);
    return sorted;
}

} // namespace

bool PictureWrittenAfter(const CatalogueEntry *a, const CatalogueEntry *b) {
    unsigned long long aTicks = 0;
    unsigned long long bTicks = 0;
    return FileWrittenTime(a->pngFile, &aTicks) == 0 && FileWrittenTime(b->pngFile, &bTicks) == 0 && aTicks > bTicks;
}

void SortCatalogue(Catalogue *catalogue) {
    if (catalogue->count < 2 || SortBySavedOrder(catalogue))
        return;
    std::stable_sort(catalogue->entries, catalogue->entries + catalogue->count, IdentityComesBefore);
}

// Each neighbour pair is settled in turn, and after a removal the survivor is
// compared with the next entry. The entries that go are marked, and moved in
// one pass behind those that stay, which keep their order: the work stays
// linear in the count.
uint16_t ResolveDuplicates(Catalogue *catalogue) {
    if (catalogue->count < 2)
        return catalogue->count;
    CatalogueEntry **entries = catalogue->entries;
    CatalogueEntry *current = entries[0];
    for (uint16_t next = 1; next < catalogue->count; ++next) {
        CatalogueEntry *neighbour = entries[next];
        bool twins = IsSameIdentity(current, neighbour);
        if (twins && IsConvertedAgain(current, neighbour)) {
            // The desktop copy goes, whichever of the two comes first.
            CatalogueEntry *desktopCopy = current->state == ENTRY_DESKTOP ? current : neighbour;
            desktopCopy->state = ENTRY_DEPARTING;
            current = current == desktopCopy ? neighbour : current;
        } else if (twins && current->state == neighbour->state) {
            current = KeepTheLastWritten(current, neighbour);
        } else {
            current = neighbour;
        }
    }
    CatalogueEntry **staying = std::stable_partition(entries, entries + catalogue->count, IsStaying);
    uint16_t kept = (uint16_t)(staying - entries);
    catalogue->departing = (uint16_t)(catalogue->count - kept);
    catalogue->count = kept;
    return kept;
}

void DeleteDepartedEntries(Catalogue *catalogue) {
    for (uint16_t slot = catalogue->count; slot < catalogue->count + catalogue->departing; ++slot) {
        DeleteEntryFiles(catalogue->entries[slot]);
        std::free(catalogue->entries[slot]);
        catalogue->entries[slot] = nullptr;
    }
    catalogue->departing = 0;
}
