// The mouse pointer's frames (MOUSE.shp), drawn here, white with a black edge,
// colour 255 the see-through key, each with its hot spot at the pointing
// place: 0 the arrow, 1 the crosshair (the map's pointer over its views), 2
// the four-way arrow (the map's drag), 3 the hand over a button, 4 and 5 the
// cockpit's pointer at 640 and 320 pixels wide, 6 the busy hourglass (the
// options screen at work, the map's quit box). Frame 0 carries the colour list by which the
// pointer layer remaps the frames to the palette on the screen.
#include <string>
#include <vector>

#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr uint8_t kKey = 255;

struct Frame {
    std::vector<const char*> rows;   // '#' edge, 'o' fill, '.' see-through
    int hotX, hotY;
};

const Frame kFrames[] = {
    {{"#..........", "##.........", "#o#........", "#oo#.......", "#ooo#......", "#oooo#.....", "#ooooo#....",
      "#oooooo#...", "#ooooooo#..", "#oooooooo#.", "#ooooo#####", "#oo#oo#....", "#o#.#oo#...", "##..#oo#...",
      "#....#oo#..", ".....####.."},
     0, 0},
    {{".....#.....", ".....o.....", ".....#.....", ".....o.....", ".....#.....", "#o#o#.#o#o#", ".....#.....",
      ".....o.....", ".....#.....", ".....o.....", ".....#....."},
     5, 5},
    {{".....#.....", "....#o#....", "...#ooo#...", ".....o.....", ".#...o...#.", "#ooooooooo#",
      ".#...o...#.", ".....o.....", "...#ooo#...", "....#o#....", ".....#....."},
     5, 5},
    {{"....##......", "...#oo#.....", "...#oo#.....", "...#oo#.....", "...#oo###...", "...#oo#oo##.",
      "##.#oo#oo#o#", "#o##oooooooo#", "#oo#ooooooo#", ".#ooooooooo#", "..#oooooooo#", "...#ooooooo#",
      "....#ooooo#.", "....#######."},
     4, 0},
    // The cockpit's pointers point up and right from below-left of their hot
    // spot: where a mission starts them, the MFD area's top-left corner,
    // they leave the page title right of it clear.
    {{".....########", "......#ooooo#", ".......#oooo#", "......#ooooo#", ".....#ooo#oo#", "....#ooo#.#o#",
      "...#ooo#...##", "..#ooo#......", ".#ooo#.......", "#ooo#........", "#oo#.........", "#o#..........",
      "##..........."},
     12, 0},
    {{"...####", "....#o#", "...#oo#", "..#o#o#", ".#o#.##", "#o#....", "##....."}, 6, 0},
    {{"###########", "#ooooooooo#", ".#ooooooo#.", "..#ooooo#..", "...#ooo#...", "....#o#....", ".....#.....",
      "....#o#....", "...#ooo#...", "..#ooooo#..", ".#ooooooo#.", "#ooooooooo#", "###########"},
     5, 6},
};

bool WriteArt(const Tree& tree, std::string* error) {
    std::vector<ShapeFileEntry> entries;
    for (const Frame& f : kFrames) {
        const int h = static_cast<int>(f.rows.size());
        const int w = static_cast<int>(std::string(f.rows[0]).size());
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), kKey);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w && f.rows[y][x]; ++x) {
                const char c = f.rows[y][x];
                pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    c == '#' ? kPalBlack : c == 'o' ? kPalWhite : kKey;
            }
        Window window{pixels.data(), w - 1, h - 1, nullptr, 0};
        Pane pane{&window, 0, 0, w - 1, h - 1};
        ShapeFileEntry e;
        // The drawing point is the hot spot: the bounds start that far up and left of it.
        e.record = ShapeRecordFromPane(&pane, kKey, f.hotX, f.hotY);
        if (e.record.empty()) {
            *error = "a pointer frame could not be encoded";
            return false;
        }
        if (entries.empty()) {
            e.hasColours = true;
            e.colours = {ColourEntry{kPalBlack, 0, 0, 0}, ColourEntry{kPalWhite, 63, 63, 63}};
        }
        entries.push_back(e);
    }
    const std::vector<uint8_t> file = ShapeFileBuild(entries);
    return tree.Write(DataFile(DataDir::Flyart, "MOUSE.shp"), std::string(file.begin(), file.end()), error);
}

const RegisterFamily kArt("art", WriteArt);

}  // namespace
}  // namespace mkworld
