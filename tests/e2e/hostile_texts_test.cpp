// A map whose name, author, node texts and labels hold markup, quotes,
// ampersands, control characters and the handheld's 8-bit characters, synced
// through the real veltrin-sync: the XML file is well-formed and holds the
// texts as a reader can take them, the pages show the texts as typed and no
// markup of theirs, and a second HotSync knows the map by its PNG file.
#include "platform/hotsync_log.h"
#include "support/handheld_descriptions.h"
#include "support/sync_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Names;

const Names FILES = {"bCafbQONeili.html", "bCafbQONeili.png", "bCafbQONeili.xml"};

const char XML[] =
    "<veltxml>\r\n"
    "<model class = \"zavezazev.model.concept.conceptualModel\"\r\n"
    "   name = \"&lt;b&gt;Caf&#233;&lt;/b&gt; &amp; &quot;Q&quot;? by O'Neil &lt;i&gt;&#8364;\t\""
    "   creator = \"O'Neil &lt;i&gt;&#8364;\t\">\r\n"
    "   <Node class = \"zavezazev.model.concept.conceptualNode\"\r\n"
    "      text = \"a&amp;b &lt;c&gt;\"   id = \"0\"   x = \"10\"   y = \"10\">\r\n"
    "   </Node>\r\n"
    "   <Node class = \"zavezazev.model.concept.conceptualNode\"\r\n"
    "      text = \"&quot;x&quot;\x7f&#157;&#255;\"   id = \"1\"   x = \"60\"   y = \"10\">\r\n"
    "   </Node>\r\n"
    "   <Relation class = \"zavezazev.model.concept.conceptualRelation\"\r\n"
    "      text = \"?&lt;&amp;&gt;&#8230;\"   id = \"101\"   sourceId = \"0\"   targetId = \"1\">\r\n"
    "   </Relation>\r\n"
    "   <Relation class = \"zavezazev.model.concept.conceptualRelation\"\r\n"
    "      text = \" \"   id = \"102\"   sourceId = \"1\"   targetId = \"0\">\r\n"
    "   </Relation>\r\n"
    "</model>\r\n"
    "</veltxml>";

// The page's lines that carry the name and author, byte for byte.
const char TITLE_LINE[] = "   <TITLE>\"&lt;b&gt;Caf\xe9&lt;/b&gt; &amp; &quot;Q&quot;\x01\" by O'Neil &lt;i&gt;\x80\t"
                          "</TITLE>\r\n";
const char HEADING_LINE[] = "   <H3>\"&lt;b&gt;Caf\xe9&lt;/b&gt; &amp; &quot;Q&quot;\x01\" by O'Neil &lt;i&gt;\x80"
                            "&nbsp;&nbsp;&nbsp;&nbsp;</H3>\r\n";
const char PICTURE_LINE[] = "   <IMG SRC=\"bCafbQONeili.png\" BORDER=\"1\" ALT=\"&lt;b&gt;Caf\xe9&lt;/b&gt; &amp; "
                            "&quot;Q&quot;\x01\">\r\n";
const char INDEX_ROW[] = "         <TR ALIGN=\"left\">\n"
                         "            <TD><A HREF=\"Data/bCafbQONeili.html\">&lt;b&gt;Caf\xe9&lt;/b&gt; &amp; "
                         "&quot;Q&quot;\x01</A></TD>\n"
                         "            <TD>O'Neil &lt;i&gt;\x80&nbsp;&nbsp;&nbsp;&nbsp;</TD>\n"
                         "            <TD>Wednesday, November 02, 2005 at 07:45 pm</TD>\n"
                         "         </TR>\n";

