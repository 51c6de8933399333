// A limit on the bytes the conduit may write in one HotSync, for a host that
// takes HotSyncs from peers it cannot trust to be modest: once the bytes
// written (into files of every kind: pictures, pages, XML files, the journal)
// would pass it, that write and every one after fail with EDQUOT, as when a
// disk quota is reached, and the conduit reports the maps it could not store. What the
// library held is never touched by it: a write that fails replaces nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// From now on at most limit bytes may be written, counted from zero; 0 for
// no limit (as a program starts).
void LimitWrittenBytes(uint64_t limit);
// True when a write was refused for the limit since it was set.
bool WrittenBytesLimitReached(void);
// Counts a write of size bytes; false (errno EDQUOT) when it would pass the
// limit, and is then not to be done.
bool TakeWrittenBytes(size_t size);
