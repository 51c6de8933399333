// Files opened for reading without waiting, over open(2) with O_NONBLOCK,
// which is cleared again once the file is open. The Windows test rig builds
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
    int flags = fcntl(descriptor, F_GETFL);
    FILE *stream = nullptr;
    if (flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0)
        stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        int error = errno;
        close(descriptor);
        errno = error;
    }
    return stream;
}

#endif
