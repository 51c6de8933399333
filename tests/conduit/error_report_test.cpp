// The reporters' log lines, the one way a step fails, notices, and the bounds of the
// shared message buffer.
#include "conduit/error_report.h"
#include "platform/hotsync_log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class ErrorReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearLog();
        SetErrorMessage("");
        ErrorNumber = 0;
    }
};

TEST_F(ErrorReportTest, LogErrorAppendsTheNumberAndLogsTheLine) {
    struct Case {
        const char *message;
        int32_t number;
        const char *line;
    };
    const Case cases[] = {
        {"We can't count the Veltrins on the handheld.", 16387,
         "> We can't count the Veltrins on the handheld. (Err #16387)"},
        {"One of your Veltrins is invalid.", -65536, "> One of your Veltrins is invalid. (Err #-65536)"},
        {"Nothing to tell.", 0, "> Nothing to tell. (Err #0)"},
        {"Smallest.", INT32_MIN, "> Smallest. (Err #-2147483648)"},
    };
    for (const Case &c : cases) {
        ClearLog();
        SetErrorMessage(c.message);
        ErrorNumber = c.number;
        LogError();
        EXPECT_EQ(LoggedEntries(), (std::vector<LoggedEntry>{{LOG_ERROR, c.line}})) << c.message;
        EXPECT_STREQ(ErrorMessage, c.line + 2) << "the suffix stays in the message";
    }
}

TEST_F(ErrorReportTest, ASecondReportCarriesTheFirstSuffixToo) {
    SetErrorMessage("Trouble.");
    ErrorNumber = 5;
    LogError();
    LogError();
    EXPECT_EQ(LoggedEntries(), (std::vector<LoggedEntry>{{LOG_ERROR, "> Trouble. (Err #5)"},
                                                        {LOG_ERROR, "> Trouble. (Err #5) (Err #5)"}}));
}

TEST_F(ErrorReportTest, RepeatedReportsNeverRunPastTheBuffer) {
    SetErrorMessage(std::string(500, 'x').c_str());
    ErrorNumber = -65537;
    for (int i = 0; i < 40; ++i)
        LogError();
    EXPECT_EQ(std::strlen(ErrorMessage), ERROR_MESSAGE_SIZE - 1);
    std::vector<LoggedEntry> entries = LoggedEntries();
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(entries.back().text, "> " + std::string(ErrorMessage).substr(0, 509));
}

TEST_F(ErrorReportTest, AFailingStepReplacesTheMessageReportsItAndAnswersItsResult) {
    SetErrorMessage("An earlier failure.");
    EXPECT_EQ(FailStep(RESULT_NEXT_MAP, "We couldn't make the picture of this Veltrin.", 87), RESULT_NEXT_MAP);
    EXPECT_EQ(FailStep(RESULT_QUIT, "Find Failed", -3), RESULT_QUIT);
    EXPECT_EQ(ErrorNumber, -3);
    EXPECT_EQ(LoggedEntries(),
              (std::vector<LoggedEntry>{{LOG_ERROR, "> We couldn't make the picture of this Veltrin. (Err #87)"},
                                        {LOG_ERROR, "> Find Failed (Err #-3)"}}));
}

TEST_F(ErrorReportTest, NoticesAreLoggedPlainAndGatheredFailuresKeepTheirNumber) {
    SetErrorMessage("Attempting to repair the missing Data folder.");
    LogNotice(ErrorMessage);
    AppendErrorMessage("\nCannot lock upArrow.gif, a resource which is required for auto-repair");
    ErrorNumber = 2;
    EXPECT_EQ(FailGathered(RESULT_QUIT), RESULT_QUIT);
    EXPECT_EQ(LoggedEntries(),
              (std::vector<LoggedEntry>{{LOG_ERROR, "Attempting to repair the missing Data folder."},
                                        {LOG_ERROR, "> Attempting to repair the missing Data folder.\nCannot lock "
                                                    "upArrow.gif, a resource which is required for auto-repair (Err "
                                                    "#2)"}}));
}

TEST_F(ErrorReportTest, MapLinesNameTheMapAndAuthor) {
    LogMapSkipped("Cats", "Bob");
    LogRunStopped("Dogs", "Al");
    LogReportRequest();
    EXPECT_EQ(LoggedEntries(),
              (std::vector<LoggedEntry>{
                  {LOG_ERROR, "> This error occurred while converting \"Cats\" by Bob. We cannot convert this "
                              "Veltrin. We will continue with the next Veltrin (if any)."},
                  {LOG_ERROR, "> This error occurred while converting \"Dogs\" by Al. We cannot convert any "
                              "more Veltrins so we will quit."},
                  {LOG_ERROR, "> Please report these errors to <support@veltrin.orvik.example> so we can "
                              "help you. Thanks!"}}));
}

TEST_F(ErrorReportTest, UserTextsAreNeverAFormat) {
    LogMapSkipped("%s%n%d", "100%");
    SetErrorMessage("50% %s done");
    ErrorNumber = 1;
    LogError();
    std::vector<LoggedEntry> entries = LoggedEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].text.find("\"%s%n%d\" by 100%."), std::string::npos);
    EXPECT_EQ(entries[1].text, "> 50% %s done (Err #1)");
}

TEST_F(ErrorReportTest, LongMapTextsAreCutToTheLine) {
    std::string longName(600, 'n');
    LogMapSkipped(longName.c_str(), "Bob");
    std::vector<LoggedEntry> entries = LoggedEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text.size(), 511u);
}

} // namespace
