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
// Brightness weights of red, green and blue.
constexpr std::array<double, 3> kLuma = {0.299, 0.587, 0.114};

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
    // 201..206 fire's hot colours, white-hot to red (kFireFirst): the fade
    // neither greys the panel's entries nor darkens them as it does the
    // world's, and fire is a light of its own. Its white is a warm one, well
    // off the screen's white, which the boxes' texts are found by (night
    // vision's white is a greenish one).
    {63, 60, 46}, {63, 54, 28}, {63, 44, 10}, {61, 30, 4}, {52, 14, 2}, {38, 6, 2},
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

// The world palette without the smoke's colours over the sky.
std::vector<uint8_t> BasePalette6() {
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

// The colours smoke takes over a day's sky that neither the world's colours
// nor the sky's own hold: a clear day's horizon is the lightest blue, and
// between it and the greys lay only the clouds' shades, so thin smoke there
// had nothing to show but the sky itself. Every blend of a smoke table over
// the day skies' entries that no colour of the world or of that sky matches
// within a 6-bit step and a half, gathered into kSkySmokeCount colours
// (k-means, started from the blends spread evenly by brightness).
std::vector<Rgb6> SkySmokeColours(const std::vector<uint8_t>& base) {
    using Colour = std::array<double, 3>;
    auto dist2 = [](const Colour& a, const Colour& b) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    };
    std::vector<Colour> blends;
    for (int sky = 1; sky <= kSkyPalettes; ++sky) {
        if (sky == kDuskSky) continue;   // its blends are the fade's, which leaves these entries
        std::vector<uint8_t> pal = base;
        SkyInto(pal, kSkyFirst, kSkies[sky]);
        auto colour = [&](int e) {
            return Colour{double(pal[3 * static_cast<size_t>(e)]), double(pal[3 * static_cast<size_t>(e) + 1]),
                          double(pal[3 * static_cast<size_t>(e) + 2])};
        };
        for (int bg = kSkyFirst; bg < kSkyFirst + kSkyCount; ++bg)
            for (int variant = 0; variant < kSmokeVariants; ++variant)
                for (int g = 1; g < 16; ++g) {
                    const double w = SmokeShare(variant, g) / 256.0;
                    const Colour b = colour(bg), s = colour(g);
                    const Colour want{w * s[0] + (1 - w) * b[0], w * s[1] + (1 - w) * b[1], w * s[2] + (1 - w) * b[2]};
                    bool matched = false;
                    for (int c = 1; c < kPaletteEntries && !matched; ++c)
                        matched = (IsSkyEntry(c) || kWorldColours.Has(c)) && dist2(want, colour(c)) <= 1.5 * 1.5;
                    if (!matched) blends.push_back(want);
                }
    }
    auto lum = [](const Colour& c) { return kLuma[0] * c[0] + kLuma[1] * c[1] + kLuma[2] * c[2]; };
    std::sort(blends.begin(), blends.end(), [&](const Colour& a, const Colour& b) { return lum(a) < lum(b); });
    std::vector<Colour> centres;
    for (int i = 0; i < kSkySmokeCount && !blends.empty(); ++i)
        centres.push_back(blends[(2 * static_cast<size_t>(i) + 1) * blends.size() / (2 * kSkySmokeCount)]);
    for (int round = 0; round < 32 && !centres.empty(); ++round) {
        std::vector<Colour> sum(centres.size(), Colour{0, 0, 0});
        std::vector<int> count(centres.size(), 0);
        for (const Colour& b : blends) {
            size_t best = 0;
            for (size_t i = 1; i < centres.size(); ++i)
                if (dist2(b, centres[i]) < dist2(b, centres[best])) best = i;
            for (int k = 0; k < 3; ++k) sum[best][static_cast<size_t>(k)] += b[static_cast<size_t>(k)];
            ++count[best];
        }
        for (size_t i = 0; i < centres.size(); ++i)
            if (count[i])
                for (int k = 0; k < 3; ++k) centres[i][static_cast<size_t>(k)] = sum[i][static_cast<size_t>(k)] / count[i];
    }
    std::vector<Rgb6> out;
    for (const Colour& c : centres)
        out.push_back({static_cast<uint8_t>(std::lround(c[0])), static_cast<uint8_t>(std::lround(c[1])),
                       static_cast<uint8_t>(std::lround(c[2]))});
    return out;
}

}  // namespace

