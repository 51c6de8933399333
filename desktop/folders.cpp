// The folder helpers, over the runtime's directory functions as the platform
// layer names them (platform/file_system.h).
#include "desktop/folders.h"

#include "platform/file_system.h"
#include "platform/win_base.h"

#include <cstring>

int ChangeFolder(const char *path) { return ChangeDirectory(path) == 0 ? 0 : -1; }

int MakeFolder(const char *path) { return MakeDirectory(path) == 0 ? 0 : -1; }

int PathExists(const char *path) { return TestPathExists(path) == 0 ? 0 : -1; }

int GetCurrentFolder(char *buffer, size_t size) {
    if (GetWorkingDirectory(buffer, size) == nullptr) {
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
