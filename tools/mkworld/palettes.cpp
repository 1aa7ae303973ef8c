// The world palette <GMST palette name>.pal in the Palette directory and the
// sky palettes sky%d.pal in bin, where the screen layer opens them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/render/demotex.h"
#include "graphics/fontwrite.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr int kMax6 = 63;

struct Rgb6 {
    uint8_t r, g, b;
};

void Put(std::vector<uint8_t>& pal, int entry, Rgb6 c) {
    pal[3 * entry] = c.r;
    pal[3 * entry + 1] = c.g;
    pal[3 * entry + 2] = c.b;
}

// Linear blend from `from` (step 0) to `to` (step count-1).
Rgb6 Blend(Rgb6 from, Rgb6 to, int step, int count) {
    auto mix = [&](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>((a * (count - 1 - step) + b * step + (count - 1) / 2) / (count - 1));
    };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

// Sky gradients, horizon then zenith, and the clouds' underside and lit top:
// a clear day, a hazy afternoon, dusk. The dusk's colours are muted and its
// clouds dim: the fade darkens the sky's entries steeply, which leaves a
// saturated horizon red and bright clouds lit long after the ground is dark.
struct SkyGradient {
    Rgb6 horizon, zenith, cloudBase, cloudTop;
};
constexpr SkyGradient kSkies[kSkyPalettes + 1] = {
    {{48, 56, 63}, {12, 26, 52}, {40, 42, 46}, {58, 59, 61}},   // the world palette's own sky: clear day
    {{48, 56, 63}, {12, 26, 52}, {40, 42, 46}, {58, 59, 61}},   // sky1: clear day
    {{52, 54, 56}, {26, 34, 46}, {40, 41, 43}, {54, 55, 56}},   // sky2: haze
    {{46, 38, 36}, {10, 11, 28}, {34, 32, 34}, {56, 52, 50}},   // sky3: dusk
};

// The cockpit's fixed colours, entries 240..245; the screen layer finds the
// full green, red, dark green (0x00A400), black, dark red (0x800000), white
// and grey (0x808080) among them and the greys.
constexpr Rgb6 kCockpit[] = {
    {0, 63, 0},    // 240 symbology green
    {63, 0, 0},    // 241 red
    {0, 48, 0},    // 242 cockpit display green
    {0, 32, 0},    // 243 cockpit display dim green
    {0, 41, 0},    // 244 0x00A400, the text shade
    {32, 0, 0},    // 245 0x800000, warning lamps off
};
// The panel's colours 192..207 (6-bit), over the ground ramp that would lie there.
constexpr Rgb6 kPanelColours[16] = {
    {50, 56, 63},  // 192 the attitude indicator's sky; the needles
    {2, 2, 3},     // 193 instrument faces
    {9, 10, 11},   // 194 panel, dark
    {15, 16, 17},  // 195 panel
    {27, 28, 30},  // 196 panel edges and buttons
    {5, 5, 6},     // 197 bezels
    {58, 58, 56},  // 198 dial marks
    {63, 42, 6},   // 199 the aircraft symbol
    {44, 44, 42},  // 200 dial centres
    {20, 21, 23}, {24, 25, 27}, {32, 33, 35}, {38, 39, 41},  // spare greys
    {44, 32, 18}, {38, 27, 14},                             // ground, lighter
    {32, 22, 10},  // 207 the attitude indicator's ground
};
constexpr int kCockpitRampFirst = 246;   // 246..255: bright to dark display greens, the MFD shades

void SkyInto(std::vector<uint8_t>& pal, int first, const SkyGradient& g) {
    for (int i = 0; i < kSkyGradientCount; ++i)
        Put(pal, first + i, Blend(g.horizon, g.zenith, i, kSkyGradientCount));
    for (int i = 0; i < kCloudShades; ++i)
        Put(pal, first + kSkyGradientCount + i, Blend(g.cloudBase, g.cloudTop, i, kCloudShades));
}

std::string FileImage(const std::vector<uint8_t>& pal6) { return PaletteFileBytes(pal6.data()); }

bool WritePalettes(const Tree& tree, std::string* error) {
    if (!tree.Write(DataFile(DataDir::Palette, std::string(kPaletteName) + ".pal"), FileImage(WorldPalette6()), error))
        return false;
    for (int sky = 1; sky <= kSkyPalettes; ++sky) {
        char name[32];
        std::snprintf(name, sizeof name, "sky%d.pal", sky);
        if (!tree.Write(name, FileImage(SkyPalette6(sky)), error)) return false;
    }
    return true;
}

const RegisterFamily kPalettes("palettes", WritePalettes);

}  // namespace