// What xmllint's HTML parser reads in a page, in UTF-8: a page without a
// character set is Latin-1 to it (0x80 is U+0080), a non-breaking blank is
// U+00A0, and it leaves the control character 0x01 out of element content
// (not out of attribute values).
std::string ReadInPage(const std::string &page, const std::string &path) {
    std::string output;
    int status = RunCommand("(xmllint --html --xpath " + ShellQuote(path) + " " + ShellQuote(page) + " 2>/dev/null)",
                            &output);
    EXPECT_EQ(status, 0) << path << " in " << page;
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

const char SHOWN_NAME[] = "<b>Caf\xc3\xa9</b> & \"Q\"";
const char SHOWN_AUTHOR[] = "O'Neil <i>\xc2\x80\xc2\xa0\xc2\xa0\xc2\xa0\xc2\xa0";

class HostileTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.MakeHandheld(HOSTILE_TEXTS);
        SyncResult result = sandbox.Sync();
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        ASSERT_EQ(result.log.back(), (LoggedEntry{LOG_SYNC_DONE, "Veltrin Win conduit 1.0.2"}));
        ASSERT_EQ(SyncSandbox::FilesIn(sandbox.data()), FILES);
    }
    std::string page() const { return sandbox.data() + "/bCafbQONeili.html"; }
    std::string index() const { return sandbox.app() + "/View your Veltrins.html"; }
    SyncSandbox sandbox;
};

TEST_F(HostileTextsTest, TheXmlFileIsWellFormedWithTheTextsAsReferences) {
    std::string xml = sandbox.data() + "/bCafbQONeili.xml";
    EXPECT_EQ(ReadWholeFile(xml), XML);
    std::string output;
    EXPECT_EQ(RunCommand("xmllint --noout " + ShellQuote(xml), &output), 0) << output;
}

TEST_F(HostileTextsTest, ThePagesShowTheTextsAsTypedAndNoMarkupOfTheirs) {
    std::string mapPage = ReadWholeFile(page());
    for (const char *line : {TITLE_LINE, HEADING_LINE, PICTURE_LINE})
        EXPECT_NE(mapPage.find(line), std::string::npos) << line;
    EXPECT_NE(ReadWholeFile(index()).find(INDEX_ROW), std::string::npos);

    EXPECT_EQ(ReadInPage(page(), "string(//h3)"), std::string("\"") + SHOWN_NAME + "\" by " + SHOWN_AUTHOR);
    EXPECT_EQ(ReadInPage(page(), "string(//img[@border]/@alt)"), std::string(SHOWN_NAME) + "\x01");
    EXPECT_EQ(ReadInPage(index(), "string(//td/a)"), SHOWN_NAME);
    EXPECT_EQ(ReadInPage(index(), "string(//tr[2]/td[2])"), SHOWN_AUTHOR);
    // The only elements are the pages' own: no <b> at all, and the one <i>
    // of the creation date on the map page and the two of the credits on
    // the index page.
    EXPECT_EQ(ReadInPage(page(), "count(//b)"), "0");
    EXPECT_EQ(ReadInPage(page(), "count(//i)"), "1");
    EXPECT_EQ(ReadInPage(index(), "count(//b)"), "0");
    EXPECT_EQ(ReadInPage(index(), "count(//i)"), "2");
}

// The map converted again is told by its PNG file's identity to be the same
// map: its older copy is replaced, not kept beside it as another map.
TEST_F(HostileTextsTest, ASecondHotSyncKnowsTheMapByItsPicture) {
    SyncResult again = sandbox.Sync();
    EXPECT_EQ(again.exitStatus, 0) << again.output;
    EXPECT_EQ(again.log, (std::vector<LoggedEntry>{{LOG_SYNC_START, ""},
                                                   {LOG_TEXT, "Veltrin Win conduit 1.0.2 starting FAST Sync."},
                                                   {LOG_SYNC_DONE, "Veltrin Win conduit 1.0.2"}}));
    EXPECT_EQ(SyncSandbox::FilesIn(sandbox.data()),
              (Names{"bCafbQONeil1.html", "bCafbQONeil1.png", "bCafbQONeil1.xml"}));
}

} // namespace
