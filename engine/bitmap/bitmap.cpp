#include "engine/bitmap/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/render/utils.h"
#include "engine/render/widebytes.h"

JWBMANode* bitmap_objects = nullptr;
BitmapTypeNode* bitmap_types = nullptr;

namespace {

MDF* bitmap_mdf = nullptr;

template <typename T>
T* NewOrDie(const char* name) {
    T* p = new (std::nothrow) T;
    if (!p) {
        ReportAllocFailure(name, static_cast<int32_t>(sizeof(T)));
        EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
    }
    return p;
}

template <typename T>
T* NewArrayOrDie(int32_t count, const char* name) {
    T* p = new (std::nothrow) T[static_cast<size_t>(count)];
    if (!p) {
        ReportAllocFailure(name, static_cast<int32_t>(sizeof(T)) * count);
        EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
    }
    return p;
}

void ReadChecked(void* into, size_t n, FILE* stream, int64_t* budget) {
    if (static_cast<int64_t>(n) > *budget || std::fread(into, 1, n, stream) != n) ChkFileError(3);
    *budget -= static_cast<int64_t>(n);
}

int32_t ReadS16(FILE* stream, int64_t* budget) {
    uint8_t b[2];
    ReadChecked(b, 2, stream, budget);
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

// The 8-character ID with a NUL, blank-filled.
void NormalisedId(const char* id, char out[12]) {
    std::memset(out, 0, 12);
    const ObjectID name(id ? id : "");
    std::memcpy(out, name.c_str(), 8);
}

}  // namespace

// ---------------------------------------------------------------- frames and types

BitmapFrame::~BitmapFrame() { EngineFree(pixels); }

int BitmapFrame::Read(FILE* stream, int64_t* budget) {
    uint8_t wh[2];
    ReadChecked(wh, 2, stream, budget);
    width = wh[0];
    height = wh[1];
    anchor_x = ReadS16(stream, budget);
    anchor_y = ReadS16(stream, budget);
    size = width * height;
    EngineFree(pixels);
    pixels = nullptr;
    if (size > 0) {
        pixels = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(static_cast<size_t>(size), "BitmapFrame", size)));
        ReadChecked(pixels, static_cast<size_t>(size), stream, budget);
    }
    return pixels != nullptr;
}

JWBitmapType::~JWBitmapType() { delete[] frames; }

JWBitmapType* JWBitmapType::Find(const char* id) {
    for (BitmapTypeNode* n = bitmap_types; n; n = n->next)
        if (std::memcmp(n->type->id, id, 8) == 0) {
            ++n->type->references;
            return n->type;
        }
    return nullptr;
}

FILE* JWBitmapType::ReadFrames(const char* name, int64_t* budget) {
    std::memcpy(id, name, 12);
    ENGINE_ASSERT(bitmap_mdf != nullptr);
    FILE* stream = bitmap_mdf->SeekChunk(id, 1);
    *budget = bitmap_mdf->ChunkSize(id);
    uint8_t count;
    ReadChecked(&count, 1, stream, budget);
    uint8_t rate[4];
    ReadChecked(rate, 4, stream, budget);
    const auto r = static_cast<int32_t>(static_cast<uint32_t>(rate[0]) | static_cast<uint32_t>(rate[1]) << 8 |
                                        static_cast<uint32_t>(rate[2]) << 16 | static_cast<uint32_t>(rate[3]) << 24);
    frame_count = count;
    duration = BitmapFrameDuration(r);
    frames = NewArrayOrDie<BitmapFrame>(std::max(frame_count, 1), "BitmapFrame");
    for (int32_t i = 0; i < frame_count; ++i) frames[i].Read(stream, budget);
    return stream;
}

void JWBitmapType::Link() {
    references = 1;
    auto* node = NewOrDie<BitmapTypeNode>("JWBitmapType");
    node->type = this;
    node->next = bitmap_types;
    bitmap_types = node;
}

template <typename T>
JWBitmapType* JWBitmapType::LoadAs(const char* rawId, const char* logLine, const char* allocName) {
    char id[12];
    NormalisedId(rawId, id);
    if (JWBitmapType* t = Find(id)) return t;
    render_system.Log("%s", logLine);
    JWBitmapType* t = NewOrDie<T>(allocName);
    int64_t budget = 0;
    FILE* stream = t->ReadFrames(id, &budget);
    t->ReadTail(stream, &budget);
    t->Link();
    return t;
}

