// The four characters that would break the markup around a user text, and the
// entity references that stand for them there, in the pages and in the
// Zavezazev XML alike.
#pragma once

// The reference that stands for c, or null when c may stand for itself.
inline const char *MarkupEntity(char c) {
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}
