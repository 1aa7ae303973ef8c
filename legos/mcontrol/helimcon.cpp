// AI helicopter movement: the route, formation, target choice and the two
// steering planners (hover types and forward-flight types) over a simple
// integer motion model; the motion steps also serve the wingman and the
// falling helicopters.
#include "legos/mcontrol/helimcon.h"

#include <algorithm>
#include <cmath>

#include "god/aiprog.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/fixmath.h"

// Pool of movement records. helimcon_Create takes a slot for an owner and helimcon_Free gives it
// back; helimcon_Update returns at once for a slot without an owner.
HeliMovement aMovementControlHelicopter[kHeliMovementSlots];

namespace {

// A full circle fills 32 bits, so angle sums wrap by themselves and 0u - a is the opposite turn.
constexpr Angle kDeg = kAnglePerDegree;
constexpr Fixed kOne = 0x10000;
// World distances count 128 units to the metre, so this is 200 m. The other ranges below convert
// the same way: 192000 is 1500 m and 3200 is 25 m.
constexpr int32_t kReach = 25600;         // a waypoint or home counts as reached
constexpr int32_t kGuidedHold = 192000;   // guided weapons stand off here
constexpr int32_t kTurnAwayDistance = 3200;  // a follower this close turns away from its leader
// Both times are Fixed seconds: 5 s here and 2 s for the evasion.
constexpr Fixed kEngagementLimit = 0x50000;
constexpr Fixed kEvadeTime = 0x20000;

// A divisor this close to 0 gives 0, as everywhere in the motion model.
Fixed SafeDiv(Fixed a, Fixed b) { return (b >= -1280 && b <= 1280) ? 0 : FixDiv(a, b); }

// Reads the unsigned angle as a signed turn, positive to the right: 270 degrees comes out as -90.
int32_t Sign(Angle a) { return static_cast<int32_t>(a); }
// The result stays unsigned, so half a circle is still 180 degrees and compares correctly with the
// thresholds used below.
Angle AbsAngle(Angle a) { return static_cast<int32_t>(a) < 0 ? 0u - a : a; }
// An angle limited to +-limit (limit taken as a magnitude).
Angle ClampAngle(Angle a, Angle limit) {
    // The type tables may hold a limit with either sign, hence the magnitude.
    const int32_t l = Sign(AbsAngle(limit));
    const int32_t v = Sign(a);
    return static_cast<Angle>(v > l ? l : v < -l ? -l : v);
}
// a / unit as a Fixed ratio (both angles taken signed).
Fixed AngleRatio(Angle a, Angle unit) {
    // The 64-bit shift keeps the fraction without overflow: 5 degrees over a unit of 10 degrees
    // gives 0x8000. The unit must not be 0.
    return static_cast<Fixed>((static_cast<int64_t>(static_cast<int32_t>(a)) << 16) / static_cast<int32_t>(unit));
}
// With lo above hi the lower bound wins, so callers have to pass an ordered range.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// A whole number of degrees (may be negative) as an Angle.
Angle Degrees(int32_t d) { return static_cast<Angle>(d * static_cast<int64_t>(kDeg)); }
// An angle scaled by a Fixed factor.
Angle AngleScale(Angle a, Fixed f) {
    // The signed view keeps left turns negative. With a time step as the factor, a rate per second
    // becomes the turn of that step.
    return static_cast<Angle>(static_cast<int32_t>((static_cast<int64_t>(Sign(a)) * f) >> 16));
}

// Accepts null, so it can stand in front of code that dereferences the pointer.
bool Alive(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }
// An object of a third side is hostile to nobody. Both pointers are dereferenced, so test them
// with Alive first.
bool Hostile(const WorldObject* own, const WorldObject* t) {
    return (own->side == SIDE_FRIENDLY && t->side == SIDE_ENEMY) ||
           (own->side == SIDE_ENEMY && t->side == SIDE_FRIENDLY);
}
bool IsFlier(const WorldObject* o) {
    return o && (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN || o->kind == KIND_HELI || o->kind == KIND_JET);
}

// Without a type record an all-zero type stands in. Its top speed of 0 then makes SafeDiv return 0
// instead of dividing by zero.
const HelicopterType& TypeOf(const HeliMovementFields* m) {
    static const HelicopterType kNone{};
    return m->typeRecord ? *m->typeRecord : kNone;
}
// In speedLimits y is the forward limit and z the climb limit; a negative x marks a forward-flight
// type.
Fixed MaxSpeed(const HeliMovementFields* m) { return TypeOf(m).speedLimits.y; }
Fixed MaxClimb(const HeliMovementFields* m) { return TypeOf(m).speedLimits.z; }

// The relative bearing from the owner's nose to a point.
Angle BearingTo(const WorldObject* o, FixVector p) { return AngleBearingTo(o->orientation, o->position, p); }

int32_t Distance3D(FixVector a, FixVector b) { return VecLengthExact(a.x - b.x, a.y - b.y, a.z - b.z); }

// Only wingmen and AI helicopters have such a record. A player, a jet or null gives null, which
// callers have to expect.
HeliMovementFields* MoveOf(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind == KIND_WINGMAN || o->kind == KIND_HELI) {
        HeliSlot* s = HeliSlotOf(o);
        return s ? s->movement : nullptr;
    }
    return nullptr;
}

// This target belongs to the object itself and is separate from m->target, the one the planners
// steer by. helimcon_Update carries it over.
WorldObject* DetectionTarget(const WorldObject* o) { return Object_GetTarget(o, 1, -1); }

// helimcon_WeaponKind answers 1 when no usable station is selected, so an unarmed aircraft counts
// as unguided.
bool GuidedWeapon(const WorldObject* o) { return helimcon_WeaponKind(o) > 1; }

// Clearing helpCalled allows the partner to be called again for the next target. The object's own
// target is left alone; callers that want it gone use Object_SetTarget.
void DropTarget(HeliMovementFields* m) {
    m->target = nullptr;
    m->helpCalled = 0;
    m->pursuit = 0;
    m->attackPhase = -1;
}

// The partner is alerted or ordered only once per target, by the leader.
bool MayCallPartner(HeliMovementFields* m) {
    // The flag is set before the call goes out, and alert and order share it: whichever comes
    // first uses up the one call for this target.
    if (!m->isLeader || !m->partner || m->helpCalled) return false;
    m->helpCalled = 1;
    return true;
}
void AlertPartner(HeliMovementFields* m) {
    WorldObject* p = m->partner;
    if (MayCallPartner(m)) helimcon_Evade(p, m->target);
}
void OrderPartner(HeliMovementFields* m) {
    WorldObject* p = m->partner;
    if (MayCallPartner(m)) helimcon_OrderAttack(p, m->target);
}

// Counts the route once in the group's route counter.
void CountRoute(HeliMovementFields* m, WorldObject* owner) {
    // routeCounted really means "still to be counted": loading or copying a route sets it, and it
    // is cleared here so that a second arrival adds nothing.
    if (!m->routeCounted) return;
    // The group is cut to its low byte and checked against the table size. A group outside the
    // table is not counted, but its flag is cleared all the same.
    const int32_t group = owner->group & 0xFF;
    if (group < kGroupCount) gControlBlock.counters.M[group] += 1;
    m->routeCounted = 0;
}

bool TargetAhead(Angle bearing) { return AbsAngle(bearing) <= kAngle90; }

// ---------------------------------------------------------------- steering: hover types

