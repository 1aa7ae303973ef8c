/*
 * Flies the one wingman: he keeps station to the player's right, takes attack requests, and goes
 * home when badly damaged. A single static slot holds his state; Init must mark it free before
 * Create can fill it. Update then runs one or more sub-steps a frame, each choosing a target, a
 * destination and a bearing before the shared helimcon steps fly him there. The commanded target
 * is the order he was given, the plain target is what he flies against, and the engagement timer
 * ends a fight that gets nowhere.
 */
#include "legos/mcontrol/wmanmcon.h"

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "sound/speech.h"

HeliMovement aMovementControlWingman;

namespace {

// With 6400 units to 50 m there are 128 to the metre, so this is 200 m.
constexpr int32_t kReach = 25600;
constexpr int32_t kFormationOffset = 6400;  // 50 m to the player's right
constexpr Fixed kEngagementLimit = 0x50000;
constexpr int32_t kReplyLife = 30;
// A quarter of the 32-bit circle (0x40000000) less 64 units.
constexpr Angle kAngle90Deg = 0x3FFFFFC0;

void WingmanUpdate(void* slot) { wmanmcon_Update(static_cast<HeliMovement*>(slot)); }

bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

// Binary angles in the upper half count as negative: 0xC0000000, a quarter turn the other way,
// gives 0x40000000.
Angle AbsAngle(Angle a) { return static_cast<int32_t>(a) < 0 ? 0u - a : a; }

// Null for anything but a wingman, so the public accessors below can be asked about other objects.
HeliMovement* Slot(const WorldObject* o) {
    if (!o || o->kind != KIND_WINGMAN) return nullptr;
    HeliSlot* s = HeliSlotOf(o);
    return s ? s->movement : nullptr;
}

void Say(const char* name) { SpeechPlay(name, kReplyLife); }

// Drops the selected contact; true when a contact is left to attack.
bool NextContact(WorldObject* self) {
    // An empty list answers false before anything is dropped, which makes the callers give up.
    if (!nplydtct_HasContacts(self)) return false;
    nplydtct_DropSelected(self);
    return nplydtct_HasContacts(self) != 0;
}

// Clears the sensor target, the order and the flown target together, and zeroes the timer so that
// the next target starts with its full time.
void GiveUp(HeliMovement* m, WorldObject* self, bool weaponFailed) {
    Object_SetTarget(self, nullptr);
    m->commandedTarget = nullptr;
    m->target = nullptr;
    m->engagementTimer = 0;
    Say("wmn1cant");
    if (weaponFailed) Say("wmn1wnch");
}

void HandleAttackRequest(HeliMovement* m, WorldObject* self) {
    WorldObject* player = &ObjectList[0];
    PlayerSlot* ps = PlayerSlotOf(player);
    const int32_t zone = ps && ps->cockpit ? ps->cockpit->pfzSelection : -1;
    WorldObject* t = nullptr;
    int32_t accepted = 0;
    // Without a player slot or cockpit the zone is -1, which gives no list, as does anything
    // outside 0..9.
    const WorldObject* const* zoneList = (zone >= 0 && zone <= 9) ? Cockpit_PFZList(zone) : nullptr;
    if (!zoneList || Object_GetSensorMode(player) != 1) {
        // No zone to work through: old contacts go, and the order is the single target the
        // player's detection holds. It may be null; Acknowledge answers that with a remark and a
        // refusal.
        nplydtct_ClearContacts(self);
        t = ps && ps->detection ? ps->detection->currentTarget : nullptr;
        accepted = wmanmcon_Acknowledge(self, t);
    } else {
        const int32_t r = nplydtct_SetContacts(self, zoneList);
        if (nplydtct_HasContacts(self)) {
            t = nplydtct_SelectedContact(self);
            accepted = wmanmcon_Acknowledge(self, t);
            // A refused first contact throws away the whole list, not just that entry.
            if (!accepted) nplydtct_ClearContacts(self);
        } else {
            Say(r == 0 ? "air3need" : r == 1 ? "wmn1cant" : "air3pstn");
        }
    }
    // Nothing is committed until the target is accepted, so after a refusal the earlier order and
    // target stand.
    if (accepted) {
        m->commandedTarget = t;
        Object_SetTarget(self, t);
        m->target = t;
        m->engagementTimer = 0;
        heliwcon_AbortAttack(self);
    }
}

// Step 4 with a live commanded target. Returns true when the bearing was
// taken here.
bool KeepCommandedTarget(HeliMovement* m, WorldObject* self, int32_t weaponKind) {
    WorldObject* c = m->commandedTarget;
    m->target = c;
    // Leaves before the bearing and the timer tests; the false return makes Update take the
    // bearing itself.
    if (heliwcon_ReleaseWithheld(self)) return false;
    if (heliwcon_WingmanCannotEngage(self, c)) {
        if (!NextContact(self)) GiveUp(m, self, true);
        return false;
    }
    m->targetBearing = AngleBearingTo(self->orientation, self->position, c->position);
    WorldObject* d = Object_GetTarget(self, 1, -1);
    // Whatever else his sensor holds is let go. The local d keeps the old value, and the tests
    // below still go by it.
    if (d != m->target) Object_SetTarget(self, nullptr);
    const bool behind = AbsAngle(m->targetBearing) >= kAngle90Deg;
    if (weaponKind == 0 || weaponKind == 1 || behind || helimcon_IsAircraft(d)) {
        m->attackPhase = -1;
        if (helimcon_IsAircraft(d)) m->engagementTimer = 0;
    } else if (m->heightAboveGround < 19500) {
        m->attackPhase = 1;
        m->engagementTimer = 0;
    }
    // The time limit counts only while his sensor is not on the ordered target or the target lies
    // behind him, and neither branch above has just zeroed the timer.
    if (d == c && AbsAngle(m->targetBearing) <= kAngle90Deg) {
        m->engagementTimer = 0;
    } else if (m->engagementTimer > kEngagementLimit) {
        if (!NextContact(self)) GiveUp(m, self, false);
    }
    return true;
}

void WithoutCommandedTarget(HeliMovement* m, WorldObject* self) {
    m->attackPhase = -1;
    m->commandedTarget = nullptr;
    // With the order gone, the flown target is kept until the timer passes its limit, unless an
    // enemy selection renews or replaces it below.
    if (m->engagementTimer > kEngagementLimit) {
        m->target = nullptr;
        m->engagementTimer = 0;
    }
    const bool contacts = nplydtct_HasContacts(self) != 0;
    if (contacts) nplydtct_Reselect(self);
    WorldObject* s = nplydtct_SelectedContact(self);
    if (!Live(s)) return;
    if (s->side == SIDE_ENEMY) {
        m->engagementTimer = 0;
        // A new enemy starts afresh: phase, pursuit and any attack under way are reset. If it came
        // from the contact list it also becomes the order, so the next sub-step handles it in
        // KeepCommandedTarget.
        if (s != m->target) {
            m->target = s;
            m->attackPhase = -1;
            m->pursuit = 0;
            heliwcon_AbortAttack(self);
            if (contacts) m->commandedTarget = s;
        }
    } else if (contacts) {
        // A contact that is not an enemy is dropped, so a later sub-step can reach the one after
        // it.
        nplydtct_DropSelected(self);
    }
}

}  // namespace

