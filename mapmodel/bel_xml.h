// The Zavezazev XML files of the maps converted in a run, written from their
// models at the end of the run.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue.h"
#include "pages/text_buffer.h"

#include <cstddef>
#include <cstdint>

const size_t XML_BUFFER_SIZE = 10000; // the first capacity; the text grows beyond it

// Replaces the text with the XML of the model in slot, which must exist.
void FormatBelXml(TextBuffer *text, int32_t slot);

// Writes one XML file for each map of the final catalogue that was converted
// in this run, from the map's own slot, into the current directory (the data
// folder). Maps found on the desktop and maps given up or refused get none.
// RESULT_OK or RESULT_QUIT.
StepResult WriteBelXmlFiles(const Catalogue *catalogue);
