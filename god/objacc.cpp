/*
 * Gives the rest of the game one set of functions for reading and changing a world object,
 * whatever its kind. Each kind keeps its damage, weapons, movement and detection in its own slot
 * type, so the private helpers first find the right component and the Object_ functions then read
 * or write one field of it. The state itself stays in those components. Where an object has no
 * such component, getters mostly answer with a fixed default and setters leave things unchanged,
 * so callers need not test the kind first.
 */
#include "god/objacc.h"

#include <cstdint>

#include "engine/rendpub.h"
#include "god/frameloop.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/jplndtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"

namespace {

// A common copy of the size fields, which the player, weapon and general damage records each hold
// in a type of their own. The three extents are half sizes.
struct Geometry {
    int32_t radius;
    int32_t ext[3];
    int32_t originHeight;
};

// A template because the damage records are different types with the same field names. On null it
// returns false and leaves g unset, so callers must test the result before reading g.
template <typename Damage>
bool FromDamage(const Damage* d, Geometry* g) {
    if (!d) return false;
    g->radius = d->radius;
    for (int i = 0; i < 3; ++i) g->ext[i] = d->halfExtents[i];
    g->originHeight = d->originHeight;
    return true;
}

// The player and missiles give null here, because their damage records have other types. Code that
// relies on this function alone therefore does not see their damage; GeometryOf and the hit
// functions handle those two kinds separately.
DamageSlot* DamageOf(const WorldObject* o) {
    if (!o) return nullptr;
    switch (o->kind) {
    case KIND_WINGMAN:
    case KIND_HELI:
        return HeliSlotOf(o) ? HeliSlotOf(o)->damage : nullptr;
    case KIND_IGOB:
        return InanimateSlotOf(o) ? InanimateSlotOf(o)->damage : nullptr;
    case KIND_SGOB:
        return StationarySlotOf(o) ? StationarySlotOf(o)->damage : nullptr;
    case KIND_MGOB:
        return MobileSlotOf(o) ? MobileSlotOf(o)->damage : nullptr;
    case KIND_JET:
        return JetSlotOf(o) ? JetSlotOf(o)->damage : nullptr;
    default:
        return nullptr;
    }
}

PlayerDamage* PlayerDamageOf(const WorldObject* o) {
    PlayerSlot* s = PlayerSlotOf(o);
    return s ? s->damage : nullptr;
}

WeaponDamage* WeaponDamageOf(const WorldObject* o) {
    MissileSlot* s = MissileSlotOf(o);
    return s ? s->damage : nullptr;
}

// Sends the player and missiles to their own damage records and all other kinds through DamageOf.
// False means the object is null or has no damage record.
bool GeometryOf(const WorldObject* o, Geometry* g) {
    if (!o) return false;
    switch (o->kind) {
    case KIND_PLAYER:
        return FromDamage(PlayerDamageOf(o), g);
    case KIND_MISSILE:
        return FromDamage(WeaponDamageOf(o), g);
    default:
        return FromDamage(DamageOf(o), g);
    }
}

// The helicopter-layout movement of kinds 2, 3 (and 8 through the jet record).
HeliMovementFields* HeliMoveOf(const WorldObject* o) {
    // There is no test of the kind here; HeliSlotOf decides which objects have a record. Callers
    // try this first and VehicleMoveOf second.
    HeliSlot* s = HeliSlotOf(o);
    return s ? s->movement : nullptr;
}

GroundMovement* VehicleMoveOf(const WorldObject* o) {
    MobileSlot* s = MobileSlotOf(o);
    return s ? s->movement : nullptr;
}

}  // namespace

// The player, wingman, helicopters and jets share one weapon control type, so callers can treat
// them alike. Ground objects give null and are served by GroundWeaponsOf.
HeliWeaponControl* HeliWeaponsOf(const WorldObject* o) {
    if (!o) return nullptr;
    switch (o->kind) {
    case KIND_PLAYER:
        return PlayerSlotOf(o) ? PlayerSlotOf(o)->weapons : nullptr;
    case KIND_WINGMAN:
    case KIND_HELI:
        return HeliSlotOf(o) ? HeliSlotOf(o)->weapons : nullptr;
    case KIND_JET:
        return JetSlotOf(o) ? JetSlotOf(o)->weapons : nullptr;
    default:
        return nullptr;
    }
}

