// Handheld descriptions that the folder HotSync tests and the live HotSync
// tests both sync (in veltrin-handheld's description format).
#pragma once

#include <string>

// The sample handheld, examples/sample-maps.txt.
std::string SampleMaps();

// "Cats" by Bob: two nodes and a labelled link.
extern const char CATS[];
// Small maps of their own authors and creation times: "Dogs" by Al and
// "Fish" by Kim of one node each, "Ants" by Zoe and "Owls" by Ann of two
// nodes and a labelled link.
extern const char DOGS[];
extern const char FISH[];
extern const char ANTS[];
extern const char OWLS[];
// A map whose name, author, node texts and labels hold markup, quotes,
// ampersands, control characters and the handheld's 8-bit characters, in
// the description's escapes: \xHH is the byte of that value (0x01 and 0x1f
// are control characters; 0xe9, 0x80, 0x85, 0x9d and 0xff are characters of
// the handheld's code page 1252: e acute, the euro sign, the ellipsis, a byte
// the code page leaves undefined, y diaeresis).
extern const char HOSTILE_TEXTS[];
