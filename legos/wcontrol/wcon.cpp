/*
 * Turns a shooter, a target and a weapon type into an aim, then fires a ground object's gun or
 * missile along it. The gun's aim takes its steps in a fixed order: ballistic elevation, lead,
 * dispersion, mount limits. The missile's aim comes from the caller and is only raised and limited
 * here. Both paths charge ammunition only when the projectile was created, and both leave the aim
 * heading relative to the hull in the owner's secondary[0]. A separate check grades the current
 * station against a target without firing.
 */
#include "legos/wcontrol/wcon.h"

#include <cstring>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/wcontrol/gobjwcon.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "sound/sound.h"

char LoadoutCodes[kLoadoutCount][5];

namespace {

constexpr Angle kDegree = kAnglePerDegree;
constexpr Angle k45Up = 0u - 45 * kDegree;
constexpr Angle k85Up = 0u - 85 * kDegree;
constexpr int32_t kHalfGravity = 627;  // world units per second squared

// Null for a type beyond the table, so callers test the result before reading limits from it. Type
// 0 still yields a table row; a caller that treats 0 as empty must test for it itself.
const WeaponType* StationType(const GroundStation& s) {
    return s.weaponType < kWeaponTypeCount ? &aTypeWeapon[s.weaponType] : nullptr;
}

// Muzzle or launch rail: the turret's place on the hull (when the model has a
// turret) turned by the hull's heading, then the station's mount turned by
// the aim heading; the stored offset's x flips so that the next round leaves
// from the other side.
FixVector MountPoint(GroundStation* s, const WorldObject* owner, Angle heading) {
    FixVector at = owner->position;
    const AppearanceSlot* look = Object_GetAppearance(owner);
    // Looks at the first child only; the six-letter compare accepts any name that begins with
    // TURRET.
    if (look && look->children && std::strncmp(look->children->name, "TURRET", 6) == 0)
        at = VecAdd(at, VecRotateXY(look->children->offset, owner->orientation.heading));
    const FixVector d = VecRotateXY(s->mountOffset, heading);
    // Flips on every call, even when the shot then fails, so call this once per shot: a second
    // call would return the other side and undo the alternation.
    s->mountOffset.x = -s->mountOffset.x;
    return VecAdd(at, d);
}

}  // namespace

void wcon_Init() {
    static const char* const kCodes[kLoadoutCount] = {"PHXY", "PFXY", "PFHY", "PFFY", "PHHY",
                                                      "PHXS", "PFXS", "PFHS", "PFFS", "PHHS"};
    for (int i = 0; i < kLoadoutCount; ++i) std::memcpy(LoadoutCodes[i], kCodes[i], 5);
}

int32_t wcon_EnemyQualitySkill(int32_t skill) {
    // The setting picks the row and the skill the column: EnemyQuality 2 turns skill 1 into
    // kTable[2][1] = 2. Both indexes are clamped to 0..3 first.
    static const int8_t kTable[4][4] = {{0, 1, 2, 3}, {1, 1, 2, 3}, {2, 2, 3, 3}, {3, 3, 3, 3}};
    int32_t q = Settings.EnemyQuality;
    q = q < 0 ? 0 : (q > 3 ? 3 : q);
    const int32_t s = skill < 0 ? 0 : (skill > 3 ? 3 : skill);
    return kTable[q][s];
}

FixAngles wcon_BallisticAim(FixAngles aim, FixVector shooter, const WorldObject* target, int32_t speed) {
    if (speed <= 0 || !target) return aim;
    FixVector p = target->position;
    p.z += Object_GetBoxCentreZ(target);
    const FixAngles from = aim;
    aim.heading += AngleBearingTo(from, shooter, p);
    aim.pitch += AngleElevationTo(from, shooter, p);
    const int32_t t = VecLength(p.x - shooter.x, p.y - shooter.y, 0);
    // Beyond 75 degrees the horizontal speed used as a divisor below shrinks towards zero, so the
    // straight-line pitch stands.
    const bool level = static_cast<int32_t>(aim.pitch) <= static_cast<int32_t>(75 * kDegree) &&
                       static_cast<int32_t>(aim.pitch) >= -static_cast<int32_t>(75 * kDegree);
    if (level && t != 0) {
        const int32_t u = FixMul(speed, FixCos(aim.pitch >> 16));
        if (u != 0) {
            // In the flight time t/u the round falls 627 * (t/u)^2; divided by the distance t,
            // that is the extra slope to aim above the target. With t = 10000 and u = 5000 the
            // flight takes 2 s, the fall is 2508 and the slope 0.2508. u comes from the
            // straight-line pitch, so this is a single-pass approximation.
            const Fixed drop = FixMul(FixDiv(t, u), FixDiv(kHalfGravity, u));
            aim.pitch = AngleATan(-drop - FixDiv(p.z - shooter.z, t));
        }
    }
    return aim;
}

