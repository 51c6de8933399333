// The fixture of the layout and renderer tests: a run's drawing surface with
// its fonts (and the module handle for the arrow images), an empty map to
// build by hand, the log and the GDI stand-in's failures cleared; the map's
// picture and the surface released at the end.
#pragma once

#include "mapmodel/map_data.h"
#include "picture/drawing_surface.h"

#include <gtest/gtest.h>

#include <memory>

class MapDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Appends a node at the desktop position with the text.
    MapNode &AddNode(int x, int y, const char *text = "");
    // A link from node from to node to, with the label ("" for none).
    void Link(int from, int to, const char *label = "");

    DrawingSurface surface;
    std::unique_ptr<MapData> map{new MapData};
    Rect16 extent{0, 0, 0, 0};
};
