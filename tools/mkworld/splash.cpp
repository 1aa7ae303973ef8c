// The loading pictures: a helicopter over hills at dusk with the title, drawn
// here in the world palette for each screen width and written as PCX files in
// the Wart directory, where the [Splash] keys of zq.ini name them.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "graphics/fontwrite.h"
#include "graphics/picturewrite.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {

const char* const kSplash320 = "splash32.pcx";
const char* const kSplash640 = "splash64.pcx";

namespace {

class Picture {
public:
    Picture(int w, int h, const std::vector<uint8_t>& pal) : w_(w), h_(h), pal_(pal), px_(size_t(w) * size_t(h), 0) {}
    // The entry of the first 255 nearest to a 6-bit colour (255 stays the screen's own).
    uint8_t Colour(int r, int g, int b) {
        const int key = (r & 63) << 12 | (g & 63) << 6 | (b & 63);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < 255; ++i) {
            const int dr = pal_[size_t(i) * 3] - r, dg = pal_[size_t(i) * 3 + 1] - g, db = pal_[size_t(i) * 3 + 2] - b;
            const int d = 2 * dr * dr + 3 * dg * dg + db * db;
            if (d < bestD) bestD = d, best = i;
        }
        return cache_[key] = uint8_t(best);
    }
    // A colour of a smooth gradient at (x, y), ordered-dithered so that the
    // few shades of the palette blend.
    uint8_t Dithered(int x, int y, double r, double g, double b) {
        static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const double o = (kBayer[y & 3][x & 3] - 7.5) / 16.0 * 5.0;
        auto c = [](double v) { return int(std::clamp(v + 0.5, 0.0, 63.0)); };
        return Colour(c(r + o), c(g + o), c(b + o));
    }
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
    void Rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    void Disc(double cx, double cy, double rx, double ry, uint8_t c) {
        for (int y = int(cy - ry); y <= int(cy + ry) + 1; ++y)
            for (int x = int(cx - rx); x <= int(cx + rx) + 1; ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Set(x, y, c);
            }
    }
    // A thick line from (x0, y0) to (x1, y1).
    void Line(double x0, double y0, double x1, double y1, double t, uint8_t c) {
        const int n = int(std::hypot(x1 - x0, y1 - y0)) + 1;
        for (int i = 0; i <= n; ++i) {
            const double f = double(i) / n;
            Disc(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, t, t, c);
        }
    }
    // Text in the demo screen font, each font pixel a scale x scale block.
    void Text(const FontDesc& font, const std::string& s, int x, int y, int scale, uint8_t c, uint8_t background) {
        for (unsigned char ch : s) {
            if (ch >= font.glyphs.size() || !font.glyphs[ch].present) continue;
            const FontGlyphDesc& g = font.glyphs[ch];
            for (int gy = 0; gy < font.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.pixels[size_t(gy) * size_t(g.width) + size_t(gx)] != background)
                        Rect(x + gx * scale, y + gy * scale, x + gx * scale + scale - 1, y + gy * scale + scale - 1, c);
            x += g.width * scale;
        }
    }
    static int TextWidth(const FontDesc& font, const std::string& s, int scale) {
        int w = 0;
        for (unsigned char ch : s)
            if (ch < font.glyphs.size() && font.glyphs[ch].present) w += font.glyphs[ch].width * scale;
        return w;
    }
    const std::vector<uint8_t>& Pixels() const { return px_; }

private:
    int w_, h_;
    const std::vector<uint8_t>& pal_;
    std::vector<uint8_t> px_;
    std::map<int, uint8_t> cache_;
};

