// Laying a described map out as the handheld stores it: the bytes of one
// record of "VeltrinDB", in the layout of MapRecord.
#pragma once

#include "tools/handheld_description.h"

#include <vector>

// The record of a map as ParseHandheldDescription accepts it: RecordLength(map) bytes, cut short or padded with
// zero bytes where a length was given, with the map's patches written over it.
std::vector<unsigned char> MakeMapRecordBytes(const MapDescription &map);
