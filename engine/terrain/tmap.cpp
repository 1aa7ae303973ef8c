/*
 * Holds the terrain's block grid in static state shared by the height, class and sight queries and
 * the camera's frame. Init reads the grid from the map's MDF and makes one TBlock per entry, after
 * ReleaseMap has dropped the old map. In a frame, PreRender marks the outline of the view as a
 * column span per grid row, updates the blocks in those spans by their distance from the camera,
 * then transforms and draws them; PostRender lets the blocks age their meshes. Queries find their
 * block by shifting coordinates and may create its fields on the way.
 */
#include "engine/terrain/tmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/render/utils.h"
#include "engine/terrain/hfield.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmesh.h"
#include "platform/bytes.h"
#include "platform/fixmath.h"
#include "platform/profile.h"

int32_t TMap::width = 0;
int32_t TMap::height = 0;
int32_t TMap::extent_x = 0;
int32_t TMap::extent_y = 0;
int32_t TMap::block_shift = 0;
int32_t TMap::block_size = 0;
TBlock* TMap::blocks = nullptr;
TMapSpan* TMap::extrema = nullptr;
// Rows with a marked span; first_row above last_row means there are none.
int32_t TMap::first_row = 0;
int32_t TMap::last_row = -1;
// The low four bits choose the LOD section, bits 2 and 3 also give the height field detail, and
// 0x100 is dithering.
uint16_t TMap::mode = 255;
char* TMap::ini_name = nullptr;
MDF* TMap::mdf = nullptr;
DitherTables TMap::dither;
bool TMap::exists = false;
int32_t TMap::system_mode = 0;
int32_t TMap::mode_changes = 0;
// The previous point of LineOfSightStep in 16.16 block units, meaningful only once los_have_point
// is set.
double TMap::los_point[3] = {};
int32_t TMap::los_have_point = 0;

TMap* terrain_map = nullptr;

namespace {

// Paired with a maximum of 0 this puts min above max, which is how an empty row is told, and the
// first column marked replaces it through std::min.
constexpr uint32_t kEmptySpanMin = 0xFFFFFFFFu;
// Init runs again for another map, but the purge callbacks are to be added once.
bool purges_registered = false;
// The 16.16 block units of line of sight and of the span marking need blocks
// of at least 2^16 units; 2^30 keeps a block's corner inside 32 bits.
constexpr int32_t kMinBlockShift = 16;
constexpr int32_t kMaxBlockShift = 30;
// Polygons of a terrain frame: the pool is made at this size.
constexpr int32_t kMaxPolysLargest = 65536;

[[noreturn]] void GridError(const char* what) {
    char text[200];
    std::snprintf(text, sizeof text, "TMAPGRN_ of %s: %s", TMap::mdf && TMap::mdf->Name() ? TMap::mdf->Name() : "?",
                  what);
    EngineErrorExit("TERRAIN ", text, __LINE__, __FILE__);
}

// Distance without a square root: the larger side plus half the smaller. For 300 and 400 it gives
// 700 - 150 = 550, where the true length is 500. Both arguments must be 0 or more.
int32_t Octagonal(int32_t a, int32_t b) { return a + b - std::min(a, b) / 2; }

// Distance from p to the range [lo, hi] along one axis; 0 inside.
int32_t AxisDistance(int64_t p, int64_t lo, int64_t hi) {
    // The cap of INT32_MAX / 2 lets two of these distances be added within 32 bits.
    const int64_t d = p < lo ? lo - p : p > hi ? p - hi : 0;
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX / 2));
}

