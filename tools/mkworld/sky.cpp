#include "tools/mkworld/sky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/sky/sky.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr int kHorizonRow = kSkyRowsPerQuarter;   // rows 0..245 zenith to horizon
constexpr int kBandEdge = 32;
// Clouds fade in from kCloudTopRow and reach their full cover at kCloudFullRow.
constexpr int kCloudTopRow = 20, kCloudFullRow = 110;

// A repeatable hash of a lattice point, 0..1.
double Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0;
}

// Smooth value noise that wraps every `period` lattice cells across.
double Noise(double x, double y, int period, int seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int ix, int iy) { return Hash(((ix % period) + period) % period, iy, seed); };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Ordered dither threshold of a pixel, 0..1.
double Bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

bool WriteSky(const Tree& tree, std::string* error) {
    for (int sky = 1; sky <= kSkyPalettes; ++sky) {
        const std::vector<uint8_t> image = DrawSkyImage(sky);
        char name[32];
        std::snprintf(name, sizeof name, "sky%d.raw", sky);
        if (!tree.Write(name, std::string(image.begin(), image.end()), error)) return false;
    }
    return true;
}

const RegisterFamily kSky("sky", WriteSky);

}  // namespace

std::vector<uint8_t> DrawSkyImage(int sky) {
    std::vector<uint8_t> image(kSkyImageBytes);
    // Hazier skies carry fewer clouds and more haze.
    const double cover = sky == 2 ? 0.62 : 0.55;
    const double hazeRows = sky == 2 ? 70.0 : 40.0;
    for (int y = 0; y < kSkyImageHeight; ++y) {
        for (int x = 0; x < kSkyColumnsPerTurn; ++x) {
            uint8_t c;
            if (y >= kHorizonRow) {
                c = static_cast<uint8_t>(kSkyFirst);
            } else {
                // Sky colour index rises from the horizon (0) to the zenith (15).
                double t = 1.0 - static_cast<double>(y) / kHorizonRow;
                const double level = t * (kSkyGradientCount - 1);
                int index = static_cast<int>(level + Bayer(x, y) - 0.5 + 0.5);
                // A haze over the last rows above the horizon.
                const double h = (y - (kHorizonRow - hazeRows)) / hazeRows;
                if (h > 0 && Bayer(x + 1, y + 2) < h) index = 0;
                c = static_cast<uint8_t>(kSkyFirst + std::clamp(index, 0, kSkyGradientCount - 1));
                // Clouds: a band of puffs from the middle of the sky towards
                // the horizon, squeezed flat as they near it and thinning out
                // above it (no cloud ends on a straight row). The noise's
                // cells divide one turn exactly, so the image has no seam.
                if (y > kCloudTopRow && y < kHorizonRow - 8) {
                    const double squeeze = 1.0 + 3.0 * std::max(0, y - 60) / (kHorizonRow - 60.0);
                    constexpr int kWide = 21, kSmall = 64;
                    const double n =
                        0.65 * Noise(x * kWide / double(kSkyColumnsPerTurn), y * squeeze / 40.0, kWide, sky) +
                        0.35 * Noise(x * kSmall / double(kSkyColumnsPerTurn), y * squeeze / 14.0, kSmall, sky + 7);
                    const double thin = std::max(0.0, (kCloudFullRow - y) / double(kCloudFullRow - kCloudTopRow));
                    const double threshold = cover + 0.45 * thin;
                    if (n > threshold) {
                        const double density = std::min(1.0, (n - threshold) / 0.18);
                        const int shade = static_cast<int>(density * (kCloudShades - 1) + Bayer(x, y));
                        c = static_cast<uint8_t>(kCloudFirst + std::min(shade, kCloudShades - 1));
                    }
                }
            }
            image[static_cast<size_t>(y) * kSkyImageWidth + x] = c;
        }
        for (int x = kSkyColumnsPerTurn; x < kSkyImageWidth; ++x)
            image[static_cast<size_t>(y) * kSkyImageWidth + x] =
                image[static_cast<size_t>(y) * kSkyImageWidth + x - kSkyColumnsPerTurn];
    }
    return image;
}

std::vector<uint8_t> HazeBandTexels() {
    std::vector<uint8_t> t(kBandEdge * kBandEdge);
    for (int y = 0; y < kBandEdge; ++y)
        for (int x = 0; x < kBandEdge; ++x) {
            // The lower half is the haze colour; above the horizon it thins
            // into the sky over the next few colours.
            const double above = (x - kBandEdge / 2) / (kBandEdge / 2.0);
            const int index = above <= 0 ? 0 : static_cast<int>(above * 4.0 + Bayer(x, y));
            t[static_cast<size_t>(y) * kBandEdge + x] = static_cast<uint8_t>(kSkyFirst + std::min(index, 4));
        }
    return t;
}

void AddSkyChunks(MdfWriter& mdf) { mdf.Add(kHazeBandTexture, HazeBandTexels()); }

}  // namespace mkworld
