/*
 * Answers ground height and terrain class at a point inside one block, from sample grids read out
 * of an MDF. Setup has to supply the MDF and the block edge before a record is created, because
 * Create loads at once. A height query reloads its field if it was unloaded, stamps the frame
 * number and interpolates, while a class query picks the byte of the sample holding the point. The
 * module-wide scale and detail level are applied while heights are read, so a change of level
 * drops the loaded grids and the next query on each rebuilds it.
 */
#include "engine/terrain/hfield.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/terrain/tcommon.h"
#include "platform/bytes.h"
#include "platform/profile.h"

namespace {

MDF* hf_mdf = nullptr;
int32_t hf_width = 0;
int32_t hf_scale = 0;
int32_t hf_los_fudge = 0;
// Used as a shift on the grid: level 0 keeps the full resolution, level 3 keeps every eighth
// sample along each side.
int32_t HFieldLevel = 0;
std::vector<HField*> hf_loaded;   // newest last; nothing depends on the order

MDF* tf_mdf = nullptr;
int32_t tf_width = 0;
std::vector<TField*> tf_loaded;

// Samples are 16-bit, so a shift beyond 15 leaves the 32-bit height range.
constexpr int32_t kMaxScale = 15;

void Unlink(std::vector<HField*>& list, HField* f) { list.erase(std::remove(list.begin(), list.end(), f), list.end()); }
void Unlink(std::vector<TField*>& list, TField* f) { list.erase(std::remove(list.begin(), list.end(), f), list.end()); }

// 33 passes because 32 & 31 is 0, and 34 fails because 33 & 32 is 32. The lower bound is needed
// for 1 and 2, which would pass the bit test.
bool IsPowerOfTwoPlusOne(uint32_t size) { return size >= 3 && ((size - 1) & (size - 2)) == 0; }

}  // namespace

void HField::Setup(MDF* mdf, int32_t blockSize) {
    hf_mdf = mdf;
    hf_width = blockSize;
}

// The scale is baked into samples as they load, so fields already in memory keep the old one until
// they are reloaded.
void HField::ReadSettings(const char* iniFile) {
    hf_scale = EngineIniSize("TERRAIN ", "HField", "Scale", 0, 0, kMaxScale, iniFile);
    hf_los_fudge = GetPrivateProfileInt("HField", "LOSFudge", 0, iniFile);
}

int32_t HField::Detail() { return HFieldLevel; }
int32_t HField::Scale() { return hf_scale; }
int32_t HField::LOSFudge() { return hf_los_fudge; }
void HField::SetLOSFudge(int32_t fudge) { hf_los_fudge = fudge; }
int32_t HField::Width() { return hf_width; }
int32_t HField::LoadedCount() { return static_cast<int32_t>(hf_loaded.size()); }

void HField::SetDetail(int32_t level) {
    // Wraps instead of clamping, so 5 selects level 1.
    level &= 3;
    if (level == HFieldLevel) return;
    HFieldLevel = level;
    ReleaseAll();
}

HField* HField::Create(const char* chunkName) {
    HField* f = new HField;
    // Copies eight bytes whatever they hold, so the caller must supply at least eight readable
    // ones; the ninth is the terminator.
    std::memcpy(f->name, chunkName, 8);
    f->name[8] = 0;
    f->Load();
    return f;
}

void HField::Destroy(HField* field) {
    if (!field) return;
    if (field->loaded) field->Unload();
    delete field;
}

void HField::Unload() {
    EngineFree(samples);
    samples = nullptr;
    Unlink(hf_loaded, this);
    loaded = 0;
}

void HField::ReleaseAll() {
    // Works on a copy, because Unload erases the field from hf_loaded and would invalidate an
    // iteration over it.
    const std::vector<HField*> all = hf_loaded;
    for (HField* f : all)
        if (f->loaded) f->Unload();
}

