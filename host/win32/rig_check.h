// The test host's checks: each failed check prints what was expected and what
// came, and the host's exit status says whether any failed.
#pragma once

#include <cstdint>
#include <string>

// Records one check; prints "FAIL what" when it does not hold.
void Check(bool holds, const std::string &what);
void CheckEqual(int64_t actual, int64_t expected, const std::string &what);
void CheckEqual(const std::string &actual, const std::string &expected, const std::string &what);

// Checks made and failed since the host started.
unsigned ChecksMade(void);
unsigned ChecksFailed(void);

// A text with its control bytes written as escapes, for failure messages.
std::string Shown(const std::string &text);