// Station keeping of a follower: the velocity it wants is its leader's plus
// a quarter of its distance from the station point per second; pitch and
// roll steer its own velocity to that one in its body axes, so it stops on
// the station instead of circling it (the hover's forward tilt is taken off).
// Within 40 m of the leader the wanted velocity must open the distance.
// Off the station it flies nose first towards it; on it the nose bears on
// what he is after (his weapons fire ahead), else takes the leader's heading. Out: the heading error, the pitch index and the roll.
void StationKeeping(const HeliMovementFields* m, const WorldObject* owner, const WorldObject* leader, Angle* d,
                    int32_t* e, Angle* roll) {
    // 50 m. Beyond it the nose points at the station, inside it at the target or along the
    // leader's heading.
    constexpr int32_t kOnStation = 6400;
    constexpr int64_t kApart = 5120;
    const Fixed maxSpeed = MaxSpeed(m);
    const FixVector lv = Object_GetVelocity(leader);
    // 64 bits are needed, because a map-sized distance shifted left by 14 would overflow 32.
    const int64_t ex = static_cast<int64_t>(m->destination.x) - owner->position.x;
    const int64_t ey = static_cast<int64_t>(m->destination.y) - owner->position.y;
    // Wanted velocity, world units per second as Fixed.
    int64_t wx = std::clamp<int64_t>(ex << 14, -maxSpeed, maxSpeed);
    // A shift by 14 is a quarter in Fixed: 4000 units off the station ask for 1000 units per
    // second, up to the top speed.
    int64_t wy = std::clamp<int64_t>(ey << 14, -maxSpeed, maxSpeed);
    const int64_t ox = static_cast<int64_t>(owner->position.x) - leader->position.x;
    const int64_t oy = static_cast<int64_t>(owner->position.y) - leader->position.y;
    const int64_t apart2 = ox * ox + oy * oy;
    // Zero distance gives no direction to open along and would divide by zero below.
    if (apart2 > 0 && apart2 < kApart * kApart) {
        // Opening speed (relative to the leader) of at least a quarter of
        // what is missing to 40 m.
        const int64_t apart = static_cast<int64_t>(std::sqrt(static_cast<double>(apart2)));
        // At 24 m, which is 3072 units, 2048 are missing, so the distance has to open by at least
        // 512 units per second.
        const int64_t want = (kApart - apart) << 14;
        // The wanted velocity projected on the line from leader to owner. The leader's own
        // velocity is not added yet, so this is relative to him.
        const int64_t opening = (wx * ox + wy * oy) / apart;
        if (opening < want) {
            // Only the shortfall is added, and only along that line, so the sideways part of the
            // wanted velocity survives.
            wx += (want - opening) * ox / apart;
            wy += (want - opening) * oy / apart;
        }
    }
    // The station moves with the leader and swings round him as he turns:
    // its velocity is the leader's plus his rate of turn times the station's
    // offset from him turned a quarter (the heading grows clockwise). On the
    // inside of his turn that is slower than he flies, so the follower does
    // not run on across the leader's track.
    const int64_t sx = static_cast<int64_t>(m->destination.x) - leader->position.x;
    const int64_t sy = static_cast<int64_t>(m->destination.y) - leader->position.y;
    // leaderTurn is in Fixed radians per second. With the leader heading along +y, a station 1000
    // units to his right and a right turn of 0.1 rad/s, the follower has to fly 100 units per
    // second slower than he does.
    wx += lv.x + sy * m->leaderTurn;
    wy += lv.y - sx * m->leaderTurn;
    const Angle heading = owner->orientation.heading;
    // Turning by minus the heading brings a world vector into the owner's axes: x to its right, y
    // ahead. The limit is applied to each world axis before that.
    const FixVector want = VecRotateXY(VecSet(static_cast<int32_t>(std::clamp<int64_t>(wx, -maxSpeed, maxSpeed)),
                                              static_cast<int32_t>(std::clamp<int64_t>(wy, -maxSpeed, maxSpeed)), 0),
                                       0u - heading);
    const FixVector have = VecRotateXY(m->velocity, 0u - heading);
    // 1 m/s short gives a pitch index of 8 (3.3 degrees); -12 levels the
    // hover's forward tilt of 5 degrees.
    const int64_t fwdMiss = static_cast<int64_t>(want.y) - have.y;
    *e = static_cast<int32_t>(std::clamp<int64_t>(fwdMiss / (16 << 16) - 12, -120, 120));
    const int64_t sideMiss = static_cast<int64_t>(want.x) - have.x;
    // A lack of 1 m/s sideways asks for 10/3 degrees of roll; the cap of 45 degrees is reached at
    // 13.5 m/s.
    const int64_t slide = std::clamp<int64_t>(sideMiss * 10 / (3 * 128), -(45 << 16), 45 << 16);
    *roll = static_cast<Angle>((slide * static_cast<int64_t>(kDeg)) >> 16);
    if (VecDistance2D(owner->position, m->destination) > kOnStation) *d = BearingTo(owner, m->destination);
    else if (Alive(m->target) || Alive(DetectionTarget(owner))) *d = m->targetBearing;
    else *d = leader->orientation.heading - heading;
}

// Chooses a heading error d, a pitch index e, a wanted speed share k and a standoff distance c by
// situation, then turns them into the commands that helimcon_ControlStep follows. Later blocks
// override earlier ones: target, formation, leader spacing, pursuit. It may also order the partner
// about, drop targets and set attackPhase, which HeightControl reads.
void HoverPlanner(HeliMovementFields* m, WorldObject* owner) {
    const Fixed maxSpeed = MaxSpeed(m);
    // Speed as a share of the top speed, 0x10000 being full speed.
    const Fixed vf = SafeDiv(m->speed, maxSpeed);
    WorldObject* t = m->target;
    Angle d;
    // In mode 2 the owner steers 85 degrees to the left of the point, which keeps the point almost
    // abeam on its right and makes the path circle it.
    if (t) d = m->targetBearing;
    else if (m->moveMode == 2) d = BearingTo(owner, m->destination) - Degrees(85);
    else d = BearingTo(owner, m->destination);
    // The pitch index runs from -120 to 120, where 120 stands for 50 degrees; positive lowers the
    // nose and speeds the owner up.
    int32_t e = 0;
    Fixed k = 0;
    // The distance to keep from the target. It only counts in the branch for a target ahead, where
    // most cases replace it.
    int32_t c = Object_GetWeaponMaxRange(owner);
    // Set where the pitch index is final and neither the speed nor the ground correction may
    // change it.
    bool skipRange = false;
    bool holdOverGround = false;
    bool velocityHeld = false;  // station keeping sets pitch and roll from the velocity it wants
    Angle slide = 0;

    // A follower in formation (mode 1) and an aircraft on the ground (state 1) ignore the target
    // here.
    if (t && m->moveMode != 1 && m->flightState != 1 && TargetAhead(m->targetBearing)) {
        const int32_t dist = m->distance;
        if (IsFlier(t)) {
            const int32_t aspect = mislmcon_Aspect(t, owner->position.x, owner->position.y, owner->position.z);
            const bool guided = GuidedWeapon(owner);
            if (aspect == 0) {
                k = 0xE666;
                // A pursuit with a guided weapon from beyond 1000 m keeps its nose on the target;
                // otherwise the owner turns onto the reverse of the target's heading.
                if (!(m->pursuit && guided && dist > 128000)) {
                    m->pursuit = 0;
                    d = t->orientation.heading - owner->orientation.heading + kAngle180;
                }
                if (dist <= 128000) {
                    AlertPartner(m);
                    // The course is kept at least 10 degrees off the line to the target, on the
                    // side it already leans to: 4 degrees right of it becomes 10 degrees right.
                    // Without this the two could fly straight at each other.
                    const Angle off = d - m->targetBearing;
                    if (AbsAngle(off) < Degrees(10))
                        d = m->targetBearing + (Sign(off) >= 0 ? Degrees(10) : Degrees(-10));
                    // Slows down as the gap closes: 0.9 of top speed, 0.2 inside 500 m and 0
                    // inside 50 m.
                    k = dist < 6400 ? 0 : dist < 64000 ? 0x3333 : k;
                }
                c = 0;
            } else if (aspect == 2 || aspect == 3) {
                // Aspects 2 and 3 are mirror images and differ only in the side of the 15 degree
                // offset.
                k = 0xE666;
                if (!(m->pursuit && guided && dist > 64000 && dist < 128000)) {
                    m->pursuit = 0;
                    d += aspect == 2 ? Degrees(-15) : Degrees(15);
                }
                if (dist < 128000) OrderPartner(m);
                // Inside 500 m this replaces the offset course chosen above.
                if (dist < 64000) d = t->orientation.heading - owner->orientation.heading + kAngle180;
                c = 64000;
            } else {
                // Guided weapons keep 500 m and pursue up to 1000 m; the others keep 250 m and
                // pursue between 50 and 500 m.
                if (guided) {
                    c = 64000;
                    if (dist > 128000) m->pursuit = 0;
                } else {
                    c = 32000;
                    if (dist > 64000 || dist < 6400) m->pursuit = 0;
                }
                // Matches the target's speed, but is raised to 0.9 of top speed while the owner is
                // still outside the standoff distance.
                k = SafeDiv(helimcon_GetSpeed(t), maxSpeed);
                if (dist > c && k < 0xE666) k = 0xE666;
            }
        } else {
            // Against ground targets the owner aims to hover; the range term in the pitch index
            // alone moves it forward.
            k = 0;
            if (GuidedWeapon(owner)) {
                if (dist <= kGuidedHold) {
                    // Far enough away to fire, or held back from firing: stay here. With c equal
                    // to the distance the range term is -6400 / 256 = -25, cut to -20, a gentle
                    // nose-up that takes the speed off.
                    if (dist >= Object_GetWeaponMinRange(owner) || heliwcon_ReleaseWithheld(owner)) {
                        m->attackPhase = 1;
                        holdOverGround = true;
                        c = dist;
                    } else {
                        k = 0xE666;
                        m->attackPhase = -1;
                        m->pursuit = 0;
                        // Too close for the weapon: the leader breaks off 90 degrees to the right
                        // and sends in its partner, while a follower gives up its target.
                        if (m->isLeader) {
                            d += Degrees(90);
                            OrderPartner(m);
                        } else {
                            Object_SetTarget(owner, nullptr);
                        }
                        c = 0;
                    }
                } else {
                    // Beyond 1500 m the owner closes in to half the weapon's range in phase 0,
                    // which HeightControl flies at minimum height, then stops in phase 1.
                    c = Object_GetWeaponMaxRange(owner) / 2;
                    if (c < dist) {
                        m->attackPhase = 0;
                        m->pursuit = 0;
                    } else {
                        m->attackPhase = 1;
                        holdOverGround = true;
                        c = dist;
                    }
                }
            } else {
                m->attackPhase = -1;
                // An unguided attack run lasts only while the object's own target is still this
                // one.
                if (dist > kGuidedHold || DetectionTarget(owner) != t) m->pursuit = 0;
                // Outside 250 m the owner approaches to that distance; once inside, the standoff
                // falls to 0 and the run carries on towards the target.
                c = dist > 31999 ? 32000 : 0;
            }
        }
        // One index step for each 2 m beyond the standoff plus 50 m. At 48000 with c at 32000 that
        // is 9600 / 256 = 37.
        e = Clamp((dist - c - 6400) / 256, -20, 60);
    } else if (t && m->moveMode != 1 && m->flightState != 1) {
        // The target lies behind.
        m->pursuit = 0;
        // With a ground target behind, a leader within 1500 m first flies straight on to gain
        // room, and farther out brakes and turns back. A follower simply drops the target.
        if (!IsFlier(t)) {
            if (m->isLeader) {
                if (m->distance <= kGuidedHold) {
                    k = 0xE666;
                    d = 0;
                    e = 60;
                } else {
                    k = 0;
                    e = -20;
                    skipRange = true;
                }
            } else {
                DropTarget(m);
                k = 0xE666;
            }
        } else {
            if (m->distance > 127999) k = 0x3333;
            // An enemy almost straight behind: warn the partner and run. The turn still starts
            // because d is the target's bearing.
            if (AbsAngle(d) >= Degrees(150)) {
                AlertPartner(m);
                k = 0xE666;
            } else {
                k = 0;
                if (m->distance < 64000) {
                    // Between 135 and 150 degrees and inside 500 m the owner brakes while turning;
                    // at smaller angles it takes the reverse of the target's heading at speed.
                    if (AbsAngle(d) > Degrees(135)) {
                        e = -20;
                        skipRange = true;
                    } else {
                        d = t->orientation.heading - owner->orientation.heading + kAngle180;
                        k = 0xE666;
                    }
                }
            }
            if (!skipRange) e = 0;
        }
    }

    // Formation.
    if (m->moveMode == 1 && Alive(m->partner)) {
        const WorldObject* p = m->partner;
        // The bearing from the leader's nose to the owner. Added to the leader's heading it gives
        // the direction that leads straight away from him.
        const Angle mb = AngleBearingTo(p->orientation, p->position, owner->position);
        if (m->formationDistance < kTurnAwayDistance) {
            d = p->orientation.heading + mb - owner->orientation.heading;
            k = 0xE666;
            // An evasion still running would overwrite the yaw command in helimcon_ControlStep and
            // spoil the turn away.
            m->evading = 0;
            e = 60;
        } else {
            // Station keeping makes its own speed correction, so here k only affects the width of
            // the pursuit window further down.
            k = SafeDiv(helimcon_GetSpeed(p), maxSpeed);
            StationKeeping(m, owner, p, &d, &e, &slide);
            velocityHeld = true;
        }
    } else if (!t || m->moveMode == 3 || m->flightState == 1) {
        if (!t) m->pursuit = 0;
        if (!t && m->moveMode != 3 && m->flightState != 1) {
            // With the destination behind, the owner brakes and turns almost on the spot instead
            // of flying a wide arc.
            if (TargetAhead(d)) {
                e = Clamp((m->distance - 6400) / 256, -20, 20);
                k = 0xE666;
            } else {
                e = -20;
                if (!m->badlyDamaged) k = 0;
            }
        } else {
            k = 0;
            e = -20;
        }
    }

    if (!skipRange) {
        // The missing speed share tilts the nose: wanting 0.9 at 0.4 adds 60. Station keeping has
        // already worked this in.
        if (!velocityHeld) e += static_cast<int32_t>((static_cast<int64_t>(k - vf) * 120) >> 16);
        // Moving faster than a tenth of top speed below 30 m, the nose comes up in proportion to
        // both: at half speed and 10 m height the index loses 40.
        if (vf > 0x1999 && m->heightAboveGround < 3840)
            e -= static_cast<int32_t>((static_cast<int64_t>(vf) * (3840 - m->heightAboveGround) / 32) >> 16);
    }

    // Before a turn of more than 60 degrees the leader asks its partner to climb, and a partner
    // close ahead makes it swing 45 degrees to the right. Both keep the pair from colliding.
    if (m->isLeader && m->partner) {
        if (AbsAngle(d) > Degrees(60)) helimcon_RequestPullUp(m->partner);
        if (AbsAngle(m->formationBearing) < Degrees(10) && m->formationDistance < 6400) {
            d += Degrees(45);
            m->pursuit = 0;
        }
    }

    m->yawCommand = d;
    e = Clamp(e, -120, 120);
    // The command is the wanted angle minus the present one; helimcon_ControlStep limits it to the
    // type's maximum and applies it as a rate per second.
    m->pitchRateCommand = static_cast<Angle>(static_cast<int64_t>(e) * 25 * kDeg / 60) - m->pitch;
    if (holdOverGround) {
        // The wings are levelled while the owner stands and aims, as a bank would push it
        // sideways.
        m->rollRateCommand = 0u - m->roll;
    } else if (velocityHeld) {
        m->rollRateCommand = slide - m->roll;
    } else {
        // Heading errors beyond 12 degrees ask for no more bank than 12 do.
        const int32_t headingTenths = Clamp(Sign(d) / static_cast<int32_t>(kDeg) * 10, -120, 120);
        // At that limit the bank wanted is 100 degrees times the speed share, cut to the type's
        // limit later. At a standstill it is 0, so the owner turns flat.
        const int64_t rollAngle = ((static_cast<int64_t>(headingTenths) * vf / 30) * 25 * kDeg) >> 16;
        m->rollRateCommand = static_cast<Angle>(rollAngle) - m->roll;
    }

    // Pursuit: point the nose at the target.
    const Angle window = Degrees(10) + AngleScale(Degrees(45), kOne - k);
    // The window above narrows with the wanted speed: 55 degrees either side at k = 0, 14.5 at
    // 0.9. A wingman pursues only after calling his partner or with a commanded target.
    const bool wingmanMayPursue = owner->kind != KIND_WINGMAN || m->helpCalled || m->commandedTarget;
    if (m->pursuit && t && AbsAngle(m->targetBearing) <= window && wingmanMayPursue) {
        // While release is withheld the pursuit goes on, but the nose follows the ordinary
        // commands.
        if (!heliwcon_ReleaseWithheld(owner)) {
            m->yawCommand = m->targetBearing;
            const Angle elevation = AngleElevationTo(owner->orientation, owner->position, t->position);
            // Unguided weapons, and guided ones against a flier higher up, need the nose on the
            // target. Otherwise a steady 6 degrees nose up is held.
            if (!GuidedWeapon(owner) || (IsFlier(t) && t->position.z > owner->position.z))
                m->pitchRateCommand = elevation + Degrees(2) - m->pitch;
            else
                m->pitchRateCommand = Degrees(-6) - m->pitch;
        }
    } else if (m->pursuit && t && AbsAngle(m->targetBearing) > window) {
        m->pursuit = 0;
    }
}

