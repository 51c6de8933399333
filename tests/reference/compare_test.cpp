// Compares the scene dump of our GDI stand-in with the dump the same scenes
// give with the real GDI under Wine. Measured values (extents, layout boxes,
// return values, bitmap formats) must be equal; the pixels of line, box, blit
// and saved-state scenes must be equal; for text and whole-map scenes the
// share of differing pixels is printed and may be at most 0.5 %.
//
// Usage: gdi_reference_tests REFERENCE-DUMP OUR-DUMP [GoogleTest options]
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double MAX_DIFFERING_SHARE = 0.005;

struct Picture {
    std::string label;
    int width = 0;
    int height = 0;
    std::vector<std::string> rows; // top row first, '#' black, '.' white
};

struct Scene {
    std::string name;
    std::string kind; // exact, text or map
    std::vector<std::pair<std::string, std::string>> values;
    std::map<std::string, std::string> notes;
    std::vector<Picture> pictures;
};

struct Dump {
    std::string path;
    std::vector<Scene> scenes;
    std::string error; // why the file could not be read, or empty
    const Scene *Find(const std::string &name) const {
        for (const Scene &scene : scenes)
            if (scene.name == name)
                return &scene;
        return nullptr;
    }
};

Dump ReadDump(const std::string &path) {
    Dump dump;
    dump.path = path;
    std::ifstream in(path);
    if (!in) {
        dump.error = "cannot open " + path;
        return dump;
    }
    std::string line;
    int lineNumber = 0;
    Scene *scene = nullptr;
    auto fail = [&](const std::string &why) {
        dump.error = path + ":" + std::to_string(lineNumber) + ": " + why;
    };
    while (dump.error.empty() && std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string word, label;
        words >> word;
        if (word == "scene") {
            dump.scenes.emplace_back();
            scene = &dump.scenes.back();
            words >> scene->name >> scene->kind;
            if (scene->kind != "exact" && scene->kind != "text" && scene->kind != "map")
                fail("unknown scene kind '" + scene->kind + "'");
        } else if (scene == nullptr) {
            fail("a record outside any scene");
        } else if (word == "value" || word == "note") {
            words >> label;
            std::string rest;
            std::getline(words >> std::ws, rest);
            if (word == "value")
                scene->values.emplace_back(label, rest);
            else
                scene->notes[label] = rest;
        } else if (word == "bitmap") {
            Picture picture;
            words >> picture.label >> picture.width >> picture.height;
            for (int y = 0; y < picture.height && std::getline(in, line); ++y) {
                ++lineNumber;
                if ((int)line.size() != picture.width) {
                    fail("a picture row of the wrong width");
                    break;
                }
                picture.rows.push_back(line);
            }
            if ((int)picture.rows.size() != picture.height && dump.error.empty())
                fail("a picture cut short");
            scene->pictures.push_back(picture);
        } else if (word == "end") {
            scene = nullptr;
        } else {
            fail("unknown record '" + word + "'");
        }
    }
    if (dump.error.empty() && dump.scenes.empty())
        dump.error = path + " holds no scene";
    return dump;
}

Dump reference;
Dump ours;

// Shares of differing pixels of the text and map scenes, for the summary.
struct Measured {
    std::string scene;
    std::string picture;
    long differing;
    long total;
};
std::vector<Measured> measured;

int CountDifferences(const Picture &a, const Picture &b) {
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            count += a.rows[y][x] != b.rows[y][x];
    return count;
}

// The area around the differences, each pixel shown as in both pictures
// ('#', '.') or as 'R' (black only in the reference) or 'O' (black only in
// ours). Large areas are cut.
std::string ShowDifferences(const Picture &ref, const Picture &own) {
    int top = ref.height, left = ref.width, bottom = -1, right = -1;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x)
            if (ref.rows[y][x] != own.rows[y][x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (bottom < 0)
        return "";
    const int margin = 2, maxColumns = 160, maxRows = 60;
    top = std::max(0, top - margin);
    left = std::max(0, left - margin);
    bottom = std::min(std::min(ref.height - 1, bottom + margin), top + maxRows - 1);
    right = std::min(std::min(ref.width - 1, right + margin), left + maxColumns - 1);
    std::ostringstream out;
    out << "pixels x " << left << ".." << right << ", y " << top << ".." << bottom
        << " (R: black only under Wine, O: black only in ours)\n";
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            char r = ref.rows[y][x], o = own.rows[y][x];
            out << (r == o ? r : r == '#' ? 'R' : 'O');
        }
        out << "\n";
    }
    return out.str();
}

void ComparePictures(const Scene &ref, const Scene &own) {
    ASSERT_EQ(ref.pictures.size(), own.pictures.size()) << "number of pictures";
    for (size_t i = 0; i < ref.pictures.size(); ++i) {
        const Picture &r = ref.pictures[i];
        const Picture &o = own.pictures[i];
        ASSERT_EQ(r.label, o.label);
        ASSERT_TRUE(r.width == o.width && r.height == o.height)
            << r.label << ": " << r.width << " x " << r.height << " under Wine, " << o.width
            << " x " << o.height << " in ours";
        long total = (long)r.width * r.height;
        long differing = CountDifferences(r, o);
        if (ref.kind == "exact") {
            EXPECT_EQ(differing, 0) << r.label << ": " << differing << " of " << total
                                    << " pixels differ\n"
                                    << ShowDifferences(r, o);
            continue;
        }
        double share = total > 0 ? (double)differing / total : 0.0;
        measured.push_back({ref.name, r.label, differing, total});
        std::printf("    %s %s: %ld of %ld pixels differ (%.3f %%)\n", ref.name.c_str(),
                    r.label.c_str(), differing, total, 100.0 * share);
        EXPECT_LE(share, MAX_DIFFERING_SHARE)
            << r.label << ": " << differing << " of " << total << " pixels differ\n"
            << ShowDifferences(r, o);
    }
}