FixAngles wcon_LeadTarget(FixAngles aim, const WorldObject* target, int32_t speed) {
    if (!target || speed <= 0) return aim;
    FixVector v = VecFixToInt(Object_GetVelocity(target));
    // The lead below works on world axes, so a velocity held in the body frame is turned first.
    if (target->kind == KIND_MGOB) v = VecBodyToWorld(v, target->orientation);
    if (v.x == 0 && v.y == 0 && v.z == 0) return aim;
    const Fixed sh = FixSin(aim.heading >> 16), ch = FixCos(aim.heading >> 16);
    const int32_t along = FixMul(v.x, sh) + FixMul(v.y, ch);
    // The velocity across the line of aim, set against the projectile speed, gives the lead angle:
    // a target crossing at 500 under a 5000 round needs about 5.7 degrees. The pitch below does
    // the same with the vertical part.
    aim.heading += AngleFromXY(FixMul(v.x, ch) - FixMul(v.y, sh), speed);
    aim.pitch += AngleFromXY(FixMul(along, FixSin((0u - aim.pitch) >> 16)) - FixMul(v.z, FixCos(aim.pitch >> 16)),
                             speed);
    return aim;
}

FixAngles wcon_Disperse(FixAngles aim, int32_t spreadFlag, Fixed burstTime, int32_t skill) {
    if (burstTime < kFixOne) {
        // Skill 1 half a second into a burst gives 200 * 0.5 = 100, or 200 without the flag. The
        // factor 2 * r - 32767 centres a roll of 0..32767 on zero, and the unsigned product wraps
        // to the right negative angle.
        int32_t s = static_cast<int32_t>((static_cast<int64_t>(100 * skill + 100) * (kFixOne - burstTime)) >> 16);
        if (!spreadFlag) s *= 2;
        const int32_t r1 = DebugRandom(0, __FILE__, __LINE__);
        aim.pitch += static_cast<Angle>(s) * static_cast<Angle>(2 * r1 - 32767);
        const int32_t r2 = DebugRandom(0, __FILE__, __LINE__);
        aim.heading += static_cast<Angle>(s) * static_cast<Angle>(2 * r2 - 32767);
    }
    aim.pitch -= static_cast<Angle>(skill) * (kDegree / 2);
    return aim;
}

Angle wcon_MountClamp(Angle pitch, Angle elevation, Angle depression) {
    const auto p = static_cast<int32_t>(pitch);
    const auto e = static_cast<int32_t>(elevation);
    const auto d = static_cast<int32_t>(depression);
    if (p < 0) {
        // Negated in 64 bits because the lowest int32_t has no positive counterpart. With an
        // elevation of 60 degrees, a pitch of -70 becomes -60.
        if (-static_cast<int64_t>(p) > e) return 0u - elevation;
        if (d < 0 && p > d) return depression;
        return pitch;
    }
    if (d >= 0 && p > d) return depression;
    return pitch;
}

