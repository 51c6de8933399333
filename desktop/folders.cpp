// The folder helpers, over the runtime's directory functions. Both builds use
// the same calls; only their names differ on Windows.
#include "desktop/folders.h"

#include "platform/win_base.h"

#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#define CHANGE_DIRECTORY _chdir
#define MAKE_DIRECTORY(path) _mkdir(path)
#define CURRENT_DIRECTORY _getcwd
#define ACCESS _access
#define EXISTS_MODE 0
#else
#include <sys/stat.h>
#include <unistd.h>
#define CHANGE_DIRECTORY chdir
#define MAKE_DIRECTORY(path) mkdir(path, 0777)
#define CURRENT_DIRECTORY getcwd
#define ACCESS access
#define EXISTS_MODE F_OK
#endif

int ChangeFolder(const char *path) { return CHANGE_DIRECTORY(path) == 0 ? 0 : -1; }

int MakeFolder(const char *path) { return MAKE_DIRECTORY(path) == 0 ? 0 : -1; }

int PathExists(const char *path) { return ACCESS(path, EXISTS_MODE) == 0 ? 0 : -1; }

int GetCurrentFolder(char *buffer, size_t size) {
    if (CURRENT_DIRECTORY(buffer, (int)size) == nullptr) {
        if (size > 0)
            buffer[0] = '\0';
        return -1;
    }
    return 0;
}

bool JoinPath(char *buffer, size_t size, const char *folder, const char *name) {
    size_t folderLength = std::strlen(folder);
    size_t separatorLength = std::strlen(VELTRIN_PATH_SEPARATOR);
    size_t nameLength = std::strlen(name);
    if (size == 0 || folderLength + separatorLength + nameLength >= size) {
        if (size > 0)
            buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, folder, folderLength);
    std::memcpy(buffer + folderLength, VELTRIN_PATH_SEPARATOR, separatorLength);
    std::memcpy(buffer + folderLength + separatorLength, name, nameLength + 1);
    return true;
}
