// The demo's world palette, shared by the families that draw in it (the
// palettes themselves, the fonts, the engine's textures).
//
// Layout, 6-bit components:
//   0..15     greys, black to white
//   16..191   eleven ramps of sixteen shades, one per ground hue
//   192..207  the cockpit panel's colours (night vision keeps them in daylight)
//   208..223  a last ramp, which the world does not draw in: the fade leaves
//             these entries (night vision's needle colour is 208)
//   224..235  sky blues, horizon to zenith, and 236..239 the clouds' shades,
//             shadowed underside to lit top (a mission's sky palette replaces
//             them; the dusk fade darkens them with the sky)
//   240..255  cockpit colours: the symbology green, the fixed colours the
//             screen layer searches for, and a green ramp for the displays
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/oa/iff/texwriters.h"

namespace mkworld {

constexpr int kPaletteEntries = 256;
constexpr uint8_t kPalBlack = 0;
constexpr uint8_t kPalWhite = 15;
constexpr uint8_t kPalSymbology = 240;   // full green, the screen layer's fixed slot
constexpr uint8_t kPalRed = 241;
constexpr uint8_t kPalSlot242 = 242;
constexpr uint8_t kPalSlot243 = 243;
constexpr uint8_t kPalShadeGreen = 244;  // the dark green text shade
constexpr uint8_t kPalDarkRed = 245;
constexpr int kGroundFirst = 16;
// What the world (terrain, models, effects) draws in: the greys and the
// ground ramps, the entries the dusk fade darkens and night vision turns
// green. Never 0 (transparent in textures and bitmaps), nor the panel's, the
// sky's or the cockpit's entries; nor white, the screen's fixed white, which
// night vision keeps white for the boxes' texts.
constexpr ColourRange kWorldColours{1, 191, kPalWhite};
// Flat faces: filter rows 0..3 are tints, so flat colours are 4 and up.
constexpr ColourRange kWorldFlatColours{4, 191, kPalWhite};
constexpr int kGroundRamps = 13;
// The cockpit panel's colours: the attitude indicator's sky (also the
// needles) and ground at the ends, the panel's greys between.
constexpr uint8_t kPalCockpitSky = 192;
constexpr uint8_t kPalCockpitBlack = 193;
constexpr uint8_t kPalCockpitDark = 194;
constexpr uint8_t kPalCockpitBody = 195;
constexpr uint8_t kPalCockpitEdge = 196;
constexpr uint8_t kPalCockpitBezel = 197;
constexpr uint8_t kPalCockpitMarks = 198;
constexpr uint8_t kPalCockpitAmber = 199;
constexpr uint8_t kPalCockpitScale = 200;
constexpr uint8_t kPalCockpitGround = 207;
constexpr int kSkyFirst = 224;
constexpr int kSkyCount = 16;
constexpr int kSkyGradientCount = 12;
constexpr int kCloudFirst = kSkyFirst + kSkyGradientCount;
constexpr int kCloudShades = kSkyCount - kSkyGradientCount;

// 768 bytes of 6-bit red, green, blue.
std::vector<uint8_t> WorldPalette6();
// The mission sky palettes sky1.pal.. : the sixteen sky colours first (the
// screen layer takes the first 48 bytes), the world palette after them.
constexpr int kSkyPalettes = 3;
std::vector<uint8_t> SkyPalette6(int sky);
constexpr bool IsSkyEntry(int c) { return c >= kSkyFirst && c < kSkyFirst + kSkyCount; }
// Twice the lead of blue over the mean of red and green: above 0 bluish,
// 0 for a grey, below 0 warm.
constexpr int BlueExcess(int r, int g, int b) { return 2 * b - r - g; }
// The sky entry for sky entry `bg` moved towards the 8-bit colour `front` by
// `share` / 256 (a blend table's entry over the sky). A mission's sky palette
// repaints the sky's entries and the fade darkens them with the sky, so a
// blend over the sky stays among them (a world colour or a panel colour
// would keep a clear day's light over a dark sky): the one nearest the blend
// under every sky, the world palette's own and each sky palette's.
// Under no sky is it bluer (BlueExcess) than both the sky entry and the
// front: the nearest colour is often a deeper blue of the gradient, and grey
// smoke over a clear day read as blue.
uint8_t SkyBlend(int bg, const uint8_t* front, int share);
// The entry smoke gives over sky entry `bg`: the 8-bit grey `front` laid
// over it by `share` / 256. Smoke covers the sky as it covers the ground, by
// its density, so it may come out in the world's colours (a greyer column
// over a clear day, inside a cloud greyer than the cloud): the entry, of the
// world's or the sky's, nearest the blend under every sky palette in the
// light it is flown in (the day's skies by day, the dusk's through the fade),
// where the smoke's part of the blend darkens as the world's colours do and
// the sky's part as the sky does. In each of those lights its brightness
// lies between the sky's and the smoke's, and it is never bluer than the sky
// behind it or the smoke (as SkyBlend).
uint8_t SmokeOverSky(int bg, const uint8_t* front, int share);
// The GMST names of the engine .ini and of the world palette.
constexpr const char* kEngineName = "DEMO";
constexpr const char* kPaletteName = "DEMO";

}  // namespace mkworld