// ---------------------------------------------------------------- steering: forward-flight types

void ForwardFlightSteering(HeliMovementFields* m, WorldObject* owner) {
    // Only the climb control at the end and the power choice below depend on this speed share.
    const Fixed vf = SafeDiv(m->speed, MaxSpeed(m));
    WorldObject* t = m->target;
    Fixed k;
    int32_t c;
    Angle d = 0;
    // Damaged or with nowhere to go, it leaves along the x axis at 50 m and 0.6 power: towards
    // smaller x when the map origin lies on the same side of the front line as the owner, towards
    // larger x otherwise.
    if (m->badlyDamaged || (!t && m->destination.x <= 0)) {
        k = 0x9999;
        c = 6400;
        const bool originOnOwnSide = FrontLineSide(VecSet(0, 0, 0)) == FrontLineSide(owner->position);
        d = (originOnOwnSide ? 0u - owner->orientation.heading - Degrees(90)
                             : 0u - owner->orientation.heading + Degrees(90));
    } else {
        if (heliwcon_ReleaseWithheld(owner)) m->pursuit = 0;
        // The power grows with the missing speed but stays at 0.4 or more: with a factor of 0.6
        // that floor applies from a fifth of top speed upwards.
        k = m->speedFactor - vf > 0x6666 ? m->speedFactor - vf : 0x6666;
        // A negative height means none was given, and 100 m is used.
        c = m->destination.z < 0 ? 12800 : m->destination.z;
        // Up to 30 m above ground d stays 0 here, so the owner climbs out before it turns to a
        // target or waypoint.
        if (m->heightAboveGround > 3840) {
            if (t) d = m->targetBearing;
            else if (m->moveMode == 2) d = BearingTo(owner, m->destination) - Degrees(85);
            else d = BearingTo(owner, m->destination);
        }
        if (t && IsFlier(t)) {
            if (AbsAngle(m->targetBearing) <= Degrees(60)) {
                // The target's height above its own ground becomes the height to fly at.
                c = t->position.z - GetGroundHeight(t->position.x, t->position.y);
                if (AbsAngle(m->targetBearing) > Degrees(5)) m->pursuit = 0;
                const int32_t aspect = mislmcon_Aspect(t, owner->position.x, owner->position.y, owner->position.z);
                const bool guided = GuidedWeapon(owner);
                // The same choices as in HoverPlanner, but the change of behaviour comes at 3000
                // m, since these types need more room.
                if (aspect == 0) {
                    k = 0xCCCC;
                    if (!(m->pursuit && guided && m->distance > 384000)) {
                        m->pursuit = 0;
                        d = t->orientation.heading - owner->orientation.heading + kAngle180;
                    }
                    if (m->distance <= 384000) {
                        AlertPartner(m);
                        const Angle off = d - m->targetBearing;
                        if (AbsAngle(off) < Degrees(10))
                            d = m->targetBearing + (Sign(off) >= 0 ? Degrees(10) : Degrees(-10));
                        k = 0x9999;
                    }
                } else if (aspect == 2 || aspect == 3) {
                    k = 0x9999;
                    if (!(m->pursuit && m->distance > 384000)) d += aspect == 2 ? Degrees(-15) : Degrees(15);
                    if (m->distance <= 384000) {
                        OrderPartner(m);
                        // Passes 20 m above a faster target and 20 m below a slower one instead of
                        // at its height.
                        c += helimcon_GetSpeed(t) > m->speed ? 2560 : -2560;
                    }
                } else if (m->distance <= 384000) {
                    c += 2560;
                    // Inside 500 m the pursuit ends, and the added 20 m of height take the owner
                    // over the target.
                    if (m->distance < 64000) m->pursuit = 0;
                } else {
                    k = 0xCCCC;
                }
            } else {
                m->pursuit = 0;
                if (m->distance > 384000) k = 0x9999;
                else if (AbsAngle(m->targetBearing) < Degrees(150)) k = 0x6666;
                else {
                    AlertPartner(m);
                    k = kOne;
                }
            }
        } else if (t) {
            if (AbsAngle(m->targetBearing) <= Degrees(60)) {
                if (m->distance > 31999) {
                    // 0.6 power up to 4500 m and 0.8 beyond, where there is only distance to
                    // cover.
                    k = m->distance < 576001 ? 0x9999 : 0xCCCC;
                    // An attack run needs the nose within 5 degrees and the wings within 10
                    // degrees of level.
                    if (AbsAngle(m->targetBearing) > Degrees(5) || AbsAngle(m->roll) > Degrees(10)) m->pursuit = 0;
                } else {
                    m->pursuit = 0;
                    k = 0xCCCC;
                }
            } else {
                m->pursuit = 0;
                // A follower lets the target go, while a leader comes round for another run.
                if (!m->isLeader) DropTarget(m);
                if (m->distance > 575999) k = 0x6666;
                else {
                    k = kOne;
                    // Within 4500 m it flies straight on at full power first, because turning at
                    // once would leave too little room for a new run.
                    d = 0;
                }
            }
        } else if (m->moveMode == 1 && Alive(m->partner)) {
            const WorldObject* p = m->partner;
            // Closer than 50 m to the leader the power drops to 0.3 so that the gap opens.
            if (m->formationDistance < 6400) {
                k = 0x4CCC;
                m->pursuit = 0;
            }
            if (!m->pursuit) {
                const HeliMovementFields* pm = MoveOf(p);
                if (pm) {
                    const FixVector offset = VecSub(owner->position, p->position);
                    // The follower takes the leader's destination shifted by its present offset,
                    // so the two fly parallel and do not meet at one point. A leader without a
                    // movement record leaves the destination as it was.
                    m->destination = VecAdd(pm->destination, offset);
                }
                m->moveMode = 0;
                c = p->position.z - GetGroundHeight(p->position.x, p->position.y);
                d = BearingTo(owner, m->destination);
            }
        }
    }
    // Whatever was chosen above, the height stays between 50 and 500 m.
    c = Clamp(c, 6400, 64000);
    m->commandedPower = FixMul(k, TypeOf(m).maxPower);
    m->yawCommand = d;
    m->rollRateCommand = d;
    // Below 0.3 of top speed no climb is asked for, since raising the nose would cost still more
    // speed.
    if (vf < 0x4CCC) {
        m->pitchRateCommand = 0;
    } else {
        // One degree of climb per metre of missing height, less the height one second of the
        // present climb will gain. 2560 units too low and rising 640 per second gives 15 degrees.
        // Positive pitch is nose down, hence the subtraction below.
        int32_t wantDeg = Clamp((c - m->heightAboveGround - (m->velocity.z >> 16)) / 128, -30, 60);
        Angle cmd = 0u - m->pitch - Degrees(wantDeg);
        if (m->heightAboveGround < 6400) cmd -= Degrees(5);
        if (!m->evading && AbsAngle(d) > Degrees(45)) {
            // A hard turn adds nose up for its excess over 45 degrees, 10 at most: a heading error
            // of 52 degrees adds 7.
            Angle excess = AbsAngle(d) - Degrees(45);
            if (excess > Degrees(10)) excess = Degrees(10);
            cmd -= excess;
        }
        m->pitchRateCommand = cmd;
    }
    // Aiming replaces the height control above while the pursuit lasts.
    if (m->pursuit && t) {
        if (!GuidedWeapon(owner))
            m->pitchRateCommand = AngleElevationTo(owner->orientation, owner->position, t->position);
        else
            m->pitchRateCommand = 0u - m->pitch - Degrees(5);
    }
}

