// A font image for text tests: printable ASCII glyphs of one width and
// height, ink 1 on background 0; 'W' is twice as wide and '~' has no glyph.
// With a colour list when entries are given.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/fontwrite.h"

inline std::vector<uint8_t> TestFontImage(int32_t height, int32_t width = 1, bool colours = false,
                                          std::vector<FontColourEntry> list = {}) {
    FontDesc d;
    d.height = height;
    d.background = 0;
    d.glyphs.resize(128);
    for (int c = 32; c < 127; ++c) {
        if (c == '~') continue;
        FontGlyphDesc& g = d.glyphs[size_t(c)];
        g.present = true;
        g.width = c == 'W' ? 2 * width : width;
        g.pixels.assign(size_t(g.width * height), c == ' ' ? 0 : 1);
    }
    d.hasColourList = colours;
    d.colours = std::move(list);
    const std::string bytes = FontFileBytes(d);
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    image.resize(image.size() + kFontTail, 0);
    EXPECT_EQ(FontCheck(image.data(), bytes.size()), 1);
    return image;
}
