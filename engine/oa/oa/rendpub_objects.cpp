// The public interface's object family: render objects created by ID, placed,
// shown, shadowed, pinned and destroyed through their handles.
#include <new>

#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/vfxoa.h"
#include "engine/render/rendersys.h"
#include "engine/rendpub.h"

namespace {

// Starts from identity and turns about z, then x, then y. The order matters, as the same angles
// applied in another order give a different orientation.
FixMatrix Orientation(Angle16 rz, Angle16 rx, Angle16 ry) {
    FixMatrix m = kFixIdentity;
    FixMatRotateZ(&m, rz);
    FixMatRotateX(&m, rx);
    FixMatRotateY(&m, ry);
    return m;
}

// The shared record of one of the object's levels, found or created.
VFX_OA* LevelRecord(const VFX_OA_Ref* h, int32_t level) {
    // The eighth character of the name is the level digit: "ABCDEFG0" with level 2 asks for
    // "ABCDEFG2". The name must therefore have eight characters, and only levels 0 to 9 give a
    // digit.
    char id[9];
    for (int i = 0; i < 8; ++i) id[i] = h->oa->appearance->name[i];
    id[8] = '\0';
    id[7] = static_cast<char>('0' + level);
    return VFXOA::FindOrCreate(id);
}

}  // namespace

VFX_OA_Ref* RendPub_LoadObject(const char* id, int32_t x, int32_t y, int32_t z, Angle16 rz, Angle16 rx, Angle16 ry) {
    // The null check is for the log alone, as %s needs a string; Init receives the id unchanged.
    RendPub_Log("Loading object %s", id ? id : "(null)");
    const FixMatrix m = Orientation(rz, rx, ry);
    auto* h = new (std::nothrow) VFX_OA_Ref;
    // Null is returned only when the handle cannot be allocated; what Init makes of the id is not
    // reported here.
    if (!h) return nullptr;
    h->Init(id, FixVector{x, y, z}, m, 1);
    return h;
}

VFX_OA_Ref* RendPub_LoadObjectEx(const char* id, int32_t x, int32_t y, int32_t z, Angle16 rz, Angle16 rx, Angle16 ry,
                                 int32_t) {
    // The last argument is ignored, so this behaves exactly like RendPub_LoadObject.
    return RendPub_LoadObject(id, x, y, z, rz, rx, ry);
}

void RendPub_DestroyObject(VFX_OA_Ref* h) { delete h; }

void RendPub_UnloadObject(VFX_OA_Ref* h) {
    // Unloads just the appearance the handle refers to now, not its other levels, and leaves the
    // handle itself alive. A pinned record is left loaded.
    if (h && !h->oa->IsPinned()) h->oa->appearance->Unload();
}

void RendPub_FreeAllObjects() { VFX_OA_Ref::FreeAllObjects(); }
void RendPub_PinUnusedAppearances(int32_t flag) { VFXOA::PinUnused(flag); }

// A null parent returns 1 without touching the child; a null child is passed on to Attach.
int32_t RendPub_AttachObject(VFX_OA_Ref* parent, VFX_OA_Ref* child) { return parent ? parent->Attach(child) : 1; }
int32_t RendPub_DetachObject(VFX_OA_Ref* parent, VFX_OA_Ref* child) { return parent ? parent->Detach(child) : 1; }

void RendPub_SetObjectPosition(VFX_OA_Ref* h, int32_t x, int32_t y, int32_t z) {
    if (h) h->position = FixVector{x, y, z};
}

void RendPub_OffsetObject(VFX_OA_Ref* h, int32_t dx, int32_t dy, int32_t dz) {
    if (!h) return;
    h->position.x += dx;
    h->position.y += dy;
    h->position.z += dz;
}

// A null handle gives the zero vector, which looks the same as an object at the origin.
FixVector RendPub_GetObjectPosition(VFX_OA_Ref* h) { return h ? h->position : FixVector{}; }

void RendPub_SetObjectOrientation(VFX_OA_Ref* h, Angle16 rz, Angle16 rx, Angle16 ry) {
    // Replaces the orientation, whereas the Rotate calls below add to the one already there.
    if (h) h->matrix = Orientation(rz, rx, ry);
}

void RendPub_RotateObjectZ(VFX_OA_Ref* h, Angle16 a) {
    if (h) FixMatRotateZ(&h->matrix, a);
}
void RendPub_RotateObjectX(VFX_OA_Ref* h, Angle16 a) {
    if (h) FixMatRotateX(&h->matrix, a);
}
void RendPub_RotateObjectY(VFX_OA_Ref* h, Angle16 a) {
    if (h) FixMatRotateY(&h->matrix, a);
}

