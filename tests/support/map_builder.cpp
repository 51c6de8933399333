// Building small maps by hand for the layout and renderer tests.
#include "map_builder.h"

#include <cstring>

MapNode &AddMapNode(MapData *map, int x, int y, const char *text) {
    MapNode &node = map->nodes[map->nodeCount++];
    node.x = (int16_t)x;
    node.y = (int16_t)y;
    std::strcpy(node.text, text);
    return node;
}

void AddMapLink(MapData *map, int from, int to, const char *label) {
    map->nodes[from].links[to] = 1;
    std::strcpy(map->nodes[from].labels[to], label);
}