// ---------------------------------------------------------------- height control of hover types

void HeightControl(HeliMovementFields* m, WorldObject* owner, int32_t minimum) {
    const int32_t half = Object_GetHalfHeight(owner) > 0 ? Object_GetHalfHeight(owner) : 0;
    // Heights are measured to the object's centre, so half its height is added to keep its
    // underside clear.
    const int32_t mh = minimum + half;
    const int32_t top = half + 19500;
    int32_t c;
    WorldObject* t = m->target;
    if (m->badlyDamaged) {
        // A height of 0 lets it land; on the way home it stays as low as allowed.
        c = m->moveMode == 3 ? 0 : mh;
    } else {
        c = m->destination.z;
        // A negative height in the destination means none was given, and 30 m is used.
        if ((m->moveMode == 0 || m->moveMode == 2) && c < 0) c = half + 3840;
        if (m->moveMode == 1 && Alive(m->partner)) {
            c = mh;
            // A follower flies about 3 m below its leader, except in phase 0, when it stays at
            // minimum height.
            if (m->attackPhase != 0)
                c = m->partner->position.z - GetGroundHeight(m->partner->position.x, m->partner->position.y) - 390;
        }
    }
    if (t && !IsFlier(t)) {
        if (m->attackPhase == 1) {
            // Phase 1 is the rise from cover. Once the object itself has the target, it stops
            // rising; until then each pass asks for 10 m more than the present height, and at the
            // ceiling the target is given up.
            if (DetectionTarget(owner) == t) {
                if (m->heightAboveGround > c) c = m->heightAboveGround;
            } else {
                c = m->heightAboveGround + 1280;
                if (c > top) {
                    c = top;
                    m->attackPhase = -1;
                    m->target = nullptr;
                }
            }
        } else if (m->attackPhase == 0) {
            c = mh;
        }
    } else if (t && m->moveMode != 1 && m->distance < 64000) {
        const int32_t aspect = mislmcon_Aspect(t, owner->position.x, owner->position.y, owner->position.z);
        // Against a flier nearby the owner goes 10 m above it, unless aspect 1 applies or the
        // target is at least as fast from the side. Inside 50 m the ceiling is added too, for a
        // strong climb.
        if (aspect == 0 || (aspect != 1 && helimcon_GetSpeed(t) < m->speed)) {
            c = t->position.z - GetGroundHeight(t->position.x, t->position.y) + 1280;
            if (m->distance < 6400) c += top;
        }
    }
    // Mode 3 skips the lower limit because it would prevent the landing.
    if (m->moveMode != 3) {
        if (c < mh) c = mh;
        if (c > top && owner->kind != KIND_WINGMAN) c = top;
    }
    // An evading aircraft goes 10 m below the normal minimum, overriding everything above.
    if (m->evading) c = mh - 1280 > 0 ? mh - 1280 : 0;
    // Two seconds of the present climb are taken off so that it does not overshoot: 640 units too
    // low and rising 128 per second gives (640 - 256) / 64 = 6 steps.
    int32_t d = Clamp((c - m->heightAboveGround - 2 * (m->velocity.z >> 16)) / 64, -15, 8);
    if (m->attackPhase == -1) {
        // A request from helimcon_RequestPullUp adds two power steps. helimcon_Update clears it at
        // the end of each motion step, so it has to be repeated to last.
        if (m->pulledUp) {
            d += 2;
        } else if (m->partner && Alive(m->partner) && Distance3D(owner->position, m->partner->position) < 6400) {
            d += m->partner->position.z > owner->position.z ? 2 : -2;
        }
    }
    m->commandedPower = d * TypeOf(m).powerStep + TypeOf(m).hoverPower;
}

// The pool calls its update functions with a void pointer; this gives the slot its type back.
void HeliUpdate(void* slot) { helimcon_Update(static_cast<HeliMovement*>(slot)); }

// The motion steps' common start: the owner takes the commanded attitude;
// the result is the thrust per unit of weight.
Fixed TurnAndThrust(HeliMovementFields* m, WorldObject* owner, Fixed dt) {
    // The heading is accumulated in the owner and wraps at a full circle. Pitch and roll are kept
    // in the movement record and only copied, so changing them in the owner has no lasting effect.
    owner->orientation.heading += AngleScale(m->yawRate, dt);
    owner->orientation.pitch = m->pitch;
    owner->orientation.roll = m->roll;
    return SafeDiv(m->power, TypeOf(m).referenceWeight);
}

// A follower in formation never closes on its leader inside the distance
// at which it turns away, whichever of the two moves: the turn takes time,
// and a leader that turns and flies off through the follower's side (or a
// follower that overshoots its station) would end both. Inside that
// distance the follower's velocity towards the leader, relative to the
// leader's own, is taken away.
FixVector KeepClearOfLeader(const HeliMovementFields* m, const WorldObject* owner, FixVector v) {
    // The leader itself is not held back, and neither is an aircraft outside formation mode.
    if (m->moveMode != 1 || m->isLeader || !Alive(m->partner)) return v;
    const int64_t ox = owner->position.x - m->partner->position.x;
    const int64_t oy = owner->position.y - m->partner->position.y;
    const int64_t oz = owner->position.z - m->partner->position.z;
    const int64_t apart = ox * ox + oy * oy + oz * oz;
    // Compared as squares to save the root. At zero distance there is no direction to work with.
    if (apart == 0 || apart >= static_cast<int64_t>(kTurnAwayDistance) * kTurnAwayDistance) return v;
    const FixVector lv = Object_GetVelocity(m->partner);
    // Relative velocity times the line from leader to follower: negative means the gap is closing.
    const int64_t closing = (static_cast<int64_t>(v.x) - lv.x) * ox + (static_cast<int64_t>(v.y) - lv.y) * oy +
                            (static_cast<int64_t>(v.z) - lv.z) * oz;
    if (closing >= 0) return v;
    // With the leader 2000 units away along x and closing at 300 per second, this adds those 300
    // back to v.x, so the relative speed along the line becomes 0 while sideways motion is kept.
    v.x -= static_cast<Fixed>(closing * ox / apart);
    v.y -= static_cast<Fixed>(closing * oy / apart);
    v.z -= static_cast<Fixed>(closing * oz / apart);
    return v;
}

