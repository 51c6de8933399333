// Writing the scenes of the GDI reference tier as text: per scene its name and
// how closely it must match, then its measured values and its bitmaps, one
// picture row per line. The same writer runs on both sides (the real GDI under
// Wine and our stand-in), so the two dumps can be compared line by line.
//
//   scene <name> <exact|text|map>
//   value <label> <number>...
//   note <label> <text>              (information; only the reference writes it)
//   bitmap <label> <width> <height>
//   <one line per row, top row first: '#' black, '.' white>
//   end
#pragma once

#include "platform/win_gdi.h"

#include <cstdio>
#include <string>

struct SceneDump {
    FILE *out;
    HDC dc; // the memory context the scenes draw with; bitmaps are read through it
};

void BeginScene(SceneDump *dump, const std::string &name, const char *kind);
void DumpValue(SceneDump *dump, const std::string &label, long value);
void DumpSize(SceneDump *dump, const std::string &label, const SIZE &size);
void DumpRect(SceneDump *dump, const std::string &label, const RECT &rect);
void DumpNote(SceneDump *dump, const std::string &label, const std::string &text);
// The bitmap's dimensions and pixels as GetDIBits gives them, with the colour
// table it reports. The bitmap must not be selected into dump->dc.
void DumpBitmap(SceneDump *dump, const std::string &label, HBITMAP bitmap);
// Rows already read out (top row first), as the map renderer leaves them.
void DumpRows(SceneDump *dump, const std::string &label, int width, int height,
              unsigned char *const *rows);
void EndScene(SceneDump *dump);

// A label that can stand as one word in the dump: letters, digits and '-'
// stay, every other byte becomes \xNN.
std::string LabelFor(const char *text);
