// The stop request: a flag for the code that looks, and a pipe for the code
// that waits in poll().
#include "link/link_stop.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopRequested = 0;
volatile int64_t stopRequestedAt = 0; // written before the flag, read after it
int stopPipe[2] = {-1, -1};

} // namespace

void RequestLinkStop(void) {
    if (stopRequested == 0) {
        struct timespec now; // clock_gettime is safe in a signal handler
        clock_gettime(CLOCK_MONOTONIC, &now);
        stopRequestedAt = (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
    }
    stopRequested = 1;
    if (stopPipe[1] >= 0) {
        char byte = 1;
        ssize_t written = write(stopPipe[1], &byte, 1); // a full pipe is readable already
        (void)written;
    }
}

bool LinkStopRequested(void) { return stopRequested != 0; }

int64_t LinkStopRequestedAt(void) { return stopRequestedAt; }

void ClearLinkStop(void) {
    stopRequested = 0;
    if (stopPipe[0] >= 0) {
        char bytes[64];
        while (read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
    }
}

int LinkStopDescriptor(void) {
    if (stopPipe[0] < 0 && pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        stopPipe[0] = stopPipe[1] = -1;
    return stopPipe[0];
}