// One piece of a line of sight inside one block, ends in 16.16 block units
// (x, y) and world units (z). 1 clear, 0 blocked.
int32_t TestPiece(int64_t x1, int64_t y1, int32_t z1, int64_t x2, int64_t y2, int32_t z2, int32_t hit[3]) {
    // An end lying exactly on a block boundary would count as the next block's first unit, and the
    // mask below would wrap it to 0. Pulling the higher end back by one keeps it in the block the
    // piece runs through.
    if (x2 > x1 && (x2 & 0xFFFF) == 0) --x2;
    else if (x1 > x2 && (x1 & 0xFFFF) == 0) --x1;
    if (y2 > y1 && (y2 & 0xFFFF) == 0) --y2;
    else if (y1 > y2 && (y1 & 0xFFFF) == 0) --y1;
    // The midpoint picks the block: the sum shifted by 17 is the average shifted by 16. A piece
    // with no block under it is clear.
    TBlock* block = TMap::BlockAt(static_cast<int32_t>((x1 + x2) >> 17), static_cast<int32_t>((y1 + y2) >> 17));
    if (!block) return 1;
    HField* f = block->GetHField();
    // Both ends above the field's highest point settle the piece without loading its samples.
    if (z1 > f->highest && z2 > f->highest) return 1;
    if (!f->loaded) f->Load();
    const int32_t s = TMap::block_shift;
    const int64_t mask = (int64_t{1} << s) - 1;
    // From 16.16 block units to world units inside the block, and below from there to 16.16 sample
    // steps.
    const int64_t lx1 = (x1 << (s - 16)) & mask, ly1 = (y1 << (s - 16)) & mask;
    const int64_t lx2 = (x2 << (s - 16)) & mask, ly2 = (y2 << (s - 16)) & mask;
    const int32_t k = f->spacing_log2;
    int64_t sx = (lx1 << 16) >> k, sy = (ly1 << 16) >> k;
    const int64_t ex = (lx2 << 16) >> k, ey = (ly2 << 16) >> k;
    // A sixteenth of the way per step. The shift rounds down, so a negative step gets one added to
    // keep the walk from passing the end: -17 >> 4 is -2 and becomes -1.
    int64_t dx = (ex - sx) >> 4;
    if (dx < 0) ++dx;
    int64_t dy = (ey - sy) >> 4;
    if (dy < 0) ++dy;
    // Heights are walked with eight fraction bits, so that slopes of less than one unit per step
    // are not lost.
    int64_t z = int64_t{z1} << 8;
    const int64_t dz = ((int64_t{z2} - z1) * 256) >> 4;
    const int64_t originX = static_cast<int64_t>(TMap::ColumnOf(block)) << s;
    const int64_t originY = static_cast<int64_t>(TMap::RowOf(block)) << s;
    for (int i = 0; i < 16; ++i, sx += dx, sy += dy, z += dz) {
        const int64_t index = (sy >> 16) * f->samples_per_side + (sx >> 16);
        if (index < 0 || index >= f->num_samples)
            EngineAssertFailed("", "samp_index < num_samples", __LINE__, __FILE__);
        const int32_t ray = static_cast<int32_t>(z >> 8);
        // The stored sample is only a cheap first test. When it lies above the ray, the exact
        // height under the point decides, with LOSFudge widening the ground's reach.
        if (f->samples[index] <= ray) continue;
        const int32_t px = static_cast<int32_t>((sx << k) >> 16);
        const int32_t py = static_cast<int32_t>((sy << k) >> 16);
        const int32_t ground = f->Height(px, py);
        if (ground > ray - HField::LOSFudge()) {
            // The hit is in world units, at the ground's height and not the ray's.
            hit[0] = static_cast<int32_t>(originX + px);
            hit[1] = static_cast<int32_t>(originY + py);
            hit[2] = ground;
            return 0;
        }
    }
    return 1;
}

struct LosPoint {
    int64_t x, y;   // 16.16 block units
    int32_t z;
};

// The point of a..b where the chosen axis equals `along`. That coordinate is copied, not computed,
// so it stays exactly on the boundary. The ends must differ on that axis, or span is 0;
// SplitAndTest returns before this when they are equal.
LosPoint Between(const LosPoint& a, const LosPoint& b, int64_t along, bool alongY) {
    const int64_t a0 = alongY ? a.y : a.x, b0 = alongY ? b.y : b.x;
    const int64_t span = b0 - a0;
    const int64_t t = along - a0;
    LosPoint p;
    if (alongY) {
        p.y = along;
        p.x = a.x + (b.x - a.x) * t / span;
    } else {
        p.x = along;
        p.y = a.y + (b.y - a.y) * t / span;
    }
    p.z = static_cast<int32_t>(a.z + (int64_t{b.z} - a.z) * t / span);
    return p;
}

