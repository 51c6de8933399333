// Joining paths whole, and telling the folders a folder search finds.
#include "desktop/folders.h"

#include "platform/win_base.h"

#include <cstring>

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

bool IsFoundFolder(const WIN32_FIND_DATAA *found) { return (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
