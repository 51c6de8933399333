// The Zavezazev XML file of a map converted in a run, written from its model
// as soon as the map's names are made, before its picture.
#pragma once

#include "conduit/status.h"
#include "pages/text_buffer.h"

#include <cstddef>
#include <cstdint>

const size_t XML_BUFFER_SIZE = 10000; // the first capacity; the text grows beyond it

// Replaces the text with the XML of the model in slot, which must exist.
void FormatBelXml(TextBuffer *text, int32_t slot);

// Writes the XML file of the model in slot under the slot's XML file name,
// into the current directory (the data folder), with text as its buffer
// (obtained here when it has no memory yet; the caller releases it).
// RESULT_OK or RESULT_NEXT_MAP after reporting it.
StepResult WriteBelXmlFile(TextBuffer *text, int32_t slot);
