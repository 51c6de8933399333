// The HotSync log as a person reads it on a terminal.
#pragma once

#include <cstdint>
#include <cstdio>

// One entry: the session's start and end marked, every line of a multi-line
// entry on a line of its own.
void PrintLogEntry(FILE *out, int32_t activity, const char *text);
