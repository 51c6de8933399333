// The creation date of the pages: English names, two-digit fields, the
// 12-hour clock with lower-case am and pm, and no time-zone shift.
#include "pages/creation_date.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(FormatCreationDate, ShowsTheHandheldClockInEnglish) {
    struct Case {
        uint32_t created;
        const char *date;
    };
    const Case cases[] = {
        {0, "Thursday, January 01, 1970 at 12:00 am"},
        {30 * 60, "Thursday, January 01, 1970 at 12:30 am"},
        {12 * 3600, "Thursday, January 01, 1970 at 12:00 pm"},
        {13 * 3600 + 59, "Thursday, January 01, 1970 at 01:00 pm"},
        {1008083220, "Tuesday, December 11, 2001 at 03:07 pm"},
        {983739900, "Sunday, March 04, 2001 at 09:05 pm"},
        {951868799, "Tuesday, February 29, 2000 at 11:59 pm"},
        {1735646340, "Tuesday, December 31, 2024 at 11:59 am"},
        {946598400, "Friday, December 31, 1999 at 12:00 am"},
        {4294967295u, "Sunday, February 07, 2106 at 06:28 am"},
    };
    for (const Case &c : cases) {
        char date[DATE_TEXT_SIZE];
        FormatCreationDate(c.created, date);
        EXPECT_STREQ(date, c.date) << c.created;
    }
}

TEST(FormatCreationDate, IgnoresTheDesktopsTimeZone) {
    const char *saved = std::getenv("TZ");
    std::string previous = saved != nullptr ? saved : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    char date[DATE_TEXT_SIZE];
    FormatCreationDate(30 * 60, date);
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_STREQ(date, "Thursday, January 01, 1970 at 12:30 am");
}

} // namespace
