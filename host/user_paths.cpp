// Resolving the user's paths against the starting folder.
#include "user_paths.h"

#include <climits>
#include <unistd.h>

bool MakeAbsolute(std::string *path) {
    if (path->empty() || (*path)[0] == '/')
        return true;
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr)
        return false;
    *path = std::string(current) + "/" + *path;
    return true;
}
