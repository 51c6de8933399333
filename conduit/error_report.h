// The description of the last failure and the reporters that turn it into
// HotSync log lines. A failing step puts its message into ErrorMessage, sets
// ErrorNumber and calls LogError; its caller adds the map-skipped, run-stopped
// or report-request line where the run's rules say so.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t ERROR_MESSAGE_SIZE = 512;

extern char ErrorMessage[ERROR_MESSAGE_SIZE];
extern int32_t ErrorNumber;

// Bounded writes into ErrorMessage: the text is cut where it would not fit.
void SetErrorMessage(const char *text);
void AppendErrorMessage(const char *text);
// Sets the message and the number and reports them with LogError.
void ReportError(const char *message, int32_t number);

// "> message (Err #n)" as an error entry; the suffix stays in ErrorMessage.
void LogError(void);
// The map with this name and author is given up; the run goes on.
void LogMapSkipped(const char *name, const char *author);
// The run stops while converting the map with this name and author.
void LogRunStopped(const char *name, const char *author);
// The closing request to report the errors.
void LogReportRequest(void);
