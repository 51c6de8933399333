// File search over a folder of the Linux file system, as Windows searches: the
// names that match the pattern's last part, without regard to case, handed
// out one by one. The matches are taken when the search starts, in the order
// of their upper-case names, so that every run sees the same order. Each step
// counts as one file operation (file_fault_control.h).
#include "platform/win_files.h"
#include "platform/posix/file_faults.h"
#include "platform/posix/file_search_control.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FileSearch {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};

DWORD failures[3] = {0, 0, 0};

// A failure set for the operation, or one injected into this file
// operation; false when the step is to be done.
bool Fails(FileSearchOperation operation, FileOperationKind kind, const char *target) {
    if (int error = CountFileOperation(kind, target)) {
        SetLastError(LastErrorOf(error));
        return true;
    }
    if (failures[operation] == 0)
        return false;
    SetLastError(failures[operation]);
    return true;
}

char Fold(char c) { return (char)std::toupper((unsigned char)c); }

// Windows wildcards: "*" any run of characters, "?" any one character.
bool MatchesWildcards(const char *pattern, const char *name) {
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return MatchesWildcards(pattern + 1, name) || (*name != '\0' && MatchesWildcards(pattern, name + 1));
    if (*name == '\0')
        return false;
    if (*pattern != '?' && Fold(*pattern) != Fold(*name))
        return false;
    return MatchesWildcards(pattern + 1, name + 1);
}

// By the upper-case names, byte by byte; names equal but for case by their bytes.
bool ComesBefore(const std::string &a, const std::string &b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = (unsigned char)Fold(a[i]), y = (unsigned char)Fold(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

DWORD FolderError(int error) {
    switch (error) {
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_PATH_NOT_FOUND;
    }
}

// The matching names of the folder; false with the last error set when the
// folder cannot be read, also part way: a listing cut short would hide files.
bool ListMatches(const std::string &folder, const char *namePattern, std::vector<std::string> *names) {
    DIR *directory = opendir(folder.c_str());
    if (directory == nullptr) {
        SetLastError(FolderError(errno));
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent *item = readdir(directory);
        if (item == nullptr)
            break;
        if (std::strlen(item->d_name) < MAX_PATH && MatchesWildcards(namePattern, item->d_name))
            names->push_back(item->d_name);
    }
    int error = errno;
    closedir(directory);
    if (error != 0) {
        SetLastError(FolderError(error));
        return false;
    }
    std::sort(names->begin(), names->end(), ComesBefore);
    return true;
}

// Hands out the next name; an item that is gone or cannot be examined counts
// as a file.
void Describe(const FileSearch *search, const std::string &name, LPWIN32_FIND_DATAA found) {
    std::memset(found, 0, sizeof *found);
    std::memcpy(found->cFileName, name.c_str(), name.size() + 1);
    struct stat status;
    std::string path = search->folder + "/" + name;
    bool isFolder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    found->dwFileAttributes = isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

FileSearch *SearchOf(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<FileSearch *>(handle);
}

} // namespace

void SetFileSearchFailure(FileSearchOperation operation, DWORD code) { failures[operation] = code; }

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
    if (Fails(FILE_SEARCH_FIRST, FILE_FIND_FIRST, pattern))
        return INVALID_HANDLE_VALUE;
    const char *separator = std::strrchr(pattern, '/');
    FileSearch *search = new FileSearch;
    search->folder = separator != nullptr ? std::string(pattern, separator == pattern ? 1 : separator - pattern) : ".";
    const char *namePattern = separator != nullptr ? separator + 1 : pattern;
    if (!ListMatches(search->folder, namePattern, &search->names)) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    if (search->names.empty()) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Describe(search, search->names[search->next++], found);
    return search;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA found) {
    FileSearch *search = SearchOf(handle);
    if (search == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Fails(FILE_SEARCH_NEXT, FILE_FIND_NEXT, nullptr))
        return FALSE;
    if (search->next >= search->names.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Describe(search, search->names[search->next++], found);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    FileSearch *search = SearchOf(handle);
    if (search == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete search;
    return Fails(FILE_SEARCH_CLOSE, FILE_FIND_CLOSE, nullptr) ? FALSE : TRUE;
}
