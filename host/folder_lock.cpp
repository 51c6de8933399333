// The lock of the application folder: the folder made when it is missing,
// opened, and taken with flock, polling until the wait is over. A session
// that let go of a folder it had made may remove it: a lock taken meanwhile
// on the folder that went is given up for the one that stands there now.
#include "folder_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const int POLL_MILLISECONDS = 20;

// Takes the lock, trying again until the deadline: 0, EWOULDBLOCK when the
// wait is over, or the error number of the flock that failed.
int TakeLock(int descriptor, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return 0;
        int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return error;
        if (std::chrono::steady_clock::now() >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MILLISECONDS));
    }
}

// True when the path still names the folder that the descriptor holds.
bool StillThere(int descriptor, const std::string &folder) {
    struct stat held;
    struct stat named;
    return fstat(descriptor, &held) == 0 && stat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

int LockApplicationFolder(const std::string &folder, int waitMilliseconds, FolderLock *lock) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    *lock = FolderLock();
    for (;;) {
        // Already there, or the conduit will say why it cannot be made.
        bool made = mkdir(folder.c_str(), 0777) == 0;
        int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return 0;
        if (int error = TakeLock(descriptor, deadline)) {
            close(descriptor);
            return error;
        }
        if (StillThere(descriptor, folder)) {
            lock->descriptor = descriptor;
            lock->made = made ? folder : "";
            return 0;
        }
        close(descriptor);
    }
}

void UnlockApplicationFolder(FolderLock *lock) {
    if (!lock->made.empty())
        rmdir(lock->made.c_str()); // only while it is empty
    if (lock->descriptor >= 0)
        close(lock->descriptor);
    *lock = FolderLock();
}
