// Writing shape files: the demo-data builder and the tests make their .shp
// files here, from panes encoded by PaneToShape.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/shape.h"
#include "graphics/window.h"

struct ShapeFileEntry {
    std::vector<uint8_t> record;       // a shape record (ShapeRecordFromPane)
    bool hasColours = false;
    std::vector<ColourEntry> colours;  // written when hasColours
    int32_t placeX = 0, placeY = 0;    // the placement words of a "1.11" file
    int32_t sameAs = -1;               // >= 0: point at that earlier entry's record instead
};

// The pane's record; empty when the pane is bad.
std::vector<uint8_t> ShapeRecordFromPane(const Pane* pane, uint8_t key, int32_t hotX, int32_t hotY);
// The file image with tag "1.1" and the variant as its fourth byte ('1'
// writes the placement words before every record). Empty when an entry's
// sameAs does not name an earlier entry.
std::vector<uint8_t> ShapeFileBuild(const std::vector<ShapeFileEntry>& shapes, char variant = '0');
// Builds and saves; 1 written, 0 failed.
int ShapeFileSave(const char* name, const std::vector<ShapeFileEntry>& shapes, char variant = '0');
