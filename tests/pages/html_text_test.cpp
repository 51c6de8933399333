// The HTML conversion of user texts: the replacement table of both modes, and
// the room rule that keeps the terminating NUL inside the caller's buffer.
#include "conduit/status.h"
#include "pages/html_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Conversion {
    int status;
    std::string text;    // the destination after the call
    bool guardIntact;    // nothing written past the room given
};

// Converts source behind the text "ab" in a buffer that has exactly room bytes
// after it, followed by guard bytes.
Conversion Convert(const std::string &source, int mode, size_t room) {
    const std::string prefix = "ab";
    std::vector<char> buffer(prefix.size() + room + 16, 'Z');
    std::memcpy(buffer.data(), prefix.c_str(), prefix.size() + 1);
    Conversion result;
    result.status = ConvertForHtml(source.c_str(), buffer.data(), room, mode);
    result.text = buffer.data();
    result.guardIntact = std::string(buffer.end() - 16, buffer.end()) == std::string(16, 'Z');
    return result;
}

TEST(ConvertForHtml, ReplacesByTheTableOfEachMode) {
    struct Case {
        const char *source;
        int mode;
        const char *appended;
    };
    const Case cases[] = {
        {"one two", HTML_TEXT, "one two"},
        {"a  b", HTML_TEXT, "a&nbsp; b"},
        {"end   ", HTML_TEXT, "end&nbsp;&nbsp; "},
        {" ", HTML_TEXT, " "},
        {"\t", HTML_TEXT, "&nbsp;&nbsp;&nbsp;&nbsp;"},
        {"a\nb", HTML_TEXT, "a<BR>\n      b"},
        {"\r\n", HTML_TEXT, "<BR>\n      <BR>\n      "},
        {"\"&<>", HTML_TEXT, "&quot;&amp;&lt;&gt;"},
        {"Caf\xe9 \xff", HTML_TEXT, "Caf\xe9 \xff"},
        {"a  b\t\r\n", HTML_ATTRIBUTE, "a  b\t\r\n"},
        {"\"&<>", HTML_ATTRIBUTE, "&quot;&amp;&lt;&gt;"},
        {"Caf\xe9 \xff", HTML_ATTRIBUTE, "Caf\xe9 \xff"},
        {"x  \"y\"\t", 7, "x  &quot;y&quot;\t"}, // any other mode is the attribute mode
        {"", HTML_TEXT, ""},
    };
    for (const Case &c : cases) {
        Conversion result = Convert(c.source, c.mode, 200);
        EXPECT_EQ(result.status, RESULT_OK) << c.source;
        EXPECT_EQ(result.text, std::string("ab") + c.appended) << c.source;
    }
}

TEST(ConvertForHtml, StopsWhereTheRoomEndsAndKeepsWhatFitted) {
    struct Case {
        const char *source;
        int mode;
        size_t room;
        int status;
        const char *appended;
    };
    const Case cases[] = {
        {"x", HTML_TEXT, 1, RESULT_NEXT_MAP, ""},
        {"", HTML_ATTRIBUTE, 1, RESULT_OK, ""},
        {"ab", HTML_ATTRIBUTE, 2, RESULT_NEXT_MAP, "a"},
        {"ab", HTML_ATTRIBUTE, 3, RESULT_OK, "ab"},
        {"\"", HTML_ATTRIBUTE, 7, RESULT_OK, "&quot;"},
        {"\"\"", HTML_ATTRIBUTE, 7, RESULT_NEXT_MAP, "&quot;"},
        {"\"", HTML_TEXT, 6, RESULT_NEXT_MAP, ""},
        {"a  ", HTML_TEXT, 8, RESULT_NEXT_MAP, "a&nbsp;"},
        {"a  ", HTML_TEXT, 9, RESULT_OK, "a&nbsp; "},
        {"\t", HTML_TEXT, 24, RESULT_NEXT_MAP, ""},
        {"\t", HTML_TEXT, 25, RESULT_OK, "&nbsp;&nbsp;&nbsp;&nbsp;"},
        {"\n", HTML_TEXT, 12, RESULT_OK, "<BR>\n      "},
    };
    for (const Case &c : cases) {
        Conversion result = Convert(c.source, c.mode, c.room);
        EXPECT_EQ(result.status, c.status) << c.source << " in " << c.room;
        EXPECT_EQ(result.text, std::string("ab") + c.appended) << c.source << " in " << c.room;
        EXPECT_TRUE(result.guardIntact) << c.source << " in " << c.room;
    }
}

} // namespace
