// The HotSync log as a person reads it on a terminal.
#pragma once

#include "terminal_text.h"

#include <cstdint>
#include <cstdio>

// One entry: the session's start and end marked with "-- ", every other
// entry with its control bytes escaped and its texts in the locale's
// character set. The conduit's own line breaks start lines indented under
// the entry's first, so that no entry can print a line of the session's own;
// a line that names a map shows a line break of its name or author as \n.
void PrintLogEntry(FILE *out, const LocaleCharset &charset, int32_t activity, const char *text);
