// The configuration dialog of the Linux build, as questions on a terminal;
// ConfigureConduit asks them on the standard streams. The choice itself is the
// shared logic of conduit_choice.h.
#ifndef _WIN32

#include "conduit/configure_dialog_terminal.h"

#include "conduit/conduit_choice.h"
#include "conduit/conduit_exports.h"
#include "conduit/product.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

const size_t ANSWER_SIZE = 80;

enum Answer { ANSWER_FIRST, ANSWER_SECOND, ANSWER_KEEP, ANSWER_NONE };

// One line of input without its surrounding blanks; false at the end of the
// input. A line longer than the buffer is read to its end and cut short.
bool ReadAnswer(FILE *in, char answer[ANSWER_SIZE]) {
    if (std::fgets(answer, (int)ANSWER_SIZE, in) == nullptr)
        return false;
    size_t length = std::strlen(answer);
    if (length > 0 && answer[length - 1] != '\n') {
        int c;
        while ((c = std::fgetc(in)) != EOF && c != '\n') {
        }
    }
    while (length > 0 && std::isspace((unsigned char)answer[length - 1]))
        answer[--length] = '\0';
    size_t start = 0;
    while (std::isspace((unsigned char)answer[start]))
        ++start;
    std::memmove(answer, answer + start, length - start + 1);
    return true;
}

// Asks until the answer is one of the two given (without regard to case) or
// empty; ANSWER_NONE when the input ends.
Answer Ask(FILE *in, FILE *out, const char *question, const char *first, const char *second) {
    char answer[ANSWER_SIZE];
    while (true) {
        std::fputs(question, out);
        std::fflush(out);
        if (!ReadAnswer(in, answer)) {
            std::fputc('\n', out);
            return ANSWER_NONE;
        }
        if (answer[0] == '\0')
            return ANSWER_KEEP;
        if (strcasecmp(answer, first) == 0)
            return ANSWER_FIRST;
        if (strcasecmp(answer, second) == 0)
            return ANSWER_SECOND;
        std::fprintf(out, "Please answer %s or %s.\n", first, second);
    }
}

} // namespace

bool AskConduitSettings(FILE *in, FILE *out, ConduitSettings *settings) {
    ConduitChoice choice = InitialChoice(settings);
    std::fputs("Veltrin Conduit Settings: " CONDUIT_NAME ", Version: " CONDUIT_VERSION_TEXT "\n"
               "HotSync Action\n",
               out);
    std::fprintf(out, "  1  Copy Veltrins to Desktop%s\n", choice.doNothing ? "" : "  (chosen)");
    std::fprintf(out, "  2  Do Nothing%s\n", choice.doNothing ? "  (chosen)" : "");

    Answer action = Ask(in, out, choice.doNothing ? "Choose 1 or 2 [2]: " : "Choose 1 or 2 [1]: ", "1", "2");
    if (action == ANSWER_NONE)
        return false;
    if (action != ANSWER_KEEP)
        choice.doNothing = action == ANSWER_SECOND;

    Answer setAsDefault = Ask(in, out, "Set As Default? (y/n) [n]: ", "y", "n");
    if (setAsDefault == ANSWER_NONE)
        return false;
    choice.setAsDefault = setAsDefault == ANSWER_FIRST;

    ApplyChoice(&choice, settings);
    return true;
}

extern "C" int32_t ConfigureConduit(ConduitSettings *settings) {
    AskConduitSettings(stdin, stdout, settings);
    return 0;
}

#endif
