// Font files (.fnt): the check, then every glyph measured and drawn.
// seeds: data/fonts/*.fnt
#include <cstdint>
#include <vector>

#include "graphics/font.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("fuzz.fnt", data, size);
    fuzz::Canvas canvas;
    void* font = nullptr;
    fuzz::Run([&] {
        font = FontLoad("fuzz.fnt");
        if (!font) return;
        FontHeight(font);
        FontBackground(font);
        uint32_t colours = 0;
        FontColourList(font, &colours);
        const int32_t glyphs = FontGlyphCount(font);
        // Runs from -1 to one past the glyph count, capped at 256, so codes outside the font are
        // tried too.
        for (int32_t c = -1; c <= 256 && c <= glyphs + 1; ++c) {
            int32_t width = 0;
            FontGlyph(font, c, &width);
            FontCharWidth(font, c);
            // Forty codes to a row in 8 by 10 cells, shifted so the first row and column start off
            // the pane: code 41 lands at x 4, y 8.
            FontDrawChar(&canvas.pane, c % 40 * 8 - 4, c / 40 * 10 - 2, font, c, nullptr);
        }
        FontDrawString(&canvas.pane, 300, 190, font, "Kestrin ~^&", nullptr);
    }, [&] {
        if (font) FontFree(font);
    });
    return 0;
}
