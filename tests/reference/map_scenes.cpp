// Whole maps drawn by the conduit's own code: the layout sizes the boxes with
// the map fonts, the drawing surface makes the picture and the renderer draws
// links, arrows, label boxes and nodes into it. The boxes and the extent must
// match exactly; the picture may differ only where the glyphs do.
#include "scenes.h"

#include "conduit/module_instance.h"
#include "conduit/status.h"
#include "mapmodel/map_layout.h"
#include "mapmodel/map_record.h"
#include "picture/drawing_surface.h"
#include "picture/map_renderer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct NodePlace {
    int16_t x, y;
    const char *text;
};

struct LinkPlace {
    int from, to;
    const char *label;
};

struct MapCase {
    const char *name;
    std::vector<NodePlace> nodes;
    std::vector<LinkPlace> links;
};

const MapCase MAP_CASES[] = {
    {"triangle",
     {{60, 40, "Idea"}, {230, 70, "Concept map"}, {120, 170, "Node"}},
     {{0, 1, "leads to"}, {1, 2, "part of"}, {2, 0, ""}, {1, 0, "back"}}},
    // One link in each of the eight arrow directions.
    {"star",
     {{200, 150, "Centre"},
      {330, 150, "East"},
      {300, 60, "North-east"},
      {200, 30, "North"},
      {100, 60, "North-west"},
      {70, 150, "West"},
      {100, 240, "South-west"},
      {200, 270, "South"},
      {300, 240, "South-east"}},
     {{0, 1, "e"},
      {0, 2, "ne"},
      {0, 3, "n"},
      {0, 4, "nw"},
      {0, 5, "w"},
      {0, 6, "sw"},
      {0, 7, "s"},
      {0, 8, "se"},
      {1, 2, ""}}},
    {"vertical-pair", {{100, 50, "Top"}, {100, 160, "Bottom"}}, {{0, 1, "down"}, {1, 0, "up"}}},
    {"level-pair", {{50, 80, "Left"}, {260, 80, "Right"}}, {{0, 1, "to the right"}, {1, 0, ""}}},
    {"long-texts",
     {{90, 40, "ABCDEFGHIJKLMNO"}, {330, 60, "WWWWWWWWWWWWWWW"}, {200, 170, "Caf\xe9 \xc4\xd6\xdc\xdf \x80"}},
     {{0, 1, "iiiiiiiiiiiiiii"}, {1, 2, "mmmmmmmmmmmmmmm"}, {2, 0, "\xe9t\xe9 \x93ok\x94"}}},
    {"overlap",
     {{100, 100, "One"}, {112, 108, "Two"}, {96, 117, "Three"}},
     {{0, 2, "x"}, {2, 1, ""}, {1, 0, "near"}}},
    {"empty-texts", {{40, 40, ""}, {140, 90, "a"}}, {{0, 1, ""}, {1, 0, "?"}}},
};

void BuildMap(const MapCase &scene, MapData *map) {
    ClearMapData(map);
    std::strcpy(map->name, scene.name);
    map->nodeCount = (uint16_t)scene.nodes.size();
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        map->nodes[i].x = scene.nodes[i].x;
        map->nodes[i].y = scene.nodes[i].y;
        std::strcpy(map->nodes[i].text, scene.nodes[i].text);
    }
    for (const LinkPlace &link : scene.links) {
        map->nodes[link.from].links[link.to] = 1;
        std::strcpy(map->nodes[link.from].labels[link.to], link.label);
    }
}

void DumpRect16(SceneDump *dump, const std::string &label, const Rect16 &box) {
    RECT rect = {box.left, box.top, box.right, box.bottom};
    DumpRect(dump, label, rect);
}

void DumpLayout(SceneDump *dump, const MapData &map, const Rect16 &extent) {
    DumpRect16(dump, "extent", extent);
    for (int i = 0; i < map.nodeCount; ++i) {
        DumpRect16(dump, "node-" + std::to_string(i), map.nodes[i].box);
        for (int j = 0; j < map.nodeCount; ++j)
            if (IsLinked(map.nodes[i].links, j))
                DumpRect16(dump, "label-" + std::to_string(i) + "-" + std::to_string(j),
                           map.nodes[i].labelBoxes[j]);
    }
}

void DrawMapScene(SceneDump *dump, DrawingSurface *surface, const MapCase &scene) {
    BeginScene(dump, std::string("map-") + scene.name, "map");
    MapData map;
    BuildMap(scene, &map);
    LayoutMap(&map, surface);
    Rect16 extent;
    ComputeMapExtent(&map, &extent);
    DumpLayout(dump, map, extent);
    int made = MakeMapBitmap(&extent, surface);
    DumpValue(dump, "made", made);
    int drawn = made == RESULT_OK ? DrawMap(&map, surface) : made;
    DumpValue(dump, "drawn", drawn);
    if (drawn == RESULT_OK)
        DumpRows(dump, "picture", extent.right - extent.left, extent.bottom - extent.top,
                 surface->rows);
    ReleaseMapPicture(surface);
    EndScene(dump);
}

} // namespace

void DrawMapScenes(SceneDump *dump) {
    moduleInstance = SceneModule();
    DrawingSurface surface;
    if (CreateDrawingSurface(&surface) != RESULT_OK) {
        std::fprintf(stderr, "no drawing surface\n");
        return;
    }
    PrepareMapFonts(&surface);
    for (const MapCase &scene : MAP_CASES)
        DrawMapScene(dump, &surface, scene);
    DestroyDrawingSurface(&surface);
}