// ... and their common end: the new velocity moves the owner.
void MoveBy(HeliMovementFields* m, WorldObject* owner, FixVector v, Fixed dt) {
    // The correction comes before the velocity is stored, so the record and the distance flown
    // agree.
    v = KeepClearOfLeader(m, owner, v);
    m->velocity = v;
    // Velocities are Fixed units per second and positions whole units: a sixteenth of a second at
    // 1600 per second moves 100. The fraction is dropped, not carried over.
    owner->position.x += FixMul(dt, v.x) >> 16;
    owner->position.y += FixMul(dt, v.y) >> 16;
    owner->position.z += FixMul(dt, v.z) >> 16;
}

}  // namespace

// ---------------------------------------------------------------- motion steps

void helimcon_ControlStep(HeliMovementFields* m, WorldObject* owner) {
    (void)owner;
    // Runs between the planner and the move: it brings power and attitude towards the commands
    // within the type's limits, and leaves the actual movement to the next call.
    const HelicopterType& type = TypeOf(m);
    const Fixed vf = SafeDiv(m->speed, type.speedLimits.y);
    const Fixed dt = MovementStep;
    // Evasion overrides the planner's commands, so it works only when this step runs after
    // planning.
    if (m->evading) {
        m->evadeTimer += dt;
        if (m->evadeTimer <= kEvadeTime) {
            m->pitchRateCommand += Degrees(10);
            // Direction 1 is a right turn. The 90 degrees are far more than is flown; the type's
            // limits below cut them.
            const Angle turn = m->turnDirection == 1 ? Degrees(90) : Degrees(-90);
            m->rollRateCommand = turn;
            m->yawCommand = turn;
        } else {
            // When the time is up, the leftover turn commands are cleared, as a hover type might
            // not plan again for a while.
            m->evading = 0;
            m->evadeTimer = 0;
            m->rollRateCommand = 0;
            m->yawCommand = 0;
        }
    }
    // Power changes by at most a quarter of the maximum per second, and the last step lands
    // exactly on the command.
    const Fixed step = FixMul(dt, type.maxPower) / 4;
    if (m->power < m->commandedPower) m->power = m->commandedPower - m->power > step ? m->power + step : m->commandedPower;
    else m->power = m->power - m->commandedPower > step ? m->power - step : m->commandedPower;
    // Even when less is commanded, the power never falls below 0.3 of the maximum.
    const Fixed low = FixMul(0x4CCC, type.maxPower);
    if (m->power < low) m->power = low;
    if (m->power > type.maxPower) m->power = type.maxPower;

    // Full turn rate at a standstill, half of it at half speed, and never less than 0.4.
    const Fixed yawScale = kOne - vf > 0x6666 ? kOne - vf : 0x6666;
    // The heading error itself serves as the rate, so the turn slows down as the nose comes round.
    m->yawRate = ClampAngle(m->yawCommand, AngleScale(type.maxYaw, yawScale));

    const bool forward = type.speedLimits.x < 0;
    // Pitch returns towards level by 20 percent of itself per second, and roll below by 30
    // percent. Without a steady command the aircraft levels out.
    if (m->pitch) m->pitch -= AngleScale(AngleScale(m->pitch, 0x3333), dt);
    m->pitchRateCommand = ClampAngle(m->pitchRateCommand, type.maxPitch);
    m->pitch += AngleScale(m->pitchRateCommand, dt);
    const int32_t noseDown = Sign(AbsAngle(type.maxPitch));
    // Hover types may raise the nose twice as far as they lower it, which lets them brake harder.
    const int32_t noseUp = forward ? noseDown : 2 * noseDown;
    m->pitch = static_cast<Angle>(Clamp(Sign(m->pitch), -noseUp, noseDown));

    if (m->roll) m->roll -= AngleScale(AngleScale(m->roll, 0x4CCC), dt);
    m->rollRateCommand = ClampAngle(m->rollRateCommand, type.maxRoll);
    m->roll += AngleScale(m->rollRateCommand, dt);
    // Hover types bank by their share of top speed, with a floor of 0.3: at half speed half the
    // limit is allowed.
    const Angle rollLimit = forward ? type.maxRoll : AngleScale(type.maxRoll, vf > 0x4CCC ? vf : 0x4CCC);
    m->roll = ClampAngle(m->roll, rollLimit);
}

void helimcon_MoveForwardFlight(HeliMovementFields* m, WorldObject* owner) {
    const HelicopterType& type = TypeOf(m);
    const Fixed dt = MovementStep;
    // Sets the owner's new heading first; the rotations below depend on it.
    const Fixed pf = TurnAndThrust(m, owner, dt);
    Fixed forwardAcc = FixMul(FixCos(m->pitch >> 16), pf);
    // Undoes the heading and then the pitch, so y is the speed along the nose. The way back
    // further down applies them in the opposite order.
    FixVector body = VecRotateYZ(VecRotateXY(m->velocity, 0u - owner->orientation.heading), 0u - m->pitch);
    Fixed drag = FixMul(body.y, type.forwardDrag);
    // Raising the nose by 10 degrees doubles the drag, and turning at 10 degrees per second
    // doubles it again.
    if (Sign(m->pitch) < 0) drag = FixMul(drag, kOne + AngleRatio(0u - m->pitch, Degrees(10)));
    drag = FixMul(drag, kOne + AngleRatio(AbsAngle(m->yawRate), Degrees(10)));
    forwardAcc -= drag;
    Fixed fwd = body.y;
    const Fixed change = FixMul(forwardAcc, dt);
    fwd += change;
    // The limit acts only while the speed is growing; without thrust to spare, the drag brings it
    // down.
    if (change > 0 && fwd > type.speedLimits.y) fwd = type.speedLimits.y;
    const Fixed slowest = FixMul(0x4CCC, type.speedLimits.y);
    // In the air it never goes slower than 0.3 of top speed; only on the ground may it stop.
    if (m->flightState != 1 && fwd < slowest) fwd = slowest;
    m->speed = fwd;
    // Only the speed along the nose is kept, so the aircraft goes where it points, without side
    // slip. Gravity plays no part here.
    FixVector v = VecRotateXY(VecRotateYZ(VecSet(0, fwd, 0), m->pitch), owner->orientation.heading);
    const Fixed climb = MaxClimb(m) < 0 ? -MaxClimb(m) : MaxClimb(m);
    // The vertical limit does not hold in state 2, which helimcon_IsDownOrDead reports as down.
    if (m->flightState != 2) v.z = Clamp(v.z, -climb, climb);
    MoveBy(m, owner, v, dt);
}

void helimcon_MoveHover(HeliMovementFields* m, WorldObject* owner) {
    const HelicopterType& type = TypeOf(m);
    const Fixed dt = MovementStep;
    const Fixed pf = TurnAndThrust(m, owner, dt);
    Fixed lateral = FixMul(FixSin(m->roll >> 16), pf);
    // In the air the rotor counts as tilted 5 degrees forward, so a level aircraft moves ahead and
    // one 5 degrees nose up stands still. On the ground the tilt is left out.
    const Angle pitchForThrust = m->flightState == 1 ? m->pitch : m->pitch + Degrees(5);
    Fixed forward = FixMul(FixSin(pitchForThrust >> 16), pf);
    // The whole thrust counts as lift, so banking or pitching costs no height.
    Fixed vertical = pf;
    FixVector v = VecRotateXY(m->velocity, 0u - owner->orientation.heading);
    Fixed fdrag;
    // Flying backwards meets eight times the drag, which soon stops it. The drag has the sign of
    // the speed, so subtracting it always slows.
    if (v.y < 0) fdrag = 8 * FixMul(v.y, type.forwardDrag);
    else {
        fdrag = FixMul(v.y, type.forwardDrag);
        if (Sign(m->pitch) < 0)
            fdrag = FixMul(fdrag, kOne + AngleRatio(0u - m->pitch, Degrees(5)));
    }
    forward -= fdrag;
    const Fixed speedRatio = SafeDiv(m->speed, type.speedLimits.y);
    // Sideways drag grows with forward speed, up to five times at full speed, so fast flight
    // hardly slides.
    lateral -= FixMul(4 * speedRatio + kOne, FixMul(v.x, type.lateralDrag));
    vertical -= FixMul(v.z, type.verticalDrag);
    v.x += FixMul(lateral, dt);
    v.y += FixMul(forward, dt);
    // Height is held where thrust per weight equals gravity plus the vertical drag.
    v.z += FixMul(vertical - Environment.gravity, dt);
    if (v.y > type.speedLimits.y) v.y = type.speedLimits.y;
    if (m->flightState == 1 && v.y < 0) v.y = 0;
    // Taken before the turn back to world axes, as it is the speed along the heading; it is
    // negative when flying backwards.
    m->speed = v.y;
    v = VecRotateXY(v, owner->orientation.heading);
    const Fixed climb = MaxClimb(m) < 0 ? -MaxClimb(m) : MaxClimb(m);
    if (m->flightState != 2) v.z = Clamp(v.z, -climb, climb);
    if (m->moveMode == 3) {
        // When holding, drift below 128 units per second, or 1 m/s, is set to 0 on each world
        // axis. Otherwise the aircraft would creep about and never settle.
        if (v.x > -0x800000 && v.x < 0x800000) v.x = 0;
        if (v.y > -0x800000 && v.y < 0x800000) v.y = 0;
        // Coming to rest sets the ground state already here; helimcon_TerrainStep takes it back if
        // the aircraft is still high.
        if (v.x == 0 && v.y == 0 && m->flightState != 2) m->flightState = 1;
    }
    MoveBy(m, owner, v, dt);
}

