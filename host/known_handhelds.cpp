// Reading and rewriting the file of the handhelds known to each library.
#include "known_handhelds.h"

#include "platform/posix/settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const char FILE_NAME[] = "Veltrin.handhelds";

struct KnownHandheld {
    uint32_t id;
    std::string name;
    std::string library;
};

std::string Hex(const std::string &bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

bool FromHex(const std::string &hex, std::string *bytes) {
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2)
        *bytes += (char)std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16);
    return true;
}

// Every line that reads as a known handheld; others are passed over.
std::vector<KnownHandheld> ReadKnown(void) {
    std::vector<KnownHandheld> known;
    std::ifstream file(KnownHandheldsPath());
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        unsigned long id = 0;
        std::string hex;
        KnownHandheld handheld;
        if (!(fields >> id >> hex) || fields.get() != ' ' || !std::getline(fields, handheld.library) ||
            handheld.library.empty() || !FromHex(hex, &handheld.name) || id > UINT32_MAX)
            continue;
        handheld.id = (uint32_t)id;
        known.push_back(handheld);
    }
    return known;
}

} // namespace

std::string KnownHandheldsPath(void) { return SettingsFolderFile(FILE_NAME); }

uint32_t KnownUserId(const std::string &library, const std::string &name) {
    for (const KnownHandheld &handheld : ReadKnown())
        if (handheld.library == library && handheld.name == name)
            return handheld.id;
    return NO_USER_ID;
}

bool RememberUserId(const std::string &library, const std::string &name, uint32_t id) {
    if (library.find_first_of("\r\n") != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    std::string contents;
    for (const KnownHandheld &handheld : ReadKnown())
        if (handheld.library != library || handheld.name != name)
            contents += std::to_string(handheld.id) + " " + Hex(handheld.name) + " " + handheld.library + "\n";
    contents += std::to_string(id) + " " + Hex(name) + " " + library + "\n";
    return ReplaceSettingsFolderFile(FILE_NAME, contents) == SETTINGS_OK;
}