void HField::Load() {
    // Drops the old grid first, so that a reload neither leaks the samples nor lists the field
    // twice.
    if (loaded) Unload();
    FILE* stream = TerrainSeekChunk(hf_mdf, name, 6, "height field chunk shorter than its header");
    uint8_t head[6];
    TerrainRead(stream, head, sizeof head);
    const uint32_t size = Le16(head);
    if (!IsPowerOfTwoPlusOne(size)) TERRAIN_DATA_ERROR(name, "height field size is not 2^m + 1");
    if (hf_mdf->ChunkSize(name) < 6 + 2ull * size * size)
        TERRAIN_DATA_ERROR(name, "height field chunk shorter than its samples");
    const int32_t L = HFieldLevel;
    // Cells per side after thinning. A chunk of 33 samples at level 2 gives 32 >> 2 = 8 cells and
    // 9 samples, taken from raw rows and columns 0, 4 up to 32, so both block edges are kept.
    const int32_t a = static_cast<int32_t>(size - 1) >> L;
    if (a < 1) TERRAIN_DATA_ERROR(name, "height field too small for the detail level");
    const int32_t n = a + 1;
    samples_per_side = n;
    level_log2 = TerrainLog2(a);
    num_samples = n * n;
    spacing = hf_width >> level_log2;
    spacing_log2 = TerrainLog2(spacing);
    // The interpolation shifts by (spacing log2 - 8).
    if (spacing_log2 < 8) TERRAIN_DATA_ERROR(name, "height field samples closer than 256 units");
    lowest = static_cast<int32_t>(Le16(head + 2)) << hf_scale;
    highest = static_cast<int32_t>(Le16(head + 4)) << hf_scale;

    const size_t keep = static_cast<size_t>(n) * n;
    samples = static_cast<int32_t*>(EngineCharge(
        EngineAllocOrDie(keep * sizeof(int32_t), "Loading HField", static_cast<int32_t>(keep * sizeof(int32_t)))));
    const size_t rawBytes = static_cast<size_t>(size) * size * 2;
    uint8_t* raw = static_cast<uint8_t*>(EngineAllocOrDie(rawBytes, "Loading HField", static_cast<int32_t>(rawBytes)));
    TerrainRead(stream, raw, rawBytes);
    const int32_t s = 1 << L;
    lowest = 2000000000;
    highest = -2000000000;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            // Byte offset in the full-size raw grid. With size 33 and a step of 4, row 1, column 2
            // is sample 1 * 4 * 33 + 2 * 4 = 140, at byte 280.
            const size_t at = (static_cast<size_t>(r) * s * size + static_cast<size_t>(c) * s) * 2;
            const int32_t h = (static_cast<int32_t>(Le16(raw + at)) << hf_scale) + 64;
            samples[r * n + c] = h;
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    std::free(raw);
    // The interpolation multiplies a fraction of the spacing by a height
    // difference in 32 bits; a field whose relief and spacing would overflow
    // it is refused rather than answered wrongly.
    const int64_t product = static_cast<int64_t>((spacing - 1) >> 4) * ((static_cast<int64_t>(highest - lowest) >> 4) + 1);
    // Height forms this product in 32 bits. With a spacing of 65536 the first factor is 4095, so a
    // relief of 8000000 fits (about 2.05 billion) and 16000000 does not. The added 1 covers
    // negative differences, which the shift rounds away from zero: -17 >> 4 is -2.
    if (product > INT32_MAX) {
        EngineFree(samples);
        samples = nullptr;
        TERRAIN_DATA_ERROR(name, "height field relief too large for its spacing and [HField] Scale");
    }
    hf_loaded.push_back(this);
    loaded = 1;
}

