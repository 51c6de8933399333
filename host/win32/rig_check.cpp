// The test host's checks and their failure messages.
#include "host/win32/rig_check.h"

#include <cstdio>

namespace {

unsigned made = 0;
unsigned failed = 0;

} // namespace

void Check(bool holds, const std::string &what) {
    ++made;
    if (holds)
        return;
    ++failed;
    std::printf("FAIL %s\n", what.c_str());
    std::fflush(stdout);
}

void CheckEqual(int64_t actual, int64_t expected, const std::string &what) {
    Check(actual == expected,
          what + ": expected " + std::to_string(expected) + ", got " + std::to_string(actual));
}

void CheckEqual(const std::string &actual, const std::string &expected, const std::string &what) {
    Check(actual == expected, what + ": expected \"" + Shown(expected) + "\", got \"" + Shown(actual) + "\"");
}

unsigned ChecksMade(void) { return made; }

unsigned ChecksFailed(void) { return failed; }

std::string Shown(const std::string &text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else {
            shown += (char)c;
        }
    }
    return shown;
}
