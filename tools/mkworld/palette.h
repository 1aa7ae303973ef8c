// The demo's world palette, shared by the families that draw in it (the
// palettes themselves, the fonts, the engine's textures).
//
// Layout, 6-bit components:
//   0..15     greys, black to white
//   16..191   eleven ramps of sixteen shades, one per ground hue
//   192..207  the cockpit panel's colours (night vision keeps them in daylight);
//             201..206 are fire's hot colours, which the dusk fade darkens
//             only a little
//   208       night vision's needle colour (the fade leaves 208..223)
//   209..223  the colours of smoke over a day's sky (between its horizon's
//             light blue and the greys): only the smoke tables give them
//   224..235  sky blues, horizon to zenith, and 236..239 the clouds' shades,
//             shadowed underside to lit top (a mission's sky palette replaces
//             them; the dusk fade darkens them with the sky)
//   240..255  cockpit colours: the symbology green, the fixed colours the
//             screen layer searches for, and a green ramp for the displays
#pragma once

#include <array>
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
constexpr int kSkySmokeFirst = 209, kSkySmokeCount = 15;
constexpr bool IsSkySmokeEntry(int c) { return c >= kSkySmokeFirst && c < kSkySmokeFirst + kSkySmokeCount; }
// The smoke's tables (SMOKMAP0..3, oldest last): grey g of a puff is laid
// over what lies behind it by SmokeShare / 256, the lightest grey half and
// half when fresh and thinner as it ages, the darker greys thinner still
// (a fifth of that for grey 1), so a puff's edge fades into what lies behind.
constexpr int kSmokeVariants = 4;
constexpr int kSmokeWeights[kSmokeVariants] = {128, 96, 64, 40};
constexpr int SmokeShare(int variant, int grey) { return kSmokeWeights[variant] * (14 + 4 * (grey - 1)) / 70; }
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
// Fire's hot colours, white-hot to red, among the panel's: the dusk fade
// neither greys them nor darkens them as it does the world's (only a little,
// and the brightest the least), so fire and explosions keep their light and
// colour at dusk and at night (what burns is a light of its own).
constexpr int kFireFirst = 201, kFireCount = 6;
constexpr bool IsFireEntry(int c) { return c >= kFireFirst && c < kFireFirst + kFireCount; }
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
// The dusk mission's light: from a fading light (darkness 10 of 31) one step
// darker every 20 s to 24, under a grey overcast (greying 8), in the dusk's
// sky palette.
constexpr uint8_t kDuskSky = 3;
constexpr uint8_t kDuskDarkness = 10, kNightDarkness = 24;
constexpr uint8_t kOvercast = 8;
// The world palette with sky palette `sky`'s colours in the sky's entries
// (0: the world palette's own), 6-bit.
std::vector<uint8_t> SkyPaletteEntries6(int sky);
// The entry smoke gives over sky entry `bg` under sky palette `sky` (0: the
// world palette's own): the 8-bit grey `front` laid over it by `share` / 256.
// Smoke covers the sky as it covers the ground, by its density, so it may
// come out in the world's colours (a greyer column over a clear day, inside a
// cloud greyer than the cloud): the entry, of the world's or the sky's,
// nearest the blend in the light that sky is flown in (the day's skies by
// day, the dusk's through its fall of night), where the smoke's part of the
// blend darkens as the world's colours do and the sky's part as the sky
// does. In each of those lights its brightness lies between the sky's and
// the smoke's, and it is never bluer than the sky behind it or the smoke (as
// SkyBlend). With `change` given, the entry moves the sky by no more than
// *change (summed over the lights, 6-bit RGB distance), and *change becomes
// how far it moves it: a thinner smoke (an older one) is never the more
// visible over the same sky.
uint8_t SmokeOverSky(int sky, int bg, const uint8_t* front, int share, double* change = nullptr);
// Sky palette `sky` is flown in a fading light (the dusk's).
bool SkyFades(int sky);
// Under a fading sky: the entries smoke variant `variant`'s greys 1..15 (of
// the 8-bit palette `pal`) give over sky entry `bg`, fitted together so that
// each grey with the greys beside it in a puff shows their blends' mean in
// every light the sky is flown in, which no one entry can. `above` is, for
// each grey, the part of its neighbours in a puff one grey lighter (the rest
// one darker).
std::array<uint8_t, 16> SmokeGrainOverSky(int sky, int bg, const uint8_t* pal, int variant,
                                          const std::array<double, 16>& above);
// The GMST names of the engine .ini and of the world palette.
constexpr const char* kEngineName = "DEMO";
constexpr const char* kPaletteName = "DEMO";

}  // namespace mkworld
