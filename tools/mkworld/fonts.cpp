// The screen fonts std8.fnt and tinyfont.fnt in the Font directory, drawn in
// the world palette's symbology green with its dark green shade on black, so
// that the screen layer's colour tables map them onto the cockpit colours.
#include "graphics/fontwrite.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

bool WriteFonts(const Tree& tree, std::string* error) {
    return tree.Write(DataFile(DataDir::Font, "std8.fnt"),
                      FontFileBytes(DemoScreenFont(kPalSymbology, kPalShadeGreen, kPalBlack)), error) &&
           tree.Write(DataFile(DataDir::Font, "tinyfont.fnt"),
                      FontFileBytes(DemoTinyFont(kPalSymbology, kPalShadeGreen, kPalBlack)), error);
}

const RegisterFamily kFonts("fonts", WriteFonts);

}  // namespace
}  // namespace mkworld