std::vector<uint8_t> WorldPalette6() {
    static const std::vector<uint8_t> pal = [] {
        std::vector<uint8_t> p = BasePalette6();
        int entry = kSkySmokeFirst;
        for (const Rgb6& c : SkySmokeColours(p)) Put(p, entry++, c);
        return p;
    }();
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

// How far (6-bit) a blend's brightness may stray outside its two colours'
// for the palette's steps.
constexpr double kLumaSlack = 1.5;

// The lights a sky palette is flown in, as (darkness, greying) fade levels:
// the day's skies by day, the dusk's through its mission's fall of night.
std::vector<std::pair<int, int>> SkyLights(int sky) {
    if (sky != kDuskSky) return {{0, 0}};
    std::vector<std::pair<int, int>> out;
    for (int level = kDuskDarkness; level <= kNightDarkness; level += 2) out.push_back({level, kOvercast});
    return out;
}

// A 6-bit component of entry `entry` in the light (darkness, greying), as
// the frame loop's palette fade shows it.
double Faded(int c, int entry, std::pair<int, int> light) {
    const bool greyed = (entry >= 1 && entry <= 191) || (entry >= 208 && entry < kSkyFirst + kSkyCount);
    double v = c;
    if (greyed) v = std::trunc((v - 32.0) * (1.0 - light.second / 31.0) + 32.0);
    const double step = light.first / 15.0;
    const double e = entry >= 1 && entry <= 191 ? 1.0 + step : IsSkyEntry(entry) ? 1.0 + 3.5 * step : 0.0;
    if (e > 0.0 && v > 0.0) v = std::min(63.0, std::trunc(63.0 * std::pow(v / 63.0, e)));
    return v;
}

}  // namespace

std::vector<uint8_t> SkyPaletteEntries6(int sky) {
    std::vector<uint8_t> pal = WorldPalette6();
    if (sky > 0) {
        const std::vector<uint8_t> own = SkyPalette6(sky);
        std::copy(own.begin(), own.begin() + 3 * kSkyCount, pal.begin() + 3 * kSkyFirst);
    }
    return pal;
}