// Runs after the move, since it corrects the new position. It refreshes heightAboveGround, which
// the planners read in the next step, and decides between flying and standing on the ground.
void helimcon_TerrainStep(HeliMovementFields* m, WorldObject* owner) {
    FixVector& p = owner->position;
    // An aircraft that leaves the map is put back on its edge at ground level and deleted; none of
    // the height fields are updated then.
    if (p.x < 0 || p.y < 0 || p.x > WorldSize || p.y > WorldSize) {
        p.x = Clamp(p.x, 0, WorldSize);
        p.y = Clamp(p.y, 0, WorldSize);
        p.z = GetGroundHeight(p.x, p.y);
        DeleteObject(owner);
        return;
    }
    const int32_t old = m->heightAboveGround;
    const int32_t g = GetGroundHeight(p.x, p.y);
    const int32_t half = Object_GetHalfHeight(owner) > 0 ? Object_GetHalfHeight(owner) : 0;
    m->heightAboveGround = p.z - g;
    // Needs half its own height plus 3 m, and up to 15 m more as the speed grows.
    const int32_t clearance = (FixMul(SafeDiv(m->speed, MaxSpeed(m)), 1920 << 16) >> 16) + half + 390;
    if (m->heightAboveGround < clearance) {
        if (m->moveMode == 3) {
            // While landing it may sink through the clearance undisturbed. It touches down when
            // its centre is lower than half its height, and there it rests level in roll with no
            // vertical speed.
            if (m->heightAboveGround < half) {
                m->heightAboveGround = half;
                m->pitch = TypeOf(m).restPitch;
                m->roll = 0;
                owner->orientation.pitch = m->pitch;
                owner->orientation.roll = 0;
                m->flightState = 1;
                m->velocity.z = 0;
                p.z = g + half;
            }
        } else {
            // Sinking or rising ground below the clearance lifts it to the clearance at once; if
            // it is gaining height already, it is left alone.
            if (old > m->heightAboveGround) {
                m->heightAboveGround = clearance;
                m->pulledUp = 1;
            }
            const int32_t d = m->heightAboveGround - old;
            const Fixed climb = MaxClimb(m) < 0 ? -MaxClimb(m) : MaxClimb(m);
            const int32_t maxStep = FixMul(climb, MovementStep) >> 16;
            // The vertical speed follows the correction, but a jump larger than one step of climb
            // sets it to the climb limit. The position takes the full correction either way.
            if (d > maxStep || d < -maxStep) m->velocity.z = d > 0 ? climb : -climb;
            else m->velocity.z += SafeDiv(d << 16, MovementStep) ;
            p.z = g + m->heightAboveGround;
        }
    } else {
        // High enough counts as flying, which also ends the ground state after a take-off.
        m->flightState = 0;
    }
}

// Opens the file-local height control to other users. The minimum is the caller's choice;
// helimcon_Update uses 20 m.
void helimcon_HeightControl(HeliMovementFields* m, WorldObject* owner, int32_t minimum) {
    HeightControl(m, owner, minimum);
}
void helimcon_HoverPlanner(HeliMovementFields* m, WorldObject* owner) { HoverPlanner(m, owner); }

// ---------------------------------------------------------------- the component

void helimcon_Init() { LegoClearPool(aMovementControlHelicopter); }

HeliMovement* helimcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              int32_t type, WorldObject* owner) {
    // The key is read before the slot is taken, because the record is read in order and the route
    // follows the key even when no slot is free.
    const LegoKey key = LegoReadKey(record);
    HeliMovement* slot = LegoTakeSlot(aMovementControlHelicopter, owner, HeliUpdate);
    if (!slot) {
        // The route is passed over so the builder can go on reading.
        HeliMovementFields skip{};
        helimcon_ReadRoute(&skip, record, kindTag);
        return nullptr;
    }
    helimcon_Load(form, slot, key, record, type, kindTag, recordNumber);
    return slot;
}

// The order of reads is the layout of the data. The commanded power starts at the current power so
// that it does not change before the first plan.
void helimcon_ReadEntry(HeliMovementFields* m, IffChunk* c) {
    m->power = iffReadLong(c);
    m->velocity = iffReadVector(c);
    m->acceleration = iffReadVector(c);
    m->fuelValue = iffReadLong(c);
    m->infraredSignature = iffReadLong(c);
    m->radarSignature = iffReadLong(c);
    m->commandedPower = m->power;
    m->yawCommand = 0;
    m->pitchRateCommand = 0;
    m->yawRate = 0;
    m->rollRateCommand = 0;
}

void helimcon_ReadRoute(HeliMovementFields* m, IffChunk* record, const char* kindTag) {
    const LegoRoute r = LegoReadRoute(record, kindTag);
    // Skills above 3 are cut to 3.
    m->AISkill = r.skill > 3 ? 3 : r.skill;
    m->aiProgram = r.program;
    for (int i = 0; i < 16; ++i) m->waypoints[i] = r.waypoints[i];
}

void helimcon_LoadRecord(const IffForm* form, HeliMovement* slot, LegoKey key, IffChunk* record,
                         int32_t typeIndex, const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "helimdat", key, kindTag, recordNumber);
    // The reset below clears every field, and losing the link would lose the owner, so it is saved
    // and put back.
    const LegoLink link = slot->link;
    static_cast<HeliMovementFields&>(*slot) = HeliMovementFields{};
    slot->link = link;
    // An index outside the table gives a null record, for which TypeOf supplies zeros.
    slot->typeRecord = typeIndex >= 0 && typeIndex < kHelicopterTypeCount ? &aTypeHelicopter[typeIndex] : nullptr;
    helimcon_ReadEntry(slot, c);
    LegoCloseEntry(&entry);
    // The record is still positioned behind the key read in helimcon_Create, which is where the
    // route begins.
    helimcon_ReadRoute(slot, record, kindTag);
}

void helimcon_Load(const IffForm* form, HeliMovement* slot, LegoKey key, IffChunk* record, int32_t typeIndex,
                   const char* kindTag, int32_t recordNumber) {
    helimcon_LoadRecord(form, slot, key, record, typeIndex, kindTag, recordNumber);
    // The index counts from 1, so 1 means waypoints[0]; helimcon_Update subtracts it again.
    slot->waypointIndex = 1;
    // An x of -1 in the first waypoint means there is no route, and the aircraft holds where it
    // is.
    slot->moveMode = slot->waypoints[0].x == -1 ? 3 : 0;
    slot->destination = slot->waypoints[0];
    slot->target = nullptr;
    slot->attackOrdered = slot->helpCalled = slot->attackRequest = 0;
    slot->attackPhase = -1;
    slot->speedFactor = 0x9999;
    // Starts as standing on the ground; the first helimcon_TerrainStep that finds enough height
    // changes that to flying.
    slot->flightState = 1;
    slot->isLeader = 1;
    slot->partner = nullptr;
    slot->routeCounted = slot->waypoints[0].x != -1;
    // An x of -1 marks the home as not known yet; the first update fills it in.
    slot->home = VecSet(-1, -1, -1);
    slot->planTimer = 0;
}

void helimcon_Free(HeliMovement* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    // Clearing the owner makes a late helimcon_Update on this slot do nothing.
    slot->link.owner = nullptr;
}