void RendPub_SetObjectMatrix(VFX_OA_Ref* h, FixMatrix m) {
    if (!h) return;
    h->matrix = m;
    // The given matrix is orthonormalised after storing, so reading it back may not return the
    // exact values passed in.
    FixMatOrthoKeep0(&h->matrix);
}

FixMatrix RendPub_GetObjectMatrix(VFX_OA_Ref* h) { return h ? h->matrix : kFixIdentity; }

void RendPub_OrthonormalizeObject(VFX_OA_Ref* h) {
    if (h) FixMatOrthoKeep0(&h->matrix);
}

void RendPub_SetObjectVisible(VFX_OA_Ref* h, int flag) {
    if (!h) return;
    if (flag) h->flags |= VFX_OA_Ref::kVisible;
    else h->flags &= static_cast<uint8_t>(~VFX_OA_Ref::kVisible);
}

int32_t RendPub_GetObjectVisible(VFX_OA_Ref* h) { return h && (h->flags & VFX_OA_Ref::kVisible) ? 1 : 0; }

void RendPub_SetObjectShadow(VFX_OA_Ref* h, int32_t flag) {
    if (!h) return;
    if (flag) h->flags |= VFX_OA_Ref::kCastsShadow;
    else h->flags &= static_cast<uint8_t>(~VFX_OA_Ref::kCastsShadow);
}

int32_t RendPub_GetObjectShadow(VFX_OA_Ref* h) { return h && (h->flags & VFX_OA_Ref::kCastsShadow) ? 1 : 0; }

void RendPub_SetShadows(int32_t flag) {
    const uint8_t on = flag ? 1 : 0;
    // The global switch is kept twice, in bit 0 of the shared flags and in Shadow::enabled, and
    // both must change together. Each object's own shadow flag is untouched, so it holds again
    // once shadows return.
    VFXOA::flags = static_cast<uint8_t>((VFXOA::flags & ~1) | on);
    Shadow::enabled = on;
}

int32_t RendPub_GetShadows() { return VFXOA::flags & 1; }

void RendPub_SetShadowSize(VFX_OA_Ref* h, int32_t edge) {
    if (h) h->shadow.SetSize(edge);
}
int32_t RendPub_GetShadowSize(VFX_OA_Ref* h) { return h ? h->shadow.edge : 0; }

void RendPub_SetShadowRecalcRate(VFX_OA_Ref* h, int32_t rate) {
    if (h) h->shadow.SetRecalcRate(rate);
}
int32_t RendPub_GetShadowRecalcRate(VFX_OA_Ref* h) { return h ? h->shadow.rate : 0; }

void RendPub_SetObjectDepthBias(VFX_OA_Ref* h, int32_t bias) {
    if (h) h->depthBias = bias;
}
int32_t RendPub_GetObjectDepthBias(VFX_OA_Ref* h) { return h ? h->depthBias : 0; }
uint32_t RendPub_GetObjectRadius(VFX_OA_Ref* h) { return h ? h->oa->appearance->radius : 0; }

int32_t RendPub_IsObjectPinned(VFX_OA_Ref* h) { return h ? h->oa->IsPinned() : 0; }

void RendPub_PinObject(VFX_OA_Ref* h, int32_t flag) {
    if (!h) return;
    for (int32_t k = 0; k < h->level_count; ++k) {
        VFX_OA* r = LevelRecord(h, k);
        // A record in use keeps its present pin state, so the call may change some levels and skip
        // others.
        if (r->InUse()) continue;
        // Only the low bit of flag counts: 2 clears the pin just as 0 does, unlike the visibility
        // and shadow setters, which take any nonzero value.
        r->flags = static_cast<uint8_t>((r->flags & ~VFX_OA::kPinned) | (flag & 1));
    }
}

void RendPub_PreloadObject(VFX_OA_Ref* h) {
    if (!h) return;
    // Covers every level, creating records not yet there, so that a later change of level finds
    // its model already requested.
    for (int32_t k = 0; k < h->level_count; ++k) LevelRecord(h, k)->Load();
}

int32_t RendPub_IsObjectLoaded(VFX_OA_Ref* h) { return h ? h->oa->appearance->IsLoaded() : 0; }

int32_t RendPub_GetObjectAge(VFX_OA_Ref* h) {
    if (!h) return 0;
    // Frames since the record was last used, not the handle. Unsigned subtraction keeps the result
    // right when the counter wraps: last use 0xFFFFFFFE and frame 3 give 5.
    return static_cast<int32_t>(render_system.frame_number - static_cast<uint32_t>(h->oa->last_used));
}

// Applies to all objects at once and is stored without a range check.
void RendPub_SetMaxLODBias(int32_t level) { VFXOA::level_floor = level; }
int32_t RendPub_GetMaxLODBias() { return VFXOA::level_floor; }
