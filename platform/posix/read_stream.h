// Opening a file for reading without ever waiting: a named pipe or a device
// found where a file is expected opens at once and reads as empty (or as what
// it holds), instead of waiting for a writer that never comes.
#pragma once

#include <cstdio>

// As fopen(path, "rb"); null with errno on failure.
FILE *OpenReadStream(const char *path);
