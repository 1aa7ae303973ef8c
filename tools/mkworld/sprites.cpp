#include "tools/mkworld/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/oa/iff/texwriters.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/palette.h"

namespace mkworld {

namespace {

constexpr int32_t Fps(double f) { return static_cast<int32_t>(f * 65536.0); }

// 0..1, the same for the same arguments.
double Noise(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Noise smoothed over a 4-pixel lattice.
double Smooth(double x, double y, int seed) {
    const int ix = static_cast<int>(std::floor(x / 4)), iy = static_cast<int>(std::floor(y / 4));
    const double fx = x / 4 - ix, fy = y / 4 - iy;
    const double a = Noise(ix, iy, seed), b = Noise(ix + 1, iy, seed);
    const double c = Noise(ix, iy + 1, seed), d = Noise(ix + 1, iy + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Along a ramp of colour stops evenly spread over 0..1.
Rgb Ramp(const std::vector<Rgb>& stops, double t) {
    t = std::clamp(t, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
    const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], t - static_cast<double>(i));
}

const std::vector<Rgb> kFire = {{40, 30, 25}, {150, 20, 5}, {230, 90, 10}, {255, 180, 40}, {255, 250, 200}};
const std::vector<Rgb> kWater = {{60, 90, 120}, {150, 190, 220}, {240, 250, 255}};
const std::vector<Rgb> kDust = {{70, 55, 35}, {130, 105, 70}, {185, 160, 120}};
const std::vector<Rgb> kMetal = {{90, 90, 100}, {200, 200, 210}, {255, 255, 255}};

// Colour 0 is the transparent one: the nearest colour to a visible pixel is
// never it. A painter of what burns paints its light in fire's hot colours,
// which keep their light as the dusk darkens the world's, and only its soot
// and embers in the world's darker colours.
class Painter {
public:
    explicit Painter(const uint8_t* palette, bool hot = false) : palette_(palette), hot_(hot) {}
    uint8_t Colour(Rgb c) const {
        return NearestColourWhere(palette_, static_cast<int>(c.r), static_cast<int>(c.g), static_cast<int>(c.b), 1,
                                  kFireFirst + kFireCount - 1, [this](int i) {
                                      if (!hot_) return kWorldColours.Has(i);
                                      const uint8_t* p = palette_ + 3 * i;
                                      const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                                      return IsFireEntry(i) || (kWorldColours.Has(i) && luma < kEmbers);
                                  });
    }

    // shade(x, y) gives 0 for a transparent pixel, else a ramp position 0..1
    // plus 1 (1..2).
    template <typename F>
    BitmapFrameImage Frame(int w, int h, double anchorX, double anchorY, const std::vector<Rgb>& ramp, F shade) const {
        BitmapFrameImage f{static_cast<uint8_t>(w), static_cast<uint8_t>(h), static_cast<int16_t>(anchorX * 256),
                           static_cast<int16_t>(anchorY * 256), std::vector<uint8_t>(static_cast<size_t>(w * h), 0)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double s = shade(x + 0.5, y + 0.5);
                if (s > 0) f.pixels[static_cast<size_t>(y * w + x)] = Colour(Ramp(ramp, s - 1));
            }
        return f;
    }

private:
    // The brightest of the world's colours fire may take (8-bit luma).
    static constexpr double kEmbers = 80;
    const uint8_t* palette_;
    bool hot_;
};

// A ball that swells and cools from its rim in: its middle stays white-hot
// in every frame (an explosion may start on any of them, and it is the
// flash that reads, by day and at dusk), the cooling reds and browns close
// in on it, and the rim is torn by noise that never reaches the core.
std::vector<BitmapFrameImage> Fireball(const Painter& p, int size, int frames, int seed) {
    std::vector<BitmapFrameImage> out;
    const double c = size / 2.0;
    for (int k = 0; k < frames; ++k) {
        const double t = (k + 1.0) / frames;
        const double radius = c * (0.35 + 0.6 * std::sqrt(t));
        const double cooling = 0.4 + 0.6 * t;
        out.push_back(p.Frame(size, size, c, c, kFire, [&](double x, double y) {
            const double d = std::hypot(x - c, y - c) / radius;
            const double n = Smooth(x + k * 3, y - k * 2, seed);
            if (d > 0.75 + 0.35 * n) return 0.0;
            return 1 + std::clamp(1.2 - d * cooling + 0.25 * (n - 0.5) * std::min(1.0, 2 * d), 0.0, 1.0);
        }));
    }
    return out;
}

// A column of spray thrown up from the foot and falling back.
std::vector<BitmapFrameImage> Splash(const Painter& p, int w, int h, int frames, int seed) {
    std::vector<BitmapFrameImage> out;
    for (int k = 0; k < frames; ++k) {
        const double t = (k + 1.0) / frames;
        const double top = h * (1 - std::sin(t * 3.14159) * 0.95);
        out.push_back(p.Frame(w, h, w / 2.0, h, kWater, [&](double x, double y) {
            const double spread = (w / 2.0) * (0.3 + 0.7 * (h - y) / h) * (0.5 + t);
            const double dx = std::fabs(x - w / 2.0);
            if (y < top || dx > spread) return 0.0;
            const double n = Noise(static_cast<int>(x), static_cast<int>(y), seed + k);
            if (n < 0.35 + 0.4 * t) return 0.0;
            return 1 + std::clamp(1 - dx / spread * 0.6 - t * 0.3, 0.0, 1.0);
        }));
    }
    return out;
}

// Looping flames standing on their foot.
std::vector<BitmapFrameImage> Flames(const Painter& p, int w, int h, int frames, int seed) {
    std::vector<BitmapFrameImage> out;
    for (int k = 0; k < frames; ++k) {
        out.push_back(p.Frame(w, h, w / 2.0, h, kFire, [&](double x, double y) {
            const double up = (h - y) / h;   // 0 at the foot, 1 at the top
            const double n = Smooth(x * 1.5, y + k * 4.0 * h / frames, seed);
            const double width = (w / 2.0) * (1 - up) * (0.6 + 0.6 * n);
            if (std::fabs(x - w / 2.0) > width || up > 0.3 + 0.7 * n) return 0.0;
            return 1 + std::clamp(1 - up * 1.2 - std::fabs(x - w / 2.0) / (w / 2.0) * 0.5 + 0.2, 0.0, 1.0);
        }));
    }
    return out;
}

// A rolling puff in the greys 1..15 that the smoke mappings lay over the
// background, each grey the thicker the lighter it is (models.cpp). The
// sprite is drawn a pixel to a square of several screen pixels close up, so
// the puff changes only a grey or two from one pixel to the next: dense and
// light in its middle, thinning out to the faintest grey at its ragged edge,
// where a hard step from smoke to sky would show every square, and a grain
// keeps neighbours apart where a flat patch would join them into a block.
std::vector<BitmapFrameImage> SmokePuff(int size, int frames, int seed, int lightest) {
    std::vector<BitmapFrameImage> out;
    const double c = size / 2.0;
    for (int k = 0; k < frames; ++k) {
        BitmapFrameImage f{static_cast<uint8_t>(size), static_cast<uint8_t>(size), static_cast<int16_t>(c * 256),
                           static_cast<int16_t>(c * 256), std::vector<uint8_t>(static_cast<size_t>(size * size), 0)};
        const double angle = 6.2832 * k / frames;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x + 0.5 - c, dy = y + 0.5 - c;
                const double rx = dx * std::cos(angle) - dy * std::sin(angle) + c;
                const double ry = dx * std::sin(angle) + dy * std::cos(angle) + c;
                const double n = Smooth(rx, ry, seed);
                // 1 in the middle, 0 at the edge, which the noise pushes in
                // and out by up to a quarter of the radius.
                const double edge = 0.75 + 0.25 * n;
                const double d = std::hypot(dx, dy) / c / edge;
                if (d >= 1) continue;
                const double body = (1 - d * d) * (0.85 + 0.3 * Smooth(rx * 2, ry * 2, seed + 7));
                // A grain of a grey up or down from pixel to pixel, on a body
                // that stays a grey below the lightest so the grain is never
                // cut off into a flat patch.
                const double grain = 2 * Noise(x, y, seed + k) - 1;
                int grey = std::clamp(static_cast<int>(1.5 + std::min(body, 1.0) * (lightest - 2) + grain), 1, lightest);
                // No pixel the grey of the one left of it or above it: close
                // up, where a pixel covers a square of the screen, two alike
                // would join into a larger square.
                const uint8_t left = x ? f.pixels[static_cast<size_t>(y * size + x - 1)] : 0;
                const uint8_t up = y ? f.pixels[static_cast<size_t>((y - 1) * size + x)] : 0;
                for (const int step : {0, 1, -1, 2, -2}) {
                    const int g = grey + step;
                    if (g >= 1 && g <= lightest && g != left && g != up) {
                        grey = g;
                        break;
                    }
                }
                f.pixels[static_cast<size_t>(y * size + x)] = static_cast<uint8_t>(grey);
            }
        out.push_back(std::move(f));
    }
    return out;
}

// The smoke puffs: their sizes, frames, seeds and lightest greys.
struct PuffArt {
    int size, frames, seed, lightest;
};
constexpr PuffArt kColumnPuff{32, 8, 71, 11}, kExhaustPuff{16, 4, 97, 14};

std::vector<BitmapFrameImage> SmokePuff(const PuffArt& a) { return SmokePuff(a.size, a.frames, a.seed, a.lightest); }

// Scattered specks that glint frame by frame.
std::vector<BitmapFrameImage> Specks(const Painter& p, int size, int frames, int seed, const std::vector<Rgb>& ramp,
                                     double density) {
    std::vector<BitmapFrameImage> out;
    for (int k = 0; k < frames; ++k)
        out.push_back(p.Frame(size, size, size / 2.0, size / 2.0, ramp, [&](double x, double y) {
            const double n = Noise(static_cast<int>(x), static_cast<int>(y), seed + k);
            return n < density ? 1 + Noise(static_cast<int>(y), static_cast<int>(x), seed - k) : 0.0;
        }));
    return out;
}

// A bright disc with rays that flicker.
std::vector<BitmapFrameImage> Star(const Painter& p, int size, int frames, int seed, const std::vector<Rgb>& ramp) {
    std::vector<BitmapFrameImage> out;
    const double c = size / 2.0;
    for (int k = 0; k < frames; ++k) {
        const double pulse = 0.7 + 0.3 * Noise(k, 0, seed);
        out.push_back(p.Frame(size, size, c, c, ramp, [&](double x, double y) {
            const double dx = std::fabs(x - c), dy = std::fabs(y - c);
            const double d = std::hypot(dx, dy) / c;
            const bool ray = (dx < 1 || dy < 1 || std::fabs(dx - dy) < 0.8) && d < pulse;
            if (d > 0.45 * pulse && !ray) return 0.0;
            return 1 + std::clamp(1.1 - d, 0.0, 1.0);
        }));
    }
    return out;
}

// A sprite that plays once ends showing its frame 0 for one more frame (the
// engine wraps to it before the sprite is removed), and one started on a
// random frame shows frame 0 after its late ones: a sprite that plays once
// begins with an empty frame, so that its end is no flash of its start.
std::vector<BitmapFrameImage> PlaysOnce(std::vector<BitmapFrameImage> frames) {
    if (frames.empty()) return frames;
    const BitmapFrameImage& first = frames.front();
    BitmapFrameImage empty{first.width, first.height, first.anchor_x, first.anchor_y,
                           std::vector<uint8_t>(first.pixels.size(), 0)};
    frames.insert(frames.begin(), std::move(empty));
    return frames;
}

}  // namespace

std::array<double, 16> SmokeGreyAbove() {
    std::array<double, 16> up{}, down{};
    for (const PuffArt& a : {kColumnPuff, kExhaustPuff})
        for (const BitmapFrameImage& f : SmokePuff(a))
            for (int y = 0; y < a.size; ++y)
                for (int x = 0; x < a.size; ++x) {
                    const int g = f.pixels[static_cast<size_t>(y * a.size + x)];
                    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                        if (!g || x + dx >= a.size || y + dy >= a.size) continue;
                        const int h = f.pixels[static_cast<size_t>((y + dy) * a.size + x + dx)];
                        if (!h || std::abs(g - h) != 1) continue;
                        (h > g ? up : down)[static_cast<size_t>(g)] += 1;
                        (h > g ? down : up)[static_cast<size_t>(h)] += 1;
                    }
                }
    std::array<double, 16> out{};
    for (size_t g = 1; g < out.size(); ++g)
        out[g] = up[g] + down[g] > 0 ? up[g] / (up[g] + down[g]) : 0.5;
    return out;
}

std::vector<DemoSprite> DemoSprites(const uint8_t* palette8) {
    const Painter p(palette8), hot(palette8, true);
    const char* smoke = "SMOKMAP?";
    std::vector<DemoSprite> s;
    s.push_back({"EXPLOS01", kFireMapping, Fps(15), PlaysOnce(Fireball(hot, 32, 10, 11))});
    s.push_back({"EXPLOS02", kFireMapping, Fps(12), PlaysOnce(Fireball(hot, 40, 12, 23))});
    s.push_back({"EXPLOS03", kFireMapping, Fps(12), PlaysOnce(Fireball(hot, 48, 12, 37))});
    s.push_back({"EXPLOS04", kFireMapping, Fps(15), PlaysOnce(Fireball(hot, 24, 8, 41))});
    s.push_back({"SPLASH_1", kFireMapping, Fps(10), PlaysOnce(Splash(p, 32, 40, 8, 53))});
    s.push_back({"FIRE__01", kFireMapping, Fps(10), Flames(hot, 16, 32, 8, 67)});
    s.push_back({"SMOKE_02", smoke, Fps(4), SmokePuff(kColumnPuff)});
    s.push_back({"DEBRIS01", kFireMapping, Fps(8), Specks(p, 8, 4, 83, {{40, 35, 30}, {110, 100, 90}}, 0.35)});
    s.push_back({"EXHAUST2", smoke, Fps(6), SmokePuff(kExhaustPuff)});
    s.push_back({"SPARK__0", kFireMapping, Fps(20), Star(hot, 8, 4, 101, kFire)});
    s.push_back({"DUSTPF_0", kFireMapping, Fps(10), PlaysOnce(Fireball(hot, 16, 6, 113))});
    s.push_back({"SPLASH_0", kFireMapping, Fps(12), PlaysOnce(Splash(p, 16, 20, 6, 127))});
    s.push_back({"CHAFF__0", kFireMapping, Fps(8), Specks(p, 16, 4, 131, kMetal, 0.12)});
    s.push_back({"FLARE__0", kFireMapping, Fps(15), Star(hot, 16, 4, 139, kFire)});
    // Dust is a puff of the earth's colours, not of fire.
    for (BitmapFrameImage& f : s[10].frames)
        for (uint8_t& px : f.pixels)
            if (px) {
                const uint8_t* rgb = palette8 + 3 * px;
                const double lum = (rgb[0] + rgb[1] + rgb[2]) / (3.0 * 255.0);
                px = p.Colour(Ramp(kDust, lum));
            }
    return s;
}

void AddBitmapTypes(MdfWriter& mdf, const uint8_t* palette8) {
    for (const DemoSprite& s : DemoSprites(palette8)) mdf.Add(s.id, BitmapTypeChunk(s.rate, s.frames, s.mapping));
}

}  // namespace mkworld