JWBitmapType* JWBitmapType::Load(const char* id) {
    return LoadAs<JWBitmapType>(id, "JWBitmapType::Load", "JWBitmapType");
}

void JWBitmapType::Unload() {
    if (--references > 0) return;
    if (keep) return;
    render_system.Log("JWBitmapType::Unload()");
    for (BitmapTypeNode** link = &bitmap_types; *link; link = &(*link)->next) {
        if ((*link)->type != this) continue;
        BitmapTypeNode* gone = *link;
        *link = gone->next;
        delete gone;
        break;
    }
    delete this;
}

JWSuperBitmapType::~JWSuperBitmapType() { delete[] mappings; }

void JWSuperBitmapType::ReadTail(FILE* stream, int64_t* budget) {
    char name[12] = {};
    ReadChecked(name, 8, stream, budget);
    ObjectID::Normalise(name);
    if (name[7] == '?') {
        int32_t found = 0;
        for (int k = 0; k < 10; ++k) {
            name[7] = static_cast<char>('0' + k);
            if (!bitmap_mdf->SeekChunk(name, 0)) break;
            ++found;
        }
        if (found == 0) {
            name[7] = '0';
            error_reporter.ReportText("No \"%s\" PixelMapping chunk found for JWSuperBitmapType", name);
            EngineErrorExit("RENDERER ", "no pixel mapping", __LINE__, __FILE__);
        }
        mapping_count = found;
        mappings = NewArrayOrDie<PixelMapping>(found, "PixelMapping");
        for (int k = 0; k < found; ++k) {
            name[7] = static_cast<char>('0' + k);
            mappings[k].Read(bitmap_mdf, name);
        }
        return;
    }
    mapping_count = 1;
    mappings = NewArrayOrDie<PixelMapping>(1, "PixelMapping");
    mappings[0].Read(bitmap_mdf, name);
}

JWBitmapType* JWSuperBitmapType::Load(const char* id) {
    return LoadAs<JWSuperBitmapType>(id, "JWSuperBitmapType::Load", "JWSuperBitmapType");
}

// ---------------------------------------------------------------- objects

JWBitmap::JWBitmap() {
    auto* node = NewOrDie<JWBMANode>("JWBMANode");
    node->object = this;
    node->next = bitmap_objects;
    bitmap_objects = node;
}

JWBitmap::~JWBitmap() {
    if (type) type->Unload();
    for (JWBMANode** link = &bitmap_objects; *link; link = &(*link)->next) {
        if ((*link)->object != this) continue;
        JWBMANode* gone = *link;
        *link = gone->next;
        delete gone;
        break;
    }
}

void JWBitmap::Start(JWBitmapType* shown, int32_t scale16, int32_t loopCount, BitmapEndCallback endCallback) {
    type = shown;
    countdown = type->duration;
    scale = scale16 >> 8;
    loops = loopCount;
    callback = endCallback;
}

void JWBitmap::Load(const char* id, int32_t scale16, int32_t loopCount, BitmapEndCallback endCallback) {
    Start(JWBitmapType::Load(id), scale16, loopCount, endCallback);
}

void JWSuperBitmap::Load(const char* id, int32_t scale16, int32_t loopCount, BitmapEndCallback endCallback) {
    Start(JWSuperBitmapType::Load(id), scale16, loopCount, endCallback);
    SelectMapping(0);
}

int32_t JWSuperBitmap::SelectMapping(int32_t n) {
    auto* super = dynamic_cast<JWSuperBitmapType*>(type);
    const PixelMapping* pixel_mapping = super ? super->mappings : nullptr;
    if (!pixel_mapping) EngineAssertFailed("", "NULL != pixel_mapping", __LINE__, __FILE__);
    mapping_index = n < 0 ? 0 : std::min(n, super->mapping_count - 1);
    mapping = &super->mappings[mapping_index];
    return mapping_index;
}

void JWBitmap::Animate(int32_t ticks) {
    countdown -= ticks;
    if (countdown >= 0) return;
    const int32_t count = type->frame_count;
    // A type without frames or without a positive frame time stays on its
    // frame: stepping it could never bring the countdown back up.
    if (count <= 0 || type->duration <= 0) {
        countdown = 0;
        return;
    }
    // As many frame steps as durations it takes to lift the countdown to 0.
    const int64_t steps = (static_cast<int64_t>(-countdown) + type->duration - 1) / type->duration;
    countdown = static_cast<int32_t>(countdown + steps * type->duration);
    const int64_t next = frame + steps;
    const int64_t passes = next / count;
    // The step that ends the last pass stops on frame 0, as one frame at a
    // time does: a large step (a slow frame, time compression) would show
    // an early frame of the next pass in the object's last drawing.
    const bool last = loops > 0 && passes >= loops;
    loops = static_cast<int32_t>(loops - passes);
    frame = last ? 0 : static_cast<int32_t>(next % count);
}

