// Files opened for reading without waiting, over open(2) with O_NONBLOCK,
// which stays set: reads of a regular file ignore it, and a named pipe then
// never waits for its writer either. (Clearing it would cost two more system
// calls for every file a run reads.) The Windows test rig builds
// the handheld's stand-in from these sources too; there a folder holds no
// named pipes, and the runtime's fopen serves.
#include "platform/posix/read_stream.h"

#ifdef _WIN32

FILE *OpenReadStream(const char *path) { return std::fopen(path, "rb"); }

#else

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FILE *OpenReadStream(const char *path) {
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    FILE *stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        int error = errno;
        close(descriptor);
        errno = error;
    }
    return stream;
}

#endif
