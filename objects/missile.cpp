/*
 * Launches, steps and removes missiles by cloning weapon templates. BuildWeaponTemplate fills a
 * template slot, which has to happen before a launch uses it; CreateMissile copies it into a free
 * live slot, clones its components for a new object and sets up guidance. UpdateMissile then steps
 * guidance, damage and appearance, and KillMissile makes the explosion, marks what the blast
 * reaches and frees the slot. View.trackedMissile ties the missile camera to a slot number: a
 * launch may set it, and the kill of that missile resets it.
 */
#include "objects/missile.h"

#include <cstdlib>

#include "engine/rendpub.h"
#include "god/camera.h"
#include "god/collide.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "objects/kindrec.h"
#include "platform/iffpc.h"
#include "sound/sound.h"

MissileSlot MissileSlots[kMissileSlots];
MissileSlot aMissileList[kMissileTemplateSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearMissiles(), true);
constexpr Angle kDegree = 11930464u;
constexpr Fixed kMinusOne = static_cast<Fixed>(0xFFFF0000u);

// The templates that the player's own launches follow with the missile view.
bool FollowedByMissileView(int32_t n) { return n == 6 || n == 7 || n == 8; }
// The artillery shells fly unseen.
bool Invisible(int32_t n) { return n == 30 || n == 31; }

void FreeComponents(MissileSlot* s) {
    appear_Destroy(s->appearance);
    mislmcon_Free(s->movement);
    weapdamg_Free(s->damage);
}
}  // namespace

ObjectPlacement BuildWeaponTemplate(MissileSlot* slot, IffChunk* c, FixVector position, int32_t n,
                                    const IffForm* appearances, const IffForm* damage) {
    *slot = MissileSlot{};
    // Zero counts as a list index, so a cleared slot needs -1 here, or ReleaseKindSlot would
    // remove a record that is not its own.
    slot->head.updateIndex = -1;
    slot->slotIndex = n;
    ObjectPlacement p{};
    p.typeIndex = iffReadByte(c);
    p.position = position;
    p.previousPosition = position;
    slot->appearance = appear_Create(c, n, "MISL", appearances, &p, nullptr);
    // The template keeps only the appearance data that its clones copy.
    appear_ReleaseRenderObject(slot->appearance);
    slot->movement = mislmcon_Create(nullptr, p.typeIndex, nullptr);
    slot->damage = weapdamg_Create(c, n, "MISL", damage, nullptr);
    return p;
}

int32_t CreateMissile(WorldObject* launcher, WorldObject* target, WorldObject* spotter, FixVector position,
                      FixAngles orientation, int32_t n) {
    if (n < 0 || n >= kMissileTemplateSlots) return -1;
    int32_t number = -1;
    for (int32_t i = 0; i < kMissileSlots; ++i) {
        if (MissileSlots[i].slotIndex == -1) {
            number = i;
            break;
        }
    }
    if (number < 0) return -1;
    MissileSlot* slot = &MissileSlots[number];
    const MissileSlot& tmpl = aMissileList[n];
    *slot = tmpl;
    // The copy carries the template's component pointers, which the clones below replace, and it
    // must not claim a place in the update list before it has one.
    slot->head.updateIndex = -1;
    WorldObject record = aMissileObjectList[n];
    // The copied record would otherwise lead to the template's slot instead of the live one.
    record.kindSlot = &slot->head;
    ObjectPlacement p{};
    p.position = p.previousPosition = position;
    p.orientation = orientation;
    p.typeIndex = static_cast<uint16_t>(record.typeNumber);
    WorldObject* o = CreateObjectFromRecord(&record, p);
    AddUpdateRecord(&slot->head, UpdateMissile);
    slot->slotIndex = number;

    // When no clone can be made the slot goes on using the template's appearance, and KillMissile
    // tells the two apart by the owner link.
    if (AppearanceSlot* a = appear_Clone(tmpl.appearance, o, &p, Invisible(n) ? 0 : 1)) slot->appearance = a;
    slot->damage = LegoCloneSlot(aWeaponDamage, tmpl.damage, o, weapdamg_Update);
    slot->movement = mislmcon_Clone(tmpl.movement, o);
    slot->object = o;

    if (MissileGuidance* m = slot->movement) {
        m->weapon = &aTypeWeapon[n];
        m->launcher = launcher;
        m->target = target;
        m->spotter = spotter;
        // The launcher's velocity is 16.16 while guidance starts in whole units: 40.5 becomes 40.
        const FixVector v = Object_GetVelocity(launcher);
        m->velocity = FixVector{v.x >> 16, v.y >> 16, v.z >> 16};
        if (n == 5 && !helimcon_InForwardFlight(launcher)) m->velocity = FixVector{0, 0, 0};
        m->status = target ? 0 : 1;
        m->targetDistance = target ? Distance2D(target->position.x, target->position.y, position.x, position.y) : 0;
        m->flightTime = m->seekerTimer = m->searchTimer = 0;
        m->terminal = m->chanceRolled = m->evadeCalled = 0;
        m->guidanceMode = 1;
        m->zoneSelection = -1;
        m->aimPoint = FixVector{0, 0, 0};
    }

    if (target && target->kind == KIND_PLAYER) {
        SoundEndChannel(LockWarningChannel);
        SoundPlay(29, target, 0, 0, 0);
    }

    const bool fromPlayer = launcher && launcher->kind == KIND_PLAYER;
    // A negative tracked number, including the -5 left by KillMissile, means no missile is being
    // followed, so the setting does not jump to a new launch while another is tracked. The second
    // case takes over a missile view that is following the player.
    const bool cameraWants = (View.MissileCam && View.trackedMissile < 0) ||
                             (View.view == kMissileView && View.followed && View.followed->kind == KIND_PLAYER);
    if (cameraWants && fromPlayer && FollowedByMissileView(n)) {
        ViewOutsideEntry(kMissileView, o, ViewSize::Horizontal);
        View.trackedMissile = number;
    }
    return number;
}