void JWBitmap::PreRenderAll(RenderCamera* cam) {
    for (JWBMANode* n = bitmap_objects; n; n = n->next) {
        JWBitmap* b = n->object;
        if (!b->type) continue;
        b->Animate(cam->step);
        if (b->frame < 0 || b->frame >= b->type->frame_count || !b->type->frames[b->frame].pixels) continue;
        if (std::llabs(static_cast<int64_t>(b->position.x) - cam->position.x) >= cam->far_clip ||
            std::llabs(static_cast<int64_t>(b->position.y) - cam->position.y) >= cam->far_clip)
            continue;
        const ProjectedPoint p = cam->Project(b->position);
        b->projected_x = p.x;
        b->projected_y = p.y;
        b->projected_depth = p.depth;
        if (p.depth <= cam->near_clip || p.depth >= cam->far_clip) continue;
        b->depthKey = static_cast<int32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(p.depth) + b->depthBias - b->type->frames[0].width, INT32_MIN, INT32_MAX));
        cam->list1.Add(b);
    }
}

void JWBitmap::PostRenderAll(RenderCamera* cam) {
    (void)cam;
    JWBMANode** link = &bitmap_objects;
    while (*link) {
        JWBMANode* node = *link;
        JWBitmap* b = node->object;
        if (b->loops <= 0 && b->callback) {
            b->callback(b);
            // The callback normally destroys the object, which unlinks its
            // node: the walk goes on with what now follows.
            if (*link == node) link = &node->next;
        } else {
            link = &node->next;
        }
    }
}

void JWBitmap::DrawFrontToBack(RenderCamera* cam) {
    const BitmapFrame& f = type->frames[frame];
    const int64_t s = scale;
    const int64_t W = (f.width * s) >> 8, H = (f.height * s) >> 8;
    const int64_t AX = (f.anchor_x * s) >> 16, AY = (f.anchor_y * s) >> 16;
    const int k = cam->focal_shift + 8;
    const int64_t depth = projected_depth;
    x1 = -1;
    x0 = 0;
    if (depth <= 0 || k < 0 || k > 30) return;
    const int64_t sW = (W << k) / depth, sH = (H << k) / depth;
    const int64_t sAX = (AX << k) / depth, sAY = (AY << k) / depth;
    // Too small to cover a texel step: nothing to draw.
    if (sW <= 0 || sH <= 0) return;
    const int64_t left = projected_x - sAX, right = left + sW;
    const int64_t top = projected_y - sAY, bottom = top + sH;
    int64_t cx0 = (left >> 8) + 1, cx1 = right >> 8, cy0 = (top >> 8) + 1, cy1 = bottom >> 8;
    u = v = 0;
    du = (static_cast<int64_t>(f.width) << 24) / sW;
    dv = (static_cast<int64_t>(f.height) << 24) / sH;
    if (cx0 < cam->window_x0) {
        u = (cam->window_x0 - cx0) * du;
        cx0 = cam->window_x0;
    }
    if (cx1 > cam->window_x1) cx1 = cam->window_x1;
    if (cy0 < cam->window_y0) {
        v = (cam->window_y0 - cy0) * dv;
        cy0 = cam->window_y0;
    }
    if (cy1 > cam->window_y1) cy1 = cam->window_y1;
    if (cx0 <= cx1 && cy0 <= cy1) {
        u += ((255 - ((left - 1) & 255)) * du) >> 8;
        v += ((255 - ((top - 1) & 255)) * dv) >> 8;
        x0 = static_cast<int32_t>(cx0);
        x1 = static_cast<int32_t>(cx1);
        y0 = static_cast<int32_t>(cy0);
        y1 = static_cast<int32_t>(cy1);
        DrawBackToFront(cam);
    }
}

namespace {

// A 4 x 4 ordered dither, 0..15.
constexpr int32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The dither's offset at a pixel in 16.16 texels, (2n + 1) / 32 - 1/2:
// -15/32 .. +15/32, averaging 0.
int32_t DitherOffset(int32_t n) { return (2 * n + 1) * 2048 - 32768; }

}  // namespace

