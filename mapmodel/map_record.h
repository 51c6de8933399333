// Turning a handheld record into a MapData, with its validation rules.
#pragma once

#include "conduit/status.h"
#include "mapmodel/map_data.h"

#include <cstddef>

// Error numbers of a refused record.
const int32_t RECORD_BAD_NAME = -65535;
const int32_t RECORD_BAD_AUTHOR = -65536;
const int32_t RECORD_TOO_MANY_NODES = -65537;

void ClearMapData(MapData *map);

// Validates the record and fills the cleared map; RESULT_OK or RESULT_NEXT_MAP
// with ErrorNumber set to the reason.
StepResult ParseMapRecord(const MapRecord *record, MapData *map);

// Zeroes the read buffer past a record of the given length, so that a record
// shorter than its node count needs reads as zeros rather than as what an
// earlier record left there.
void ClearRecordTail(unsigned char *buffer, size_t recordLength);

// A big-endian 16-bit or 32-bit field of a record, in desktop byte order.
uint16_t RecordWord(const uint8_t field[2]);
uint32_t RecordDWord(const uint8_t field[4]);
