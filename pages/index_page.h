// The index page "View your Veltrins.html" in the application folder: one
// table row per map of the final catalogue, linking to the map's page.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue.h"
#include "pages/text_buffer.h"

#include <cstddef>

const size_t INDEX_BUFFER_SIZE = 40000; // the first capacity; the text grows beyond it
#define INDEX_PAGE_NAME "View your Veltrins.html"

// Rewrites the index page from the catalogue: changes to AppFolder for it and
// back to its data folder. RESULT_OK or RESULT_QUIT.
StepResult WriteIndexPage(const Catalogue *catalogue);

// Replaces the text with the index page. RESULT_OK, or RESULT_QUIT (reported)
// when the text could not grow to hold the page.
StepResult BuildIndexPage(TextBuffer *text, const Catalogue *catalogue);