template <typename Row>
void JWBitmap::WalkRows(RenderCamera* cam, Row row) const {
    if (x0 > x1 || y0 > y1 || !cam->pixels) return;
    const BitmapFrame& f = type->frames[frame];
    if (!f.pixels) return;
    // Along an axis where a frame pixel covers more than one screen pixel,
    // each screen pixel takes the frame pixel under a point moved by an
    // ordered dither of up to half a frame pixel: close up the frame pixels
    // blend into their neighbours over a few screen pixels instead of showing
    // as squares of one colour. Where the frame is drawn at its size or
    // smaller, every screen pixel takes the frame pixel under it.
    const bool ditherX = du < 65536, ditherY = dv < 65536;
    const size_t width = static_cast<size_t>(x1 - x0 + 1);
    // The source column of every screen column, for each of the dither's
    // four rows, kept inside the frame: the last column or row of the
    // rectangle can land on the frame's far edge, and the dither can move a
    // point off either edge.
    auto inside = [](int64_t texel, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(texel, 0, size - 1)); };
    // Kept from draw to draw: every entry is written before it is read.
    static std::vector<int32_t> columns;
    if (columns.size() < width * 4) columns.resize(width * 4);
    for (int32_t k = 0; k < 4; ++k)
        for (size_t i = 0; i < width; ++i) {
            const int64_t at = u + static_cast<int64_t>(i) * du;
            const int32_t x = x0 + static_cast<int32_t>(i);
            columns[static_cast<size_t>(k) * width + i] =
                inside(ditherX ? (at + DitherOffset(kBayer[k][x & 3])) >> 16 : at >> 16, f.width);
        }
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t at = v + static_cast<int64_t>(y - y0) * dv;
        // The source row for each of the dither's four columns.
        const uint8_t* src[4];
        for (int32_t k = 0; k < 4; ++k) {
            const int64_t texels = ditherY ? (at + DitherOffset(kBayer[(k + 2) & 3][(y + 1) & 3])) >> 16 : at >> 16;
            src[k] = f.pixels + static_cast<size_t>(inside(texels, f.height)) * static_cast<size_t>(f.width);
        }
        row(src, columns.data() + static_cast<size_t>(y & 3) * width, cam->pixels + static_cast<int64_t>(y) * cam->row_pitch + x0);
    }
}

template <typename Put>
void JWBitmap::Walk(RenderCamera* cam, Put put) const {
    const size_t width = static_cast<size_t>(x1 - x0 + 1);
    WalkRows(cam, [&](const uint8_t* const* src, const int32_t* cols, uint8_t* dst) {
        for (size_t i = 0; i < width; ++i) put(src[(x0 + static_cast<int32_t>(i)) & 3][cols[i]], dst[i]);
    });
}

void JWBitmap::DrawBackToFront(RenderCamera* cam) {
    Walk(cam, [](uint8_t c, uint8_t& d) { d = c; });
}

#if defined(__x86_64__)
namespace {

const bool g_have_wide_bitmaps = HasWideBytePermutes();
bool g_wide_bitmaps = g_have_wide_bitmaps;

// Columns 16q to 16q + 15 of a block (those of its lanes), as bytes.
KN_WIDE_BYTES_TARGET inline __m128i ColumnBytes(const int32_t* cols, __mmask64 block, int q) {
    const __mmask16 lanes = static_cast<__mmask16>(block >> (16 * q));
    return _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_maskz_loadu_epi32(lanes, cols + 16 * q));
}

