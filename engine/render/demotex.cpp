#include "engine/render/demotex.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, int period, uint32_t seed) {
    const uint32_t px = static_cast<uint32_t>(((x % period) + period) % period);
    const uint32_t py = static_cast<uint32_t>(((y % period) + period) % period);
    return (Hash(px, py, seed) & 0xFFFF) / 65535.0;
}

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise with a lattice period dividing 256, so the image tiles.
double Noise(double x, double y, int cells, uint32_t seed) {
    const double fx = x * cells / 256.0, fy = y * cells / 256.0;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    const double a = Lattice(ix, iy, cells, seed), b = Lattice(ix + 1, iy, cells, seed);
    const double c = Lattice(ix, iy + 1, cells, seed), d = Lattice(ix + 1, iy + 1, cells, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Octaves from 4 to 64 lattice cells across the tile: 0..1.
double Fbm(double x, double y, uint32_t seed, int octaves = 4) {
    double sum = 0, amp = 0.5, norm = 0;
    int cells = 4;
    for (int o = 0; o < octaves; ++o, cells *= 2, amp *= 0.5) {
        sum += amp * Noise(x, y, cells, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
    }
    return sum / norm;
}

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

Rgb Grass(int x, int y, uint32_t s) {
    const double n = Fbm(x, y, s);
    const double blades = (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), s + 7) & 255) / 255.0;
    Rgb c = Mix({52, 92, 34}, {92, 132, 48}, n);
    return Scale(c, 0.88 + 0.2 * blades * blades);
}

Rgb Field(int x, int y, uint32_t s) {
    // Furrows run along y; a field of 4 strips per tile alternates its crop.
    const int strip = (x / 64 + static_cast<int>(s & 1)) & 1;
    const double furrow = 0.5 + 0.5 * std::sin(kTwoPi * x * 16 / 256.0);
    const double n = Fbm(x, y, s + 3, 3);
    Rgb crop = strip ? Rgb{150, 130, 62} : Rgb{96, 118, 44};
    Rgb soil{112, 86, 56};
    return Scale(Mix(crop, soil, 0.35 * furrow), 0.85 + 0.3 * n);
}

Rgb Rock(int x, int y, uint32_t s) {
    const double n = Fbm(x, y, s, 5);
    const double ridge = 1.0 - std::fabs(2 * Noise(x, y, 8, s + 11) - 1);
    const double crack = ridge > 0.93 ? 0.55 : 1.0;
    Rgb c = Mix({92, 88, 82}, {150, 144, 136}, n);
    return Scale(c, crack);
}

Rgb Sand(int x, int y, uint32_t s) {
    const double warp = 12 * Noise(x, y, 4, s + 5);
    const double ripple = 0.5 + 0.5 * std::sin(kTwoPi * (x * 3 + y * 8) / 256.0 + warp);
    const double n = Fbm(x, y, s, 3);
    return Scale(Mix({196, 172, 120}, {222, 204, 150}, n), 0.9 + 0.12 * ripple);
}

Rgb Water(int x, int y, uint32_t s) {
    const double n = Fbm(x, y, s, 3);
    const double wave = 0.5 + 0.5 * std::sin(kTwoPi * (x * 2 + y * 5) / 256.0 + 6 * Noise(x, y, 8, s + 9));
    Rgb c = Mix({24, 52, 92}, {42, 86, 128}, 0.6 * n + 0.4 * wave);
    const bool glint = (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), s + 13) & 1023) < 3;
    return glint ? Rgb{150, 180, 200} : c;
}

Rgb Road(int x, int y, uint32_t s) {
    Rgb verge = Grass(x, y, s);
    const int d = std::abs(x - 128);
    if (d > 40) return verge;
    if (d > 34) return Mix(verge, {120, 104, 80}, 0.7);   // gravel shoulder
    const double n = Fbm(x, y, s + 17, 3);
    Rgb tar = Scale({70, 70, 72}, 0.85 + 0.3 * n);
    // The paint is a mid grey, half as bright again as the tar: the dusk fade
    // darkens by a power curve, so the brighter the paint over the tar, the
    // more it gains on it as the light goes (a white line three times the
    // tar's light by day shines nine times it at night).
    constexpr Rgb kPaint{102, 102, 100};
    // Dashes of 16 texels every 32 along the middle (their period divides the
    // tile) and a line along each edge.
    if ((d <= 1 && (y & 31) < 16) || (d >= 31 && d <= 32)) return kPaint;
    return tar;
}

Rgb Town(int x, int y, uint32_t s) {
    // 4 x 4 lots of 64 texels with streets between; each lot holds houses.
    const int lx = x & 63, ly = y & 63;
    const double n = Fbm(x, y, s + 23, 2);
    if (lx < 8 || ly < 8) return Scale({96, 94, 92}, 0.9 + 0.2 * n);   // street
    const uint32_t lot = Hash(static_cast<uint32_t>(x >> 6), static_cast<uint32_t>(y >> 6), s);
    if ((lot & 7) == 0) return Grass(x, y, s);   // a park
    const int hx = (lx - 8) / 14, hy = (ly - 8) / 14;   // up to 4 x 4 houses
    const int ix = (lx - 8) % 14, iy = (ly - 8) % 14;
    if (ix >= 12 || iy >= 12 || hx > 3 || hy > 3) return Mix({84, 110, 52}, {110, 104, 90}, n);   // yards
    const uint32_t house = Hash(static_cast<uint32_t>(x >> 6) * 4 + static_cast<uint32_t>(hx),
                                static_cast<uint32_t>(y >> 6) * 4 + static_cast<uint32_t>(hy), s + 31);
    static const Rgb roofs[] = {{150, 62, 46}, {124, 56, 40}, {104, 100, 96}, {170, 90, 60}};
    Rgb roof = roofs[house & 3];
    // A ridge down the middle: one half of the roof in shade.
    return Scale(roof, (iy < 6) ? 1.0 : 0.78);
}