// Splits a..b at every block boundary across `alongY` (rows) or columns and
// tests each piece, splitting rows' pieces again at columns.
int32_t SplitAndTest(const LosPoint& a, const LosPoint& b, bool alongY, int32_t hit[3]) {
    const int64_t a0 = alongY ? a.y : a.x, b0 = alongY ? b.y : b.x;
    // A piece with no length is clear. Rows' pieces go round once more with alongY false, and
    // columns' pieces reach TestPiece, so the recursion is one level deep.
    auto test = [&](const LosPoint& p, const LosPoint& q) -> int32_t {
        if (p.x == q.x && p.y == q.y && p.z == q.z) return 1;
        return alongY ? SplitAndTest(p, q, false, hit) : TestPiece(p.x, p.y, p.z, q.x, q.y, q.z, hit);
    };
    if (a0 == b0) return test(a, b);
    LosPoint from = a;
    if (b0 > a0) {
        // The first boundary strictly above the start: 0x18000 and 0x10000 both give 0x20000.
        for (int64_t edge = (a0 & ~int64_t{0xFFFF}) + 0x10000; edge < b0; edge += 0x10000) {
            const LosPoint at = Between(a, b, edge, alongY);
            if (!test(from, at)) return 0;
            from = at;
        }
    } else {
        // Going down, the - 1 makes a start on a boundary skip it: 0x20000 gives 0x10000, while
        // 0x28000 gives 0x20000. Pieces are tested from a towards b, so the hit reported belongs
        // to the first blocked piece on the way.
        for (int64_t edge = (a0 - 1) & ~int64_t{0xFFFF}; edge > b0; edge -= 0x10000) {
            const LosPoint at = Between(a, b, edge, alongY);
            if (!test(from, at)) return 0;
            from = at;
        }
    }
    return test(from, b);
}

}  // namespace

// The map's state is static, so a second object would share it with the first; `exists` stops
// that.
TMap::TMap() {
    if (exists) EngineErrorExit("TERRAIN ", "Can only have one TMap object", __LINE__, __FILE__);
    exists = true;
    mode = 255;
    terrain_map = this;
}

TMap::~TMap() {
    Shutdown();
    exists = false;
    if (terrain_map == this) terrain_map = nullptr;
}

void TMap::ReleaseMap() {
    if (blocks) {
        // CacheOut gives back meshes and runs the release hook, which must happen while the grid
        // and its width still stand.
        for (int32_t i = 0; i < width * height; ++i) blocks[i].CacheOut();
        delete[] blocks;
        blocks = nullptr;
    }
    std::free(extrema);
    extrema = nullptr;
    width = height = 0;
    // An empty row range, so that the next clearing loop does not touch the freed spans.
    first_row = 0;
    last_row = -1;
    TBlock::ForgetKeptMeshes();
}

// The blocks go first because they hand their meshes back before the pool is freed.
void TMap::Shutdown() {
    ReleaseMap();
    TMesh::FreePool();
}