void wmanmcon_Init() {
    aMovementControlWingman = HeliMovement{};
    // Create takes -1 as the sign of a free slot, so this must follow the clearing.
    aMovementControlWingman.link.slotIndex = -1;
}

HeliMovement* wmanmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t typeIndex,
                              WorldObject* owner) {
    const LegoKey key = LegoReadKey(record);
    if (aMovementControlWingman.link.slotIndex != -1) {
        // The route is still read, into a throwaway, so that the record moves past this wingman's
        // data.
        HeliMovementFields skip{};
        helimcon_ReadRoute(&skip, record, kindTag);
        return nullptr;
    }
    aMovementControlWingman.link = LegoLink{owner, 0, WingmanUpdate};
    wmanmcon_Load(&aMovementControlWingman, key, record, typeIndex, kindTag, recordNumber);
    return &aMovementControlWingman;
}

void wmanmcon_Load(HeliMovement* slot, LegoKey key, IffChunk* record, int32_t typeIndex, const char* kindTag,
                   int32_t recordNumber) {
    // Loaded first, so that the starting values below stand over anything the record set.
    helimcon_LoadRecord(nullptr, slot, key, record, typeIndex, kindTag, recordNumber);
    slot->waypointIndex = 0;
    slot->moveMode = 1;
    slot->destination = VecSet(-1, -1, -1);
    slot->attackPhase = -1;
    slot->speedFactor = 0x10000;
    slot->flightState = 1;
    slot->turnDirection = 1;
    slot->isLeader = 1;
    // An x of -1 means not yet known; the first update puts his position there.
    slot->home = VecSet(-1, -1, -1);
}

