// The screen fonts std8.fnt and tinyfont.fnt in the Font directory, drawn in
// the world palette's symbology green with its dark green shade on black, so
// that the screen layer's colour tables map them onto the cockpit colours.
// The ink's colour list entry is the replaceable one: the screen's own texts
// (pop-up boxes, the lesson instructions, the status line) come out in the
// colour their caller asks for, white.
#include "graphics/fontwrite.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

FontDesc Replaceable(FontDesc f) {
    for (FontColourEntry& e : f.colours)
        if (e.value == kPalSymbology) e.red = e.green = e.blue = 255;
    return f;
}

bool WriteFonts(const Tree& tree, std::string* error) {
    return tree.Write(DataFile(DataDir::Font, "std8.fnt"),
                      FontFileBytes(Replaceable(DemoScreenFont(kPalSymbology, kPalShadeGreen, kPalBlack))), error) &&
           tree.Write(DataFile(DataDir::Font, "tinyfont.fnt"),
                      FontFileBytes(Replaceable(DemoTinyFont(kPalSymbology, kPalShadeGreen, kPalBlack))), error);
}

const RegisterFamily kFonts("fonts", WriteFonts);

}  // namespace
}  // namespace mkworld