void TMap::Init(const char* iniFile, MDF* resource) {
    // A new map replaces the old one; the mesh pool (a fixed number of
    // records, 6 MB) is kept for it, its records all free again.
    ReleaseMap();
    std::free(ini_name);
    ini_name = strdup(iniFile ? iniFile : "");
    mdf = resource;

    // The grid.
    FILE* stream = mdf->SeekChunk("TMAPGRN_", 1);
    if (mdf->ChunkSize("TMAPGRN_") < 20) ChkFileError(3);
    uint8_t head[20];
    TerrainRead(stream, head, sizeof head);
    // Read as signed 16-bit values, so 0x8000 and above turn negative and are refused below.
    const int32_t w = static_cast<int16_t>(Le16(head));
    const int32_t h = static_cast<int16_t>(Le16(head + 2));
    const uint32_t ex = Le32(head + 4);
    const uint32_t ey = Le32(head + 8);
    if (w <= 0 || h <= 0) GridError("width and height must be at least 1");
    // The block size is not stored but follows from extent and width, and the next checks prove
    // it. Width 3 and extent 0x30000 give 17 - 1 = 16, and 3 << 16 is the extent again.
    const int32_t shift = TerrainLog2(static_cast<int32_t>(std::min<uint32_t>(ex, INT32_MAX))) - TerrainLog2(w);
    if (shift < kMinBlockShift || shift > kMaxBlockShift) GridError("blocks must be 2^16 to 2^30 units wide");
    if (static_cast<uint64_t>(w) << shift != ex) GridError("extent x is not width << block shift");
    // The extent may end inside the last row or before it; queries past extent_y give 0.
    if (ey > static_cast<uint64_t>(h) << shift) GridError("extent y reaches past the rows of blocks");
    if (mdf->ChunkSize("TMAPGRN_") < 20 + 8ull * w * h) ChkFileError(3);
    width = w;
    height = h;
    extent_x = static_cast<int32_t>(ex);
    extent_y = static_cast<int32_t>(ey);
    block_shift = shift;
    block_size = 1 << shift;

    const int32_t maxPolys = EngineIniSize("TERRAIN ", "TerrainSystem", "MaxPolys", 400, 1, kMaxPolysLargest, iniFile);
    // A texture that finds no page of its size falls back to smaller ones,
    // down to the 32-texel pages, which the farthest terrain always asks
    // for: without one of those it has nowhere to go (a terrain read for its
    // heights alone, with no cache set up, draws nothing).
    const TextureCache& cache = render_system.texture_cache;
    if (cache.page_count > 0 && cache.pools[cache.page_count - 1].size_class != kTextureClasses - 1) {
        char value[16];
        GetPrivateProfileString("CTS", "Num32Buffers", "", value, sizeof value, iniFile);
        char text[200];
        std::snprintf(text, sizeof text,
                      "[CTS] Num32Buffers=%s of %s must be 1 to 4096 for the terrain: its farthest textures need "
                      "pages of 32 texels",
                      value, iniFile ? iniFile : "");
        EngineDataErrorExit("TERRAIN ", text);
    }
    const int32_t perspectiveDepth = GetPrivateProfileInt("TerrainSystem", "PerspectiveDepth", 50000, iniFile);
    // InitSystem is handed the same MDF, so the place just after the 20-byte head is noted and
    // sought again before the block IDs are read.
    const long at = std::ftell(stream);
    TBlock::InitSystem(iniFile, maxPolys, mdf, block_size, perspectiveDepth);
    if (at < 0 || std::fseek(stream, at, SEEK_SET) != 0) ChkFileError(5);

    const size_t n = static_cast<size_t>(w) * h;
    std::vector<char> ids(n * 8);
    TerrainRead(stream, ids.data(), ids.size());
    // Blocks lie row by row, the order ColumnOf and RowOf count on. They start with an ID alone;
    // meshes and fields come on first use.
    blocks = new TBlock[n];
    for (size_t i = 0; i < n; ++i) {
        char name[9];
        std::memcpy(name, &ids[i * 8], 8);
        ObjectID::Normalise(name);
        blocks[i].SetID(name);
    }
    dither.Load(mdf, "DITHER01");

    extrema = static_cast<TMapSpan*>(std::malloc(sizeof(TMapSpan) * h));
    if (!extrema) EngineErrorExit("TERRAIN ", "Allocating TMap::extrema", __LINE__, __FILE__);
    for (int32_t r = 0; r < h; ++r) extrema[r] = {kEmptySpanMin, 0};
    if (GetPrivateProfileInt("TerrainSystem", "Dither", 0, iniFile))
        mode = static_cast<uint16_t>(mode | 0x100);
    else
        mode = static_cast<uint16_t>(mode & ~0x100);
    // The render system empties the terrain's caches when it runs short.
    if (!purges_registered) {
        render_system.AddPurgeCallback(ReleaseFields);
        render_system.AddPurgeCallback(ReleaseMeshes);
        purges_registered = true;
    }
}

// The block must be an element of `blocks`. With a width of 64, index 130 is column 2 of row 2.
int32_t TMap::ColumnOf(const TBlock* block) { return width ? static_cast<int32_t>(block - blocks) % width : 0; }
int32_t TMap::RowOf(const TBlock* block) { return width ? static_cast<int32_t>(block - blocks) / width : 0; }

void TMap::BringFieldLevelUp() { HField::SetDetail((mode >> 2) & 3); }