namespace {

// Stationary and mobile objects share this type, which has two stations where the helicopter type
// has eight.
GroundWeaponControl* GroundWeaponsOf(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind == KIND_SGOB) return StationarySlotOf(o) ? StationarySlotOf(o)->weapons : nullptr;
    if (o->kind == KIND_MGOB) return MobileSlotOf(o) ? MobileSlotOf(o)->weapons : nullptr;
    return nullptr;
}

GroundDetection* GroundDetectionOf(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind == KIND_SGOB) return StationarySlotOf(o) ? StationarySlotOf(o)->detection : nullptr;
    if (o->kind == KIND_MGOB) return MobileSlotOf(o) ? MobileSlotOf(o)->detection : nullptr;
    return nullptr;
}

// The weapon type record of the current station, or null.
const WeaponType* CurrentWeaponType(const WorldObject* o) {
    // Stays -1 when there is no weapon control or the selected station is out of range, and the
    // test before the table access then turns that into null.
    int32_t type = -1;
    if (HeliWeaponControl* w = HeliWeaponsOf(o)) {
        if (w->currentStation >= 0 && w->currentStation < 8) type = w->stations[w->currentStation].weaponType;
    } else if (GroundWeaponControl* g = GroundWeaponsOf(o)) {
        if (g->currentStation >= 0 && g->currentStation < 2) type = g->stations[g->currentStation].weaponType;
    }
    // The type number comes from station data, so it is checked before it is used as an index into
    // aTypeWeapon.
    if (type < 0 || type >= kWeaponTypeCount) return nullptr;
    return &aTypeWeapon[type];
}

// Narrows a 64-bit result to 32 bits by holding it at the limits, so a value that is too large
// does not wrap round to the opposite sign.
int32_t Saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t Object_GetHoldFire(const WorldObject* o) {
    if (!o) return 0;
    if (o->kind == KIND_WINGMAN || o->kind == KIND_HELI) {
        HeliWeaponControl* w = HeliWeaponsOf(o);
        return w ? w->holdFire : 0;
    }
    // The player and jets also arrive here, have no ground weapons and so answer 0.
    GroundWeaponControl* g = GroundWeaponsOf(o);
    return g ? g->holdFire : 0;
}

// Can only switch hold fire on. The player and jets are left alone, in line with
// Object_GetHoldFire.
void Object_SetHoldFire(WorldObject* o) {
    if (!o) return;
    if (o->kind == KIND_WINGMAN || o->kind == KIND_HELI) {
        if (HeliWeaponControl* w = HeliWeaponsOf(o)) w->holdFire = 1;
    } else if (GroundWeaponControl* g = GroundWeaponsOf(o)) {
        g->holdFire = 1;
    }
}

int32_t Object_GetDamageSubtype(const WorldObject* o) {
    if (!o || (o->kind != KIND_SGOB && o->kind != KIND_MGOB)) return 0;
    DamageSlot* d = DamageOf(o);
    // The subtype is the low four bits, 0 to 15: a class word of 0x23 gives 3. A 0 can also mean
    // that the object has no subtype.
    return d ? static_cast<int32_t>(d->classWord & 0xF) : 0;
}

WorldObject* Object_GetKiller(const WorldObject* o) {
    // DamageOf gives null for the player and missiles, so no killer is reported for them.
    DamageSlot* d = DamageOf(o);
    return d ? d->killer : nullptr;
}

// A null object and a free slot count as destroyed, so callers can drop such a target without
// further tests.
bool Object_IsDestroyed(const WorldObject* o) {
    if (!o || o->kind == KIND_FREE || o->state == STATE_DEAD) return true;
    const DamageSlot* d = DamageOf(o);
    // Damage counts upwards: with 100 hit points, 99 damage is not yet destroyed and 100 is. Zero
    // hit points never count as destroyed by damage, and the player and missiles are judged by
    // their state alone.
    return d && d->hitPoints > 0 && d->damage >= d->hitPoints;
}

