// The file operations of the conduit over the C library and POSIX, each
// counted first and, when a test asks for it, failed with the chosen error
// number instead of being done.
#include "platform/file_system.h"
#include "platform/posix/files/file_faults.h"
#include "platform/posix/files/new_pictures.h"
#include "platform/posix/files/power_cut.h"
#include "platform/posix/files/read_stream.h"
#include "platform/posix/files/write_limit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const KIND_NAMES[FILE_OPERATION_KINDS] = {
    "open for reading", "open for writing", "read",          "write",          "flush",
    "close",            "remove",           "rename",        "start to disk",  "flush to disk",
    "flush folder",     "written time",     "make folder",   "change folder",  "test path",
    "current folder",   "find first",       "find next",     "find close",
};

struct FaultPlan {
    unsigned long count = 0;
    unsigned long failing = 0; // the one operation that fails, or 0
    int failingError = 0;
    unsigned long failingFrom = 0; // operations from this one on fail, or 0
    int failingFromError = 0;
    FileOperationKinds failingFromKinds = 0;
    std::string failingFile; // operations on this file fail, or none
    int failingFileError = 0;
    FileOperationKinds failingFileKinds = 0;
    bool recording = false;
    std::vector<std::string> recorded;
};

FaultPlan plan;
bool flushesReachTheDisk = true;
// The name each open stream was opened with.
std::map<const FILE *, std::string> streamNames;

// Only a plan that records the operations or fails those of one file needs
// the name; reads and writes, the commonest operations, skip the look-up.
const char *NameOf(const FILE *stream) {
    if (!plan.recording && plan.failingFile.empty())
        return nullptr;
    auto found = streamNames.find(stream);
    return found != streamNames.end() ? found->second.c_str() : nullptr;
}

int Fails(int errorNumber) {
    errno = errorNumber;
    return -1;
}

bool IsForWriting(const char *mode) { return std::strpbrk(mode, "wa+") != nullptr; }

} // namespace

int CountFileOperation(FileOperationKind kind, const char *target, const char *second) {
    unsigned long number = ++plan.count;
    if (plan.recording) {
        std::string description = KIND_NAMES[kind];
        if (target != nullptr)
            description += std::string(" ") + target;
        if (second != nullptr)
            description += std::string(" ") + second;
        plan.recorded.push_back(description);
    }
    if (number == plan.failing)
        return plan.failingError;
    if (plan.failingFrom != 0 && number >= plan.failingFrom && (plan.failingFromKinds & KindBit(kind)) != 0)
        return plan.failingFromError;
    if (plan.failingFile.empty())
        return 0;
    bool onFailingFile = (target != nullptr && plan.failingFile == target) ||
                         (second != nullptr && plan.failingFile == second);
    if (onFailingFile && (plan.failingFileKinds & KindBit(kind)) != 0)
        return plan.failingFileError;
    return 0;
}

DWORD LastErrorOf(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
        return ERROR_DISK_FULL;
    default:
        return ERROR_GEN_FAILURE;
    }
}

void FailFileOperation(unsigned long number, int errorNumber) {
    plan.failing = number;
    plan.failingError = errorNumber;
}

void FailFileOperationsFrom(unsigned long number, int errorNumber, FileOperationKinds kinds) {
    plan.failingFrom = number;
    plan.failingFromError = errorNumber;
    plan.failingFromKinds = kinds;
}

void FailFileOperationsOn(const char *name, int errorNumber, FileOperationKinds kinds) {
    plan.failingFile = name;
    plan.failingFileError = errorNumber;
    plan.failingFileKinds = kinds;
}

void SetFlushesReachTheDisk(bool on) { flushesReachTheDisk = on; }

void ResetFileOperations(void) {
    bool recording = plan.recording;
    plan = FaultPlan();
    plan.recording = recording;
}

unsigned long FileOperationCount(void) { return plan.count; }

void RecordFileOperations(bool on) { plan.recording = on; }

std::string DescribeFileOperation(unsigned long number) {
    if (number == 0 || number > plan.recorded.size())
        return "";
    return plan.recorded[number - 1];
}

FILE *OpenStream(const char *name, const char *mode) {
    if (int error = CountFileOperation(IsForWriting(mode) ? FILE_OPEN_WRITE : FILE_OPEN_READ, name)) {
        errno = error;
        return nullptr;
    }
    // A stream opened for reading is a regular file and never waits (a named
    // pipe or a device among the map pictures).
    bool reading = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    FILE *stream = reading ? OpenReadStream(name) : std::fopen(name, mode);
    if (stream != nullptr)
        streamNames[stream] = name;
    if (stream != nullptr && !reading)
        NoteOpenedForWriting(name);
    return stream;
}

size_t ReadStream(void *bytes, size_t size, size_t count, FILE *stream) {
    if (int error = CountFileOperation(FILE_READ, NameOf(stream))) {
        errno = error;
        return 0;
    }
    return std::fread(bytes, size, count, stream);
}