uint8_t SmokeOverSky(int sky, int bg, const uint8_t* front, int share, double* change) {
    // Each sky palette's world palette with its sky entries, and the colours
    // of its entries in each light it is flown in, 6-bit.
    struct Sky {
        std::vector<uint8_t> pal6;
        std::vector<std::pair<int, int>> lights;
        std::vector<double> faded;   // [light][entry][rgb]
    };
    static const std::vector<Sky> skies = [] {
        std::vector<Sky> out;
        for (int s = 0; s <= kSkyPalettes; ++s) {
            Sky k{SkyPaletteEntries6(s), SkyLights(s), {}};
            for (const auto& light : k.lights)
                for (int i = 0; i < 3 * kPaletteEntries; ++i) k.faded.push_back(Faded(k.pal6[static_cast<size_t>(i)], i / 3, light));
            out.push_back(std::move(k));
        }
        return out;
    }();
    const Sky& k = skies[static_cast<size_t>(std::clamp(sky, 0, kSkyPalettes))];
    auto at = [&](size_t light, int entry, int c) {
        return k.faded[(light * kPaletteEntries + static_cast<size_t>(entry)) * 3 + static_cast<size_t>(c)];
    };
    auto blue = [&](int entry) {
        const size_t i = static_cast<size_t>(3 * entry);
        return BlueExcess(k.pal6[i] << 2, k.pal6[i + 1] << 2, k.pal6[i + 2] << 2);
    };
    // The smoke is a grey of the world: its part of the blend takes the
    // light as the world's colours do, the sky's part as the sky does. The
    // fade's curve thins smoke over the ground as the light goes (a blend of
    // a light grey and a dark ground darkens more than its parts' mean): the
    // smoke's share over the sky in each light is the one it has over ground
    // of the sky's colour, so a column keeps one density across the horizon.
    const double w = share / 256.0;
    std::vector<double> smoke, shares;
    for (size_t l = 0; l < k.lights.size(); ++l)
        for (int c = 0; c < 3; ++c) {
            const int grey = front[c] >> 2, back = k.pal6[static_cast<size_t>(3 * bg + c)];
            const double g = Faded(grey, kGroundFirst, k.lights[l]), b = Faded(back, kGroundFirst, k.lights[l]);
            const double mixed = Faded(static_cast<int>(std::lround(w * grey + (1.0 - w) * back)), kGroundFirst, k.lights[l]);
            smoke.push_back(g);
            shares.push_back(std::fabs(g - b) < 1.0 ? w : std::clamp((mixed - b) / (g - b), 0.0, 1.0));
        }
    // Never bluer than the sky behind or the smoke itself: grey smoke over a
    // clear day must not come out in a deeper blue.
    const int limit = std::max(blue(bg), BlueExcess(front[0], front[1], front[2]));
    const double most = change ? *change : -1.0;
    int best = bg;
    double bestCost = -1.0, bestChange = 0.0;
    for (int c = 1; c < kPaletteEntries; ++c) {
        if (!IsSkyEntry(c) && !kWorldColours.Has(c) && !IsSkySmokeEntry(c)) continue;
        if (blue(c) > limit) continue;
        double cost = 0.0, moved = 0.0;
        bool outside = false;
        for (size_t l = 0; l < k.lights.size() && !outside; ++l) {
            double lumSky = 0.0, lumSmoke = 0.0, lumGot = 0.0, d2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                const size_t n = l * 3 + static_cast<size_t>(i);
                const double sm = smoke[n], back = at(l, bg, i), got = at(l, c, i);
                const double want = shares[n] * sm + (1.0 - shares[n]) * back;
                cost += (want - got) * (want - got);
                d2 += (got - back) * (got - back);
                lumSky += kLuma[static_cast<size_t>(i)] * back;
                lumSmoke += kLuma[static_cast<size_t>(i)] * sm;
                lumGot += kLuma[static_cast<size_t>(i)] * got;
                // In the fading light each of red, green and blue lies
                // between the smoke's and the sky's too: a grass green
                // matched grey smoke over the dusk's dark purple zenith by
                // its brightness alone.
                if (k.lights[l].first > 0)
                    outside = outside || got < std::min(sm, back) - kLumaSlack || got > std::max(sm, back) + kLumaSlack;
            }
            if (k.lights[l].first > 0) {
                // Nor greener than either.
                auto greener = [&](auto colour) { return 2 * colour(1) - colour(0) - colour(2); };
                const double sky = greener([&](int i) { return at(l, bg, i); });
                const double grey = greener([&](int i) { return smoke[l * 3 + static_cast<size_t>(i)]; });
                outside = outside || greener([&](int i) { return at(l, c, i); }) > std::max({sky, grey, 0.0}) + kLumaSlack;
            }
            moved += std::sqrt(d2);
            // A blend's brightness lies between its two colours': smoke
            // neither glows over the sky nor darkens it past its own grey.
            outside = outside || lumGot < std::min(lumSky, lumSmoke) - kLumaSlack ||
                      lumGot > std::max(lumSky, lumSmoke) + kLumaSlack;
        }
        // Thinner smoke (an older puff's) moves the sky no further than the
        // denser did.
        if (outside || (most >= 0.0 && moved > most + 1e-9)) continue;
        if (bestCost < 0.0 || cost < bestCost) {
            bestCost = cost;
            best = c;
            bestChange = moved;
        }
    }
    if (change) *change = bestChange;
    return static_cast<uint8_t>(best);
}

}  // namespace mkworld
