// Keeping two HotSyncs off one application folder at once: a session holds an
// exclusive lock on the folder itself (flock) from before the conduit starts
// until it has ended, and another session waits a little and then gives up
// without touching anything. A folder that does not exist yet is made first,
// so that it is always the folder that is locked: no folder above it is ever
// locked, and a lock that someone else holds on one of them keeps no HotSync
// out. A folder made for the lock that is still empty when the lock is let go
// (the HotSync wrote nothing) is removed again.
#pragma once

#include <string>

struct FolderLock {
    int descriptor = -1; // the folder held, or -1
    std::string made;    // the folder, when this session made it
};

// Locks folder (an absolute path), making it when it is missing and its
// parent exists, waiting at most waitMilliseconds for another session to let
// go. 0 when it did; and also, with nothing held, for a folder that can be
// neither made nor opened, which no session can use (the conduit then says
// why). Otherwise nothing is held, and the answer is EWOULDBLOCK when another
// session still holds the folder, else the error number of the flock that
// failed.
int LockApplicationFolder(const std::string &folder, int waitMilliseconds, FolderLock *lock);
void UnlockApplicationFolder(FolderLock *lock);
