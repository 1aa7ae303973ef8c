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

namespace {

// Each sky palette's world palette with its sky entries, and the colours of
// its entries in each light it is flown in, 6-bit.
struct SkyInLight {
    std::vector<uint8_t> pal6;
    std::vector<std::pair<int, int>> lights;
    std::vector<double> faded;   // [light][entry][rgb]

    double At(size_t light, int entry, int c) const {
        return faded[(light * kPaletteEntries + static_cast<size_t>(entry)) * 3 + static_cast<size_t>(c)];
    }
    int Blue(int entry) const {
        const size_t i = static_cast<size_t>(3 * entry);
        return BlueExcess(pal6[i] << 2, pal6[i + 1] << 2, pal6[i + 2] << 2);
    }
};

const SkyInLight& SkyFor(int sky) {
    static const std::vector<SkyInLight> skies = [] {
        std::vector<SkyInLight> out;
        for (int s = 0; s <= kSkyPalettes; ++s) {
            SkyInLight k{SkyPaletteEntries6(s), SkyLights(s), {}};
            for (const auto& light : k.lights)
                for (int i = 0; i < 3 * kPaletteEntries; ++i) k.faded.push_back(Faded(k.pal6[static_cast<size_t>(i)], i / 3, light));
            out.push_back(std::move(k));
        }
        return out;
    }();
    return skies[static_cast<size_t>(std::clamp(sky, 0, kSkyPalettes))];
}

// Grey smoke `front` laid over sky entry `bg` by `share` / 256: the colour
// wanted in each light, and which entries may show it.
class SmokeOverSkyFit {
public:
    SmokeOverSkyFit(int sky, int bg, const uint8_t* front, int share) : k_(SkyFor(sky)), bg_(bg) {
        // The smoke is a grey of the world: its part of the blend takes the
        // light as the world's colours do, the sky's part as the sky does.
        // The fade's curve thins smoke over the ground as the light goes (a
        // blend of a light grey and a dark ground darkens more than its
        // parts' mean): the smoke's share over the sky in each light is the
        // one it has over ground of the sky's colour, so a column keeps one
        // density across the horizon.
        const double w = share / 256.0;
        for (size_t l = 0; l < k_.lights.size(); ++l)
            for (int c = 0; c < 3; ++c) {
                const int grey = front[c] >> 2, back = k_.pal6[static_cast<size_t>(3 * bg + c)];
                const double g = Faded(grey, kGroundFirst, k_.lights[l]), b = Faded(back, kGroundFirst, k_.lights[l]);
                const double mixed = Faded(static_cast<int>(std::lround(w * grey + (1.0 - w) * back)), kGroundFirst, k_.lights[l]);
                const double part = std::fabs(g - b) < 1.0 ? w : std::clamp((mixed - b) / (g - b), 0.0, 1.0);
                smoke_.push_back(g);
                want_.push_back(part * g + (1.0 - part) * k_.At(l, bg, c));
            }
        // Never bluer than the sky behind or the smoke itself: grey smoke
        // over a clear day must not come out in a deeper blue.
        limit_ = std::max(k_.Blue(bg), BlueExcess(front[0], front[1], front[2]));
    }

    size_t Lights() const { return k_.lights.size(); }
    double Got(size_t l, int c, int i) const { return k_.At(l, c, i); }
    double Want(size_t l, int i) const { return want_[l * 3 + static_cast<size_t>(i)]; }

    // Entry c may show the smoke: of the world's colours or the sky's, never
    // bluer than the sky or the smoke, and in every light between the two.
    bool Allowed(int c) const {
        if (!IsSkyEntry(c) && !kWorldColours.Has(c) && !IsSkySmokeEntry(c)) return false;
        if (k_.Blue(c) > limit_) return false;
        for (size_t l = 0; l < Lights(); ++l) {
            double lumSky = 0.0, lumSmoke = 0.0, lumGot = 0.0;
            const bool fading = k_.lights[l].first > 0;
            for (int i = 0; i < 3; ++i) {
                const double sm = smoke_[l * 3 + static_cast<size_t>(i)], back = k_.At(l, bg_, i), got = k_.At(l, c, i);
                lumSky += kLuma[static_cast<size_t>(i)] * back;
                lumSmoke += kLuma[static_cast<size_t>(i)] * sm;
                lumGot += kLuma[static_cast<size_t>(i)] * got;
                // In the fading light each of red, green and blue lies
                // between the smoke's and the sky's too: a grass green
                // matched grey smoke over the dusk's dark purple zenith by
                // its brightness alone.
                if (fading && (got < std::min(sm, back) - kLumaSlack || got > std::max(sm, back) + kLumaSlack)) return false;
            }
            if (fading) {
                // Nor greener than either.
                auto greener = [](auto colour) { return 2 * colour(1) - colour(0) - colour(2); };
                const double sky = greener([&](int i) { return k_.At(l, bg_, i); });
                const double grey = greener([&](int i) { return smoke_[l * 3 + static_cast<size_t>(i)]; });
                if (greener([&](int i) { return k_.At(l, c, i); }) > std::max({sky, grey, 0.0}) + kLumaSlack) return false;
            }
            // A blend's brightness lies between its two colours': smoke
            // neither glows over the sky nor darkens it past its own grey.
            if (lumGot < std::min(lumSky, lumSmoke) - kLumaSlack || lumGot > std::max(lumSky, lumSmoke) + kLumaSlack) return false;
        }
        return true;
    }

