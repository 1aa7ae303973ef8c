/*
 * Draws centred text with a small in-memory font and checks where its ink lands. Each case gets a
 * fresh 20 by 16 window cleared to 0, draws one string around a point, then scans the pixels for
 * the ink value to recover the box that was filled. A last call passes no window at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/fontwrite.h"
#include "graphics/window.h"
#include "platform/utils.h"

namespace {

// A font with three glyphs: 'A' 4 wide, 'B' 2 wide, ' ' 3 wide, 4 rows, all ink.
std::string ThreeGlyphFont() {
    FontDesc f;
    f.height = 4;
    f.background = 0;
    f.glyphs.resize(128);
    auto set = [&](char c, int w) {
        f.glyphs[static_cast<uint8_t>(c)].present = true;
        f.glyphs[static_cast<uint8_t>(c)].width = w;
        // Four rows of w pixels match the font height, and 9 differs from the background 0, so the
        // scan below can tell ink from empty window.
        f.glyphs[static_cast<uint8_t>(c)].pixels.assign(static_cast<size_t>(w) * 4, 9);
    };
    set('A', 4);
    set('B', 2);
    set(' ', 3);
    return FontFileBytes(f);
}

TEST(DrawTextCentred, CentresOnThePointAndClipsToTheWindow) {
    const std::string font = ThreeGlyphFont();
    struct Case {
        const char* text;
        int x, y;
        int left, top, right, bottom;  // inked box expected (inclusive)
    } cases[] = {
        {"AB", 10, 10, 7, 8, 12, 11},    // width 6, height 4: from (7, 8)
        {"A B", 10, 10, 6, 8, 14, 11},   // width 9: the half rounds towards zero
        {"A", 0, 0, 0, 0, 1, 1},         // clipped at the top-left corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Window* w = WindowConstruct(20, 16);
        ASSERT_NE(w, nullptr);
        std::fill(w->pixels, w->pixels + 20 * 16, uint8_t{0});
        DrawTextCentred(w, c.x, c.y, font.data(), c.text, nullptr);
        // These start outside the window so that the first inked pixel replaces all four; if
        // nothing is drawn they stay 99 and -1 and the checks fail.
        int left = 99, top = 99, right = -1, bottom = -1;
        for (int y = 0; y <= w->maxY; ++y)
            for (int x = 0; x <= w->maxX; ++x)
                if (w->pixels[y * (w->maxX + 1) + x] == 9) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
        WindowDestroy(w);
    }
    DrawTextCentred(nullptr, 0, 0, font.data(), "A", nullptr);  // nothing to draw on
}

}  // namespace
