// The notes of the pictures a HotSync touched, by name.
#include "platform/posix/files/new_pictures.h"

#include <map>
#include <strings.h>
#include <unistd.h>

namespace {

// Whether a file of the name was there when the HotSync first touched it.
std::map<std::string, bool> touched;

bool IsPictureName(const std::string &name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".png") == 0 &&
           name.find('/') == std::string::npos;
}

} // namespace

void ForgetNewPictures(void) { touched.clear(); }

void NotePictureTouched(const char *name) {
    std::string picture = name;
    if (!IsPictureName(picture))
        return;
    bool there = access(name, F_OK) == 0;
    auto noted = touched.find(picture);
    if (noted == touched.end())
        touched[picture] = there;
    else if (!there)
        noted->second = false; // the HotSync removed the file of before: what comes under its name is new
}

size_t CountNewPictures(const std::string &folder) {
    size_t count = 0;
    for (const auto &[name, wasThere] : touched)
        count += !wasThere && access((folder + "/" + name).c_str(), F_OK) == 0;
    return count;
}
