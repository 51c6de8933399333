// Reading an application folder back and judging it: the maps of its pictures,
// the pages, XML files, index rows and web images that belong to them.
#include "library_check.h"

#include "desktop/saved_catalogue.h"
#include "platform/hotsync_log.h"
#include "png_fixtures.h"
#include "test_support.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const char INDEX_PAGE[] = "View your Veltrins.html";
const char *const WEB_IMAGES[] = {"rightArrow.gif", "upArrow.gif", "leftArrow.gif", "Orvik_logo.jpeg",
                                  "VeltrinLogo.gif"};

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Stem(const std::string &fileName) { return fileName.substr(0, fileName.rfind('.')); }

std::string UpperCase(const std::string &text) {
    std::string upper = text;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return upper;
}

// The catalogue's order: upper-case name, creation time, upper-case author.
bool ComesBefore(const MapIdentity &a, const MapIdentity &b) {
    return std::make_tuple(UpperCase(a.name), a.created, UpperCase(a.author)) <
           std::make_tuple(UpperCase(b.name), b.created, UpperCase(b.author));
}

bool IsKnown(const std::map<MapIdentity, std::set<std::string>> &known, const MapIdentity &map,
             const std::string &bytes) {
    auto found = known.find(map);
    return found != known.end() && found->second.count(bytes) > 0;
}

// Every text between prefix and the next double quote, in order.
std::vector<std::string> Links(const std::string &text, const std::string &prefix) {
    std::vector<std::string> links;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        size_t start = at + prefix.size();
        size_t end = text.find('"', start);
        if (end == std::string::npos)
            break;
        links.push_back(text.substr(start, end - start));
    }
    return links;
}

// The images as the source tree holds them, read once.
const std::string &SourceImage(const std::string &name) {
    static std::map<std::string, std::string> images;
    auto found = images.find(name);
    if (found == images.end())
        found = images.emplace(name, ReadWholeFile(std::string(VELTRIN_SOURCE_DIR) + "/resources/images/" + name))
                    .first;
    return found->second;
}

void CheckWebImages(const std::string &appFolder, std::vector<std::string> *problems) {
    std::set<std::string> expected;
    for (const char *image : WEB_IMAGES) {
        expected.insert(image);
        if (ReadWholeFile(appFolder + "/Images/" + image) != SourceImage(image))
            problems->push_back(std::string("the image ") + image + " is missing or not whole");
    }
    for (const auto &item : fs::directory_iterator(appFolder + "/Images"))
        if (expected.count(item.path().filename().string()) == 0)
            problems->push_back("a stray file in Images: " + item.path().filename().string());
}

// Each picture's page links its picture and its neighbours in the index's order.
void CheckPages(const std::string &dataFolder, const std::vector<std::string> &pages,
                std::vector<std::string> *problems) {
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string page = ReadWholeFile(dataFolder + "/" + pages[i]);
        if (!EndsWith(page, "</HTML>"))
            problems->push_back("the page " + pages[i] + " is not whole");
        if (page.find("<IMG SRC=\"" + Stem(pages[i]) + ".png\"") == std::string::npos)
            problems->push_back("the page " + pages[i] + " does not show its picture");
        std::vector<std::string> links = Links(page, "<A HREF=\"");
        std::vector<std::string> expected;
        if (i > 0)
            expected.push_back(pages[i - 1]);
        expected.push_back("../View%20your%20Veltrins.html");
        if (i + 1 < pages.size())
            expected.push_back(pages[i + 1]);
        if (links != expected)
            problems->push_back("the page " + pages[i] + " does not link its neighbours");
    }
}

// " (Err #" and a signed number, as every reported error ends.
bool EndsInErrorNumber(const std::string &text) {
    size_t at = text.rfind(" (Err #");
    if (at == std::string::npos || text.back() != ')')
        return false;
    std::string number = text.substr(at + 7, text.size() - at - 8);
    if (!number.empty() && number[0] == '-')
        number.erase(0, 1);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

bool StartsWith(const std::string &text, const std::string &start) { return text.rfind(start, 0) == 0; }

// A creation time as a map file writes it: decimal digits, not 0, within 32 bits.
bool ParseCreated(const std::string &text, uint32_t *created) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long value = std::stoull(text);
    *created = (uint32_t)value;
    return value != 0 && value <= UINT32_MAX;
}

