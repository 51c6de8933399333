// The conversion of user texts for the XML file: ASCII as typed but for the
// markup characters, the handheld's 8-bit characters as references to the
// characters of code page 1252, control characters XML cannot hold as "?",
// and a destination that runs out of room.
#include "conduit/status.h"
#include "mapmodel/xml_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Converted(const char *source) {
    char destination[256];
    EXPECT_EQ(ConvertForXml(source, destination, sizeof destination), RESULT_OK) << source;
    return destination;
}

TEST(ConvertForXml, ReplacesWhatXmlCannotHoldAsItIs) {
    struct Case {
        const char *source;
        const char *expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Plain text, 'quoted' ~ [x] {y} 42%", "Plain text, 'quoted' ~ [x] {y} 42%"},
        {"a \"b\" & <c>", "a &quot;b&quot; &amp; &lt;c&gt;"},
        {"&amp;", "&amp;amp;"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"\x01\x08\x0b\x0c\x1b\x1f", "??????"},
        {"del\x7f", "del\x7f"},
        {"Caf\xe9", "Caf&#233;"},
        {"\xa0\xc4\xff", "&#160;&#196;&#255;"},
        {"\x80 5", "&#8364; 5"},
        {"\x85\x91quote\x92\x93\x94\x96\x97\x99", "&#8230;&#8216;quote&#8217;&#8220;&#8221;&#8211;&#8212;&#8482;"},
        {"\x8a\x8c\x8e\x9a\x9c\x9e\x9f", "&#352;&#338;&#381;&#353;&#339;&#382;&#376;"},
        {"\x82\x83\x84\x86\x87\x88\x89\x8b\x95\x98\x9b",
         "&#8218;&#402;&#8222;&#8224;&#8225;&#710;&#8240;&#8249;&#8226;&#732;&#8250;"},
        // The five bytes code page 1252 leaves undefined keep their value.
        {"\x81\x8d\x8f\x90\x9d", "&#129;&#141;&#143;&#144;&#157;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Converted(c.source), c.expected) << c.source;
}

TEST(ConvertForXml, StopsWhereTheRoomEndsAndKeepsWhatFitted) {
    struct Case {
        const char *source;
        size_t room;
        int status;
        const char *kept;
    };
    const Case cases[] = {
        {"", 1, RESULT_OK, ""},
        {"a", 1, RESULT_NEXT_MAP, ""},
        {"ab", 2, RESULT_NEXT_MAP, "a"},
        {"\x80", 8, RESULT_OK, "&#8364;"},
        {"\x80", 7, RESULT_NEXT_MAP, ""},
        {"x&y", 6, RESULT_NEXT_MAP, "x"},
        {"x&y", 8, RESULT_OK, "x&amp;y"},
    };
    for (const Case &c : cases) {
        char destination[16];
        std::memset(destination, 'Z', sizeof destination);
        EXPECT_EQ(ConvertForXml(c.source, destination, c.room), c.status) << c.source << " in " << c.room;
        EXPECT_STREQ(destination, c.kept) << c.source << " in " << c.room;
    }
    EXPECT_EQ(ConvertForXml("a", nullptr, 0), RESULT_NEXT_MAP);
}

} // namespace
