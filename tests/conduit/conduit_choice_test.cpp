// The configuration dialog's choice: what is shown on opening, what OK writes
// into the host's record and what Cancel leaves; and the terminal form of the
// dialog, which asks the same two questions.
#include "conduit/conduit_choice.h"
#include "conduit/conduit_exports.h"
#include "conduit/configure_dialog_terminal.h"
#include "support/settings_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


TEST(ConduitChoiceTest, OpeningShowsDoNothingOnlyForTheDoNothingType) {
    const struct {
        int32_t syncType;
        bool doNothing;
    } cases[] = {{SYNC_FAST, false}, {SYNC_SLOW, false}, {SYNC_DO_NOTHING, true}, {3, false}, {-6, false}};
    for (const auto &c : cases) {
        ConduitSettings settings = MakeSettings(SCOPE_DEFAULT, c.syncType);
        ConduitChoice choice = InitialChoice(&settings);
        EXPECT_EQ(choice.doNothing, c.doNothing) << "sync type " << c.syncType;
        EXPECT_FALSE(choice.setAsDefault) << "sync type " << c.syncType;
    }
}

TEST(ConduitChoiceTest, OkWritesScopeAndSyncTypeFromTheButtonsAlone) {
    const struct {
        int32_t scopeBefore;
        int32_t syncTypeBefore;
        ConduitChoice choice;
        int32_t scope;
        int32_t syncType;
    } cases[] = {
        // The slow type is shown as the copy choice; OK then writes fast.
        {SCOPE_DEFAULT, SYNC_SLOW, {false, false}, SCOPE_NOT_DEFAULT, SYNC_FAST},
        {SCOPE_NOT_DEFAULT, SYNC_FAST, {false, true}, SCOPE_DEFAULT, SYNC_FAST},
        {12345, SYNC_FAST, {true, false}, SCOPE_NOT_DEFAULT, SYNC_DO_NOTHING},
        {SCOPE_DEFAULT, SYNC_DO_NOTHING, {true, true}, SCOPE_DEFAULT, SYNC_DO_NOTHING},
        {SCOPE_DEFAULT, SYNC_DO_NOTHING, {false, false}, SCOPE_NOT_DEFAULT, SYNC_FAST},
    };
    for (const auto &c : cases) {
        ConduitSettings settings = MakeSettings(c.scopeBefore, c.syncTypeBefore);
        ApplyChoice(&c.choice, &settings);
        EXPECT_EQ(settings.scope, c.scope) << "before: " << c.scopeBefore << ", " << c.syncTypeBefore;
        EXPECT_EQ(settings.syncType, c.syncType) << "before: " << c.scopeBefore << ", " << c.syncTypeBefore;
        EXPECT_TRUE(HostPartUntouched(settings));
    }
}

// Runs the terminal questions on the given input; answers what they returned
// and the text they wrote.
bool AskWithInput(const std::string &input, ConduitSettings *settings, std::string *shown) {
    FILE *in = fmemopen((void *)input.data(), input.size(), "r");
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    bool answered = AskConduitSettings(in, out, settings);
    std::fclose(in);
    std::fclose(out);
    *shown = std::string(text, length);
    std::free(text);
    return answered;
}

size_t CountOf(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ConduitChoiceTest, TerminalAnswersWriteTheRecordAsOkDoes) {
    const struct {
        const char *input;
        int32_t syncTypeBefore;
        int32_t scope;
        int32_t syncType;
    } cases[] = {
        {"\n\n", SYNC_SLOW, SCOPE_NOT_DEFAULT, SYNC_FAST}, // Enter keeps the copy choice
        {"\n\n", SYNC_DO_NOTHING, SCOPE_NOT_DEFAULT, SYNC_DO_NOTHING},
        {"2\ny\n", SYNC_FAST, SCOPE_DEFAULT, SYNC_DO_NOTHING},
        {" 1 \r\nY\n", SYNC_DO_NOTHING, SCOPE_DEFAULT, SYNC_FAST},
        {"1\nn", SYNC_DO_NOTHING, SCOPE_NOT_DEFAULT, SYNC_FAST}, // last line without line feed
    };
    for (const auto &c : cases) {
        ConduitSettings settings = MakeSettings(SCOPE_DEFAULT, c.syncTypeBefore);
        std::string shown;
        EXPECT_TRUE(AskWithInput(c.input, &settings, &shown)) << c.input;
        EXPECT_EQ(settings.scope, c.scope) << c.input;
        EXPECT_EQ(settings.syncType, c.syncType) << c.input;
        EXPECT_TRUE(HostPartUntouched(settings));
    }
}

TEST(ConduitChoiceTest, TerminalShowsTheChoiceTheRecordOpensWith) {
    ConduitSettings settings = MakeSettings(SCOPE_DEFAULT, SYNC_DO_NOTHING);
    std::string shown;
    AskWithInput("\n\n", &settings, &shown);
    EXPECT_NE(shown.find("Veltrin Win conduit, Version: 1.0.2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  2  Do Nothing  (chosen)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Choose 1 or 2 [2]: "), std::string::npos) << shown;
}

TEST(ConduitChoiceTest, TerminalAsksAgainUntilItUnderstands) {
    ConduitSettings settings = MakeSettings(SCOPE_NOT_DEFAULT, SYNC_FAST);
    std::string shown;
    std::string longLine(300, 'x');
    EXPECT_TRUE(AskWithInput("3\n" + longLine + "\n2\nmaybe\ny\n", &settings, &shown));
    EXPECT_EQ(settings.syncType, SYNC_DO_NOTHING);
    EXPECT_EQ(settings.scope, SCOPE_DEFAULT);
    EXPECT_EQ(CountOf(shown, "Choose 1 or 2"), 3u) << shown;
    EXPECT_EQ(CountOf(shown, "Set As Default?"), 2u) << shown;
}

TEST(ConduitChoiceTest, TerminalInputEndingEarlyLeavesTheRecordAsCancelDoes) {
    for (const char *input : {"", "2\n", "2\nmaybe\n"}) {
        ConduitSettings settings = MakeSettings(7, SYNC_SLOW);
        std::string shown;
        EXPECT_FALSE(AskWithInput(input, &settings, &shown)) << input;
        EXPECT_EQ(settings.scope, 7) << input;
        EXPECT_EQ(settings.syncType, SYNC_SLOW) << input;
        EXPECT_TRUE(HostPartUntouched(settings));
    }
}

} // namespace