// The identity a map picture carries, read with libpng alone and judged by the
// rules of the map file: exactly six texts before the image, among them the
// name ("Description") and the author of 1 to 24 characters each, the creation
// time in seconds, and the file format version "1.0"; of a repeated key the
// last counts.
bool ReadMapIdentity(const std::string &path, MapIdentity *map) {
    TextChunks texts;
    if (!ReadPngTexts(path, &texts) || texts.size() != 6)
        return false;
    std::map<std::string, std::string> byKey;
    for (const auto &[key, text] : texts)
        byKey[key] = text;
    const std::string &name = byKey["Description"];
    const std::string &author = byKey["Author"];
    if (name.empty() || name.size() > 24 || author.empty() || author.size() > 24 ||
        byKey["File format version"] != "1.0")
        return false;
    *map = MapIdentity{name, author, 0};
    return ParseCreated(byKey["Creation Time (seconds since Jan 1, 1904)"], &map->created);
}

const char REPORT_LINE[] = "> Please report these errors to <";
const char MAP_LINE[] = "> This error occurred while converting ";

} // namespace

bool MapIdentity::operator<(const MapIdentity &other) const {
    return std::tie(name, author, created) < std::tie(other.name, other.author, other.created);
}

bool MapIdentity::operator==(const MapIdentity &other) const {
    return name == other.name && author == other.author && created == other.created;
}

std::string Describe(const MapIdentity &map) {
    return "\"" + map.name + "\" by " + map.author + ", created " + std::to_string(map.created);
}

FolderFiles ReadFolderFiles(const std::string &folder) {
    FolderFiles files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string relative = it->path().string().substr(folder.size() + 1);
        if (it->is_directory())
            files[relative + "/"] = "";
        else
            files[relative] = ReadWholeFile(it->path().string());
    }
    return files;
}

FolderFiles WithoutSavedCatalogue(FolderFiles files) {
    files.erase(std::string("Data/") + SAVED_CATALOGUE_NAME);
    return files;
}

// Only what differs is removed or written again.
void WriteFolderFiles(const std::string &folder, const FolderFiles &files) {
    std::error_code error;
    if (!fs::is_directory(folder)) {
        fs::remove_all(folder, error);
        fs::create_directories(folder);
    }
    FolderFiles present = ReadFolderFiles(folder);
    for (auto it = present.rbegin(); it != present.rend(); ++it) {
        auto wanted = files.find(it->first);
        bool kept = wanted != files.end() && wanted->second == it->second &&
                    fs::is_directory(folder + "/" + it->first) == EndsWith(it->first, "/");
        if (!kept)
            fs::remove_all(folder + "/" + it->first, error);
    }
    present = ReadFolderFiles(folder);
    for (const auto &[relative, bytes] : files) {
        if (present.count(relative) > 0)
            continue;
        if (EndsWith(relative, "/")) {
            fs::create_directories(folder + "/" + relative);
            continue;
        }
        fs::create_directories(fs::path(folder + "/" + relative).parent_path());
        WriteWholeFile(folder + "/" + relative, bytes);
    }
}

DataFolderMaps ReadDataFolderMaps(const std::string &dataFolder) {
    DataFolderMaps maps;
    std::error_code error;
    for (const auto &item : fs::directory_iterator(dataFolder, error)) {
        std::string name = item.path().filename().string();
        if (!item.is_regular_file() || !EndsWith(name, ".png"))
            continue;
        // The names of the map's page and XML file must fit their 32-byte
        // fields as the picture's does.
        bool namesFit = (Stem(name) + ".html").size() < 32;
        MapIdentity map;
        if (namesFit && ReadMapIdentity(item.path().string(), &map))
            maps.pictures[name] = map;
        else
            maps.unreadable.push_back(name);
    }
    return maps;
}

