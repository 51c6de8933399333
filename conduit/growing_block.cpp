// Growth by doubling, with every size checked before it is asked for.
#include "conduit/growing_block.h"

#include <cstdint>
#include <cstdlib>

bool GrowByDoubling(char **bytes, size_t *capacity, size_t needed, size_t firstCapacity) {
    size_t grown = *capacity > 0 ? *capacity : firstCapacity;
    if (grown == 0)
        return false;
    while (grown < needed) {
        if (grown > SIZE_MAX / 2)
            return false;
        grown *= 2;
    }
    if (grown == *capacity)
        return true;
    char *moved = static_cast<char *>(std::realloc(*bytes, grown));
    if (moved == nullptr)
        return false;
    *bytes = moved;
    *capacity = grown;
    return true;
}