void wmanmcon_Free(HeliMovement* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    slot->link.owner = nullptr;
}

WorldObject* wmanmcon_GetTarget(const WorldObject* o) {
    const HeliMovement* m = Slot(o);
    return m ? m->commandedTarget : nullptr;
}

void wmanmcon_SetTarget(WorldObject* o, WorldObject* target) {
    // Changes the order alone; the flown target follows in a sub-step that keeps the order.
    if (HeliMovement* m = Slot(o)) m->commandedTarget = target;
}

// Judges and speaks but changes nothing in the slot; the caller commits the order on 1. The checks
// run from no live target, through not an enemy and no usable weapon, to range and bearing, and
// the first to fail picks the remark.
int32_t wmanmcon_Acknowledge(WorldObject* o, WorldObject* target) {
    if (!o || o->kind != KIND_WINGMAN) return 0;
    if (!Live(target)) {
        Say("air3need");
        return 0;
    }
    if (target->side != SIDE_ENEMY) {
        Say("air3pstn");
        return 0;
    }
    if (heliwcon_WingmanCannotEngage(o, target)) {
        Say("wmn1cant");
        Say("wmn1wnch");
        return 0;
    }
    const int32_t d = VecLengthExact(target->position.x - o->position.x, target->position.y - o->position.y,
                                     target->position.z - o->position.z);
    const Angle b = AngleBearingTo(o->orientation, o->position, target->position);
    // Both range limits are inclusive, and the target must lie within a quarter turn of his nose
    // on either side.
    if (d >= Object_GetWeaponMinRange(o) && d <= Object_GetWeaponMaxRange(o) && AbsAngle(b) <= kAngle90Deg) {
        Say("wmn1atck");
        return 1;
    }
    Say("wmn1cant");
    return 0;
}

int32_t wmanmcon_ClearanceHeight(const WorldObject* o) {
    const HeliMovement* m = Slot(o);
    if (!m) return 0;
    const int32_t g = o->position.z - helimcon_GetHeight(o);
    // Starting from the ground under him makes the result 0 when nothing stands near.
    int32_t top = g;
    const int32_t ownRadius = Object_GetRadius(o);
    for (const DamageSlot& d : aDamage) {
        // Freed slots keep no owner; a free slot is passed over, not the end.
        if (d.link.slotIndex == -1 || !d.link.owner) continue;
        const WorldObject* owner = d.link.owner;
        if (owner->kind != KIND_IGOB && owner->kind != KIND_SGOB && owner->kind != KIND_MGOB) continue;
        // The reach grows with speed: an object radius of 500, a speed of 60.5 and an own radius
        // of 300 give 500 + 480 + 600 = 1580. It is tested as a square, without regard to height.
        const int32_t reach = Object_GetRadius(owner) + (m->speed >> 16) * 8 + 2 * ownRadius;
        const int32_t dx = owner->position.x - o->position.x;
        const int32_t dy = owner->position.y - o->position.y;
        if (dx > -reach && dx < reach && dy > -reach && dy < reach) {
            // The object's z counts as its base. With ground and base at 1000 and a half height of
            // 400, the top is 1800 and the result 800.
            const int32_t height = owner->position.z + 2 * Object_GetHalfHeight(owner);
            if (height > top) top = height;
        }
    }
    return top - g;
}

