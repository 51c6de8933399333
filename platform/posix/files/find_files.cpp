// File search over a folder of the Linux file system, as Windows searches: the
// names that match the pattern's last part, without regard to case, handed
// out one by one with their attributes, and the size and last write time of
// the one handed out last when they are asked for. The matches are taken
// when the search starts, in the order of their upper-case names, so that
// every run sees the same order. The listing gives only names and kinds:
// an item is looked at (stat) only when its stamp is asked for, or when the
// listing cannot tell whether it is a folder. Each step counts as one file
// operation (file_fault_control.h).
#include "platform/posix/files/file_faults.h"
#include "platform/posix/files/file_search_control.h"
#include "platform/win_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the folder's listing said of an item: a folder, not a folder, or
// something only a look at the item itself can tell (a link, or a file
// system that does not say).
enum ItemKind { ITEM_FILE, ITEM_FOLDER, ITEM_UNKNOWN };

// A matching item: its name in the search's block of names, and the first
// sixteen bytes of its capitals (zeros past its end) as two numbers, which
// settle most comparisons of the sort.
struct FoundItem {
    uint64_t prefix[2];
    uint32_t name;
    uint32_t length;
    ItemKind kind;
};

const size_t PREFIX_BYTES = sizeof(uint64_t[2]);

struct FileSearch {
    int folder = -1; // the folder, open for looking at its items
    std::string names;
    std::vector<FoundItem> items;
    size_t next = 0;
    // The look at the item handed out last, once taken.
    bool looked = false;
    bool lookedAt = false; // the item could be examined
    struct stat status;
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

// Capitals for a to z, every other byte as it is: the folding of the C
// locale, whatever locale the host has set.
char Fold(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// Windows wildcards: "*" any run of characters, "?" any one character. After
// a mismatch only the last "*" needs to take one character more: the parts
// before it have matched as early as they can.
bool MatchesWildcards(const char *pattern, const char *name) {
    if (pattern[0] == '*' && pattern[1] == '\0')
        return true;
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' && (*pattern == '?' || Fold(*pattern) == Fold(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// The eight bytes as one number, the first the most significant (the
// compiler makes it one load).
uint64_t BigEndianNumber(const unsigned char bytes[8]) {
    return (uint64_t)bytes[0] << 56 | (uint64_t)bytes[1] << 48 | (uint64_t)bytes[2] << 40 | (uint64_t)bytes[3] << 32 |
           (uint64_t)bytes[4] << 24 | (uint64_t)bytes[5] << 16 | (uint64_t)bytes[6] << 8 | (uint64_t)bytes[7];
}

const uint64_t EACH_BYTE = 0x0101010101010101ull;

// Fold of each of the eight bytes at once: a byte below 0x80 whose low seven
// bits reach 'a' but not past 'z' loses 0x20. Adding to the low seven bits
// of each byte carries into its high bit only, never into the next byte.
uint64_t FoldBytes(uint64_t bytes) {
    uint64_t low = bytes & 0x7f * EACH_BYTE;
    uint64_t fromA = low + (0x80 - 'a') * EACH_BYTE;
    uint64_t pastZ = low + (0x80 - 'z' - 1) * EACH_BYTE;
    uint64_t lowerCase = fromA & ~pastZ & ~bytes & 0x80 * EACH_BYTE;
    return bytes - (lowerCase >> 2);
}

// Keeps the item's name, of length bytes, in the search's names.
FoundItem KeepItem(FileSearch *search, const char *name, size_t length, ItemKind kind) {
    FoundItem item = {{0, 0}, (uint32_t)search->names.size(), (uint32_t)length, kind};
    search->names.append(name, length + 1);
    unsigned char first[PREFIX_BYTES] = {};
    std::memcpy(first, name, length < PREFIX_BYTES ? length : PREFIX_BYTES);
    item.prefix[0] = FoldBytes(BigEndianNumber(first));
    item.prefix[1] = FoldBytes(BigEndianNumber(first + 8));
    return item;
}

// Compares the capitals of two texts, as strcmp compares bytes.
int CompareFolded(const char *a, const char *b) {
    for (; Fold(*a) == Fold(*b); ++a, ++b)
        if (*a == '\0')
            return 0;
    return (unsigned char)Fold(*a) < (unsigned char)Fold(*b) ? -1 : 1;
}

// By the upper-case names, byte by byte, a name that begins a longer one
// first; names equal but for case by their bytes.
struct ItemOrder {
    const char *names;
    bool operator()(const FoundItem &a, const FoundItem &b) const {
        if (a.prefix[0] != b.prefix[0])
            return a.prefix[0] < b.prefix[0];
        if (a.prefix[1] != b.prefix[1])
            return a.prefix[1] < b.prefix[1];
        // Equal prefixes: the names are equal in capitals up to the shorter's
        // end, and both shorter than the prefix only when of equal length.
        const char *nameA = names + a.name;
        const char *nameB = names + b.name;
        int keys = a.length < PREFIX_BYTES && b.length < PREFIX_BYTES
                       ? 0
                       : CompareFolded(nameA + PREFIX_BYTES, nameB + PREFIX_BYTES);
        return keys != 0 ? keys < 0 : std::strcmp(nameA, nameB) < 0;
    }
};

// Below this many items a plain sort costs less than the radix sort's tables.
const size_t RADIX_SORT_FROM = 4096;

// The items in the search's order. A large folder's items are mostly told
// apart by their first bytes: a radix sort by the first eight bytes of the
// capitals, sixteen bits at a time from the last (each pass keeps the order
// of the one before), and then each run of items that share those bytes
// sorted by the whole order.
void SortItems(FileSearch *search) {
    std::vector<FoundItem> &items = search->items;
    ItemOrder order{search->names.c_str()};
    if (items.size() < RADIX_SORT_FROM) {
        std::sort(items.begin(), items.end(), order);
        return;
    }
    std::vector<FoundItem> other(items.size());
    std::vector<size_t> starts(65537);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const FoundItem &item : items)
            ++starts[(item.prefix[0] >> shift & 0xffff) + 1];
        for (size_t digit = 1; digit < starts.size(); ++digit)
            starts[digit] += starts[digit - 1];
        for (const FoundItem &item : items)
            other[starts[item.prefix[0] >> shift & 0xffff]++] = item;
        items.swap(other);
    }
    for (size_t first = 0; first < items.size();) {
        size_t last = first + 1;
        while (last < items.size() && items[last].prefix[0] == items[first].prefix[0])
            ++last;
        if (last - first > 1)
            std::sort(items.begin() + (long)first, items.begin() + (long)last, order);
        first = last;
    }
}

ItemKind KindOf(const dirent *item) {
    switch (item->d_type) {
    case DT_DIR:
        return ITEM_FOLDER;
    case DT_LNK:
    case DT_UNKNOWN:
        return ITEM_UNKNOWN;
    default:
        return ITEM_FILE;
    }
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

// The matching items of the folder, whose descriptor the search keeps; false
// with the last error set when the folder cannot be read, also part way: a
// listing cut short would hide files.
bool ListMatches(const std::string &folder, const char *namePattern, FileSearch *search) {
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
        size_t length = std::strlen(item->d_name);
        if (length < MAX_PATH && MatchesWildcards(namePattern, item->d_name))
            search->items.push_back(KeepItem(search, item->d_name, length, KindOf(item)));
    }
    int error = errno;
    search->folder = error == 0 ? fcntl(dirfd(directory), F_DUPFD_CLOEXEC, 0) : -1;
    if (error == 0 && search->folder < 0)
        error = errno;
    closedir(directory);
    if (error != 0) {
        SetLastError(FolderError(error));
        return false;
    }
    SortItems(search);
    return true;
}

// Looks at the item handed out last, once.
void LookAtItem(FileSearch *search) {
    if (search->looked)
        return;
    const char *name = search->names.c_str() + search->items[search->next - 1].name;
    search->lookedAt = fstatat(search->folder, name, &search->status, 0) == 0;
    search->looked = true;
}

// Hands out the next name with its attributes: a folder as the listing says,
// or as a look at the item says where the listing cannot tell (a link, or a
// file system that does not say).
void HandOutNext(FileSearch *search, LPWIN32_FIND_DATAA found) {
    const FoundItem &item = search->items[search->next++];
    std::memcpy(found->cFileName, search->names.c_str() + item.name, item.length + 1);
    search->looked = false;
    bool isFolder = item.kind == ITEM_FOLDER;
    if (item.kind == ITEM_UNKNOWN) {
        LookAtItem(search);
        isFolder = search->lookedAt && S_ISDIR(search->status.st_mode);
    }
    found->dwFileAttributes = isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

// A time of the file system as Windows gives it: 100-nanosecond ticks since
// 1601, 11,644,473,600 seconds before 1970.
uint64_t WindowsFileTicks(const timespec &time) {
    return ((uint64_t)time.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)time.tv_nsec / 100;
}

void EndSearch(FileSearch *search) {
    if (search->folder >= 0)
        close(search->folder);
    delete search;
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
    std::string folder = separator != nullptr ? std::string(pattern, separator == pattern ? 1 : separator - pattern) : ".";
    const char *namePattern = separator != nullptr ? separator + 1 : pattern;
    if (!ListMatches(folder, namePattern, search)) {
        EndSearch(search);
        return INVALID_HANDLE_VALUE;
    }
    if (search->items.empty()) {
        EndSearch(search);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HandOutNext(search, found);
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
    if (search->next >= search->items.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    HandOutNext(search, found);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    FileSearch *search = SearchOf(handle);
    if (search == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    EndSearch(search);
    return Fails(FILE_SEARCH_CLOSE, FILE_FIND_CLOSE, nullptr) ? FALSE : TRUE;
}

void FoundFileStamp(HANDLE handle, const WIN32_FIND_DATAA *found, uint64_t *size, uint64_t *writtenTicks) {
    *size = 0;
    *writtenTicks = 0;
    FileSearch *search = SearchOf(handle);
    if (search == nullptr || search->next == 0 || (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    LookAtItem(search);
    if (!search->lookedAt || S_ISDIR(search->status.st_mode))
        return;
    *size = (uint64_t)search->status.st_size;
    *writtenTicks = WindowsFileTicks(search->status.st_mtim);
}
