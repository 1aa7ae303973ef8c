// The recorder's playback pane: record.iff in the Campaign directory (chunk
// RCDR, eight rectangles of four 32-bit integers in 320x240 screen
// coordinates: the pane, the end-mission, take-control, hide, pause, play and
// forward buttons, and the clock), and the pane's picture in the Flyart
// directory, remotev.shp for 320x240 and remotes.shp (twice the size) for
// 640x480. The picture's origin is the pane's top-left corner. The Recorder
// directory the recordings go to is made empty.
#include <string>
#include <vector>

#include "graphics/shapewrite.h"
#include "graphics/window.h"
#include "platform/iffwrite.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

struct Rect {
    int left, top, right, bottom;
};

// Inside the pointer's area (left + 18 .. right - 5, top + 16 .. bottom - 16).
constexpr Rect kPane{4, 196, 123, 235};
constexpr Rect kButtons[6] = {
    {22, 210, 34, 221},  {37, 210, 49, 221},  {52, 210, 64, 221},   // end, take control, hide
    {67, 210, 79, 221},  {82, 210, 94, 221},  {97, 210, 109, 221},  // pause, play, forward
};
constexpr Rect kClock{36, 199, 100, 207};

constexpr uint8_t kFace = 8, kLight = 11, kDark = 4, kField = 0, kGlyph = 15;

// 7 x 6 button glyphs, '#' drawn.
const char* const kGlyphs[6][6] = {
    {"#.....#", ".#...#.", "..#.#..", "..#.#..", ".#...#.", "#.....#"},   // end: a cross
    {"...#...", "..###..", ".#####.", "...#...", "...#...", "...#..."},   // take control: up
    {".......", ".......", "#######", "#######", ".......", "......."},   // hide: a bar
    {".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##."},   // pause: two bars
    {".#.....", ".###...", ".#####.", ".#####.", ".###...", ".#....."},   // play
    {"#..#...", "##.##..", "#######", "#######", "##.##..", "#..#..."},   // forward
};

std::vector<uint8_t> DrawPane(int scale) {
    const int w = (kPane.right - kPane.left + 1) * scale, h = (kPane.bottom - kPane.top + 1) * scale;
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), kFace);
    auto put = [&](int x, int y, uint8_t c) {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
                const int X = x * scale + dx, Y = y * scale + dy;
                if (X >= 0 && X < w && Y >= 0 && Y < h) px[static_cast<size_t>(Y) * static_cast<size_t>(w) + X] = c;
            }
    };
    auto box = [&](const Rect& r, uint8_t fill, uint8_t topLeft, uint8_t bottomRight) {
        const int x0 = r.left - kPane.left, y0 = r.top - kPane.top, x1 = r.right - kPane.left, y1 = r.bottom - kPane.top;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                put(x, y, y == y0 || x == x0 ? topLeft : (y == y1 || x == x1 ? bottomRight : fill));
    };
    box(kPane, kFace, kLight, kDark);
    box(kClock, kField, kDark, kLight);
    for (int b = 0; b < 6; ++b) {
        const Rect& r = kButtons[b];
        box(r, kFace, kLight, kDark);
        const int gx = r.left - kPane.left + 3, gy = r.top - kPane.top + 3;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                if (kGlyphs[b][y][x] == '#') put(gx + x, gy + y, kGlyph);
    }
    return px;
}

bool WriteShape(const Tree& tree, const char* name, int scale, std::string* error) {
    std::vector<uint8_t> pixels = DrawPane(scale);
    const int w = (kPane.right - kPane.left + 1) * scale, h = (kPane.bottom - kPane.top + 1) * scale;
    Window window{pixels.data(), w - 1, h - 1, nullptr, 0};
    Pane pane{&window, 0, 0, w - 1, h - 1};
    ShapeFileEntry e;
    e.record = ShapeRecordFromPane(&pane, 255, 0, 0);
    if (e.record.empty()) {
        *error = "the recorder pane could not be encoded";
        return false;
    }
    const std::vector<uint8_t> file = ShapeFileBuild({e});
    return tree.Write(DataFile(DataDir::Flyart, name), std::string(file.begin(), file.end()), error);
}

bool WriteRecorder(const Tree& tree, std::string* error) {
    IffData d;
    auto rect = [&d](const Rect& r) { d.i32(r.left).i32(r.top).i32(r.right).i32(r.bottom); };
    rect(kPane);
    for (const Rect& r : kButtons) rect(r);
    rect(kClock);
    // A search by name never returns a file's last chunk.
    const std::string image = IffWriter().chunk("RCDR", d.bytes()).chunk("END ", std::string()).image();
    return tree.Write(DataFile(DataDir::Campaign, "record.iff"), image, error) &&
           WriteShape(tree, "remotev.shp", 1, error) && WriteShape(tree, "remotes.shp", 2, error) &&
           tree.MakeDir(DataDirPath(DataDir::Recorder), error);
}

const RegisterFamily kRecorder("recorder", WriteRecorder);

}  // namespace
}  // namespace mkworld