void Object_SetSpeed(WorldObject* o, int32_t percent) {
    // Percent to 16.16, cut to a whole number: 50 gives 32768 and 33 gives 21626. The product is
    // formed in 64 bits because it would overflow 32 bits from 32768 percent on.
    Fixed v = Saturate(static_cast<int64_t>(percent) * 65536 / 100);
    if (HeliMovementFields* m = HeliMoveOf(o)) m->speedFactor = v;
    else if (GroundMovement* g = VehicleMoveOf(o)) g->speedFactor = v;
}

// Each kind keeps the appearance in a different slot type, so the kind must pick the slot. Null
// means the kind, its slot or the component is absent.
AppearanceSlot* Object_GetAppearance(const WorldObject* o) {
    if (!o) return nullptr;
    switch (o->kind) {
    case KIND_PLAYER: return PlayerSlotOf(o) ? PlayerSlotOf(o)->appearance : nullptr;
    case KIND_WINGMAN:
    case KIND_HELI: return HeliSlotOf(o) ? HeliSlotOf(o)->appearance : nullptr;
    case KIND_IGOB: return InanimateSlotOf(o) ? InanimateSlotOf(o)->appearance : nullptr;
    case KIND_SGOB: return StationarySlotOf(o) ? StationarySlotOf(o)->appearance : nullptr;
    case KIND_MGOB: return MobileSlotOf(o) ? MobileSlotOf(o)->appearance : nullptr;
    case KIND_MISSILE: return MissileSlotOf(o) ? MissileSlotOf(o)->appearance : nullptr;
    case KIND_JET: return JetSlotOf(o) ? JetSlotOf(o)->appearance : nullptr;
    default: return nullptr;
    }
}

// The result works like a comparison: 0 is a match and 10 is not. A null or dead object never
// matches.
int32_t Object_MatchesTargetClass(int32_t targetClass, const WorldObject* o) {
    if (!o || o->state == STATE_DEAD) return 10;
    const uint8_t k = o->kind;
    bool ok = false;
    // Classes 0 and 1 accept the same kinds, as do 2 and 3, and class 4 accepts both groups. Kind
    // 5 matches class 2 or 4 but not class 0; an unknown class matches nothing.
    switch (targetClass) {
    case 0:
    case 1: ok = k == 1 || k == 2 || k == 3 || k == 8; break;
    case 2:
    case 3: ok = k == 4 || k == 5 || k == 6; break;
    case 4: ok = (k >= 1 && k <= 6) || k == 8; break;
    default: ok = false; break;
    }
    return ok ? 0 : 10;
}

void Object_SetMoveMode(WorldObject* o, uint8_t mode) {
    if (HeliMovementFields* m = HeliMoveOf(o)) m->moveMode = mode;
    else if (GroundMovement* g = VehicleMoveOf(o)) g->moveMode = mode;
}

// Changes the destination only. The waypoint index stays as it was, so Object_GetWaypoint goes on
// reporting the earlier waypoint.
void Object_SetDestination(WorldObject* o, int32_t x, int32_t y, int32_t z) {
    if (HeliMovementFields* m = HeliMoveOf(o)) m->destination = FixVector{x, y, z};
    else if (GroundMovement* g = VehicleMoveOf(o)) g->destination = FixVector{x, y, z};
}

FixVector Object_GetDestination(const WorldObject* o) {
    if (HeliMovementFields* m = HeliMoveOf(o)) return m->destination;
    if (GroundMovement* g = VehicleMoveOf(o)) return g->destination;
    // The same triple that closes a route stands for no destination.
    return FixVector{-1, -1, -1};
}

int32_t Object_GetWaypoint(const WorldObject* o) {
    // The stored index is one ahead of the waypoint: after Object_GotoWaypoint with 3 it holds 4
    // and this returns 3. A stored 0 gives -1, the same answer as for an object without movement.
    if (HeliMovementFields* m = HeliMoveOf(o)) return m->waypointIndex - 1;
    if (GroundMovement* g = VehicleMoveOf(o)) return g->waypointIndex - 1;
    return -1;
}

