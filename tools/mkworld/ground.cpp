// The demo theatre's ground, 49 km square. A river valley runs north through
// the east; the friendly landing zone lies on a plain in the middle of the
// map, a road runs north from it to the front; the front line follows a
// ridge 5 km north of the landing zone, with the enemy's bunker on the plain
// beyond it; hills roll to the west around a lake and a town, and a snowy
// massif rises in the north-east. Edit the constants to change the world.
#include "tools/mkworld/ground.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace mkworld {
namespace {

constexpr double kBlockMetres = 1024.0;

// Rolling ground everywhere: a mean and two long waves.
constexpr double kPlainMetres = 34;
constexpr double kRollMetres = 10;

// The ridge the front line follows: its crest runs west to east at kRidgeY,
// bending north by kRidgeBend around kRidgeBendX as the front does.
constexpr double kRidgeY = 26300, kRidgeBend = 700, kRidgeBendX = 23000, kRidgeBendWidth = 5000;
constexpr double kRidgeMetres = 95, kRidgeHalfWidth = 650;

// The river: its course swings around kRiverX; the valley floor is
// kValleyHalfWidth metres to either side, the water kRiverHalfWidth.
constexpr double kRiverX = 33500, kRiverSwing = 1800, kRiverWave = 6500;
constexpr double kValleyHalfWidth = 1600, kRiverHalfWidth = 180;
constexpr double kWaterMetres = 1.0;   // the water's surface
constexpr double kRiverbedMetres = 0.6;

// Hills: centre x, y, height and radius in metres.
struct Hill {
    double x, y, metres, radius;
};
constexpr Hill kHills[] = {
    {41000, 41000, 215, 5200},   // the massif
    {36500, 44500, 150, 3000},
    {45000, 35000, 140, 3200},
    {9000, 24000, 80, 2600},     // western hills
    {13000, 29000, 95, 2400},
    {6000, 31000, 70, 2800},
    {27500, 14000, 60, 2200},    // south of the landing zone
    {17000, 8000, 55, 3000},
    {26000, 37000, 85, 2600},    // behind the enemy's lines
    {18000, 38000, 75, 3000},
};

// The lake: a round hollow filled to the water's surface.
constexpr double kLakeX = 8000, kLakeY = 9000, kLakeRadius = 1900;

// The landing zone's plateau (the mission's pad) and the enemy's bunker site.
struct Site {
    double x, y, radius;
};
constexpr Site kLandingZone = {22000, 21000, 350};
constexpr Site kBunkerSite = {23000, 29000, 300};

// The road north from the landing zone, in the middle of column 21, up to the
// ridge; a town west of it.
constexpr int32_t kRoadColumn = 21;
constexpr int32_t kRoadFirstRow = 0, kRoadLastRow = 25;
constexpr int32_t kTownColumns[2] = {14, 15}, kTownRows[2] = {17, 18};

// Land use by height: snow above, bare rock below it, forest on the hills.
constexpr double kSnowMetres = 165, kRockMetres = 120, kForestMetres = 62;

double Smooth(double e0, double e1, double v) {
    const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double RiverX(double y) { return kRiverX + kRiverSwing * std::sin(y / kRiverWave); }

double RidgeCrestY(double x) {
    const double t = (x - kRidgeBendX) / kRidgeBendWidth;
    return kRidgeY + kRidgeBend * std::exp(-t * t);
}

// Ground before the sites are levelled.
double Natural(double x, double y) {
    double h = kPlainMetres + kRollMetres * std::sin(x / 2300.0) * std::cos(y / 3100.0) +
               0.6 * kRollMetres * std::sin((x + y) / 1700.0);
    const double r = (y - RidgeCrestY(x)) / kRidgeHalfWidth;
    h += kRidgeMetres * std::exp(-r * r);
    for (const Hill& hill : kHills) {
        const double d2 = ((x - hill.x) * (x - hill.x) + (y - hill.y) * (y - hill.y)) / (hill.radius * hill.radius);
        h += hill.metres * std::exp(-2.5 * d2);
    }
    // The valley: the ground sinks to the river's banks.
    const double v = std::fabs(x - RiverX(y));
    const double bank = kWaterMetres + 1.5;
    h = bank + (h - bank) * Smooth(kRiverHalfWidth, kValleyHalfWidth, v);
    if (v < kRiverHalfWidth) h = kRiverbedMetres;
    const double lake = std::hypot(x - kLakeX, y - kLakeY);
    h = bank + (h - bank) * Smooth(kLakeRadius, kLakeRadius + 900, lake);
    if (lake < kLakeRadius) h = kRiverbedMetres;
    return h;
}

// Levels the ground around a site to the height `flat` of its centre.
double Level(double h, double x, double y, const Site& s, double flat) {
    const double d = std::hypot(x - s.x, y - s.y);
    return flat + (h - flat) * Smooth(s.radius, s.radius * 2.5, d);
}

uint32_t BlockHash(int32_t column, int32_t row) {
    uint32_t h = static_cast<uint32_t>(column) * 0x9E3779B1u ^ static_cast<uint32_t>(row) * 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 16);
}

bool InTown(int32_t column, int32_t row) {
    return column >= kTownColumns[0] && column <= kTownColumns[1] && row >= kTownRows[0] && row <= kTownRows[1];
}

bool OnRoad(int32_t column, int32_t row) { return column == kRoadColumn && row >= kRoadFirstRow && row <= kRoadLastRow; }

}  // namespace