std::set<MapIdentity> MapsIn(const std::string &appFolder) {
    std::set<MapIdentity> maps;
    for (const auto &[file, map] : ReadDataFolderMaps(appFolder + "/Data").pictures)
        maps.insert(map);
    return maps;
}

void LearnLibrary(const std::string &appFolder, KnownMaps *known) {
    std::string data = appFolder + "/Data";
    for (const auto &[file, map] : ReadDataFolderMaps(data).pictures) {
        known->pictures[map].insert(ReadWholeFile(data + "/" + file));
        if (FileExists(data + "/" + Stem(file) + ".xml"))
            known->models[map].insert(ReadWholeFile(data + "/" + Stem(file) + ".xml"));
    }
}

std::vector<std::string> IndexedPages(const std::string &appFolder) {
    return Links(ReadWholeFile(appFolder + "/" + INDEX_PAGE), "<TD><A HREF=\"Data/");
}

std::vector<std::string> LibraryProblems(const std::string &appFolder, const std::set<MapIdentity> &maps,
                                         const KnownMaps &known) {
    std::vector<std::string> problems;
    std::string data = appFolder + "/Data";
    if (!fs::is_directory(data) || !fs::is_directory(appFolder + "/Images") ||
        !fs::is_regular_file(appFolder + "/" + INDEX_PAGE))
        return {"the application folder lacks its Data or Images folder or its index page"};
    for (const auto &item : fs::directory_iterator(appFolder)) {
        std::string name = item.path().filename().string();
        if (name != "Data" && name != "Images" && name != INDEX_PAGE)
            problems.push_back("a stray file in the application folder: " + name);
    }
    CheckWebImages(appFolder, &problems);

    DataFolderMaps found = ReadDataFolderMaps(data);
    for (const std::string &file : found.unreadable)
        problems.push_back("a picture that is no map: " + file);
    std::set<std::string> stems;
    std::map<MapIdentity, int> copies;
    std::vector<std::pair<MapIdentity, std::string>> byOrder;
    for (const auto &[file, map] : found.pictures) {
        ++copies[map];
        stems.insert(Stem(file));
        byOrder.push_back({map, Stem(file) + ".html"});
        if (!IsKnown(known.pictures, map, ReadWholeFile(data + "/" + file)))
            problems.push_back("the picture " + file + " of " + Describe(map) + " is not whole");
        if (!IsKnown(known.models, map, ReadWholeFile(data + "/" + Stem(file) + ".xml")))
            problems.push_back("the XML file of " + file + " is missing or not whole");
        if (!FileExists(data + "/" + Stem(file) + ".html"))
            problems.push_back("the page of " + file + " is missing");
    }
    for (const auto &[map, count] : copies) {
        if (count > 1)
            problems.push_back(Describe(map) + " is there " + std::to_string(count) + " times");
        if (maps.count(map) == 0)
            problems.push_back("a map that should not be there: " + Describe(map));
    }
    for (const MapIdentity &map : maps)
        if (copies.count(map) == 0)
            problems.push_back("missing: " + Describe(map));
    for (const auto &item : fs::directory_iterator(data)) {
        std::string name = item.path().filename().string();
        // The saved catalogue is derived data beside the maps' files.
        bool belongs = name == SAVED_CATALOGUE_NAME ||
                       (stems.count(Stem(name)) > 0 &&
                        (EndsWith(name, ".png") || EndsWith(name, ".html") || EndsWith(name, ".xml")));
        if (!belongs)
            problems.push_back("a stray file in Data: " + name);
    }

    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [](const auto &a, const auto &b) { return ComesBefore(a.first, b.first); });
    std::vector<std::string> expectedPages;
    for (const auto &entry : byOrder)
        expectedPages.push_back(entry.second);
    std::vector<std::string> indexed = IndexedPages(appFolder);
    if (indexed != expectedPages)
        problems.push_back("the index page does not list every page once, in order");
    if (!EndsWith(ReadWholeFile(appFolder + "/" + INDEX_PAGE), "</HTML>\n"))
        problems.push_back("the index page is not whole");
    CheckPages(data, indexed, &problems);
    return problems;
}