// World units in and out; points outside the extent, or with no map loaded, give 0. With a block
// shift of 20, x = 0x250000 is column 2 and 0x50000 inside the block.
int32_t TMap::GetHeight(int32_t x, int32_t y) {
    if (!blocks || x < 0 || y < 0 || x >= extent_x || y >= extent_y) return 0;
    BringFieldLevelUp();
    TBlock* b = BlockAt(x >> block_shift, y >> block_shift);
    if (!b) return 0;
    return b->Height(x & (block_size - 1), y & (block_size - 1));
}

int32_t TMap::GetClass(int32_t x, int32_t y) {
    if (!blocks || x < 0 || y < 0 || x >= extent_x || y >= extent_y) return 0;
    TBlock* b = BlockAt(x >> block_shift, y >> block_shift);
    if (!b) return 0;
    return b->Attribute(x & (block_size - 1), y & (block_size - 1));
}

// Returns 1 when clear and 0 when blocked. `hit` may be null and is written only when the line is
// blocked.
int32_t TMap::LineOfSight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, int32_t hit[3]) {
    if (!blocks) return 1;
    BringFieldLevelUp();
    const int32_t down = block_shift - 16;
    // World units to 16.16 block units: with a block shift of 21, 0x300000 >> 5 is 0x18000, one
    // and a half blocks. Heights stay in world units.
    const LosPoint a{static_cast<int64_t>(x1) >> down, static_cast<int64_t>(y1) >> down, z1};
    const LosPoint b{static_cast<int64_t>(x2) >> down, static_cast<int64_t>(y2) >> down, z2};
    int32_t where[3] = {};
    const int32_t clear = SplitAndTest(a, b, true, where);
    if (!clear && hit) std::memcpy(hit, where, sizeof where);
    return clear;
}

// Follows a moving point given in block units and tests the stretch since the previous call.
// Returns 1 on a hit, the reverse of LineOfSight; the first call only stores its point and returns
// 0.
int32_t TMap::LineOfSightStep(const double point[3], double hit[3]) {
    // Block units to 16.16, rounded.
    int64_t p[3];
    for (int i = 0; i < 3; ++i) p[i] = static_cast<int64_t>(std::llround(point[i] * 65536.0));
    if (!los_have_point) {
        los_have_point = 1;
        for (int i = 0; i < 3; ++i) los_point[i] = static_cast<double>(p[i]);
        return 0;
    }
    int64_t q[3];
    for (int i = 0; i < 3; ++i) q[i] = static_cast<int64_t>(los_point[i]);
    // Stored before the test for a map, so the next call starts from this point whatever this one
    // returns.
    for (int i = 0; i < 3; ++i) los_point[i] = static_cast<double>(p[i]);
    if (!blocks) return 0;
    const int32_t up = block_shift - 16;
    auto world = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v << up, INT32_MIN, INT32_MAX)); };
    int32_t where[3] = {};
    // The stretch is not split at block boundaries, so only the block under its midpoint is looked
    // at; steps are to be short.
    if (TestPiece(q[0], q[1], world(q[2]), p[0], p[1], world(p[2]), where)) return 0;
    if (hit)
        for (int i = 0; i < 3; ++i) hit[i] = static_cast<double>(where[i]) / block_size;
    return 1;
}

void TMap::MarkCell(int32_t x, int32_t y) {
    int32_t column = x >> 16;
    const int32_t row = y >> 16;
    if (row < 0 || row >= height) return;
    // A column off the map is moved to the nearest edge and still widens the span, since the view
    // may cover the row from that edge on. Rows off the map are dropped instead.
    column = std::clamp(column, 0, width - 1);
    TMapSpan& s = extrema[row];
    s.min_column = std::min(s.min_column, static_cast<uint32_t>(column));
    s.max_column = std::max(s.max_column, static_cast<uint32_t>(column));
    first_row = std::min(first_row, row);
    last_row = std::max(last_row, row);
}