double GroundMetres(double x, double y) {
    static const double zoneFlat = Natural(kLandingZone.x, kLandingZone.y);
    static const double bunkerFlat = Natural(kBunkerSite.x, kBunkerSite.y);
    double h = Natural(x, y);
    h = Level(h, x, y, kLandingZone, zoneFlat);
    h = Level(h, x, y, kBunkerSite, bunkerFlat);
    return std::clamp(h, kRiverbedMetres, 250.0);
}

bool IsWater(double x, double y) { return GroundMetres(x, y) < kWaterMetres; }

namespace {

// The east-west span of the river's centre line over a row of blocks, its
// southern and northern edges included: the course's ends there and any
// turn of its swing between them.
struct Span {
    double west, east;
};
Span CourseSpan(int32_t row) {
    const double south = row * kBlockMetres, north = south + kBlockMetres;
    Span s{std::min(RiverX(south), RiverX(north)), std::max(RiverX(south), RiverX(north))};
    const double half = std::numbers::pi / 2;
    for (double k = std::ceil((south / kRiverWave - half) / std::numbers::pi);; ++k) {
        const double y = kRiverWave * (half + k * std::numbers::pi);
        if (y > north) break;
        s.west = std::min(s.west, RiverX(y));
        s.east = std::max(s.east, RiverX(y));
    }
    return s;
}

DemoGround ClassifyBlock(int32_t column, int32_t row) {
    if (InTown(column, row)) return DemoGround::Town;
    // Every block the river's centre line passes through is water, so the
    // drawn river runs unbroken however its course lies on the blocks, and
    // where it crosses from one column to the next the two blocks meet
    // along an edge. Blocks the course's banks reach beside it are sand.
    const double west = column * kBlockMetres, east = west + kBlockMetres;
    const Span course = CourseSpan(row);
    const bool centreLine = course.west < east && course.east >= west;
    const bool banks = course.west - kRiverHalfWidth < east && course.east + kRiverHalfWidth > west;
    int water = 0;
    double sum = 0, low = 1e9, high = -1e9;
    constexpr int kProbes = 5;
    for (int j = 0; j < kProbes; ++j)
        for (int i = 0; i < kProbes; ++i) {
            const double x = (column + (i + 0.5) / kProbes) * kBlockMetres;
            const double y = (row + (j + 0.5) / kProbes) * kBlockMetres;
            const double h = GroundMetres(x, y);
            water += IsWater(x, y);
            sum += h;
            low = std::min(low, h);
            high = std::max(high, h);
        }
    const double mean = sum / (kProbes * kProbes);
    if (centreLine || water * 4 >= kProbes * kProbes) return DemoGround::Water;
    if (banks || water > 0) return DemoGround::Sand;
    if (OnRoad(column, row)) return DemoGround::Road;
    if (mean > kSnowMetres) return DemoGround::Snow;
    if (mean > kRockMetres || high - low > 110) return DemoGround::Rock;
    const uint32_t h = BlockHash(column, row);
    if (mean > kForestMetres) return (h & 3) ? DemoGround::Forest : DemoGround::Grass;
    // Fields and meadows on the plains, woods here and there.
    if ((h & 7) < 3) return DemoGround::Field;
    if ((h & 15) == 7) return DemoGround::Forest;
    return DemoGround::Grass;
}

}  // namespace

DemoGround BlockGround(int32_t column, int32_t row) {
    static const std::vector<DemoGround> grounds = [] {
        std::vector<DemoGround> g;
        for (int32_t r = 0; r < kGroundBlocks; ++r)
            for (int32_t c = 0; c < kGroundBlocks; ++c) g.push_back(ClassifyBlock(c, r));
        return g;
    }();
    if (column < 0 || row < 0 || column >= kGroundBlocks || row >= kGroundBlocks) return DemoGround::Grass;
    return grounds[static_cast<size_t>(row) * kGroundBlocks + column];
}

TerrainSpec DemoTerrainSpec() {
    TerrainSpec s;
    s.width = s.height = kGroundBlocks;
    s.shift = kGroundBlockShift;
    s.field_size = 65;    // at the coarsest field level, the full-detail mesh's vertices
    s.height_shift = 7;   // height bytes of 1 m, up to 255 m
    s.ground = [](int64_t x, int64_t y) {
        return static_cast<int32_t>(std::lround(GroundMetres(x / 128.0, y / 128.0) * 128.0));
    };
    s.attribute = [](int64_t x, int64_t y) -> uint8_t {
        const double mx = x / 128.0, my = y / 128.0;
        const int32_t column = static_cast<int32_t>(mx / kBlockMetres), row = static_cast<int32_t>(my / kBlockMetres);
        // Water is what is drawn as water, the whole block: a wreck on it
        // splashes and sinks; the river's course through a block drawn as
        // sand is sand to what falls on it, as it looks.
        if (BlockGround(column, row) == DemoGround::Water) return kClassWater;
        if (std::hypot(mx - kLandingZone.x, my - kLandingZone.y) < kLandingZone.radius) return kClassPaved;
        if (OnRoad(column, row) && std::fabs(mx - (column + 0.5) * kBlockMetres) < 40) return kClassPaved;
        switch (BlockGround(column, row)) {
            case DemoGround::Town: return kClassPaved;
            case DemoGround::Forest:
            case DemoGround::Rock:
            case DemoGround::Snow: return kClassRough;
            default: return kClassOpen;
        }
    };
    s.texture = [](int32_t column, int32_t row) { return std::string("T__0") + DemoGroundTag(BlockGround(column, row)); };
    return s;
}

}  // namespace mkworld