std::vector<uint8_t> WorldPalette6() {
    std::vector<uint8_t> pal(3 * kPaletteEntries, 0);
    for (int i = 0; i < 16; ++i) {
        const auto v = static_cast<uint8_t>((i * kMax6 + 7) / 15);
        Put(pal, i, {v, v, v});
    }
    // The ground palette's ramps 1..13 (ramp 0 is its greys, kept above).
    const std::vector<uint8_t> ground = DemoGroundPalette();
    for (int e = kGroundFirst; e < kGroundFirst + 16 * kGroundRamps; ++e)
        Put(pal, e, {static_cast<uint8_t>(ground[3 * e] >> 2), static_cast<uint8_t>(ground[3 * e + 1] >> 2),
                     static_cast<uint8_t>(ground[3 * e + 2] >> 2)});
    for (int i = 0; i < 16; ++i) Put(pal, kPalCockpitSky + i, kPanelColours[i]);
    SkyInto(pal, kSkyFirst, kSkies[0]);
    int entry = kPalSymbology;
    for (const Rgb6& c : kCockpit) Put(pal, entry++, c);
    const int ramp = kPaletteEntries - kCockpitRampFirst;
    for (int i = 0; i < ramp; ++i) Put(pal, kCockpitRampFirst + i, Blend({24, 63, 24}, {0, 8, 2}, i, ramp));
    return pal;
}

std::vector<uint8_t> SkyPalette6(int sky) {
    std::vector<uint8_t> pal = WorldPalette6();
    SkyInto(pal, 0, kSkies[std::clamp(sky, 1, kSkyPalettes)]);
    return pal;
}

uint8_t SkyBlend(int bg, const uint8_t* front, int share) {
    // The sky entries of each palette, 8-bit.
    static const std::vector<std::vector<int>> skies = [] {
        std::vector<std::vector<int>> out;
        for (int sky = 0; sky <= kSkyPalettes; ++sky) {
            const std::vector<uint8_t> p6 = sky == 0 ? WorldPalette6() : SkyPalette6(sky);
            const size_t first = sky == 0 ? 3 * kSkyFirst : 0;
            std::vector<int> p8(3 * kSkyCount);
            for (size_t i = 0; i < p8.size(); ++i) p8[i] = p6[first + i] << 2 | p6[first + i] >> 4;
            out.push_back(std::move(p8));
        }
        return out;
    }();
    const int b = bg - kSkyFirst;
    const int frontBlue = BlueExcess(front[0], front[1], front[2]);
    auto blue = [](const std::vector<int>& sky, int entry) {
        const size_t i = static_cast<size_t>(3 * entry);
        return BlueExcess(sky[i], sky[i + 1], sky[i + 2]);
    };
    int best = kSkyFirst;
    int64_t bestCost = -1;
    for (int e = 0; e < kSkyCount; ++e) {
        int64_t cost = 0;
        bool bluer = false;
        for (const std::vector<int>& sky : skies) {
            for (int k = 0; k < 3; ++k) {
                const int back = sky[static_cast<size_t>(3 * b + k)];
                const int d = back + (front[k] - back) * share / 256 - sky[static_cast<size_t>(3 * e + k)];
                cost += d * d;
            }
            if (blue(sky, e) > std::max(blue(sky, b), frontBlue)) bluer = true;
        }
        if (bluer) continue;
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = kSkyFirst + e;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace mkworld
