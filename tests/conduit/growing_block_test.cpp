// Heap blocks growing by doubling: from the first capacity until the bytes
// fit, nothing moved when they fit already, and a size past what memory can
// be addressed refused before anything is asked for.
#include "conduit/growing_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

TEST(GrowByDoubling, DoublesUntilTheBytesFitAndRefusesSizesPastAddressableMemory) {
    struct Case {
        size_t capacity; // 0: no block yet
        size_t needed;
        bool grown;
        size_t after;
    };
    const Case cases[] = {
        {0, 1, true, 4096},      {0, 4097, true, 8192},       {100, 100, true, 100},           {100, 101, true, 200},
        {100, 1000, true, 1600}, {100, SIZE_MAX, false, 100}, {0, SIZE_MAX / 2 + 2, false, 0},
    };
    for (const Case &c : cases) {
        char *bytes = c.capacity > 0 ? static_cast<char *>(std::malloc(c.capacity)) : nullptr;
        if (bytes != nullptr)
            std::memset(bytes, 'k', c.capacity);
        size_t capacity = c.capacity;
        EXPECT_EQ(GrowByDoubling(&bytes, &capacity, c.needed, 4096), c.grown) << c.capacity << " to " << c.needed;
        EXPECT_EQ(capacity, c.after) << c.capacity << " to " << c.needed;
        if (c.capacity > 0) {
            EXPECT_EQ(bytes[c.capacity - 1], 'k') << "the bytes held are kept";
        }
        std::free(bytes);
    }
}

} // namespace