void TMap::MarkLine(int32_t wx1, int32_t wy1, int32_t wx2, int32_t wy2) {
    const int32_t down = block_shift - 16;
    int64_t x1 = static_cast<int64_t>(wx1) >> down, y1 = static_cast<int64_t>(wy1) >> down;
    int64_t x2 = static_cast<int64_t>(wx2) >> down, y2 = static_cast<int64_t>(wy2) >> down;
    const bool majorY = std::llabs(y2 - y1) >= std::llabs(x2 - x1);
    auto mark = [&](int64_t major, int64_t minor) {
        const int64_t x = majorY ? minor : major, y = majorY ? major : minor;
        MarkCell(static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                 static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
    };
    int64_t ma1 = majorY ? y1 : x1, mi1 = majorY ? x1 : y1;
    int64_t ma2 = majorY ? y2 : x2, mi2 = majorY ? x2 : y2;
    const int64_t majorExtent = ma2 - ma1;
    // Also guards the division below: an extent under 1/256 of a block marks just the end point.
    if ((majorExtent >> 8) != 0) {
        // Minor change per whole block in 16.16: 4 blocks against 2 give (0x40000 / 0x400) << 7 =
        // 0x8000, half a block. m0 is the minor value where the major axis is 0.
        const int64_t slope = ((2 * (mi2 - mi1)) / (majorExtent >> 8)) << 7;
        const int64_t m0 = mi1 - (((ma1 >> 6) * (slope >> 4)) >> 6);
        if (ma2 < ma1) {
            std::swap(ma1, ma2);
            std::swap(mi1, mi2);
        }
        mark(ma1, mi1);
        int64_t previous = mi1 >> 16;
        for (int64_t boundary = (ma1 & ~int64_t{0xFFFF}) + 0x10000; boundary < ma2; boundary += 0x10000) {
            const int64_t minor = (boundary >> 16) * slope + m0;
            // The minor cell changed before this boundary was reached, so the cell on the near
            // side is marked with the new minor value too.
            if ((minor >> 16) != previous) mark(boundary - 1, minor);
            mark(boundary, minor);
            previous = minor >> 16;
        }
    }
    mark(majorY ? y2 : x2, majorY ? x2 : y2);
}

void TMap::FindVisibleBlocks(const TerrainView& v, RenderCamera* camera) {
    // Rows outside the last frame's are empty already.
    for (int32_t r = first_row; r <= last_row; ++r) extrema[r] = {kEmptySpanMin, 0};
    // Starting values for the min and max in MarkCell; if it marks nothing, the loop over rows
    // below does not run.
    first_row = height;
    last_row = -1;
    const int64_t f = v.far_clip;
    int64_t F[3], R[3], U[3];
    // Half the width of the view at the far clip, with a tenth added as margin. For a far clip of
    // 1048576, a window of 640 and a focal shift of 9 it is about 720896 instead of 655360.
    const int64_t w = static_cast<int64_t>(1.1 * static_cast<double>(f) * v.window_width) >> (v.focal_shift + 1);
    const int64_t h = static_cast<int64_t>(1.1 * static_cast<double>(f) * v.window_height) >> (v.focal_shift + 1);
    for (int i = 0; i < 3; ++i) {
        // The axes carry 12 fraction bits, 4096 being 1, hence the shifts.
        F[i] = v.position[i] + ((f * v.forward[i]) >> 12);
        R[i] = (w * v.right[i]) >> 12;
        U[i] = (h * v.up[i]) >> 12;
    }
    auto corner = [&](int sr, int su, int i) { return static_cast<int32_t>(std::clamp<int64_t>(F[i] + sr * R[i] + su * U[i], INT32_MIN, INT32_MAX)); };
    const int32_t TL[2] = {corner(-1, 1, 0), corner(-1, 1, 1)};
    const int32_t TR[2] = {corner(1, 1, 0), corner(1, 1, 1)};
    const int32_t BR[2] = {corner(1, -1, 0), corner(1, -1, 1)};
    const int32_t BL[2] = {corner(-1, -1, 0), corner(-1, -1, 1)};
    const int32_t* P = v.position;
    // Four edges from the eye to the far corners and four around the far rectangle. Seen from
    // above their outline is convex, so filling from min to max column in a row covers the view.
    MarkLine(P[0], P[1], TL[0], TL[1]);
    MarkLine(P[0], P[1], BL[0], BL[1]);
    MarkLine(P[0], P[1], TR[0], TR[1]);
    MarkLine(P[0], P[1], BR[0], BR[1]);
    MarkLine(TL[0], TL[1], TR[0], TR[1]);
    MarkLine(TR[0], TR[1], BR[0], BR[1]);
    MarkLine(BR[0], BR[1], BL[0], BL[1]);
    MarkLine(BL[0], BL[1], TL[0], TL[1]);
    for (int32_t r = first_row; r <= last_row; ++r) {
        const TMapSpan s = extrema[r];
        if (s.min_column > s.max_column) continue;
        for (uint32_t c = s.min_column; c <= s.max_column; ++c) {
            TBlock* b = BlockAt(static_cast<int32_t>(c), r);
            const int64_t x0 = static_cast<int64_t>(c) << block_shift, y0 = static_cast<int64_t>(r) << block_shift;
            const int32_t a = AxisDistance(P[0], x0, x0 + block_size - 1);
            const int32_t bb = AxisDistance(P[1], y0, y0 + block_size - 1);
            // The height range comes from the mesh of an earlier frame; a block without one is
            // measured as if flat at 0.
            const int32_t lo = b->tmesh ? b->tmesh->lowest : 0, hi = b->tmesh ? b->tmesh->highest : 0;
            const int32_t e = AxisDistance(P[2], lo, hi);
            // Update also stamps the mesh with the frame number, which keeps blocks already
            // visited in this frame from the purges a later block may cause when the mesh pool is
            // full.
            b->Update(camera, static_cast<uint32_t>(Octagonal(Octagonal(a, bb), e)));
        }
    }
}

void TerrainSystemInit(const char* iniFile, MDF* mdf) {
    if (!terrain_map) terrain_map = new TMap;
    TMap::Init(iniFile, mdf);
}

// The LOD section must be chosen before the blocks are updated, since Update looks distances up in
// it.
void TMap::PreRender(RenderCamera* camera) {
    if (!blocks || !camera) return;
    TBlock::SelectLODSection(mode & 15);
    TMesh::BeginFrame(camera);
    BringFieldLevelUp();
    TerrainView v{};
    v.position[0] = camera->position.x;
    v.position[1] = camera->position.y;
    v.position[2] = camera->position.z;
    const FixVector* rows = camera->matrix.row;
    // The camera matrix's rows are right, forward and up, in that order.
    int32_t* axes[3] = {v.right, v.forward, v.up};
    for (int i = 0; i < 3; ++i) {
        axes[i][0] = rows[i].x;
        axes[i][1] = rows[i].y;
        axes[i][2] = rows[i].z;
    }
    v.far_clip = camera->far_clip;
    v.window_width = camera->window_width;
    v.window_height = camera->window_height;
    v.focal_shift = camera->focal_shift;
    FindVisibleBlocks(v, camera);
    ForVisibleBlocks([camera](TBlock* b) {
        if (b->tmesh) b->tmesh->Transform(camera);
    });
    ForVisibleBlocks([camera](TBlock* b) { b->Draw(camera); });
}

void TMap::PostRender(RenderCamera* camera) {
    if (blocks) TBlock::PostRender(camera);
}

void TerrainPreRender(RenderCamera* camera) { TMap::PreRender(camera); }
void TerrainPostRender(RenderCamera* camera) { TMap::PostRender(camera); }

// Purge callback. A field dropped here is made again by GetHField at the next query, so HField
// pointers must not be kept across it.
void TMap::ReleaseFields() {
    if (TBlock::FieldsHeld() == 0) return;
    for (int32_t i = 0; blocks && i < width * height; ++i) blocks[i].DeleteHField();
}

// Purge callback. CacheOut drops the mesh data and the cached-in flag along with the mesh, so the
// block's next Update caches it in afresh.
void TMap::ReleaseMeshes() {
    if (TBlock::MeshesHeld() == 0) return;
    for (int32_t i = 0; blocks && i < width * height; ++i)
        if (blocks[i].tmesh) blocks[i].CacheOut();
}

void TMap::ReleaseClassFields() {
    for (int32_t i = 0; blocks && i < width * height; ++i) blocks[i].DeleteTField();
}

// Unlike Shutdown, this keeps the grid and its blocks. The meshes must be released before their
// pool goes.
void TMap::FreeCache() {
    ReleaseMeshes();
    TMesh::FreePool();
}
