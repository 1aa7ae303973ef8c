// Chaff and flares: ejected to one of six sides, slowed by drag, pulled down
// by gravity, gone after five seconds or at the ground; once active, each
// may lure the missiles homing on the helicopter or jet that dropped it.
#include "legos/mcontrol/cmsrmcon.h"

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/typetabs.h"
#include "legos/mcontrol/mislmcon.h"
#include "objects/missile.h"
#include "objects/objects.h"

namespace {

// A slotIndex of -1 marks a free slot; in a used one it equals the slot's place in this array.
CountermeasureMovement g_slots[kCountermeasureSlots];

constexpr Fixed kOne = kFixOne;
constexpr Fixed kLifetime = 5 * kOne;
constexpr Fixed kDrag = 0xCCCC;  // 0.8 of the speed lost per second

// Ejection velocities in the dropper's body frame, world units per second.
constexpr FixVector kEjection[6] = {
    {1280, -1280, -1280}, {2560, -1280, 0}, {1280, -1280, 2560},
    {-1280, -1280, -1280}, {-2560, -1280, 0}, {-1280, -1280, 2560},
};

int32_t Roll() { return DebugRandom(0, __FILE__, __LINE__) >> 8; }

void UpdateThunk(void* slot) { cmsrmcon_Update(static_cast<CountermeasureMovement*>(slot)); }

}  // namespace

void cmsrmcon_Init() {
    for (CountermeasureMovement& s : g_slots) {
        s = CountermeasureMovement{};
        s.slotIndex = -1;
    }
}

// The caller chooses the slot. The result is null when the number is out of range, the placement
// is missing or the slot is in use, and a slot in use is left unchanged so that its sprite is not
// lost.
CountermeasureMovement* cmsrmcon_Create(int32_t slotNumber, WorldObject* dropper, WorldObject** object,
                                        const ObjectPlacement* placement, int32_t pattern) {
    if (slotNumber < 0 || slotNumber >= kCountermeasureSlots || !placement) return nullptr;
    CountermeasureMovement& s = g_slots[slotNumber];
    if (s.slotIndex != -1) return nullptr;
    s = CountermeasureMovement{};
    s.slotIndex = slotNumber;
    s.launcher = dropper;
    s.owner = object ? *object : nullptr;
    s.cmType = static_cast<uint8_t>(placement->typeIndex);
    const FixVector v = Object_GetVelocity(dropper);
    // A pattern outside 0 to 5 falls back to the first ejection, and without a dropper there is no
    // ejection velocity.
    const FixVector eject = dropper ? VecBodyToWorld(kEjection[pattern >= 0 && pattern < 6 ? pattern : 0],
                                                      dropper->orientation)
                                    : FixVector{0, 0, 0};
    // The dropper's velocity is shifted down to whole units to match the ejection table: 100.0 in
    // 16.16 becomes 100, and an ejection part of 1280 makes 1380.
    s.velocity = FixVector{(v.x >> 16) + eject.x, (v.y >> 16) + eject.y, (v.z >> 16) + eject.z};
    s.update = UpdateThunk;
    const FixVector& p = placement->position;
    s.sprite = SpawnBitmap(s.cmType ? 14 : 13, p.x, p.y, p.z, 16 * kOne, 1000, 1);
    return &s;
}

CountermeasureMovement* cmsrmcon_Slot(int32_t i) { return i >= 0 && i < kCountermeasureSlots ? &g_slots[i] : nullptr; }

void cmsrmcon_Free(CountermeasureMovement* s) {
    // A second call for the same slot returns here, so the sprite is removed once.
    if (!s || s->slotIndex == -1) return;
    RemoveBitmap(s->sprite);
    s->sprite = nullptr;
    s->slotIndex = -1;
    s->update = nullptr;
}

void cmsrmcon_Update(CountermeasureMovement* s) {
    if (!s || s->slotIndex == -1 || !s->owner) return;
    WorldObject* o = s->owner;
    const Fixed ft = FrameTime;
    // Saved before any movement, so it holds the position at the start of this frame.
    o->previousPosition = o->position;
    s->age += ft;
    if (s->age > kLifetime || o->position.z < GetGroundHeight(o->position.x, o->position.y)) {
        // The return follows at once because neither the object nor its slot may be used after the
        // deletion.
        DeleteObject(o);
        return;
    }
    // The loss scales with frame time: a frame of 1/16 second takes about a twentieth of the
    // speed, some 64 out of 1280.
    const Fixed drag = FixMul(kDrag, ft);
    s->velocity.x -= FixMul(drag, s->velocity.x);
    s->velocity.y -= FixMul(drag, s->velocity.y);
    s->velocity.z -= FixMul(drag, s->velocity.z);
    // The product is in 16.16, while the velocity is in whole units, hence the shift.
    s->velocity.z -= FixMul(ft, Environment.gravity) >> 16;
    // The decoy gets one attempt, in its first update with the object active; decoyDone blocks any
    // later one.
    if (!s->decoyDone && o->state == STATE_ACTIVE) {
        cmsrmcon_DecoyMissiles(s);
        s->decoyDone = 1;
    }
    // Whole units per second times 16.16 seconds gives whole units: 1280 over 1/16 second moves
    // 80.
    o->position.x += FixMul(s->velocity.x, ft);
    o->position.y += FixMul(s->velocity.y, ft);
    o->position.z += FixMul(s->velocity.z, ft);
}

// Looks for missiles still aimed at the launcher and gives each one in reach its own roll. A lured
// missile now targets this decoy's object, so later decoys from the same launcher pass over it.
void cmsrmcon_DecoyMissiles(CountermeasureMovement* s) {
    if (!s || !s->launcher) return;
    for (MissileSlot& ms : MissileSlots) {
        MissileGuidance* m = ms.movement;
        if (ms.slotIndex == -1 || !m || m->link.slotIndex == -1 || !m->weapon || m->target != s->launcher)
            continue;
        const int32_t k = m->weapon->weaponKind;
        const int32_t d = m->targetDistance;
        // Each type works on its own pair of weapon kinds: type 1 on kinds 2 and 3 below 128000,
        // type 0 on kinds 4 and 5 below 256000.
        if ((k == 2 || k == 3) && s->cmType == 1 && d < 128000) {
            // The roll must exceed effect[8], so a higher value there makes the weapon harder to
            // lure.
            if (Roll() > m->weapon->effect[8]) m->target = s->owner;
        } else if ((k == 4 || k == 5) && s->cmType == 0 && d < 256000) {
            if (Roll() > m->weapon->effect[8]) {
                m->target = s->owner;
                // The spotter is redirected only after the missile itself was lured, and then only
                // if a second roll comes out below 10.
                if (Roll() < 10) Object_SetTarget(m->spotter, s->owner);
            }
        }
    }
}