int32_t HField::Height(int32_t wx, int32_t wy) {
    if (!(wx >= 0 && wx <= hf_width && wy >= 0 && wy <= hf_width))
        EngineAssertFailed("TERRAIN ", "wx >= 0 && wx <= hf_width && wy >= 0 && wy <= hf_width", __LINE__, __FILE__);
    if (!loaded) Load();
    last_used = TerrainFrameNumber();
    const int32_t S = spacing;
    const int32_t k = spacing_log2;
    // The mask and the shifts by k agree with each other when the spacing is a power of two.
    const int32_t fx = wx & (S - 1);
    const int32_t fy = wy & (S - 1);
    const int32_t c = (wx - fx) >> k;
    const int32_t r = (wy - fy) >> k;
    // On a grid line the neighbour is the sample itself, which keeps a query at wx == hf_width
    // from reading past the last column; the row below does the same for wy.
    const int32_t c1 = fx ? c + 1 : c;
    const int32_t r1 = fy ? r + 1 : r;
    const int32_t h00 = Sample(r, c);
    const int32_t h10 = Sample(r, c1);
    const int32_t h01 = Sample(r1, c);
    const int32_t h11 = Sample(r1, c1);
    const int32_t m = k - 8;
    // Each cell is split along the diagonal from h00 to h11, and this branch takes the half
    // containing h10. Both factors lose 4 bits, which removes 8 of the k bits to divide by, and m
    // removes the rest. With spacing 1024, fx 512, fy 0 and h10 - h00 = 160, the sum adds (32 *
    // 10) >> 2 = 80, half the rise.
    if (fy < fx) return h00 + (((fx >> 4) * ((h10 - h00) >> 4)) >> m) + (((fy >> 4) * ((h11 - h10) >> 4)) >> m);
    return h00 + (((fx >> 4) * ((h11 - h01) >> 4)) >> m) + (((fy >> 4) * ((h01 - h00) >> 4)) >> m);
}

// ---------------------------------------------------------------- class fields

void TField::Setup(MDF* mdf, int32_t blockSize) {
    tf_mdf = mdf;
    tf_width = blockSize;
}

int32_t TField::LoadedCount() { return static_cast<int32_t>(tf_loaded.size()); }

TField* TField::Create(const char* chunkName) {
    TField* f = new TField;
    std::memcpy(f->name, chunkName, 8);
    f->name[8] = 0;
    f->Load();
    return f;
}

void TField::Destroy(TField* field) {
    if (!field) return;
    Unlink(tf_loaded, field);
    EngineFree(field->data);
    delete field;
}

void TField::Load() {
    if (RenderLogging())
        RenderLogf("%.8s (%2d,%2d) TField Load", name, TerrainPairNumber(name, 4), TerrainPairNumber(name, 6));
    FILE* stream = TerrainSeekChunk(tf_mdf, name, 256, "class field chunk shorter than 256 bytes");
    num_samples = 256;
    width_log2 = 4;
    samples_per_row = 16;
    sample_width = tf_width >> 4;
    sample_width_log2 = TerrainLog2(sample_width);
    // A repeated load refills the same 256 bytes, and the check on loaded below keeps the field
    // listed once.
    if (!data) data = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(256, "Loading TField", 256)));
    TerrainRead(stream, data, 256);
    if (!loaded) tf_loaded.push_back(this);
    loaded = 1;
}

uint8_t TField::Attribute(int32_t wx, int32_t wy) {
    const int32_t edge = sample_width << width_log2;
    if (!(wx >= 0 && wx <= edge && wy >= 0 && wy <= edge))
        EngineAssertFailed("TERRAIN ",
                           "wx >= 0 && wx <= (sample_width<<width_log2) && wy >= 0 && wy <= (sample_width<<width_log2)",
                           __LINE__, __FILE__);
    if (!loaded) Load();
    last_used = TerrainFrameNumber();
    // With samples 1024 wide, the point (3000, 5000) falls in column 2, row 4, so the index is 2 +
    // (4 << 4) = 66.
    const int32_t index = (wx >> sample_width_log2) + ((wy >> sample_width_log2) << width_log2);
    if (index >= num_samples)
        EngineAssertFailed("TERRAIN ", "x + (y<<width_log2) < num_samples", __LINE__, __FILE__);
    return data[index];
}