void wcon_GroundGunFire(GroundWeaponControl* slot, WorldObject* owner, WorldObject* target, int32_t lead,
                        Fixed burstTime, int32_t skill, int32_t shots) {
    if (!slot || !owner) return;
    GroundStation& gun = slot->stations[0];
    const WeaponType* w = StationType(gun);
    if (gun.ammunition <= 0 || !w) return;
    FixAngles aim = owner->orientation;
    if (target) {
        // The true muzzle depends on the aim heading, which is not known yet, so the aim starts
        // from a point above the hull's centre line.
        FixVector muzzle = owner->position;
        muzzle.z += 2 * Object_GetHalfHeight(owner);
        aim = wcon_BallisticAim(aim, muzzle, target, w->effect[9]);
        if (lead) aim = wcon_LeadTarget(aim, target, w->effect[9]);
        // The lead flag doubles as the spread flag: a gun that does not lead also scatters twice
        // as wide. The clamp comes last so that the spread cannot push the barrel past its mount
        // limits.
        aim = wcon_Disperse(aim, lead, burstTime, skill);
        aim.pitch = wcon_MountClamp(aim.pitch, w->mountElevation, w->mountDepression);
    } else {
        aim.pitch = k45Up;
    }
    const FixVector muzzle = MountPoint(&gun, owner, aim.heading);
    if (SpawnTracer(w, muzzle, aim.heading, aim.pitch, aim.roll, owner, shots)) {
        gun.ammunition -= shots;
        const int effect = gun.weaponType == 15 ? 12 : (gun.weaponType == 28 ? 14 : 11);
        SoundPlay(effect, owner, 0, 0, 0);
    }
    owner->secondary[0] = static_cast<int32_t>(aim.heading - owner->orientation.heading);
}

bool wcon_GroundMissileLaunch(GroundWeaponControl* slot, FixAngles aim, WorldObject* owner, WorldObject* target,
                              WorldObject* spotter) {
    if (!slot || !owner) return false;
    const int32_t i = slot->currentStation;
    if (i < 0 || i >= slot->stationCount || i >= 2) return false;
    GroundStation& st = slot->stations[i];
    const WeaponType* w = StationType(st);
    if (st.ammunition <= 0 || !w || st.weaponType == 0) return false;
    aim.pitch -= 5 * kDegree;
    // An elevation of kAngle180 marks a launcher with a fixed 85 degree rail; the pitch asked for
    // is ignored.
    aim.pitch = w->mountElevation == kAngle180 ? k85Up : wcon_MountClamp(aim.pitch, w->mountElevation,
                                                                         w->mountDepression);
    const FixVector rail = MountPoint(&st, owner, aim.heading);
    // A failed creation keeps the missile in the station, so the function can return true without
    // a launch.
    if (CreateMissile(owner, target, spotter, rail, aim, st.weaponType) >= 0) {
        st.ammunition -= 1;
        SoundPlay(15, nullptr, rail.x, rail.y, rail.z);
    }
    owner->secondary[0] = static_cast<int32_t>(aim.heading - owner->orientation.heading);
    return st.ammunition > 0;
}

// The first failing test decides the code, and the outputs are written only as far as the tests
// get: the gun fills in the range alone, and flag is set only once the line of sight was tested.
// Distances ignore height, and ammunition is not looked at.
int32_t gobjwcon_CheckFireSolution(GroundWeaponControl* slot, WorldObject* owner, WorldObject* target,
                                   int32_t* range, Angle* bearing, int32_t* lineOfSight, int32_t* flag) {
    if (!target || target->kind == KIND_FREE || target->state == STATE_DEAD || !slot || !owner) return 1;
    const int32_t i = slot->currentStation;
    if (i < 0 || i >= 2) return 1;
    const WeaponType* w = StationType(slot->stations[i]);
    if (!w) return 1;
    if (i == 0) {
        const int32_t d = VecDistance2D(owner->position, target->position);
        if (range) *range = d;
        return d > w->maxRange ? 2 : 0;
    }
    if (Object_MatchesTargetClass(w->targetClass, target) == 10) return 10;
    const int32_t d = VecDistance2D(owner->position, target->position);
    if (range) *range = d;
    if (d > w->maxRange) return 2;
    if (d < w->minRange) return 11;
    const Angle b = AngleBearingAbs(owner->orientation, owner->position, target->position);
    if (bearing) *bearing = b;
    if (b > w->maxOffBoresight) return 3;
    const int32_t los = ObjectLineOfSight(owner, target);
    if (lineOfSight) *lineOfSight = los;
    if (flag) *flag = 1;
    return los ? 0 : 4;
}
