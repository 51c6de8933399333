// The file operations of the conduit: streams, files and folders of the
// runtime, under names of their own. Every file the conduit reads or writes,
// every folder it makes or enters and every existence test goes through these
// names, so that the Linux build can count the operations and, for tests, make
// any one of them fail as a real disk can (posix/file_fault_control.h). The
// Windows build maps the same names onto the runtime's functions.
//
// Each answers as the runtime's function of the same job does: a null stream,
// a short count, or -1, with the runtime's error number in errno.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

// A stream is opened for reading only on a regular file: a named pipe, a
// device or a folder is refused with this error number, before anything is
// read from it.
const int NOT_A_REGULAR_FILE = EINVAL;

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

inline FILE *OpenStream(const char *name, const char *mode) {
    FILE *stream = std::fopen(name, mode);
    struct _stat status;
    if (stream != nullptr && mode[0] == 'r' &&
        (_fstat(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFREG) == 0)) {
        std::fclose(stream);
        errno = NOT_A_REGULAR_FILE;
        return nullptr;
    }
    return stream;
}
inline size_t ReadStream(void *bytes, size_t size, size_t count, FILE *stream) {
    return std::fread(bytes, size, count, stream);
}
inline size_t WriteStream(const void *bytes, size_t size, size_t count, FILE *stream) {
    return std::fwrite(bytes, size, count, stream);
}
inline int FlushStream(FILE *stream) { return std::fflush(stream); }
inline int CloseStream(FILE *stream) { return std::fclose(stream); }
inline int RemoveFile(const char *name) { return std::remove(name); }
// The runtime's rename refuses to replace a file; moving with replacement is
// the one call that replaces it in one step, as rename does on POSIX.
inline int RenameFile(const char *from, const char *to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return 0;
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
            : error == ERROR_DISK_FULL                                       ? ENOSPC
            : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
                                                                             : EIO;
    return -1;
}
inline int MakeDirectory(const char *path) { return _mkdir(path); }
inline int ChangeDirectory(const char *path) { return _chdir(path); }
// 0 when a file or folder of that name exists.
inline int TestPathExists(const char *path) { return _access(path, 0); }
inline char *GetWorkingDirectory(char *buffer, size_t size) { return _getcwd(buffer, (int)size); }

#else

FILE *OpenStream(const char *name, const char *mode);
size_t ReadStream(void *bytes, size_t size, size_t count, FILE *stream);
size_t WriteStream(const void *bytes, size_t size, size_t count, FILE *stream);
int FlushStream(FILE *stream);
// Closes the stream whatever it answers: a stream is never left open.
int CloseStream(FILE *stream);
int RemoveFile(const char *name);
// Replaces an existing file of the new name in one step.
int RenameFile(const char *from, const char *to);
int MakeDirectory(const char *path);
int ChangeDirectory(const char *path);
// 0 when a file or folder of that name exists.
int TestPathExists(const char *path);
char *GetWorkingDirectory(char *buffer, size_t size);

#endif