std::vector<std::string> LostMaps(const std::string &appFolder, const std::set<MapIdentity> &before,
                                  const KnownMaps &known) {
    std::vector<std::string> problems;
    std::string data = appFolder + "/Data";
    DataFolderMaps found = ReadDataFolderMaps(data);
    for (const std::string &file : found.unreadable)
        problems.push_back("a picture that is no map: " + file);
    std::set<MapIdentity> pictured;
    std::set<MapIdentity> whole;
    for (const auto &[file, map] : found.pictures) {
        if (!IsKnown(known.pictures, map, ReadWholeFile(data + "/" + file))) {
            problems.push_back("the picture " + file + " of " + Describe(map) + " is not whole");
            continue;
        }
        pictured.insert(map);
        if (IsKnown(known.models, map, ReadWholeFile(data + "/" + Stem(file) + ".xml")) &&
            EndsWith(ReadWholeFile(data + "/" + Stem(file) + ".html"), "</HTML>"))
            whole.insert(map);
    }
    for (const MapIdentity &map : before) {
        if (pictured.count(map) == 0)
            problems.push_back("lost: " + Describe(map));
        else if (whole.count(map) == 0)
            problems.push_back("no copy of " + Describe(map) + " has its XML file and page");
    }
    return problems;
}

std::vector<std::string> SessionProblems(const std::string &appFolder, const std::vector<LoggedEntry> &log,
                                         const std::set<MapIdentity> &handheld,
                                         const std::set<MapIdentity> &before) {
    int32_t last = log.empty() ? -1 : log.back().activity;
    if (last != LOG_SYNC_DONE && last != LOG_SYNC_FAILED)
        return {"the session did not end"};
    std::vector<std::string> problems;
    for (const LoggedEntry &entry : log)
        if (StartsWith(entry.text, "> ") && !StartsWith(entry.text, REPORT_LINE) && !StartsWith(entry.text, MAP_LINE) &&
            !EndsInErrorNumber(entry.text))
            problems.push_back("an error line without its number: " + entry.text);
    // A HotSync that failed after the conduit finished (the handheld lost at
    // the end) ends with the host's failed end after the conduit's own, and a
    // line between them that says what failed; its library is complete.
    bool failedAfterConduit = last == LOG_SYNC_FAILED && log.back().text == "HotSync failed";
    if (failedAfterConduit && std::none_of(log.begin(), log.end(), [](const LoggedEntry &entry) {
            return entry.activity == LOG_SYNC_DONE || entry.activity == LOG_TEXT;
        }))
        return {"a HotSync turned down before the conduit, which no session check applies to"};
    if (failedAfterConduit) {
        bool finished = std::find_if(log.begin(), log.end(), [](const LoggedEntry &entry) {
                            return entry.activity == LOG_SYNC_DONE;
                        }) != log.end();
        if (!finished || log.size() < 3 || log[log.size() - 2].activity == LOG_SYNC_DONE)
            problems.push_back("a HotSync that failed after the conduit without saying why");
    } else if (last == LOG_SYNC_FAILED) {
        if (log.size() < 3 || !StartsWith(log[log.size() - 2].text, REPORT_LINE))
            problems.push_back("a failed session without the closing line");
        else if (log[log.size() - 3].activity != LOG_ERROR)
            problems.push_back("a failed session that does not say what failed");
        return problems;
    }
    std::vector<std::string> indexed = IndexedPages(appFolder);
    std::map<std::string, MapIdentity> pictures = ReadDataFolderMaps(appFolder + "/Data").pictures;
    std::set<MapIdentity> all = before;
    all.insert(handheld.begin(), handheld.end());
    for (const MapIdentity &map : all) {
        bool listed = false;
        for (const auto &[file, identity] : pictures) {
            std::string page = Stem(file) + ".html";
            if (identity == map && FileExists(appFolder + "/Data/" + page) &&
                std::find(indexed.begin(), indexed.end(), page) != indexed.end())
                listed = true;
        }
        if (!listed)
            problems.push_back("the session ended well, but " + Describe(map) + " has no listed page");
    }
    return problems;
}