void Object_GotoWaypoint(WorldObject* o, int32_t n) {
    // The number comes from a mission's AI program: only the 16 route
    // entries exist.
    if (n < 0 || n >= 16) return;
    if (HeliMovementFields* m = HeliMoveOf(o)) {
        // Index and destination must change together, or the object would head for one waypoint
        // while reporting another.
        m->waypointIndex = n + 1;
        m->destination = m->waypoints[n];
    } else if (GroundMovement* g = VehicleMoveOf(o)) {
        g->waypointIndex = n + 1;
        g->destination = g->waypoints[n];
    }
}

int32_t Object_GroundContact(int32_t x, int32_t y, int32_t z, const WorldObject* o, uint8_t* terrainClass) {
    if (!o) return -1;
    // The terrain class is written before the height test, so the caller gets it even when there
    // is no contact.
    if (terrainClass) *terrainClass = static_cast<uint8_t>(RendPub_GetTerrainClass(x, y) & 3);
    int32_t contact = GetGroundHeight(x, y);
    // For kinds other than the three ground ones the contact height is raised by half the object's
    // height, so the underside touches and not the middle. With ground at 1000 and half height
    // 200, z 1150 is in contact and 1200 is returned, while z 1300 gives -1.
    if (o->kind != KIND_IGOB && o->kind != KIND_SGOB && o->kind != KIND_MGOB) contact += Object_GetHalfHeight(o);
    return contact >= z ? contact : -1;
}

int32_t Object_GetLaunchMode(const WorldObject* o) {
    // The range test needs the player, wingman and helicopter kinds to have consecutive numbers.
    // Jets do have weapon control but get the default 2 here.
    if (!o || o->kind < KIND_PLAYER || o->kind > KIND_HELI) return 2;
    HeliWeaponControl* w = HeliWeaponsOf(o);
    return w ? w->launchMode : 2;
}

int32_t Object_GetSensorMode(const WorldObject* o) {
    PlayerSlot* s = PlayerSlotOf(o);
    // Only the player's detection record is asked for a sensor mode; other objects answer 2.
    return (s && s->detection) ? s->detection->sensorMode : 2;
}

int32_t Object_GetOriginHeight(const WorldObject* o) {
    Geometry g;
    return GeometryOf(o, &g) ? g.originHeight : -1;
}

int32_t Object_GetBoxCentreZ(const WorldObject* o) {
    Geometry g;
    // The offset is half the height less the origin height: 300 and 100 give 200, and the result
    // is negative when the origin height is the larger. Without geometry it is 0, which leaves a
    // position unchanged when added.
    return GeometryOf(o, &g) ? g.ext[2] - g.originHeight : 0;
}

int32_t Object_GetHalfHeight(const WorldObject* o) {
    Geometry g;
    return GeometryOf(o, &g) ? g.ext[2] : -1;
}

FixVector Object_GetExtents(const WorldObject* o) {
    Geometry g;
    if (!GeometryOf(o, &g)) return FixVector{-1, -1, -1};
    // These are half sizes, so a box is twice as long along each axis.
    return FixVector{g.ext[0], g.ext[1], g.ext[2]};
}

int32_t Object_GetRadius(const WorldObject* o) {
    Geometry g;
    return GeometryOf(o, &g) ? g.radius : -1;
}

// The hit is handed on as an untyped pointer, so the caller has to know what it points to. Null
// means no hit is waiting or the kind cannot hold one.
const void* Object_GetPendingHit(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind == KIND_PLAYER) return PlayerDamageOf(o) ? PlayerDamageOf(o)->pendingHit : nullptr;
    if (o->kind == KIND_MISSILE) return WeaponDamageOf(o) ? WeaponDamageOf(o)->pendingHit : nullptr;
    DamageSlot* d = DamageOf(o);
    return d ? d->pendingHit : nullptr;
}