std::vector<uint8_t> DrawSplash(int w, int h, const std::vector<uint8_t>& pal) {
    Picture p(w, h, pal);
    const double s = w / 320.0;
    const int horizon = int(h * 0.62);
    // Dusk sky: deep blue at the top to orange at the horizon.
    for (int y = 0; y < horizon; ++y) {
        const double f = double(y) / horizon;
        for (int x = 0; x < w; ++x) p.Set(x, y, p.Dithered(x, y, 6 + 50 * f * f, 10 + 26 * f * f, 30 - 14 * f));
    }
    p.Disc(w * 0.72, horizon - 18 * s, 16 * s, 16 * s, p.Colour(63, 52, 20));
    // Far ridge and near hills, darker towards the viewer.
    for (int x = 0; x < w; ++x) {
        const double u = x / s;
        const int far = int(horizon - s * (22 + 12 * std::sin(u * 0.031) + 6 * std::sin(u * 0.083 + 1.0)));
        for (int y = far; y < h; ++y) {
            const double f = double(y - far) / (h - far + 1);
            p.Set(x, y, p.Dithered(x, y, 14 - 4 * f, 15 - 2 * f, 24 - 6 * f));
        }
        const int near = int(horizon + s * (8 + 7 * std::sin(u * 0.021 + 2.0) + 3 * std::sin(u * 0.11)));
        for (int y = near; y < h; ++y) {
            const double f = double(y - near) / (h - near + 1);
            p.Set(x, y, p.Dithered(x, y, 14 - 8 * f, 26 - 12 * f, 8 - 4 * f));
        }
    }
    // The helicopter, a black silhouette against the sky.
    const uint8_t black = p.Colour(0, 0, 0);
    const double hx = w * 0.40, hy = h * 0.40;
    p.Disc(hx, hy, 26 * s, 9 * s, black);                                  // fuselage
    p.Disc(hx + 16 * s, hy - 4 * s, 9 * s, 6 * s, black);                  // canopy
    p.Line(hx - 20 * s, hy - 2 * s, hx - 70 * s, hy - 8 * s, 3 * s, black);  // tail boom
    p.Line(hx - 70 * s, hy - 8 * s, hx - 76 * s, hy - 20 * s, 2 * s, black); // fin
    p.Disc(hx - 74 * s, hy - 10 * s, 2 * s, 9 * s, black);                 // tail rotor
    p.Line(hx, hy - 9 * s, hx, hy - 14 * s, 2 * s, black);                 // mast
    p.Line(hx - 70 * s, hy - 15 * s, hx + 70 * s, hy - 13 * s, 1.2 * s, black);  // main rotor
    p.Line(hx - 10 * s, hy + 8 * s, hx - 14 * s, hy + 14 * s, 1 * s, black);
    p.Line(hx + 12 * s, hy + 8 * s, hx + 14 * s, hy + 14 * s, 1 * s, black);
    p.Line(hx - 22 * s, hy + 14 * s, hx + 24 * s, hy + 14 * s, 1 * s, black);  // skids
    p.Line(hx - 6 * s, hy + 5 * s, hx + 6 * s, hy + 6 * s, 2 * s, black);      // stub wing
    // The title, white over a black shadow, and the loading line.
    const FontDesc font = DemoScreenFont(kPalWhite, kPalWhite, kPalBlack);
    const int scale = int(4 * s);
    const std::string title = "KESTRIN";
    const int tx = (w - Picture::TextWidth(font, title, scale)) / 2, ty = int(h * 0.08);
    p.Text(font, title, tx + scale / 2 + 1, ty + scale / 2 + 1, scale, black, kPalBlack);
    p.Text(font, title, tx, ty, scale, p.Colour(63, 63, 63), kPalBlack);
    const std::string loading = "Loading mission...";
    const int small = int(s);
    p.Text(font, loading, (w - Picture::TextWidth(font, loading, small)) / 2, h - int(20 * s), small,
           p.Colour(60, 58, 40), kPalBlack);
    return p.Pixels();
}

bool WriteSplash(const Tree& tree, std::string* error) {
    const std::vector<uint8_t> pal = WorldPalette6();
    for (int w : {320, 640}) {
        const int h = w * 3 / 4;
        const std::vector<uint8_t> px = DrawSplash(w, h, pal);
        const std::vector<uint8_t> file = PCXEncode(px.data(), w, h, pal.data());
        if (!tree.Write(DataFile(DataDir::Wart, w == 320 ? kSplash320 : kSplash640), std::string(file.begin(), file.end()),
                        error))
            return false;
    }
    return true;
}

const RegisterFamily kSplash("splash", WriteSplash);

}  // namespace
}  // namespace mkworld
