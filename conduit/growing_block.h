// Heap blocks that grow by doubling: the one growth of everything the conduit
// builds in memory without knowing its size beforehand, the texts of the
// pages and XML files and the listing of the desktop's files.
#pragma once

#include <cstddef>

// The block *bytes of *capacity bytes, or none (then it starts from
// firstCapacity), is doubled until it holds needed bytes; what it held is
// kept. False, with the block unchanged, when no such size fits in size_t or
// the memory can't be had.
bool GrowByDoubling(char **bytes, size_t *capacity, size_t needed, size_t firstCapacity);