// Only the pointer is stored, so what it points to must stay valid until the hit has been dealt
// with. Passing null clears a pending hit.
void Object_SetPendingHit(WorldObject* o, const void* hit) {
    if (!o) return;
    if (o->kind == KIND_PLAYER) {
        if (PlayerDamage* d = PlayerDamageOf(o)) d->pendingHit = hit;
    } else if (o->kind == KIND_MISSILE) {
        if (WeaponDamage* d = WeaponDamageOf(o)) d->pendingHit = hit;
    } else if (DamageSlot* d = DamageOf(o)) {
        d->pendingHit = hit;
    }
}

// Follows the same three-way split as Object_GetPendingHit, since the player and missiles have
// damage records of their own.
WorldObject* Object_GetHitBy(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind == KIND_PLAYER) return PlayerDamageOf(o) ? PlayerDamageOf(o)->hitBy : nullptr;
    if (o->kind == KIND_MISSILE) return WeaponDamageOf(o) ? WeaponDamageOf(o)->hitBy : nullptr;
    DamageSlot* d = DamageOf(o);
    return d ? d->hitBy : nullptr;
}

void Object_SetHitBy(WorldObject* o, WorldObject* by) {
    if (!o) return;
    if (o->kind == KIND_PLAYER) {
        if (PlayerDamage* d = PlayerDamageOf(o)) d->hitBy = by;
    } else if (o->kind == KIND_MISSILE) {
        if (WeaponDamage* d = WeaponDamageOf(o)) d->hitBy = by;
    } else if (DamageSlot* d = DamageOf(o)) {
        d->hitBy = by;
    }
}

int32_t Object_GetWeaponMinRange(const WorldObject* o) {
    const WeaponType* t = CurrentWeaponType(o);
    // Without a valid current weapon both the minimum and the maximum range are 1, so a caller
    // never divides by a zero default.
    return t ? t->minRange : 1;
}

int32_t Object_GetWeaponMaxRange(const WorldObject* o) {
    const WeaponType* t = CurrentWeaponType(o);
    return t ? t->maxRange : 1;
}

void Object_SetTarget(WorldObject* o, WorldObject* target) {
    if (!o) return;
    switch (o->kind) {
    case KIND_PLAYER:
        // The player's target goes through the detection code, while the other kinds simply have
        // the pointer stored.
        if (PlayerSlot* s = PlayerSlotOf(o)) plyrdtct_TakeTarget(s->detection, target);
        break;
    case KIND_WINGMAN:
    case KIND_HELI:
        if (HeliSlot* s = HeliSlotOf(o); s && s->detection) s->detection->target = target;
        break;
    case KIND_SGOB:
    case KIND_MGOB:
        if (GroundDetection* d = GroundDetectionOf(o)) d->target = target;
        break;
    case KIND_JET:
        if (JetSlot* s = JetSlotOf(o); s && s->detection) s->detection->target = target;
        break;
    case KIND_MISSILE:
        // A missile keeps its target in its movement record, and Object_GetTarget reads it from
        // there too.
        if (MissileSlot* s = MissileSlotOf(o); s && s->movement) s->movement->target = target;
        break;
    default:
        break;
    }
}