    // How far entry c is from the blend, and how far it moves the sky,
    // summed over the lights.
    double Cost(int c) const {
        double cost = 0.0;
        for (size_t l = 0; l < Lights(); ++l)
            for (int i = 0; i < 3; ++i) cost += (Want(l, i) - Got(l, c, i)) * (Want(l, i) - Got(l, c, i));
        return cost;
    }
    double Moved(int c) const {
        double moved = 0.0;
        for (size_t l = 0; l < Lights(); ++l) {
            double d2 = 0.0;
            for (int i = 0; i < 3; ++i) d2 += (Got(l, c, i) - Got(l, bg_, i)) * (Got(l, c, i) - Got(l, bg_, i));
            moved += std::sqrt(d2);
        }
        return moved;
    }

private:
    const SkyInLight& k_;
    int bg_;
    std::vector<double> smoke_, want_;   // [light][rgb]
    int limit_ = 0;
};

}  // namespace

uint8_t SmokeOverSky(int sky, int bg, const uint8_t* front, int share, double* change) {
    const SmokeOverSkyFit fit(sky, bg, front, share);
    const double most = change ? *change : -1.0;
    int best = bg;
    double bestCost = -1.0, bestChange = 0.0;
    for (int c = 1; c < kPaletteEntries; ++c) {
        if (!fit.Allowed(c)) continue;
        // Thinner smoke (an older puff's) moves the sky no further than the
        // denser did.
        const double moved = fit.Moved(c);
        if (most >= 0.0 && moved > most + 1e-9) continue;
        const double cost = fit.Cost(c);
        if (bestCost < 0.0 || cost < bestCost) {
            bestCost = cost;
            best = c;
            bestChange = moved;
        }
    }
    if (change) *change = bestChange;
    return static_cast<uint8_t>(best);
}

bool SkyFades(int sky) { return SkyFor(sky).lights.size() > 1; }

