// Helpers for the tests of the written documents.
#include "support/page_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

CatalogueEntry *TestCatalogue::Add(const char *name, const char *author, uint32_t created, const char *stem,
                                   uint8_t state, int32_t record) {
    owned.push_back(std::make_unique<CatalogueEntry>());
    CatalogueEntry *entry = owned.back().get();
    std::memset(entry, 0, sizeof *entry);
    std::snprintf(entry->name, sizeof entry->name, "%s", name);
    std::snprintf(entry->author, sizeof entry->author, "%s", author);
    entry->created = created;
    std::snprintf(entry->pngFile, sizeof entry->pngFile, "%s.png", stem);
    std::snprintf(entry->htmlFile, sizeof entry->htmlFile, "%s.html", stem);
    std::snprintf(entry->xmlFile, sizeof entry->xmlFile, "%s.xml", stem);
    entry->state = state;
    entry->record = record;
    pointers.push_back(entry);
    catalogue.entries = pointers.data();
    catalogue.count = (uint16_t)pointers.size();
    return entry;
}

CurrentTempFolder::CurrentTempFolder() : previous_(std::filesystem::current_path().string()) {
    if (chdir(folder_.path().c_str()) != 0)
        throw std::runtime_error("cannot change to the temporary folder");
}

CurrentTempFolder::~CurrentTempFolder() {
    if (chdir(previous_.c_str()) != 0)
        std::abort();
}

std::string WithCrLf(const std::string &text) {
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}
