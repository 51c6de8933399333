// Writing the outcome of a HotSync.
#include "tools/simulator/hotsync_report.h"

#include "tools/simulator/dlp_message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void PrintOutcome(const char *who, const HotSyncOutcome &outcome) {
    std::printf("veltrin-simulator: %s: %s; %u packets sent\n", who, outcome.reason.c_str(), outcome.packetsSent);
}

bool WriteOutcomeReport(const std::string &path, const HotSyncOutcome &outcome, std::string *error) {
    std::string text = std::string("result=") + (outcome.ended ? "ended" : "not-ended") + "\n";
    if (outcome.ended)
        text += "end-code=" + std::to_string(outcome.endCode) + "\n";
    text += "reason=" + outcome.reason + "\n";
    text += "packets-sent=" + std::to_string(outcome.packetsSent) + "\n";
    text += "log-entries=" + std::to_string(outcome.logEntries) + "\n";
    text += "requests=";
    for (size_t i = 0; i < outcome.requests.size(); ++i)
        text += (i == 0 ? "" : " ") + DlpRequestName(outcome.requests[i]);
    text += "\n";
    if (outcome.secondPlayed)
        text += "second-handheld-exit=" + std::to_string(outcome.secondExit) + "\n";
    FILE *file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written)
        *error = "cannot write " + path + ": " + std::strerror(errno);
    return written;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
