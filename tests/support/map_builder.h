// Building small maps by hand for the layout and renderer tests.
#pragma once

#include "mapmodel/map_data.h"

// Appends a node at the desktop position with the text.
MapNode &AddMapNode(MapData *map, int x, int y, const char *text = "");
// A link from node from to node to, with the label ("" for none).
void AddMapLink(MapData *map, int from, int to, const char *label = "");
