// The public interface's bitmap objects: created by type ID, placed, scaled,
// remapped and destroyed through their handles.
#include <new>

#include "engine/bitmap/bitmap.h"
#include "engine/render/systems.h"
#include "engine/render/errors.h"
#include "engine/rendpub.h"

namespace {

// T decides, through the virtual Load, whether a plain or a super type is taken. The scale is
// handed on as 16.16, and the object lives until RendPub_DestroyBitmap.
template <typename T>
JWBitmap* Create(const char* id, int32_t x, int32_t y, int32_t z, int32_t scale, int32_t loops,
                 BitmapEndCallback callback) {
    if (!RendPub_MainMDF()) EngineAssertFailed("", "pub_mdf != NULL", __LINE__, __FILE__);
    // The nothrow form returns null, so the failure can be reported with its size before the
    // program ends.
    auto* b = new (std::nothrow) T;
    if (!b) {
        ReportAllocFailure("JWBitmap", static_cast<int32_t>(sizeof(T)));
        EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
    }
    b->Load(id, scale, loops, callback);
    b->position = FixVector{x, y, z};
    return b;
}

}  // namespace

JWBitmap* RendPub_CreateBitmap(const char* id, int32_t x, int32_t y, int32_t z, int32_t scale, int32_t loops,
                               BitmapEndCallback callback) {
    return Create<JWBitmap>(id, x, y, z, scale, loops, callback);
}

JWBitmap* RendPub_CreateSuperBitmap(const char* id, int32_t x, int32_t y, int32_t z, int32_t scale, int32_t loops,
                                    BitmapEndCallback callback) {
    return Create<JWSuperBitmap>(id, x, y, z, scale, loops, callback);
}

// A null handle does nothing, and the virtual destructor lets a super bitmap be deleted through
// the plain pointer.
void RendPub_DestroyBitmap(JWBitmap* h) { delete h; }

int32_t RendPub_GetBitmapFrameCount(JWBitmap* h) { return h && h->type ? h->type->frame_count : 0; }

void RendPub_SetBitmapFrame(JWBitmap* h, int32_t frame) {
    // Kept inside the type's frames: the drawing indexes them with it.
    if (!h || !h->type || frame < 0 || frame >= h->type->frame_count) return;
    h->frame = frame;
}

void RendPub_SetBitmapPosition(JWBitmap* h, int32_t x, int32_t y, int32_t z) {
    if (h) h->position = FixVector{x, y, z};
}

void RendPub_OffsetBitmap(JWBitmap* h, int32_t dx, int32_t dy, int32_t dz) {
    if (!h) return;
    h->position.x += dx;
    h->position.y += dy;
    h->position.z += dz;
}

FixVector RendPub_GetBitmapPosition(JWBitmap* h) { return h ? h->position : FixVector{}; }

// The interface speaks 16.16 and the object keeps 8.8: 65536 is stored as 256. The low eight bits
// are dropped, so 65537 reads back as 65536.
void RendPub_SetBitmapScale(JWBitmap* h, int32_t scale) {
    if (h) h->scale = scale >> 8;
}

// Shifted as unsigned so that a negative scale, or one too large for the wider form, is not a
// signed overflow.
int32_t RendPub_GetBitmapScale(JWBitmap* h) { return h ? static_cast<int32_t>(static_cast<uint32_t>(h->scale) << 8) : 0; }

int32_t RendPub_SetBitmapMapping(JWBitmap* h, int32_t n) {
    // The cast gives null for a null handle as well as for a plain bitmap; the first returns 0
    // quietly, the second is an assertion.
    auto* super = dynamic_cast<JWSuperBitmap*>(h);
    if (!super) {
        if (h) EngineAssertFailed("", "NULL != pixel_mapping", __LINE__, __FILE__);
        return 0;
    }
    return super->SelectMapping(n);
}

void RendPub_SetBlendSky(int32_t sky) {
    if (sky == PixelMappingSky()) return;
    // The new sky must be stored before the types read again, since PixelMapping::Read chooses its
    // tables by it.
    SetPixelMappingSky(sky);
    // Types the game loaded before the screen painted its sky take the new
    // sky's tables.
    BitmapTypesReadTablesAgain();
}

// A null handle and a plain bitmap also give 0, the same answer as a super bitmap showing mapping
// 0.
int32_t RendPub_GetBitmapMapping(JWBitmap* h) {
    auto* super = dynamic_cast<JWSuperBitmap*>(h);
    return super ? super->mapping_index : 0;
}

// The flag belongs to the type, so setting it through one bitmap holds for all bitmaps that share
// the type.
void RendPub_SetBitmapTypeKeep(JWBitmap* h, int32_t flag) {
    if (h && h->type) h->type->keep = flag ? 1 : 0;
}

int32_t RendPub_GetBitmapTypeKeep(JWBitmap* h) { return h && h->type ? h->type->keep : 0; }

void RendPub_SetBitmapDepthBias(JWBitmap* h, int32_t bias) {
    if (h) h->depthBias = bias;
}

int32_t RendPub_GetBitmapDepthBias(JWBitmap* h) { return h ? h->depthBias : 0; }