// In mode 6 the player and wingman answer from their contact lists by index. In other modes, with
// an index outside 0 to 15, and for all other kinds, the answer is the object's own target.
WorldObject* Object_GetTarget(const WorldObject* o, int32_t mode, int32_t index) {
    if (!o) return nullptr;
    WorldObject* t = nullptr;
    // The list index comes from callers' cursors; only the 16 entries exist.
    const bool listed = mode == 6 && index >= 0 && index < 16;
    switch (o->kind) {
    case KIND_PLAYER: {
        PlayerSlot* s = PlayerSlotOf(o);
        if (!s) break;
        // A selection of -1 means the list is not in use, and the player's current target is
        // returned even in mode 6.
        if (listed && s->cockpit && s->cockpit->pfzSelection != -1) t = TargetList[index];
        else if (s->detection) t = s->detection->currentTarget;
        break;
    }
    case KIND_WINGMAN:
    case KIND_HELI: {
        HeliSlot* s = HeliSlotOf(o);
        if (!s) break;
        if (o->kind == KIND_WINGMAN && listed) t = WingmanContacts[index];
        else if (s->detection) t = s->detection->target;
        break;
    }
    case KIND_SGOB:
    case KIND_MGOB:
        if (GroundDetection* d = GroundDetectionOf(o)) t = d->target;
        break;
    case KIND_JET:
        if (JetSlot* s = JetSlotOf(o); s && s->detection) t = s->detection->target;
        break;
    case KIND_MISSILE:
        if (MissileSlot* s = MissileSlotOf(o); s && s->movement) t = s->movement->target;
        break;
    default:
        break;
    }
    // A target's slot may have been freed since the pointer was stored, so a free slot is reported
    // as no target. A dead object that still holds its slot is returned.
    return (t && t->kind != KIND_FREE) ? t : nullptr;
}

// Only the ground detection record keeps a detection state and a range; the
// helicopter and jet detection records have neither, so those kinds answer
// with the defaults.
int32_t Object_GetTrackRange(const WorldObject* o) {
    GroundDetection* d = GroundDetectionOf(o);
    // The range counts only while the detection state is not 0; otherwise -1 is returned, as for
    // objects without ground detection.
    return (d && d->state != 0) ? d->maxRange : -1;
}

uint8_t Object_GetDetectState(const WorldObject* o) {
    GroundDetection* d = GroundDetectionOf(o);
    return d ? d->state : 0;
}

void Object_SetDetectState(WorldObject* o, uint8_t state) {
    if (GroundDetection* d = GroundDetectionOf(o)) d->state = state;
}

int32_t Object_IsDetecting(const WorldObject* o) {
    return Object_GetDetectState(o) != 0 ? 1 : 0;
}

int32_t Object_CheckFireSolution(WorldObject* o, WorldObject* target, int32_t* range, Angle* bearing,
                                 int32_t* lineOfSight, int32_t* flag) {
    // These values are what the caller gets when the object has no weapon control: range and
    // bearing -1, no line of sight, and code 1.
    int32_t r = -1, los = 0, f = 0;
    Angle b = static_cast<Angle>(-1);
    int32_t code = 1;
    if (HeliWeaponControl* w = HeliWeaponsOf(o))
        code = heliwcon_CheckFireSolution(w, target, &r, &b, &los, &f);
    else if (GroundWeaponControl* g = GroundWeaponsOf(o))
        code = gobjwcon_CheckFireSolution(g, o, target, &r, &b, &los, &f);
    // The check works on local variables, so a caller may pass null for any result it does not
    // need.
    if (range) *range = r;
    if (bearing) *bearing = b;
    if (lineOfSight) *lineOfSight = los;
    if (flag) *flag = f;
    return code;
}

int32_t Object_GetJammer(const WorldObject* o, int32_t threatClass) {
    if (!o) return 0;
    HeliWeaponControl* w = HeliWeaponsOf(o);
    if (!w) return 0;
    // Classes 2 and 3 ask for the infrared jammer, 4 and 5 for the radar jammer. A jet reports
    // only the radar one.
    if (threatClass == 2 || threatClass == 3) return o->kind == KIND_JET ? 0 : w->irJammerOn;
    if (threatClass == 4 || threatClass == 5) return w->radarJammerOn;
    return 0;
}