// Each step decides first and flies second: route, AI program, target, vetoes, formation and
// distance, then bearing, planner, control, move and terrain. The order matters, as each stage
// reads what the earlier ones left in the record.
void helimcon_Update(HeliMovement* m) {
    WorldObject* owner = m ? m->link.owner : nullptr;
    if (!owner) return;
    // The home is where the first update finds the owner. Its height of -1 makes the height
    // control use its default.
    if (m->home.x == -1) m->home = VecSet(owner->position.x, owner->position.y, -1);
    // Saved once before the loop, so it spans all the steps of a compressed frame.
    owner->previousPosition = owner->position;
    // Faster time runs more steps of the same length, which keeps the motion model unchanged.
    const int32_t n = TimeCompression > 0 ? TimeCompression : 1;
    for (int step = 0; step < n; ++step) {
        bool homeRun = false;
        if (m->badlyDamaged) {
            homeRun = true;
            // Badly damaged aircraft forget target, partner and route, fly home and land within
            // 200 m of it.
            m->destination = m->home;
            m->target = nullptr;
            m->partner = nullptr;
            m->moveMode = VecDistance2D(owner->position, m->home) < kReach ? 3 : 0;
            m->pursuit = 0;
        } else {
            // Route.
            if (owner->atFinalWaypoint == 0 && m->destination.x > 0) {
                // Past the table the route has ended, as at a waypoint with x = -1.
                const int32_t i = m->waypointIndex - 1;
                m->destination = i >= 0 && i < 16 ? m->waypoints[i] : VecSet(-1, -1, -1);
                m->distance = VecDistance2D(owner->position, m->destination);
                if (m->destination.x > 0 && m->distance < kReach) {
                    // The route ends at the table's end or at a next waypoint with x of 0 or less.
                    // The destination becomes the owner's own position.
                    if (i + 1 >= 16 || m->waypoints[i + 1].x <= 0) {
                        owner->atFinalWaypoint = 1;
                        m->destination = owner->position;
                        CountRoute(m, owner);
                    }
                    // A height of exactly 0 means landing there, so the index stays; otherwise it
                    // moves on and may reach 17, which the check above turns into an ended route.
                    if (m->destination.z == 0) m->moveMode = 3;
                    else if (m->waypointIndex <= 16) m->waypointIndex += 1;
                }
            }
            if (m->partner && !Alive(m->partner)) m->partner = nullptr;
            // Set before the program runs, so the program may change it.
            m->speedFactor = 0x9999;
            // A program that faults is taken out, so it does not fail again in every step.
            if (RunAIProgram(m->aiProgram, owner) == kAIProgramFault) m->aiProgram = kNoAIProgram;
            if (m->destination.x > 0) {
                owner->atFinalWaypoint = 0;
            } else if (m->waypointIndex == 1) {
                owner->atFinalWaypoint = 0;
                // Still at the first waypoint without a destination: the home takes its place in
                // the route.
                m->waypoints[0] = m->home;
            } else {
                owner->atFinalWaypoint = 1;
                m->moveMode = 3;
            }
            // Engagement clock.
            if (m->attackPhase == 0 || m->attackPhase == 1) m->engagementTimer = 0;
            else if (m->engagementTimer > kEngagementLimit) {
                m->target = nullptr;
                m->engagementTimer = 0;
            }
            // Target choice.
            WorldObject* t = DetectionTarget(owner);
            if (Alive(t) && Hostile(owner, t)) {
                m->engagementTimer = 0;
                // Only a change of target resets the attack; the same target keeps its phase and
                // pursuit.
                if (t != m->target) {
                    m->target = t;
                    m->attackPhase = -1;
                    m->pursuit = 0;
                    heliwcon_AbortAttack(owner);
                }
            } else if ((!m->target || m->target->kind == KIND_FREE) && m->isLeader && m->partner) {
                // A leader without a target takes over the one its partner has found. Unless it
                // has called the partner already, the null order further down then takes the
                // target away from the partner.
                WorldObject* pt = DetectionTarget(m->partner);
                if (!heliwcon_ReleaseWithheld(m->partner) && Alive(pt) && Hostile(owner, pt)) {
                    m->target = pt;
                    m->engagementTimer = 0;
                    m->attackPhase = -1;
                    m->pursuit = 0;
                    heliwcon_AbortAttack(owner);
                    Object_SetTarget(owner, pt);
                    if (!m->helpCalled) helimcon_OrderAttack(m->partner, nullptr);
                }
            }
            // Vetoes.
            if (m->target) {
                // With the hold flag set, targets beyond the own side of the front line are left
                // alone.
                if (GmstHoldFlag && FrontLineSide(m->target->position) != owner->side) m->target = nullptr;
                else if (IsFlier(m->target) && helimcon_IsDownOrDead(m->target)) m->target = nullptr;
                else if (Object_GetHoldFire(owner)) m->target = nullptr;
            }
            // This also runs with no target at all, so stale attack state is cleared in every
            // step. A live target ends a hold.
            if (!Alive(m->target)) DropTarget(m);
            else if (m->moveMode == 3) m->moveMode = 0;
            // Formation.
            if (m->moveMode == 1) {
                // A call for help or withheld weapons end the formation, unless the two are closer
                // than 50 m. Then the targets are dropped instead, as breaking away at that
                // distance is dangerous.
                if (m->helpCalled || heliwcon_ReleaseWithheld(owner)) {
                    if (m->formationDistance < 6400) {
                        DropTarget(m);
                        if (m->partner) Object_SetTarget(m->partner, nullptr);
                    } else {
                        m->moveMode = 0;
                    }
                }
            }
            if (m->moveMode == 1) {
                HeliMovementFields* pm = MoveOf(m->partner);
                if (Alive(m->partner)) {
                    const WorldObject* pa = m->partner;
                    // A station exactly on the leader would fly the follower into him, so it is
                    // moved 50 m to his right.
                    if (m->destination.x == pa->position.x && m->destination.y == pa->position.y) {
                        const Angle h = pa->orientation.heading;
                        m->destination.x += FixMul(FixCos(h >> 16), 6400);
                        m->destination.y -= FixMul(FixSin(h >> 16), 6400);
                    }
                    m->speedFactor = SafeDiv(helimcon_GetSpeed(m->partner), MaxSpeed(m));
                    // A follower within 200 m of a leader who has finished counts as finished too,
                    // and its own route is counted.
                    if (m->partner->atFinalWaypoint && m->formationDistance < kReach && !owner->atFinalWaypoint) {
                        owner->atFinalWaypoint = 1;
                        CountRoute(m, owner);
                    }
                    // Lands with its leader when closer than 100 m.
                    if (pm && pm->moveMode == 3 && m->formationDistance < 12800) m->moveMode = 3;
                } else {
                    m->moveMode = 0;
                    m->partner = nullptr;
                    m->isLeader = 1;
                }
            } else {
                // Outside formation mode each aircraft acts as a leader, so it may call its
                // partner.
                m->isLeader = 1;
            }
            // Distance.
            if (m->moveMode != 1 && m->target) {
                // In combat this is the distance to the target, otherwise to the destination or
                // station. The planners use the one field for both.
                m->distance = VecDistance2D(owner->position, m->target->position);
            } else {
                m->distance = VecDistance2D(owner->position, m->destination);
                if (m->distance < kReach && !DetectionTarget(owner) && m->destination.z == 0) m->moveMode = 3;
            }
        }
        (void)homeRun;
        // Taken after the target is settled, as both planners steer by it.
        if (m->target) m->targetBearing = BearingTo(owner, m->target->position);
        if (helimcon_InForwardFlight(owner)) {
            ForwardFlightSteering(m, owner);
            helimcon_ControlStep(m, owner);
            helimcon_MoveForwardFlight(m, owner);
        } else {
            HeightControl(m, owner, 2560);
            // Hover types control their height in every step but choose their course only when the
            // timer runs out; between plans helimcon_ControlStep goes on with the last commands.
            // In formation the course is planned every step.
            m->planTimer -= MovementStep;
            if (m->planTimer <= 0 || m->moveMode == 1) {
                HoverPlanner(m, owner);
                // The random part keeps aircraft from planning all in the same step. The pause is
                // at least half a second, and for the enemy each point of EnemyQuality adds
                // another half.
                m->planTimer = DebugRandom(0, __FILE__, __LINE__) + 0x8000;
                if (owner->side == SIDE_ENEMY) m->planTimer += Settings.EnemyQuality * 0x8000;
            }
            helimcon_ControlStep(m, owner);
            helimcon_MoveHover(m, owner);
        }
        helimcon_TerrainStep(m, owner);
        m->pulledUp = 0;
        m->engagementTimer += MovementStep;
    }
}

// ---------------------------------------------------------------- accessors

Angle helimcon_TargetBearing(const WorldObject* o) {
    if (o && o->kind == KIND_PLAYER) {
        PlayerSlot* s = PlayerSlotOf(o);
        // The player keeps the bearing in his own movement record, which MoveOf does not cover.
        return s && s->movement ? static_cast<Angle>(s->movement->targetBearing) : 0;
    }
    const HeliMovementFields* m = MoveOf(o);
    return m ? m->targetBearing : 0;
}

int32_t helimcon_IsAircraft(const WorldObject* o) {
    return o && (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN || o->kind == KIND_HELI || o->kind == KIND_JET);
}

// Null counts as down, so callers need no test of their own. Only wingmen and AI helicopters can
// be down without being dead.
int32_t helimcon_IsDownOrDead(const WorldObject* o) {
    if (!o || o->kind == KIND_FREE || o->state == STATE_DEAD) return 1;
    const HeliMovementFields* m = MoveOf(o);
    return m && m->flightState == 2 ? 1 : 0;
}

int32_t helimcon_WeaponKind(const WorldObject* o) {
    if (!o) return 1;
    HeliWeaponControl* w = nullptr;
    if (o->kind == KIND_PLAYER && PlayerSlotOf(o)) w = PlayerSlotOf(o)->weapons;
    else if ((o->kind == KIND_WINGMAN || o->kind == KIND_HELI) && HeliSlotOf(o)) w = HeliSlotOf(o)->weapons;
    // Every case without a usable weapon answers 1, which GuidedWeapon takes as unguided. The
    // bound of 8 is checked apart from the station count so the array is never overrun.
    if (!w || w->currentStation < 0 || w->currentStation >= 8) return 1;
    if (w->currentStation >= w->stationCount) return 1;
    const uint8_t type = w->stations[w->currentStation].weaponType;
    if (type >= kWeaponTypeCount) return 1;
    return aTypeWeapon[type].weaponKind;
}

WorldObject* helimcon_GetPartner(const WorldObject* o) {
    const HeliMovementFields* m = MoveOf(o);
    return m ? m->partner : nullptr;
}

int32_t helimcon_IsHolding(const WorldObject* o) {
    const HeliMovementFields* m = MoveOf(o);
    return m && m->moveMode == 3 ? 1 : 0;
}