void CompareValues(const Scene &ref, const Scene &own) {
    std::map<std::string, std::string> ownValues(own.values.begin(), own.values.end());
    for (const auto &[label, value] : ref.values) {
        auto found = ownValues.find(label);
        if (found == ownValues.end()) {
            ADD_FAILURE() << label << ": " << value << " under Wine, missing in ours";
            continue;
        }
        EXPECT_TRUE(value == found->second)
            << label << ": '" << value << "' under Wine, '" << found->second << "' in ours";
    }
    for (const auto &[label, value] : own.values)
        if (std::none_of(ref.values.begin(), ref.values.end(),
                         [&](const auto &entry) { return entry.first == label; }))
            ADD_FAILURE() << label << ": " << value << " in ours, missing under Wine";
}

void CompareScene(const std::string &name) {
    const Scene *ref = reference.Find(name);
    const Scene *own = ours.Find(name);
    ASSERT_NE(own, nullptr) << "our dump lacks the scene";
    ASSERT_EQ(ref->kind, own->kind);
    CompareValues(*ref, *own);
    ComparePictures(*ref, *own);
}

// The file fontconfig gives for a face name, as our stand-in looks it up.
std::string FontconfigFile(const char *face) {
    std::string file;
    FcPattern *pattern = FcNameParse((const FcChar8 *)face);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = (const char *)path;
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// Under Wine "Arial" must be the very font file our stand-in takes for it;
// the reference notes the size of the font file it drew with.
void CompareFontFiles() {
    std::string file = FontconfigFile("Arial");
    ASSERT_FALSE(file.empty()) << "fontconfig finds no face for Arial";
    struct stat facts;
    ASSERT_EQ(stat(file.c_str(), &facts), 0) << file;
    for (const char *which : {"node", "label"}) {
        const Scene *scene = reference.Find(std::string("extents-") + which);
        ASSERT_NE(scene, nullptr);
        auto face = scene->notes.find(std::string(which) + "-face");
        auto size = scene->notes.find(std::string(which) + "-file-size");
        ASSERT_TRUE(face != scene->notes.end() && size != scene->notes.end())
            << "the reference does not say which font it used";
        std::printf("    %s font: '%s' under Wine, %s bytes; ours: %s, %lld bytes\n", which,
                    face->second.c_str(), size->second.c_str(), file.c_str(),
                    (long long)facts.st_size);
        EXPECT_EQ(size->second, std::to_string((long long)facts.st_size))
            << "Wine draws the " << which << " font from another file than " << file;
    }
}

void CompareSceneLists() {
    std::vector<std::string> refNames, ownNames;
    for (const Scene &scene : reference.scenes)
        refNames.push_back(scene.name + " " + scene.kind);
    for (const Scene &scene : ours.scenes)
        ownNames.push_back(scene.name + " " + scene.kind);
    EXPECT_EQ(refNames, ownNames);
}

void PrintSummary() {
    if (measured.empty())
        return;
    std::printf("\nDiffering pixels of the text and map scenes (limit %.1f %%):\n",
                100.0 * MAX_DIFFERING_SHARE);
    for (const Measured &m : measured)
        std::printf("  %-40s %-10s %6ld of %8ld  %7.3f %%%s\n", m.scene.c_str(), m.picture.c_str(),
                    m.differing, m.total, 100.0 * m.differing / m.total,
                    (double)m.differing / m.total > MAX_DIFFERING_SHARE ? "  TOO MANY" : "");
}

std::string TestName(const std::string &scene) {
    std::string name = scene;
    for (char &c : name)
        if (!std::isalnum((unsigned char)c))
            c = '_';
    return name;
}

template <typename Body> void Register(const char *suite, const std::string &name, Body body) {
    struct Test : testing::Test {
        explicit Test(Body b) : body(b) {}
        void TestBody() override { body(); }
        Body body;
    };
    testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [=]() -> testing::Test * { return new Test(body); });
}

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REFERENCE-DUMP OUR-DUMP [GoogleTest options]\n", argv[0]);
        return 2;
    }
    reference = ReadDump(argv[1]);
    ours = ReadDump(argv[2]);
    for (const Dump *dump : {&reference, &ours})
        if (!dump->error.empty()) {
            std::fprintf(stderr, "%s\n", dump->error.c_str());
            return 1;
        }
    Register("Dumps", "SameScenesInSameOrder", CompareSceneLists);
    Register("Fonts", "ArialIsOurFontFileUnderWine", CompareFontFiles);
    for (const Scene &scene : reference.scenes) {
        const char *suite = scene.kind == "exact" ? "Exact" : scene.kind == "text" ? "Text" : "Map";
        std::string name = scene.name;
        Register(suite, TestName(name), [name]() { CompareScene(name); });
    }
    int result = RUN_ALL_TESTS();
    PrintSummary();
    FcFini();
    return result;
}