std::array<uint8_t, 16> SmokeGrainOverSky(int sky, int bg, const uint8_t* pal, int variant,
                                          const std::array<double, 16>& above) {
    // In a fading light no one entry follows a blend of grey and sky: the
    // world's colours darken slower than the sky's, so an entry that matches
    // thin smoke in the first dusk glows over the night's black sky. Two
    // entries side by side, one nearer the grey and one nearer the sky, show
    // their mean. The puff's grain sets each grey beside the greys one up and
    // one down, so the greys are fitted together: the mean of each grey and
    // its neighbours (itself by half, the rest as often as the puffs set
    // them beside it) follows the mean of their blends in every light.
    constexpr int kGreys = 15, kPuffBody = 8;
    std::vector<SmokeOverSkyFit> fits;
    for (int g = 1; g <= kGreys; ++g) fits.emplace_back(sky, bg, pal + 3 * g, SmokeShare(variant, g));
    const SmokeOverSkyFit& clear = fits[0];
    const size_t lights = clear.Lights(), n = lights * 3;
    // Each grey's candidates: the sky behind, the grey itself, every other
    // sky entry it may show, and the world's colours nearest its blend
    // thinned and thickened in tenths (a short list keeps the chain's search
    // small).
    struct Candidate {
        int entry;
        std::vector<double> got, want;   // [light][rgb]
        std::vector<double> off;         // got - want
    };
    std::vector<std::vector<Candidate>> cands(kGreys + 1);
    cands[0].push_back({bg, {}, {}, {}});
    for (size_t j = 0; j < n; ++j) cands[0][0].got.push_back(clear.Got(j / 3, bg, static_cast<int>(j % 3)));
    cands[0][0].want = cands[0][0].got;
    cands[0][0].off.assign(n, 0.0);
    for (int g = 1; g <= kGreys; ++g) {
        const SmokeOverSkyFit& fit = fits[static_cast<size_t>(g - 1)];
        // The body of a fresh puff, its lighter greys, shows smoke in every
        // light: bare sky there reads as a hole in it (an older puff thins
        // into the sky).
        auto bare = [&](int c) {
            if (g < kPuffBody || variant > 0) return false;
            for (size_t l = 0; l < lights; ++l)
                if (fit.Got(l, c, 0) == fit.Got(l, bg, 0) && fit.Got(l, c, 1) == fit.Got(l, bg, 1) &&
                    fit.Got(l, c, 2) == fit.Got(l, bg, 2))
                    return true;
            return false;
        };
        std::vector<int> entries;
        auto add = [&](int c) {
            if (std::find(entries.begin(), entries.end(), c) == entries.end() && fit.Allowed(c) && !bare(c))
                entries.push_back(c);
        };
        add(bg);
        add(g);
        for (int c = kSkyFirst; c < kSkyFirst + kSkyCount; ++c) add(c);
        std::vector<int> world;
        for (int c = 1; c < kPaletteEntries; ++c)
            if (kWorldColours.Has(c) && fit.Allowed(c)) world.push_back(c);
        for (int tenth = 1; tenth <= 10; ++tenth) {
            const SmokeOverSkyFit part(sky, bg, pal + 3 * g, 256 * tenth / 10);
            std::vector<std::pair<double, int>> near;
            for (const int c : world) near.push_back({part.Cost(c), c});
            std::partial_sort(near.begin(), near.begin() + std::min<size_t>(2, near.size()), near.end());
            for (size_t i = 0; i < std::min<size_t>(2, near.size()); ++i) add(near[i].second);
        }
        // Smoke too near the sky's own colour leaves nothing between the two
        // but the sky itself: show the bare sky there.
        if (entries.empty()) entries.push_back(bg);
        for (const int c : entries) {
            Candidate cand{c, {}, {}, {}};
            for (size_t j = 0; j < n; ++j) {
                cand.got.push_back(fit.Got(j / 3, c, static_cast<int>(j % 3)));
                cand.want.push_back(fit.Want(j / 3, static_cast<int>(j % 3)));
                cand.off.push_back(cand.got.back() - cand.want.back());
            }
            cands[static_cast<size_t>(g)].push_back(std::move(cand));
        }
    }
    // The cost of grey g's neighbourhood with greys g-1, g, g+1 shown by
    // a, b, c (c absent above the lightest).
    auto term = [&](int g, const Candidate& a, const Candidate& b, const Candidate* c) {
        const double up = c ? above[static_cast<size_t>(g)] : 0.0, down = 1.0 - up;
        double cost = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const double d = (down * a.off[j] + b.off[j] + (c ? up * c->off[j] : 0.0)) / 2.0;
            cost += d * d;
        }
        return cost;
    };
    // Along the chain of greys: best[p][q], the least cost of the terms of
    // the greys below g with grey g-1 shown by candidate p and g by q.
    std::vector<std::vector<std::vector<size_t>>> from(kGreys + 2);
    std::vector<std::vector<double>> best(1, std::vector<double>(cands[1].size(), 0.0));
    for (int g = 1; g < kGreys; ++g) {
        const auto &lo = cands[static_cast<size_t>(g - 1)], &at = cands[static_cast<size_t>(g)], &hi = cands[static_cast<size_t>(g + 1)];
        std::vector<std::vector<double>> next(at.size(), std::vector<double>(hi.size(), -1.0));
        from[static_cast<size_t>(g + 1)].assign(at.size(), std::vector<size_t>(hi.size(), 0));
        for (size_t q = 0; q < at.size(); ++q)
            for (size_t r = 0; r < hi.size(); ++r)
                for (size_t p = 0; p < lo.size(); ++p) {
                    const double cost = best[p][q] + term(g, lo[p], at[q], &hi[r]);
                    if (next[q][r] < 0.0 || cost < next[q][r]) {
                        next[q][r] = cost;
                        from[static_cast<size_t>(g + 1)][q][r] = p;
                    }
                }
        best = std::move(next);
    }
    // The lightest grey's own term, then back down the chain.
    size_t p = 0, q = 0;
    double least = -1.0;
    const auto &lo = cands[kGreys - 1], &top = cands[kGreys];
    for (size_t a = 0; a < lo.size(); ++a)
        for (size_t b = 0; b < top.size(); ++b) {
            const double cost = best[a][b] + term(kGreys, lo[a], top[b], nullptr);
            if (least < 0.0 || cost < least) least = cost, p = a, q = b;
        }
    std::array<uint8_t, 16> out{};
    out[kGreys] = static_cast<uint8_t>(top[q].entry);
    for (int g = kGreys - 1; g >= 1; --g) {
        out[static_cast<size_t>(g)] = static_cast<uint8_t>(cands[static_cast<size_t>(g)][p].entry);
        const size_t below = from[static_cast<size_t>(g + 1)][p][q];
        q = p;
        p = below;
    }
    return out;
}

}  // namespace mkworld
