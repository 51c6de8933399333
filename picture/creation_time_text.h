// The "Creation Time" text of a map file: the map's creation time as an RFC
// 1123 date in UTC, its zone field carrying the desktop's time-zone hours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// libpng's date buffer: up to 26 characters and NUL, with room to spare.
const size_t CREATION_TIME_TEXT_SIZE = 29;

// Replaces the last five characters of dateText ("+0000") by the zone field
// made from tzHours: its sign, two hour digits, the tenths of the hour and '0'.
void WriteZoneField(char *dateText, float tzHours);

// Seconds east of UTC of the local time in effect at moment, from the C
// library's zone data (so the TZ variable decides it).
long LocalOffsetSeconds(time_t moment);

// The text for a map created at the handheld's wall-clock time created
// (seconds since 1970), turned into UTC with the offset in effect at runTime.
// False when the time cannot be written as a date.
bool MakeCreationTimeText(uint32_t created, float tzHours, time_t runTime,
                          char text[CREATION_TIME_TEXT_SIZE]);
