// The longest DLP message the handheld takes, whatever carries it: a record
// of 64 KiB with its DLP headers. A longer one is refused before anything is
// kept of it.
#pragma once

#include <cstdint>

const uint32_t MAX_MESSAGE_SIZE = 0x10000 + 16;