int32_t helimcon_IsBadlyDamaged(const WorldObject* o) {
    if (o && o->kind == KIND_PLAYER) return 0;
    const HeliMovementFields* m = MoveOf(o);
    // An object without a movement record counts as damaged, which makes helimcon_JoinFormation
    // refuse it as a leader.
    return m ? m->badlyDamaged : 1;
}

FixVector helimcon_PartnerDestination(const HeliMovementFields* m) {
    const HeliMovementFields* pm = m ? MoveOf(m->partner) : nullptr;
    return pm ? pm->destination : VecSet(-1, -1, -1);
}

int32_t helimcon_CopyPartnerRoute(HeliMovementFields* m) {
    const HeliMovementFields* pm = m ? MoveOf(m->partner) : nullptr;
    if (!pm) return 0;
    int32_t copied = 0;
    for (int i = 0; i < 16; ++i) {
        // Waypoints without a valid x are skipped and leave the own entry as it was. The index is
        // taken over even when nothing was copied.
        if (pm->waypoints[i].x > 0) {
            m->waypoints[i] = pm->waypoints[i];
            ++copied;
        }
    }
    m->waypointIndex = pm->waypointIndex;
    return copied;
}

void helimcon_WatchLeader(HeliMovementFields* m, const WorldObject* leader, Fixed elapsed) {
    if (!m) return;
    // Losing the leader clears the turn rate, so that StationKeeping does not go on with an old
    // one.
    if (!leader || elapsed <= 0) {
        m->leaderSeen = 0;
        m->leaderTurn = 0;
        return;
    }
    const Angle heading = leader->orientation.heading;
    // The first sight of a leader only records his heading, as a rate needs two.
    if (m->leaderSeen) {
        constexpr double kRadiansPerAngle = 6.283185307179586 / 4294967296.0;
        constexpr double kMostTurn = 2.0;   // radians per second
        // The signed difference takes the short way round: from 350 to 10 degrees is 20 to the
        // right, not 340 to the left.
        const double turned = static_cast<int32_t>(heading - m->leaderHeading) * kRadiansPerAngle;
        // 3 degrees in a tenth of a second give about 0.52 radians per second. The limit stops a
        // sudden jump in heading from throwing the station about.
        const double rate = std::clamp(turned * 65536.0 / elapsed, -kMostTurn, kMostTurn);
        m->leaderTurn = static_cast<Fixed>(rate * 65536.0);
    }
    m->leaderHeading = heading;
    m->leaderSeen = 1;
}

// Makes a the follower of b. A null b just takes a out of its formation.
void helimcon_JoinFormation(WorldObject* a, WorldObject* b) {
    if (!a || (a->kind != KIND_WINGMAN && a->kind != KIND_HELI)) return;
    HeliMovementFields* ma = MoveOf(a);
    if (!ma) return;
    // Reset before the checks, so a refused join leaves a on its own as a leader.
    ma->partner = nullptr;
    ma->isLeader = 1;
    // The range test relies on the order of the kind constants from KIND_PLAYER to KIND_HELI.
    if (!b || helimcon_IsBadlyDamaged(b) || !(b->kind >= KIND_PLAYER && b->kind <= KIND_HELI)) return;
    HeliMovementFields* mb = MoveOf(b);
    // A player as leader has no such record, so only the follower's side of the link is kept.
    if (mb) {
        mb->partner = a;
        mb->isLeader = 1;
    }
    ma->partner = b;
    ma->isLeader = 0;
    if (ma->waypoints[0].x == -1) {
        // With nothing to copy, x goes from -1 to 0: the first waypoint is still not a valid one.
        if (helimcon_CopyPartnerRoute(ma) == 0) ma->waypoints[0].x = 0;
        else ma->routeCounted = 1;
    }
    ma->formationDistance = Distance3D(a->position, b->position);
    ma->formationBearing = AngleBearingTo(a->orientation, a->position, b->position);
    if (mb) {
        mb->formationDistance = ma->formationDistance;
        mb->formationBearing = a->orientation.heading - ma->formationBearing - b->orientation.heading + kAngle180;
    }
}

int32_t helimcon_AimDistance(const WorldObject* o) {
    if (!o || o->kind != KIND_HELI) return 0;
    const HeliMovementFields* m = MoveOf(o);
    // Gives the distance only while the remaining turn is 5 degrees or less, and 0 when the nose
    // is not there yet.
    return m && AbsAngle(m->yawCommand) <= Degrees(5) ? m->distance : 0;
}

int32_t helimcon_IsPursuing(const WorldObject* o) {
    const HeliMovementFields* m = MoveOf(o);
    return m ? m->pursuit : 0;
}

void helimcon_SetTurnDirection(WorldObject* o, int32_t value) {
    if (HeliMovementFields* m = MoveOf(o)) m->turnDirection = value;
}

void helimcon_RequestPullUp(WorldObject* o) {
    // An aircraft ordered to attack ignores the request, so its attack is not disturbed;
    // helimcon_SetAttackPhase has the same rule.
    if (HeliMovementFields* m = MoveOf(o); m && !m->attackOrdered) m->pulledUp = 1;
}

void helimcon_SetAttackPhase(WorldObject* o, int32_t value) {
    if (HeliMovementFields* m = MoveOf(o); m && !m->attackOrdered) m->attackPhase = value;
}

void helimcon_OrderAttack(WorldObject* o, WorldObject* target) {
    HeliMovementFields* m = MoveOf(o);
    if (!m || !Alive(o)) return;
    // A null or dead target cancels the order and frees the aircraft for a new one.
    if (!Alive(target)) {
        Object_SetTarget(o, nullptr);
        m->attackOrdered = 0;
        return;
    }
    // A helicopter under orders ignores further ones. A wingman accepts later ones until an air
    // target has become his commanded target.
    if (m->attackOrdered) {
        if (o->kind == KIND_HELI) return;
        if (o->kind == KIND_WINGMAN && m->commandedTarget) return;
    }
    if (IsFlier(target)) {
        Object_SetTarget(o, target);
        if (o->kind == KIND_WINGMAN && m->attackOrdered) m->commandedTarget = target;
    } else if (!DetectionTarget(o)) {
        const int32_t dist = Distance3D(o->position, target->position);
        // A ground target is taken only without another target and inside the weapon's range. The
        // order is marked as given even if it was not taken.
        if (dist >= Object_GetWeaponMinRange(o) && dist <= Object_GetWeaponMaxRange(o)) Object_SetTarget(o, target);
    }
    m->attackOrdered = 1;
}

int32_t helimcon_IsEvading(const WorldObject* o) {
    const HeliMovementFields* m = MoveOf(o);
    return m ? m->evading : 0;
}

void helimcon_Evade(WorldObject* o, WorldObject* attacker) {
    HeliMovementFields* m = MoveOf(o);
    // Only an aircraft in flight can evade, not one on the ground or falling.
    if (!m || m->flightState != 0) return;
    WorldObject* p = m->partner;
    if (p && p->kind == KIND_HELI) {
        // Leader and follower get opposite values and so break to opposite sides.
        m->turnDirection = !m->isLeader;
        HeliMovementFields* pm = MoveOf(p);
        // A leader that called through AlertPartner has helpCalled set already, so warning its
        // partner does not make it evade as well.
        if (pm && pm->flightState == 0 && !pm->helpCalled) {
            pm->evading = 1;
            pm->evadeTimer = 0;
            pm->turnDirection = !pm->isLeader;
            if (attacker && attacker->side != p->side) helimcon_OrderAttack(p, attacker);
        }
    } else if (!m->evading) {
        // A lone aircraft picks a side at random, and a wingman who follows turns right. One
        // already evading keeps its side.
        if (o->kind == KIND_WINGMAN && !m->isLeader) m->turnDirection = 1;
        else m->turnDirection = DebugRandom(0, __FILE__, __LINE__) <= 0x3FFF ? 1 : 0;
    }
    m->evading = 1;
    // A new threat restarts the 2 s.
    m->evadeTimer = 0;
    if (attacker && attacker->side != o->side) {
        if (!DetectionTarget(o)) helimcon_OrderAttack(o, attacker);
        if (heliwcon_HasDoorGuns(o) && (attacker->kind == KIND_SGOB || attacker->kind == KIND_MGOB)) {
            heliwcon_DoorGunTrack(o, attacker);
            // With door guns on a ground attacker it keeps its course, as the evasion would spoil
            // their aim.
            m->evading = 0;
        }
    }
}

int helimcon_InForwardFlight(const WorldObject* o) {
    if (!o) return 0;
    // Jets always fly forward; a wingman gets the hover model whatever his type.
    if (o->kind == KIND_JET) return 1;
    if (o->kind != KIND_HELI) return 0;
    const HeliMovementFields* m = MoveOf(o);
    return m && m->typeRecord && m->typeRecord->speedLimits.x < 0 ? 1 : 0;
}

Fixed helimcon_GetSpeed(const WorldObject* o) {
    if (o && o->kind == KIND_PLAYER) {
        PlayerSlot* s = PlayerSlotOf(o);
        return s && s->movement ? s->movement->forwardSpeedWorld : 0;
    }
    const HeliMovementFields* m = MoveOf(o);
    // Kinds without a movement record, jets among them, report 0.
    return m ? m->speed : 0;
}

// The height is the one from the last terrain step, measured to the object's centre, and 0 for
// objects without a movement record.
int32_t helimcon_GetHeight(const WorldObject* o) {
    if (o && o->kind == KIND_PLAYER) {
        PlayerSlot* s = PlayerSlotOf(o);
        return s && s->movement ? s->movement->heightAboveGround : 0;
    }
    const HeliMovementFields* m = MoveOf(o);
    return m ? m->heightAboveGround : 0;
}
