// The world palette <GMST palette name>.pal in the Palette directory and the
// sky palettes sky%d.pal in bin, where the screen layer opens them.
#include <algorithm>
#include <array>
#include <cmath>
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

namespace {

// The light levels a smoke blend is matched at under each sky (the world
// palette's own, then sky1..): the day's skies by day, the dusk's through the
// fade the dusk mission flies, from its start to night.
constexpr std::array<int, 4> kLevels = {0, 8, 16, 24};
constexpr std::array<bool, kSkyPalettes + 1> kSkyFades = {false, false, false, true};
// Brightness weights of red, green and blue, and how far (6-bit) a blend's
// brightness may stray outside its two colours' for the palette's steps.
constexpr std::array<double, 3> kLuma = {0.299, 0.587, 0.114};
constexpr double kLumaSlack = 1.5;

// The fade's darkening of a 6-bit component at light level `level` for the
// world's entries and for the sky's (the frame loop's palette fade).
double Darkened(double c, int level, bool sky) {
    const double e = 1.0 + (sky ? 3.5 : 1.0) * level / 15.0;
    return c <= 0.0 ? 0.0 : 63.0 * std::pow(c / 63.0, e);
}

}  // namespace

uint8_t SmokeOverSky(int bg, const uint8_t* front, int share) {
    struct Faded {
        // [sky palette][level][sky entry][rgb] and [level][entry][rgb], 6-bit.
        std::vector<double> sky, world;
        std::vector<std::vector<int>> sky8;   // each sky palette's sky entries, 8-bit, for the blue test
    };
    static const Faded faded = [] {
        Faded f;
        const std::vector<uint8_t> world = WorldPalette6();
        f.world.resize(kLevels.size() * kPaletteEntries * 3);
        for (size_t l = 0; l < kLevels.size(); ++l)
            for (int i = 0; i < 3 * kPaletteEntries; ++i)
                f.world[l * 3 * kPaletteEntries + static_cast<size_t>(i)] = Darkened(world[static_cast<size_t>(i)], kLevels[l], false);
        for (int sky = 0; sky <= kSkyPalettes; ++sky) {
            const std::vector<uint8_t> p6 = sky == 0 ? WorldPalette6() : SkyPalette6(sky);
            const size_t first = sky == 0 ? 3 * kSkyFirst : 0;
            std::vector<int> p8(3 * kSkyCount);
            for (size_t i = 0; i < p8.size(); ++i) p8[i] = p6[first + i] << 2 | p6[first + i] >> 4;
            f.sky8.push_back(std::move(p8));
            for (int level : kLevels)
                for (int i = 0; i < 3 * kSkyCount; ++i) f.sky.push_back(Darkened(p6[first + static_cast<size_t>(i)], level, true));
        }
        return f;
    }();
    const size_t levels = kLevels.size();
    const double w = share / 256.0;
    const int b = bg - kSkyFirst;
    const int frontBlue = BlueExcess(front[0], front[1], front[2]);
    auto skyAt = [&](size_t sky, size_t l, int entry, int k) {
        return faded.sky[((sky * levels + l) * kSkyCount + static_cast<size_t>(entry)) * 3 + static_cast<size_t>(k)];
    };
    auto worldAt = [&](size_t l, int entry, int k) {
        return faded.world[(l * kPaletteEntries + static_cast<size_t>(entry)) * 3 + static_cast<size_t>(k)];
    };
    auto skyBlue = [&](size_t sky, int entry) {
        const std::vector<int>& p = faded.sky8[sky];
        const size_t i = static_cast<size_t>(3 * entry);
        return BlueExcess(p[i], p[i + 1], p[i + 2]);
    };
    static const std::vector<uint8_t> world6 = WorldPalette6();
    int best = bg;
    double bestCost = -1.0;
    for (int c = 1; c < kPaletteEntries; ++c) {
        const bool sky = IsSkyEntry(c);
        if (!sky && !kWorldColours.Has(c)) continue;
        double cost = 0.0;
        bool bluer = false, outside = false;
        for (size_t p = 0; p < faded.sky8.size() && !bluer && !outside; ++p) {
            // Never bluer than the sky behind or the smoke itself: grey smoke
            // over a clear day must not come out in a deeper blue.
            const int limit = std::max(skyBlue(p, b), frontBlue);
            if (sky) {
                bluer = skyBlue(p, c - kSkyFirst) > limit;
            } else {
                const size_t i = static_cast<size_t>(3 * c);
                auto e8 = [&](size_t k) { return world6[i + k] << 2 | world6[i + k] >> 4; };
                bluer = BlueExcess(e8(0), e8(1), e8(2)) > limit;
            }
            for (size_t l = 0; l < levels; ++l) {
                if ((kLevels[l] != 0) != kSkyFades[p]) continue;
                double lumSky = 0.0, lumSmoke = 0.0, lumGot = 0.0;
                for (int k = 0; k < 3; ++k) {
                    // The smoke takes the light as the world does, the sky
                    // behind it as the sky does.
                    const double smoke = Darkened(front[k] / 4.0, kLevels[l], false);
                    const double want = w * smoke + (1.0 - w) * skyAt(p, l, b, k);
                    const double got = sky ? skyAt(p, l, c - kSkyFirst, k) : worldAt(l, c, k);
                    cost += (want - got) * (want - got);
                    lumSky += kLuma[k] * skyAt(p, l, b, k);
                    lumSmoke += kLuma[k] * smoke;
                    lumGot += kLuma[k] * got;
                }
                // A blend's brightness lies between its two colours': smoke
                // neither glows over the sky nor darkens it past its own grey.
                if (lumGot < std::min(lumSky, lumSmoke) - kLumaSlack || lumGot > std::max(lumSky, lumSmoke) + kLumaSlack)
                    outside = true;
            }
        }
        if (bluer || outside) continue;
        if (bestCost < 0.0 || cost < bestCost) {
            bestCost = cost;
            best = c;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace mkworld
