// The pop-up box art popup640.shp and popup320.shp in the art directory: frame
// 0 is the box the pop-ups are drawn on, a dark grey panel with a raised rim
// and a sunken inner field, its hot spot at its centre (the box is drawn centred on
// its placement point); frame 1 is a raised button plate. Frame 0 carries the
// colour list by which the pop-up layer remaps both frames to the palette on
// the screen. Each box is large enough for a title, eight text rows and the
// button row in the font the pop-ups use at that width.
#include <string>
#include <vector>

#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Greys of the world palette, dark to light: a dark field, so that the
// white text on it stands out (a contrast above 10; the middle grey gave 4).
constexpr uint8_t kShadow = 1, kDark = 2, kFace = 5, kField = 3, kLight = 8, kHighlight = 11;

struct Plate {
    int width, height, rim;
};

// A raised rim of the given width around a face; with an inner field, a
// sunken field inset by twice the rim.
std::vector<uint8_t> DrawPlate(const Plate& p, bool field) {
    std::vector<uint8_t> px(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), kFace);
    auto put = [&](int x, int y, uint8_t c) { px[static_cast<size_t>(y) * static_cast<size_t>(p.width) + x] = c; };
    // Bevel: light on the top and left edges, dark on the bottom and right.
    auto bevel = [&](int x0, int y0, int x1, int y1, int depth, uint8_t topLeft, uint8_t bottomRight) {
        for (int d = 0; d < depth; ++d)
            for (int y = y0 + d; y <= y1 - d; ++y)
                for (int x = x0 + d; x <= x1 - d; ++x)
                    if (y == y0 + d || x == x0 + d) put(x, y, topLeft);
                    else if (y == y1 - d || x == x1 - d) put(x, y, bottomRight);
    };
    bevel(0, 0, p.width - 1, p.height - 1, p.rim, kHighlight, kShadow);
    if (field) {
        const int inset = 2 * p.rim;
        for (int y = inset; y < p.height - inset; ++y)
            for (int x = inset; x < p.width - inset; ++x) put(x, y, kField);
        bevel(inset, inset, p.width - 1 - inset, p.height - 1 - inset, 2, kDark, kLight);
    }
    return px;
}

bool Encode(std::vector<uint8_t>& pixels, const Plate& p, std::vector<ShapeFileEntry>& out, std::string* error) {
    Window window{pixels.data(), p.width - 1, p.height - 1, nullptr, 0};
    Pane pane{&window, 0, 0, p.width - 1, p.height - 1};
    ShapeFileEntry e;
    // No pixel is see-through: 255 is not drawn.
    e.record = ShapeRecordFromPane(&pane, 255, p.width / 2, p.height / 2);
    if (e.record.empty()) {
        *error = "the pop-up art could not be encoded";
        return false;
    }
    out.push_back(e);
    return true;
}

bool WriteBox(const Tree& tree, const char* name, const Plate& box, const Plate& button, std::string* error) {
    std::vector<ShapeFileEntry> entries;
    std::vector<uint8_t> boxPixels = DrawPlate(box, true), buttonPixels = DrawPlate(button, false);
    if (!Encode(boxPixels, box, entries, error) || !Encode(buttonPixels, button, entries, error)) return false;
    const std::vector<uint8_t> pal = WorldPalette6();
    entries[0].hasColours = true;
    for (uint8_t c : {kShadow, kDark, kField, kFace, kLight, kHighlight})
        entries[0].colours.push_back(ColourEntry{c, pal[3 * c], pal[3 * c + 1], pal[3 * c + 2]});
    const std::vector<uint8_t> file = ShapeFileBuild(entries);
    return tree.Write(DataFile(DataDir::Flyart, name), std::string(file.begin(), file.end()), error);
}

bool WritePopupArt(const Tree& tree, std::string* error) {
    // The 320 file is read into the 640 file's buffer, so it is the smaller one.
    return WriteBox(tree, "popup640.shp", {480, 200, 4}, {96, 20, 2}, error) &&
           WriteBox(tree, "popup320.shp", {300, 130, 3}, {60, 14, 2}, error);
}

const RegisterFamily kPopupArt("popupart", WritePopupArt);

}  // namespace
}  // namespace mkworld
