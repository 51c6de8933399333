// The HotSync log: one operation that adds an entry (ordinal 52 of HSLOG20.dll
// on Windows; kept in memory by the Linux stand-in for the host to show).
#pragma once

#include <cstdint>

extern "C" {

// Activity codes of the entries the conduit adds.
const int32_t LOG_TEXT = -1;
const int32_t LOG_SYNC_START = 19;
const int32_t LOG_SYNC_DONE = 20;
const int32_t LOG_SYNC_FAILED = 21;
const int32_t LOG_ERROR = 22;

// Adds one entry; the conduit always passes 0 for the time-stamp flag.
int32_t LogAddEntry(const char *text, int32_t activity, uint8_t timeStamp);
}