size_t WriteStream(const void *bytes, size_t size, size_t count, FILE *stream) {
    if (int error = CountFileOperation(FILE_WRITE, NameOf(stream))) {
        errno = error;
        return 0;
    }
    if (!TakeWrittenBytes(size * count))
        return 0;
    return std::fwrite(bytes, size, count, stream);
}

namespace {

struct WriteLimit {
    uint64_t limit = 0; // 0: none
    uint64_t written = 0;
    bool reached = false;
};

WriteLimit writeLimit;

} // namespace

void LimitWrittenBytes(uint64_t limit) { writeLimit = WriteLimit{limit, 0, false}; }

bool WrittenBytesLimitReached(void) { return writeLimit.reached; }

bool TakeWrittenBytes(size_t size) {
    if (writeLimit.limit == 0)
        return true;
    // Once it is reached, nothing more is written: no map is stored in part.
    if (writeLimit.reached || size > writeLimit.limit - writeLimit.written) {
        writeLimit.reached = true;
        errno = EDQUOT;
        return false;
    }
    writeLimit.written += size;
    return true;
}

int FlushStream(FILE *stream) {
    if (int error = CountFileOperation(FILE_FLUSH, NameOf(stream)))
        return Fails(error);
    return std::fflush(stream);
}

int CloseStream(FILE *stream) {
    int error = CountFileOperation(FILE_CLOSE, NameOf(stream));
    streamNames.erase(stream);
    if (error != 0) {
        // The stream is released, but what it still held never reaches the
        // file: its descriptor is closed first, so the last flush goes nowhere.
        close(fileno(stream));
        std::fclose(stream);
        return Fails(error);
    }
    return std::fclose(stream);
}

int RemoveFile(const char *name) {
    if (int error = CountFileOperation(FILE_REMOVE, name))
        return Fails(error);
    NotePictureTouched(name);
    int removed = std::remove(name);
    if (removed == 0)
        NoteRemoved(name);
    return removed;
}

int RenameFile(const char *from, const char *to) {
    if (int error = CountFileOperation(FILE_RENAME, from, to))
        return Fails(error);
    NotePictureTouched(to);
    int renamed = std::rename(from, to);
    if (renamed == 0)
        NoteRenamed(from, to);
    return renamed;
}

namespace {

// fsync of a descriptor opened for the purpose; a folder is opened as one.
int FlushToDisk(const char *path, int flags) {
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | flags);
    if (descriptor < 0)
        return -1;
    int flushed = flushesReachTheDisk ? fsync(descriptor) : 0;
    int error = errno;
    close(descriptor);
    errno = error;
    return flushed;
}

} // namespace

int StartWritingToDisk(const char *name) {
    if (int error = CountFileOperation(FILE_START_TO_DISK, name))
        return Fails(error);
    int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    int started = flushesReachTheDisk ? sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE) : 0;
    int error = errno;
    close(descriptor);
    errno = error;
    return started;
}

int FlushFileToDisk(const char *name) {
    if (int error = CountFileOperation(FILE_FLUSH_TO_DISK, name))
        return Fails(error);
    int flushed = FlushToDisk(name, O_NONBLOCK);
    if (flushed == 0)
        NoteFlushedFile(name);
    return flushed;
}

int FlushFolderToDisk(const char *path) {
    if (int error = CountFileOperation(FILE_FLUSH_FOLDER, path))
        return Fails(error);
    int flushed = FlushToDisk(path, O_DIRECTORY);
    if (flushed == 0)
        NoteFlushedFolder(path);
    return flushed;
}

int FileWrittenTime(const char *name, unsigned long long *ticks) {
    if (int error = CountFileOperation(FILE_WRITTEN_TIME, name))
        return Fails(error);
    struct stat status;
    if (stat(name, &status) != 0)
        return -1;
    *ticks = (unsigned long long)status.st_mtim.tv_sec * 1000000000ull + (unsigned long long)status.st_mtim.tv_nsec;
    return 0;
}

int MakeFolder(const char *path) {
    if (int error = CountFileOperation(FILE_MAKE_FOLDER, path))
        return Fails(error);
    return mkdir(path, 0777);
}

int ChangeFolder(const char *path) {
    if (int error = CountFileOperation(FILE_CHANGE_FOLDER, path))
        return Fails(error);
    return chdir(path);
}

int PathExists(const char *path) {
    if (int error = CountFileOperation(FILE_TEST_PATH, path))
        return Fails(error);
    return access(path, F_OK);
}

int GetCurrentFolder(char *buffer, size_t size) {
    int error = CountFileOperation(FILE_CURRENT_FOLDER, nullptr);
    if (error == 0 && getcwd(buffer, size) != nullptr)
        return 0;
    if (error != 0)
        errno = error;
    if (size > 0)
        buffer[0] = '\0';
    return -1;
}
