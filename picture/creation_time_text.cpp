// The "Creation Time" text of a map file.
#include "picture/creation_time_text.h"

#include <png.h>

#include <cstring>

void WriteZoneField(char *dateText, float tzHours) {
    char *zone = dateText + std::strlen(dateText) - 5;
    float h = tzHours;
    if (h > 0) {
        zone[0] = '+';
    } else {
        zone[0] = '-';
        h = -h;
    }
    zone[1] = '0';
    if (h >= 10) {
        zone[1] = '1';
        h -= 10;
    }
    float whole = (float)(int)h;
    zone[2] = (char)('0' + (int)whole);
    float fraction = h - whole;
    zone[3] = fraction != 0 ? (char)(int)(fraction * 10 + 48) : '0';
    zone[4] = '0';
}

long LocalOffsetSeconds(time_t moment) {
    const struct tm *found = std::localtime(&moment);
    if (found == nullptr)
        return 0;
    struct tm local = *found;
    found = std::gmtime(&moment);
    if (found == nullptr)
        return 0;
    struct tm utc = *found;
    // The two broken-down times are at most a day apart.
    long days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year)
        days = local.tm_year > utc.tm_year ? 1 : -1;
    return ((days * 24 + (local.tm_hour - utc.tm_hour)) * 60 + (local.tm_min - utc.tm_min)) * 60 +
           (local.tm_sec - utc.tm_sec);
}

bool MakeCreationTimeText(uint32_t created, float tzHours, time_t runTime,
                          char text[CREATION_TIME_TEXT_SIZE]) {
    time_t utc = (time_t)created - (time_t)LocalOffsetSeconds(runTime);
    png_time brokenDown;
    png_convert_from_time_t(&brokenDown, utc);
    if (png_convert_to_rfc1123_buffer(text, &brokenDown) == 0)
        return false;
    WriteZoneField(text, tzHours);
    return true;
}
