// The text fonts of the screens, drawn from the demo screen font: the
// briefing's markup fonts brief.fnt and herald.fnt and the map's sys08.fnt
// (8-bit colour lists), and the options screen's LED fonts ledfntsm.fnt,
// ledfntmd.fnt and ledfntlg.fnt (pixel values 1..4 over background 0, with
// a 6-bit colour list of the LED greens).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/fontwrite.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr uint8_t kInk = 1, kShade = 2, kBackground = 0;

// Each glyph pixel becomes a k x k block.
FontDesc Scaled(const FontDesc& f, int k) {
    FontDesc out = f;
    out.height = f.height * k;
    for (size_t c = 0; c < f.glyphs.size(); ++c) {
        const FontGlyphDesc& g = f.glyphs[c];
        FontGlyphDesc& o = out.glyphs[c];
        if (!g.present) continue;
        o.width = g.width * k;
        o.pixels.assign(size_t(o.width) * size_t(out.height), kBackground);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < o.width; ++x)
                o.pixels[size_t(y) * size_t(o.width) + size_t(x)] = g.pixels[size_t(y / k) * size_t(g.width) + size_t(x / k)];
    }
    return out;
}

FontDesc WithColours(FontDesc f, std::vector<FontColourEntry> colours) {
    f.hasColourList = true;
    f.colours = std::move(colours);
    return f;
}

// The options screen writes its radio buttons as '{' (off) and '}' (on) and
// its check boxes as '[' and ']': in the LED fonts these codes are those
// marks, a ring or a box, filled when on.
FontDesc WithMarks(FontDesc f) {
    const int h = f.height, s = std::min(h - 2, 8), top = (h - s) / 2;
    const float r = (s - 1) / 2.0f;
    auto glyph = [&](char code, bool round, bool on) {
        FontGlyphDesc& g = f.glyphs[static_cast<unsigned char>(code)];
        g.present = true;
        g.width = s + 2;
        g.pixels.assign(size_t(g.width) * size_t(h), kBackground);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const float dx = x - r, dy = y - r, d = std::sqrt(dx * dx + dy * dy);
                const bool edge = round ? std::fabs(d - r) < 0.6f : (x == 0 || y == 0 || x == s - 1 || y == s - 1);
                const bool inside = round ? d < r - 1.4f : (x >= 2 && y >= 2 && x <= s - 3 && y <= s - 3);
                if (edge || (on && inside)) g.pixels[size_t(top + y) * size_t(g.width) + size_t(x)] = kInk;
            }
    };
    glyph('{', true, false);
    glyph('}', true, true);
    glyph('[', false, false);
    glyph(']', false, true);
    return f;
}

bool WriteTextFonts(const Tree& tree, std::string* error) {
    const FontDesc base = DemoScreenFont(kInk, kShade, kBackground);
    struct Out {
        const char* name;
        FontDesc font;
    };
    const std::vector<FontColourEntry> paper = {{kInk, 232, 236, 220}, {kShade, 120, 128, 112}};
    const std::vector<FontColourEntry> herald = {{kInk, 252, 208, 64}, {kShade, 140, 100, 24}};
    // The LED greens, bright to dark; the options screen recolours 1..4 itself.
    const std::vector<FontColourEntry> led = {{1, 17, 63, 14}, {2, 12, 46, 10}, {3, 7, 26, 5}, {4, 3, 12, 3}};
    const Out fonts[] = {
        {"brief.fnt", WithColours(base, paper)},
        {"herald.fnt", WithColours(Scaled(base, 2), herald)},
        {"sys08.fnt", WithColours(base, paper)},
        {"ledfntsm.fnt", WithColours(WithMarks(base), led)},
        {"ledfntmd.fnt", WithColours(Scaled(WithMarks(base), 2), led)},
        {"ledfntlg.fnt", WithColours(Scaled(WithMarks(base), 3), led)},
    };
    for (const Out& o : fonts)
        if (!tree.Write(DataFile(DataDir::Font, o.name), FontFileBytes(o.font), error)) return false;
    return true;
}

const RegisterFamily kTextFonts("textfonts", WriteTextFonts);

}  // namespace
}  // namespace mkworld