Rgb Forest(int x, int y, uint32_t s) {
    // Crowns on a jittered 16-texel lattice (16 divides the tile), lit from
    // the north-west, with dark ground between them.
    const int cx = x >> 4, cy = y >> 4;
    double best = 1e9, light = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const uint32_t gx = static_cast<uint32_t>((cx + dx + 16) & 15), gy = static_cast<uint32_t>((cy + dy + 16) & 15);
            const uint32_t h = Hash(gx, gy, s);
            const double tx = (cx + dx) * 16 + 3 + (h & 7) + (h >> 3 & 1), ty = (cy + dy) * 16 + 3 + (h >> 4 & 7);
            const double r = 6.5 + (h >> 8 & 3);
            const double d = std::hypot(x - tx, y - ty) / r;
            if (d < best) {
                best = d;
                light = ((x - tx) * -0.7 + (y - ty) * -0.7) / r;
            }
        }
    const double n = Fbm(x, y, s + 41, 3);
    if (best > 1.0) return Scale({34, 52, 26}, 0.8 + 0.3 * n);
    Rgb crown = Mix({30, 70, 30}, {62, 108, 46}, n);
    return Scale(crown, 0.75 + 0.35 * std::clamp(light, -0.5, 1.0) * (1 - best * 0.5));
}

Rgb Snow(int x, int y, uint32_t s) {
    const double n = Fbm(x, y, s, 4);
    const double rock = Fbm(x, y, s + 53, 3);
    if (rock > 0.7) return Mix({110, 108, 112}, {150, 150, 156}, n);   // bare rock through the snow
    const double drift = 0.5 + 0.5 * std::sin(kTwoPi * (x * 2 - y * 3) / 256.0 + 5 * Noise(x, y, 8, s + 3));
    return Mix({206, 214, 230}, {246, 248, 252}, 0.5 * n + 0.5 * drift);
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255)); }

}  // namespace

const char* DemoGroundTag(DemoGround g) {
    switch (g) {
    case DemoGround::Grass: return "GRAS";
    case DemoGround::Field: return "FELD";
    case DemoGround::Rock: return "ROCK";
    case DemoGround::Sand: return "SAND";
    case DemoGround::Water: return "WATR";
    case DemoGround::Road: return "ROAD";
    case DemoGround::Town: return "TOWN";
    case DemoGround::Forest: return "FRST";
    case DemoGround::Snow: return "SNOW";
    }
    return "????";
}

void DrawDemoTexture(DemoGround g, uint32_t variant, uint8_t* rgb) {
    const uint32_t seed = variant * 7919u + static_cast<uint32_t>(g) * 104729u + 1;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            Rgb c{};
            switch (g) {
            case DemoGround::Grass: c = Grass(x, y, seed); break;
            case DemoGround::Field: c = Field(x, y, seed); break;
            case DemoGround::Rock: c = Rock(x, y, seed); break;
            case DemoGround::Sand: c = Sand(x, y, seed); break;
            case DemoGround::Water: c = Water(x, y, seed); break;
            case DemoGround::Road: c = Road(x, y, seed); break;
            case DemoGround::Town: c = Town(x, y, seed); break;
            case DemoGround::Forest: c = Forest(x, y, seed); break;
            case DemoGround::Snow: c = Snow(x, y, seed); break;
            }
            uint8_t* p = rgb + (y * 256 + x) * 3;
            p[0] = Byte(c.r);
            p[1] = Byte(c.g);
            p[2] = Byte(c.b);
        }
}

std::vector<uint8_t> DrawDemoTexture(DemoGround g, uint32_t variant) {
    std::vector<uint8_t> rgb(256 * 256 * 3);
    DrawDemoTexture(g, variant, rgb.data());
    return rgb;
}

std::vector<uint8_t> DemoGroundPalette() {
    // 16 ramps of 16 shades, each from near black to a bright tint of its hue.
    static const Rgb hues[16] = {{255, 255, 255}, {120, 200, 70}, {170, 220, 90}, {200, 180, 90},
                                 {170, 130, 90},  {230, 210, 160}, {160, 150, 140}, {60, 120, 190},
                                 {150, 190, 220}, {200, 80, 60},  {170, 110, 70},  {120, 140, 80},
                                 {230, 225, 200}, {110, 110, 120}, {90, 160, 60},   {250, 200, 120}};
    std::vector<uint8_t> pal(768);
    for (int h = 0; h < 16; ++h)
        for (int s = 0; s < 16; ++s) {
            const double t = (s + 1) / 16.0;
            uint8_t* p = &pal[(h * 16 + s) * 3];
            p[0] = Byte(hues[h].r * t);
            p[1] = Byte(hues[h].g * t);
            p[2] = Byte(hues[h].b * t);
        }
    return pal;
}