// Picks the infrared or radar signature by threat class and divides it by the distance, so the
// strength falls as the target gets farther away. Kinds without a signature, and threat classes
// outside 2 to 5, give 0.
int32_t Object_SignatureStrength(const WorldObject* o, int32_t distance, int32_t threatClass) {
    if (!o) return 0;
    const bool infrared = threatClass == 2 || threatClass == 3;
    const bool radar = threatClass == 4 || threatClass == 5;
    if (!infrared && !radar) return 0;
    int32_t signature = 0;
    switch (o->kind) {
    case KIND_PLAYER:
        if (PlayerSlot* s = PlayerSlotOf(o); s && s->movement)
            signature = infrared ? s->movement->infraredSignature : s->movement->radarSignature;
        break;
    case KIND_WINGMAN:
    case KIND_HELI:
        if (HeliMovementFields* m = HeliMoveOf(o)) signature = infrared ? m->infraredSignature : m->radarSignature;
        break;
    case KIND_JET:
        if (JetSlot* s = JetSlotOf(o); s && s->movement)
            signature = infrared ? s->movement->infraredSignature : s->movement->radarSignature;
        break;
    case KIND_MGOB:
        if (GroundMovement* g = VehicleMoveOf(o)) signature = infrared ? g->infraredSignature : g->radarSignature;
        break;
    case KIND_COUNTERMEASURE:
        // A countermeasure works against one sensor only: type 1 shows 127 to infrared and type 0
        // shows 127 to radar.
        if (infrared && o->typeNumber == 1) signature = 127;
        if (radar && o->typeNumber == 0) signature = 127;
        break;
    default:
        break;
    }
    if (infrared) {
        // The lower limit stops the strength from growing without bound close in and rules out
        // division by zero.
        const int64_t d = distance < 12800 ? 12800 : distance;
        // Class 3 sees four times the strength of class 2: signature 64 at distance 25600 gives
        // 250 for class 3 and 62 for class 2.
        return Saturate(static_cast<int64_t>(signature) * (threatClass == 2 ? 25000 : 100000) / d);
    }
    const int64_t d = distance < 128000 ? 128000 : distance;
    // Radar has a farther limit and a larger factor: signature 64 at 256000 gives 250, and at
    // 128000 or nearer it gives 500.
    return Saturate(static_cast<int64_t>(signature) * 1000000 / d);
}

// Kinds without a movement velocity, such as stationary objects, report zero, so the result can be
// used in sums without a test.
FixVector Object_GetVelocity(const WorldObject* o) {
    if (!o) return FixVector{0, 0, 0};
    switch (o->kind) {
    case KIND_PLAYER:
        if (PlayerSlot* s = PlayerSlotOf(o); s && s->movement) return s->movement->velocity;
        break;
    case KIND_WINGMAN:
    case KIND_HELI:
        if (HeliMovementFields* m = HeliMoveOf(o)) return m->velocity;
        break;
    case KIND_JET:
        if (JetSlot* s = JetSlotOf(o); s && s->movement) return s->movement->velocity;
        break;
    case KIND_MGOB:
        if (GroundMovement* g = VehicleMoveOf(o)) return g->velocity;
        break;
    case KIND_MISSILE:
        if (MissileSlot* s = MissileSlotOf(o); s && s->movement) return s->movement->velocity;
        break;
    default:
        break;
    }
    return FixVector{0, 0, 0};
}

// The number indexes a different set of types for each kind, so it has meaning only together with
// the kind. The default 0 cannot be told apart from a real type number 0.
int32_t Object_GetTypeIndex(const WorldObject* o) {
    if (!o) return 0;
    switch (o->kind) {
    case KIND_PLAYER:
        if (PlayerSlot* s = PlayerSlotOf(o); s && s->movement && s->movement->typeRecord)
            return s->movement->typeRecord->typeNumber;
        break;
    case KIND_WINGMAN:
    case KIND_HELI:
        if (HeliMovementFields* m = HeliMoveOf(o); m && m->typeRecord) return m->typeRecord->typeNumber;
        break;
    case KIND_SGOB:
        if (StationarySlot* s = StationarySlotOf(o); s && s->movement) return s->movement->type;
        break;
    case KIND_MGOB:
        if (GroundMovement* g = VehicleMoveOf(o); g && g->typeRecord) return g->typeRecord->typeNumber;
        break;
    case KIND_MISSILE:
        if (MissileSlot* s = MissileSlotOf(o); s && s->movement && s->movement->weapon)
            return s->movement->weapon->typeNumber;
        break;
    case KIND_JET:
        if (JetSlot* s = JetSlotOf(o); s && s->movement) return s->movement->jetType;
        break;
    default:
        break;
    }
    return 0;
}