void UpdateMissile(KindSlot* k) {
    MissileSlot* s = reinterpret_cast<MissileSlot*>(k);
    WorldObject* o = s->object;
    if (!o || o->state == STATE_ACTIVE_NEW) return;
    // After a hit only the damage component still runs; guidance and appearance are no longer
    // stepped.
    if (o->state != STATE_HIT && s->movement) mislmcon_Update(s->movement);
    if (s->damage) weapdamg_Update(s->damage);
    if (o->state != STATE_HIT && s->appearance) appear_Update(s->appearance);
}

int KillMissile(MissileSlot* s) {
    WorldObject* o = s->object;
    if (!o) return 0;
    const int32_t number = static_cast<int32_t>(s - MissileSlots);
    if (number >= 0 && number < kMissileSlots && View.trackedMissile == number) {
        View.trackedMissile = -5;
        View.angleOffset = FixAngles{0, 15u * kDegree, 0};
    }
    SpawnBitmap(4, o->position.x, o->position.y, o->position.z, 32 << 16, 1, 0);
    // An explosion size of 3 gives a blast reach of 192; without an appearance it is 0.
    const int32_t blast = s->appearance ? s->appearance->explosionSize * 64 : 0;
    MarkObjectsInBlast(o->position.x, o->position.y, o->position.z, blast);
    SoundPlay(5, nullptr, o->position.x, o->position.y, o->position.z);
    o->state = STATE_DEAD;
    // A missile that found no appearance slot of its own still points at its
    // template's, which must stay.
    if (s->appearance && s->appearance->link.owner != o) s->appearance = nullptr;
    FreeComponents(s);
    ReleaseKindSlot(s);
    return 0;
}

void ClearMissiles() {
    FreeKindSlots(MissileSlots, kMissileSlots);
    FreeKindSlots(aMissileList, kMissileTemplateSlots);
}

void HideLaunchesInAirframe(const WorldObject* owner, bool hide) {
    // Negative extents make the box test below fail, so the missiles that pass the filters are
    // shown.
    const FixVector e = hide && owner ? Object_GetExtents(owner) : FixVector{-1, -1, -1};
    for (MissileSlot& s : MissileSlots) {
        const WorldObject* o = s.object;
        if (s.slotIndex == -1 || !o || o->kind != KIND_MISSILE || o->state != STATE_ACTIVE) continue;
        if (!s.movement || s.movement->launcher != owner || !s.appearance || !s.appearance->renderObject) continue;
        // The shells of templates 30 and 31 are skipped, or this would make them visible once
        // outside the box.
        if (!s.movement->weapon || Invisible(s.movement->weapon->typeNumber)) continue;
        // In the owner's own axes the offset can be tested against a plain box whichever way the
        // owner faces: with extents 3, 8, 2 an offset of 1, -5, 2 is inside and 1, -9, 0 is
        // outside.
        const FixVector d = VecWorldToBody(VecSub(o->position, owner->position), owner->orientation);
        const bool inside = e.x > 0 && std::abs(d.x) <= e.x && std::abs(d.y) <= e.y && std::abs(d.z) <= e.z;
        RendPub_SetObjectVisible(s.appearance->renderObject, inside ? 0 : 1);
    }
}

Fixed MissileTimeToTarget(const MissileSlot* s) {
    if (!s || !s->object || !s->movement) return kMinusOne;
    const MissileGuidance* m = s->movement;
    if (!m->target || !m->weapon || m->weapon->effect[9] == 0) return kMinusOne;
    // Height is ignored: 3000 units of ground distance at speed 600 gives 5.0 in 16.16.
    const int32_t d = VecDistance2D(s->object->position, m->target->position);
    return FixDiv(d, m->weapon->effect[9]);
}
