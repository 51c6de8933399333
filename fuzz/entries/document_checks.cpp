// The document checks. What a parser reports for an attribute value follows
// XML's rules: line ends become line feeds, then line feeds and tabs become
// blanks; the bytes of the handheld's 8-bit texts are characters of code page
// 1252 (the five it leaves undefined as the Latin-1 characters of the same
// value), converted here with iconv.
#include "fuzz/entries/document_checks.h"

#include "mapmodel/bel_model.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <iconv.h>
#include <set>

namespace {

// ---- XML -----------------------------------------------------------------

void AppendUtf8(std::string *text, unsigned codePoint) {
    if (codePoint < 0x80) {
        *text += (char)codePoint;
    } else if (codePoint < 0x800) {
        *text += (char)(0xC0 | codePoint >> 6);
        *text += (char)(0x80 | (codePoint & 0x3F));
    } else {
        *text += (char)(0xE0 | codePoint >> 12);
        *text += (char)(0x80 | (codePoint >> 6 & 0x3F));
        *text += (char)(0x80 | (codePoint & 0x3F));
    }
}

// One byte from 128 up as UTF-8, by the system's code page 1252 table.
void AppendWindowsCharacter(std::string *text, unsigned char byte) {
    static iconv_t converter = iconv_open("UTF-8", "CP1252");
    char in[1] = {(char)byte};
    char out[8];
    char *inAt = in, *outAt = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (converter != (iconv_t)-1 && iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != (size_t)-1)
        text->append(out, (size_t)(outAt - out));
    else
        AppendUtf8(text, byte); // undefined in code page 1252: the Latin-1 character
}

// The value a parser must report for a text the conduit put into an
// attribute: control characters that XML cannot hold as "?".
std::string ParsedValue(const char *typed) {
    std::string value;
    for (const unsigned char *at = (const unsigned char *)typed; *at != 0; ++at) {
        unsigned char c = *at;
        if (c == '\r' && at[1] == '\n')
            continue; // one line end
        if (c == '\t' || c == '\n' || c == '\r')
            value += ' ';
        else if (c < 0x20)
            value += '?';
        else if (c < 0x80)
            value += (char)c;
        else
            AppendWindowsCharacter(&value, c);
    }
    return value;
}

std::string Attribute(xmlNode *element, const char *name, bool *present) {
    xmlChar *value = xmlGetProp(element, (const xmlChar *)name);
    *present = value != nullptr;
    std::string text = value != nullptr ? (const char *)value : "";
    xmlFree(value);
    return text;
}

bool CheckAttribute(xmlNode *element, const char *name, const std::string &expected, std::string *problem) {
    bool present;
    std::string value = Attribute(element, name, &present);
    if (present && value == expected)
        return true;
    *problem = std::string("XML: <") + (const char *)element->name + "> " + name + " reads \"" + value +
               "\", not \"" + expected + "\"";
    return false;
}

xmlNode *NextElement(xmlNode *node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

bool IsElement(xmlNode *node, const char *name) {
    return node != nullptr && std::strcmp((const char *)node->name, name) == 0;
}

bool CheckNodeElement(xmlNode *element, const BelNode *node, std::string *problem) {
    return CheckAttribute(element, "text", ParsedValue(node->text), problem) &&
           CheckAttribute(element, "id", std::to_string(node->id), problem) &&
           CheckAttribute(element, "x", std::to_string(node->x), problem) &&
           CheckAttribute(element, "y", std::to_string(node->y), problem);
}

bool CheckRelationElement(xmlNode *element, const BelRelation *relation, std::string *problem) {
    return CheckAttribute(element, "text", ParsedValue(relation->text), problem) &&
           CheckAttribute(element, "id", std::to_string(relation->id), problem) &&
           CheckAttribute(element, "sourceId", std::to_string(relation->sourceId), problem) &&
           CheckAttribute(element, "targetId", std::to_string(relation->targetId), problem);
}

bool CheckModelElement(xmlNode *model, int32_t slot, std::string *problem) {
    const BelModel *bel = &ModelSlots.bel[slot];
    if (!CheckAttribute(model, "name", ParsedValue(ModelSlots.title[slot]), problem) ||
        !CheckAttribute(model, "creator", ParsedValue(ModelSlots.author[slot]), problem))
        return false;
    xmlNode *child = NextElement(model->children);
    for (int32_t i = 0; i < bel->nodeCount; ++i, child = NextElement(child->next)) {
        if (!IsElement(child, "Node")) {
            *problem = "XML: node " + std::to_string(i) + " missing";
            return false;
        }
        if (!CheckNodeElement(child, &bel->nodes[i], problem))
            return false;
    }
    for (int32_t k = 0; k < bel->relationCount; ++k, child = NextElement(child->next)) {
        if (!IsElement(child, "Relation")) {
            *problem = "XML: relation " + std::to_string(k + 1) + " missing";
            return false;
        }
        if (!CheckRelationElement(child, &bel->relations[k], problem))
            return false;
    }
    if (child != nullptr) {
        *problem = "XML: an element more than the model has";
        return false;
    }
    return true;
}

// ---- Pages ---------------------------------------------------------------

const std::set<std::string> PAGE_TAGS = {"!--", "!DOCTYPE", "HTML",  "HEAD", "TITLE", "META", "BODY",
                                         "H3",  "I",        "BR",    "IMG",  "HR",    "TABLE", "TR",
                                         "TD",  "TH",       "A",     "CENTER"};

const char ELEMENT_LINE_BREAK[] = "<BR>\n      ";

// The converted text as a browser shows it (a non-breaking blank as a blank);
// false when it holds markup or a reference the conversion never makes.
bool DecodeHtml(const std::string &converted, bool elementContent, std::string *shown) {
    struct Reference {
        const char *text;
        char shows;
    };
    const Reference references[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", ' '}};
    shown->clear();
    for (size_t at = 0; at < converted.size();) {
        char c = converted[at];
        if (c == '&') {
            bool known = false;
            for (const Reference &reference : references) {
                size_t length = std::strlen(reference.text);
                if (converted.compare(at, length, reference.text) == 0 && (elementContent || reference.shows != ' ')) {
                    *shown += reference.shows;
                    at += length;
                    known = true;
                    break;
                }
            }
            if (!known)
                return false;
        } else if (c == '<' || c == '>' || c == '"') {
            if (!elementContent || converted.compare(at, sizeof ELEMENT_LINE_BREAK - 1, ELEMENT_LINE_BREAK) != 0)
                return false;
            *shown += '\n';
            at += sizeof ELEMENT_LINE_BREAK - 1;
        } else {
            *shown += c;
            ++at;
        }
    }
    return true;
}

// What the page must show of a typed text: in element content a carriage
// return breaks the line as a line feed does, and a tab shows as four blanks.
std::string ShownText(const char *typed, bool elementContent) {
    std::string shown;
    for (const char *at = typed; *at != '\0'; ++at) {
        if (elementContent && *at == '\r')
            shown += '\n';
        else if (elementContent && *at == '\t')
            shown += "    ";
        else
            shown += *at;
    }
    return shown;
}

// The text between before (searched from *at) and the next after; *at moves
// past it. False when either is missing.
bool TakeBetween(const std::string &page, size_t *at, const std::string &before, const std::string &after,
                 std::string *between) {
    size_t start = page.find(before, *at);
    if (start == std::string::npos)
        return false;
    start += before.size();
    size_t end = page.find(after, start);
    if (end == std::string::npos)
        return false;
    *between = page.substr(start, end - start);
    *at = end + after.size();
    return true;
}

bool CheckShown(const std::string &converted, const char *typed, bool elementContent, const std::string &where,
                std::string *problem) {
    std::string shown;
    if (!DecodeHtml(converted, elementContent, &shown)) {
        *problem = where + ": markup in \"" + converted + "\"";
        return false;
    }
    if (shown != ShownText(typed, elementContent)) {
        *problem = where + ": shows \"" + shown + "\" for \"" + typed + "\"";
        return false;
    }
    return true;
}

bool CheckNameByAuthor(const std::string &page, size_t *at, const std::string &open, const std::string &close,
                       const CatalogueEntry *entry, bool elementContent, std::string *problem) {
    std::string name, author;
    if (!TakeBetween(page, at, open + "\"", "\" by ", &name) || !TakeBetween(page, at, "", close, &author)) {
        *problem = "page: no " + open + " of name and author";
        return false;
    }
    return CheckShown(name, entry->name, elementContent, open + " name", problem) &&
           CheckShown(author, entry->author, elementContent, open + " author", problem);
}

} // namespace

bool CheckBelXml(const std::string &xml, int32_t slot, std::string *problem) {
    xmlDoc *document = xmlReadMemory(xml.data(), (int)xml.size(), "model.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        const xmlError *error = xmlGetLastError();
        *problem = "XML not well-formed: " + std::string(error != nullptr && error->message != nullptr
                                                             ? error->message
                                                             : "(no message)");
        return false;
    }
    xmlNode *root = xmlDocGetRootElement(document);
    xmlNode *model = root != nullptr ? NextElement(root->children) : nullptr;
    bool good = IsElement(root, "veltxml") && IsElement(model, "model") && NextElement(model->next) == nullptr;
    if (!good)
        *problem = "XML: not one <model> in <veltxml>";
    good = good && CheckModelElement(model, slot, problem);
    xmlFreeDoc(document);
    return good;
}

bool CheckPageTags(const std::string &page, std::string *problem) {
    for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        size_t start = page[at + 1] == '/' ? at + 2 : at + 1;
        size_t end = page.find_first_of(" >\n", start);
        std::string tag = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (PAGE_TAGS.count(tag) == 0) {
            *problem = "page: a tag <" + tag + "> at " + std::to_string(at);
            return false;
        }
    }
    return true;
}

bool CheckMapPageTexts(const std::string &page, const CatalogueEntry *entry, std::string *problem) {
    size_t at = 0;
    return CheckNameByAuthor(page, &at, "<TITLE>", "</TITLE>\n", entry, false, problem) &&
           CheckNameByAuthor(page, &at, "<H3>", "</H3>\n", entry, true, problem);
}

bool CheckIndexPageTexts(const std::string &page, const Catalogue *catalogue, std::string *problem) {
    size_t at = 0;
    for (uint16_t i = 0; i < catalogue->count; ++i) {
        const CatalogueEntry *entry = catalogue->entries[i];
        std::string file, name, author;
        std::string where = "index row " + std::to_string(i);
        if (!TakeBetween(page, &at, "<TD><A HREF=\"Data/", "\">", &file) ||
            !TakeBetween(page, &at, "", "</A></TD>\n            <TD>", &name) ||
            !TakeBetween(page, &at, "", "</TD>\n", &author)) {
            *problem = where + " missing";
            return false;
        }
        if (!CheckShown(file, entry->htmlFile, false, where + " link", problem) ||
            !CheckShown(name, entry->name, true, where + " name", problem) ||
            !CheckShown(author, entry->author, true, where + " author", problem))
            return false;
    }
    return true;
}
