// The local time zone as Windows describes it; the conduit reads only the
// standard bias. The Linux build takes it from the C library's zone data, so
// the TZ variable decides it.
#pragma once

#include "platform/win_base.h"

#ifndef _WIN32
struct TIME_ZONE_INFORMATION {
    LONG Bias; // minutes west of UTC of standard time: UTC = local time + Bias
};
typedef TIME_ZONE_INFORMATION *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
#endif
