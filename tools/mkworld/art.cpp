// The mouse pointer: an arrow drawn here, white with a black edge, its hot
// spot at the tip; colour 255 is the see-through key.
#include <string>
#include <vector>

#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr uint8_t kKey = 255;
// '#' edge, 'o' fill, '.' see-through.
const char* const kArrow[] = {
    "#..........",
    "##.........",
    "#o#........",
    "#oo#.......",
    "#ooo#......",
    "#oooo#.....",
    "#ooooo#....",
    "#oooooo#...",
    "#ooooooo#..",
    "#oooooooo#.",
    "#ooooo#####",
    "#oo#oo#....",
    "#o#.#oo#...",
    "##..#oo#...",
    "#....#oo#..",
    ".....####..",
};
constexpr int kArrowWidth = 11;
constexpr int kArrowHeight = static_cast<int>(sizeof kArrow / sizeof kArrow[0]);

bool WriteArt(const Tree& tree, std::string* error) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kArrowWidth) * kArrowHeight, kKey);
    for (int y = 0; y < kArrowHeight; ++y)
        for (int x = 0; x < kArrowWidth; ++x) {
            const char c = kArrow[y][x];
            pixels[static_cast<size_t>(y) * kArrowWidth + x] = c == '#' ? kPalBlack : c == 'o' ? kPalWhite : kKey;
        }
    Window window{pixels.data(), kArrowWidth - 1, kArrowHeight - 1, nullptr, 0};
    Pane pane{&window, 0, 0, kArrowWidth - 1, kArrowHeight - 1};
    ShapeFileEntry arrow;
    arrow.record = ShapeRecordFromPane(&pane, kKey, 0, 0);
    if (arrow.record.empty()) {
        *error = "the pointer shape could not be encoded";
        return false;
    }
    const std::vector<uint8_t> file = ShapeFileBuild({arrow});
    return tree.Write(DataFile(DataDir::Flyart, "MOUSE.shp"), std::string(file.begin(), file.end()), error);
}

const RegisterFamily kArt("art", WriteArt);

}  // namespace
}  // namespace mkworld