// One row of a super bitmap whose frame is at most 64 texels wide, 64 pixels
// at a time: the four source rows in registers, each pixel's texel picked by
// a byte permute, its colour's put by two more; the colours written as they
// are go out in one masked store, the ones put through a table one by one.
KN_WIDE_BYTES_TARGET void SuperRowWide(const PixelMapping& m, const uint8_t* const* src, int32_t frameWidth,
                                       const int32_t* cols, uint8_t* dst, int32_t x0, size_t width) {
    const __mmask64 frameMask = frameWidth >= 64 ? ~__mmask64{0} : (__mmask64{1} << frameWidth) - 1;
    const __m512i rows[4] = {_mm512_maskz_loadu_epi8(frameMask, src[0]), _mm512_maskz_loadu_epi8(frameMask, src[1]),
                             _mm512_maskz_loadu_epi8(frameMask, src[2]), _mm512_maskz_loadu_epi8(frameMask, src[3])};
    const __m512i puts0 = _mm512_load_si512(m.puts), puts1 = _mm512_load_si512(m.puts + 64);
    const __m512i puts2 = _mm512_load_si512(m.puts + 128), puts3 = _mm512_load_si512(m.puts + 192);
    // Lane j of a block (which starts on a multiple of 64) is pixel x0 + j of
    // its row, whose source row is (x0 + j) & 3.
    constexpr uint64_t kEveryFourth = 0x1111111111111111ull;
    __mmask64 phase[4];
    for (int32_t k = 0; k < 4; ++k) phase[k] = kEveryFourth << ((k - x0) & 3);
    alignas(64) uint8_t colours[64], under[64];
    for (size_t i = 0; i < width; i += 64) {
        const size_t left = width - i;
        const __mmask64 block = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        // The columns, 16 to a vector, narrowed to bytes (all below 64).
        __m512i at = _mm512_zextsi128_si512(ColumnBytes(cols + i, block, 0));
        at = _mm512_inserti32x4(at, ColumnBytes(cols + i, block, 1), 1);
        at = _mm512_inserti32x4(at, ColumnBytes(cols + i, block, 2), 2);
        at = _mm512_inserti32x4(at, ColumnBytes(cols + i, block, 3), 3);
        __m512i c = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, at, rows[0]);
        c = _mm512_mask_permutexvar_epi8(c, phase[1], at, rows[1]);
        c = _mm512_mask_permutexvar_epi8(c, phase[2], at, rows[2]);
        c = _mm512_mask_permutexvar_epi8(c, phase[3], at, rows[3]);
        const __m512i low = _mm512_permutex2var_epi8(puts0, c, puts1);
        const __m512i high = _mm512_permutex2var_epi8(puts2, c, puts3);
        const __m512i put = _mm512_mask_blend_epi8(_mm512_movepi8_mask(c), low, high);
        const __mmask64 write = _mm512_cmpeq_epi8_mask(put, _mm512_set1_epi8(PixelMapping::kPutColour)) & block;
        uint64_t through = _mm512_cmpeq_epi8_mask(put, _mm512_set1_epi8(PixelMapping::kPutThrough)) & block;
        _mm512_mask_storeu_epi8(dst + i, write, c);
        if (!through) continue;
        _mm512_store_si512(colours, c);
        _mm512_store_si512(under, _mm512_maskz_loadu_epi8(block, dst + i));
        for (; through; through &= through - 1) {
            const int j = __builtin_ctzll(through);
            dst[i + static_cast<size_t>(j)] = m.tables[colours[j]][under[j]];
        }
    }
}

}  // namespace
#endif

bool SetWideSuperBitmaps(bool wide) {
#if defined(__x86_64__)
    g_wide_bitmaps = wide && g_have_wide_bitmaps;
    return g_wide_bitmaps;
#else
    (void)wide;
    return false;
#endif
}

void JWSuperBitmap::DrawBackToFront(RenderCamera* cam) {
    const PixelMapping* m = mapping;
    if (!m) return;
#if defined(__x86_64__)
    const int32_t frameWidth = type->frames[frame].width;
    if (g_wide_bitmaps && frameWidth <= 64) {
        const size_t width = static_cast<size_t>(x1 - x0 + 1);
        WalkRows(cam, [&](const uint8_t* const* src, const int32_t* cols, uint8_t* dst) {
            SuperRowWide(*m, src, frameWidth, cols, dst, x0, width);
        });
        return;
    }
#endif
    Walk(cam, [m](uint8_t c, uint8_t& d) {
        switch (m->puts[c]) {
        case PixelMapping::kPutNothing: break;
        case PixelMapping::kPutColour: d = c; break;
        default: d = m->tables[c][d]; break;
        }
    });
}

// ---------------------------------------------------------------- the camera's bitmaps system

void BitmapSystemInit(MDF* mdf) { bitmap_mdf = mdf; }
void BitmapTypesReadTablesAgain() {
    for (BitmapTypeNode* n = bitmap_types; n; n = n->next)
        if (auto* t = dynamic_cast<JWSuperBitmapType*>(n->type))
            for (int32_t k = 0; k < t->mapping_count; ++k) t->mappings[k].Reread(bitmap_mdf);
}
void BitmapSystemForget(const MDF* mdf) {
    if (bitmap_mdf == mdf) bitmap_mdf = nullptr;
}
void BitmapsPreRender(RenderCamera* camera) { JWBitmap::PreRenderAll(camera); }
void BitmapsPostRender(RenderCamera* camera) { JWBitmap::PostRenderAll(camera); }
