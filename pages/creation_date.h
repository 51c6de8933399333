// The creation date of a map as the pages show it, in English whatever the
// user's locale: "Tuesday, December 11, 2001 at 03:07 pm".
#pragma once

#include <cstddef>
#include <cstdint>

const size_t DATE_TEXT_SIZE = 50;

// created counts seconds since 1970-01-01 of the handheld's clock, which keeps
// local time without a zone; it is shown as that wall-clock time, unshifted.
void FormatCreationDate(uint32_t created, char date[DATE_TEXT_SIZE]);