void wmanmcon_Update(HeliMovement* m) {
    WorldObject* self = m ? m->link.owner : nullptr;
    if (!self) return;
    WorldObject* player = &ObjectList[0];
    const int32_t weaponKind = helimcon_WeaponKind(self);
    if (m->home.x == -1) m->home = VecSet(self->position.x, self->position.y, -1);
    // Stored once, ahead of the sub-steps, so it spans the whole frame's movement.
    self->previousPosition = self->position;
    // Time compression runs more sub-steps rather than longer ones; zero or less still gives one.
    const int32_t n = TimeCompression > 0 ? TimeCompression : 1;
    helimcon_WatchLeader(m, player->kind == KIND_PLAYER && !m->badlyDamaged ? player : nullptr, FrameTime);
    for (int step = 0; step < n; ++step) {
        bool bearingTaken = false;
        if (m->badlyDamaged) {
            m->destination = m->home;
            m->target = nullptr;
            m->partner = nullptr;
            if (VecDistance2D(self->position, m->home) < kReach) {
                m->moveMode = 3;
                m->flightState = 1;
            } else {
                m->moveMode = 0;
            }
            m->commandedTarget = nullptr;
        } else {
            // Formation is the default in each sub-step; the cases below override it.
            m->moveMode = 1;
            helimcon_JoinFormation(self, player->kind == KIND_PLAYER ? player : nullptr);
            if (m->attackRequest) {
                if (!GmstHoldFlag) HandleAttackRequest(m, self);
                // The request is used up even when the hold flag kept it from being handled.
                m->attackRequest = 0;
            } else if (Live(m->commandedTarget)) {
                bearingTaken = KeepCommandedTarget(m, self, weaponKind);
            } else {
                WithoutCommandedTarget(m, self);
            }
            // Checks.
            if (m->target && helimcon_IsAircraft(m->target) && helimcon_IsDownOrDead(m->target)) m->target = nullptr;
            // Outside 25 m to 5 km of formation distance he drops the target but not the order,
            // which can bring the target back later.
            if (m->formationDistance < 3200 || m->formationDistance > 640000) m->target = nullptr;
            if (!m->target || m->target->kind == KIND_FREE) {
                m->target = nullptr;
                m->attackPhase = -1;
                m->pursuit = 0;
                m->attackRequest = 0;
                m->isLeader = 0;
            } else if (helimcon_IsAircraft(m->target) && m->commandedTarget) {
                // He leaves formation only for an aircraft he was ordered on to.
                m->moveMode = 0;
            }
            // Destination.
            if (m->moveMode == 1 && Live(m->partner)) {
                m->isLeader = 0;
                const Angle h = player->orientation.heading;
                m->destination = m->partner->position;
                // At heading 0 this adds 6400 to x; at a quarter turn it takes 6400 from y
                // instead, which keeps him on the right-hand side.
                m->destination.x += FixMul(FixCos(h >> 16), kFormationOffset);
                m->destination.y -= FixMul(FixSin(h >> 16), kFormationOffset);
            } else if (m->target) {
                m->destination = VecSet(m->target->position.x, m->target->position.y, 3900);
            }
        }
        m->distance = VecDistance2D(m->destination, self->position);
        if (m->target && !bearingTaken) {
            m->targetBearing = AngleBearingTo(self->orientation, self->position, m->target->position);
        } else if (!m->target) {
            // Weapons free, he fires at what his own eyes hold: his nose must
            // bear on that, not on the last target he was given.
            const WorldObject* seen = Object_GetTarget(self, 1, -1);
            if (Live(seen)) m->targetBearing = AngleBearingTo(self->orientation, self->position, seen->position);
        }
        // Adds 640 units, 5 m, above the tallest object nearby.
        helimcon_HeightControl(m, self, wmanmcon_ClearanceHeight(self) + 640);
        helimcon_HoverPlanner(m, self);
        helimcon_ControlStep(m, self);
        helimcon_MoveHover(m, self);
        helimcon_TerrainStep(m, self);
        m->pulledUp = 0;
        // Advanced after the tests, so a timer zeroed in this sub-step enters the next one at a
        // single step.
        m->engagementTimer += MovementStep;
    }
}
