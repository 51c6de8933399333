// Checks of the documents the conduit builds, made without the conduit's own
// conversion code: the XML is parsed with libxml2 and its values compared
// with the model's texts as a reader of the file must see them; the pages'
// markup may hold only the conduit's own tags, and their user texts, decoded,
// must read as typed.
#pragma once

#include "desktop/catalogue.h"

#include <cstdint>
#include <string>

// The XML text of the model in slot: well-formed, one element per node and
// relation, and every value as the map holds it.
bool CheckBelXml(const std::string &xml, int32_t slot, std::string *problem);

// Every "<" of the page begins one of the tags the pages are made of.
bool CheckPageTags(const std::string &page, std::string *problem);

// The title and the heading of the map page of entry show its name and author.
bool CheckMapPageTexts(const std::string &page, const CatalogueEntry *entry, std::string *problem);

// The rows of the index page show the catalogue's names and authors in order.
bool CheckIndexPageTexts(const std::string &page, const Catalogue *catalogue, std::string *problem);
