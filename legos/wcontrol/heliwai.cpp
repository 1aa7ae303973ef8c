// The decision side of the helicopter weapon control for the computer's
// fliers: when the wingman and the AI helicopters attack, with which station,
// whether the target lies in the weapon's envelope, the door guns of the
// transports, and a jet's attack pass.
#include <cstdio>
#include <cstdlib>

#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/missname.h"
#include "god/objacc.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/objects.h"
#include "sound/sound.h"
#include "sound/speech.h"

namespace {

// Each update, a wingman or AI helicopter waits until its engagement clock has passed the attack
// delay. It then takes its target, has heliwcon_ChooseStation pick a station, and tests
// heliwcon_InEnvelope and heliwcon_LineOfFireClear before it fires. The clock is the shared brake:
// ending a burst, finishing a salvo, changing station or losing the target sets it to zero, so the
// full delay runs again. Door guns work apart from this, with heliwcon_DoorGunTrack fixing an aim
// and raising gunTrigger, and heliwcon_DoorGunFire spending the burst over the next frames. Jets
// skip the clock and attack once, latched by the status field.
constexpr Fixed kOne = kFixOne;
constexpr Angle kDegree = kAnglePerDegree;
constexpr int32_t kNear = 128000;
constexpr int32_t kFar = 192000;
// One unit below kNear, because heliwcon_DoorGunTrack tests with "greater than": a target at
// exactly 128000 is already too far.
constexpr int32_t kDoorGunReach = 127999;
constexpr int32_t kStateGone = 6;
constexpr int32_t kFireControlDoorGuns = 3;

bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

bool Flier(const WorldObject* o) {
    return o && (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN || o->kind == KIND_HELI || o->kind == KIND_JET);
}

// A station or weapon type out of range yields table entry 0, so callers can use the result
// without a null test.
const WeaponType* TypeAt(const HeliWeaponControl* s, int32_t i) {
    if (i < 0 || i >= 8) return &aTypeWeapon[0];
    const uint8_t t = s->stations[i].weaponType;
    return t < kWeaponTypeCount ? &aTypeWeapon[t] : &aTypeWeapon[0];
}

bool Loaded(const WeaponStation& st) { return st.primaryAmmo > 0 || st.mirrorAmmo > 0; }

HeliMovementFields* MovementOf(const WorldObject* o) {
    HeliSlot* h = HeliSlotOf(o);
    return h ? h->movement : nullptr;
}

// Only owners that are not friendly go through the enemy quality setting; friendly helicopters
// keep their own skill number.
int32_t MappedSkill(const WorldObject* o, int32_t skill) {
    return o->side != SIDE_FRIENDLY ? wcon_EnemyQualitySkill(skill) : skill;
}

int32_t RawSkill(const WorldObject* o) {
    if (HeliMovementFields* m = MovementOf(o)) return m->AISkill;
    return 0;
}

// A raw draw shifted right by 8 below `chance` (0..127).
bool Chance(int32_t chance) { return (DebugRandom(0, __FILE__, __LINE__) >> 8) < chance; }

// Scales a per-second rate by the 16.16 frame time, in 64 bits so the product can't overflow. A
// rate of 20 with a frame of 6554 (a tenth of a second) gives 2.
int32_t PerFrame(int32_t perSecond) { return static_cast<int32_t>((static_cast<int64_t>(perSecond) * FrameTime) >> 16); }

void DropAttack(HeliWeaponControl* s, WorldObject* o) {
    Object_SetTarget(o, nullptr);
    s->burstTime = s->engagementClock = 0;
    s->salvoRemaining = 0;
    helimcon_SetTurnDirection(o, 0);
}

void EndBurst(HeliWeaponControl* s) {
    s->burstTime = 0;
    s->gunTrigger = 0;
}

void HelicopterAttack(HeliWeaponControl* s, WorldObject* o) {
    const int32_t skill = MappedSkill(o, RawSkill(o));
    HeliMovementFields* m = MovementOf(o);
    const bool wingman = o->kind == KIND_WINGMAN;
    bool mayFire = !GmstHoldFlag;
    // Evasion blocks firing at every skill. From mapped skill 1 the wait also starts over, and
    // from 2 the target is given up as well.
    if (helimcon_IsEvading(o)) {
        mayFire = false;
        if (skill >= 1) s->engagementClock = 0;
        if (skill >= 2) Object_SetTarget(o, nullptr);
    }
    // Done before the clock test, so the movement control's phase follows the authorisation even
    // while the attack is still waiting.
    if (wingman && s->launchMode == 1 && m) m->attackPhase = s->releaseAuthorised ? 0 : 1;
    Fixed delay = s->attackDelay;
    // An enemy with an attackDelay of 4 seconds and EnemyQuality 2 waits 4 + 4 = 8 seconds before
    // it may attack.
    if (o->side != SIDE_FRIENDLY) delay += 2 * kOne * Settings.EnemyQuality;
    if (s->engagementClock <= delay) return;

    WorldObject* t = Object_GetTarget(o, 1, -1);
    if (wingman) {
        s->launchMode = 0;
        // A wingman with neither an attack order nor a target of its own from wmanmcon_GetTarget
        // holds fire, even if the object has a target set.
        if (m && m->attackOrdered == 0 && !wmanmcon_GetTarget(o)) mayFire = false;
    }
    if (!Live(t) || t->state == kStateGone) {
        DropAttack(s, o);
        return;
    }
    // With GmstHoldFlag set, mayFire started false and can turn true only here: the target must be
    // the player, the random draw must succeed, and the player must be on the enemy side of the
    // front line.
    if (GmstHoldFlag && t->kind == KIND_PLAYER && Chance(PerFrame(20)))
        mayFire = FrontLineSide(t->position) == kFrontLineEnemy;
    if (!mayFire) {
        s->engagementClock = s->burstTime = 0;
        return;
    }
    const bool outOfOrdnance = heliwcon_ChooseStation(s, t);
    const int32_t kind = TypeAt(s, s->currentStation)->weaponKind;
    const bool gun = s->currentStation == 0;
    const bool flier = Flier(t);
    // A passed distance test has already set the turn direction to 1, so the branches below set it
    // back to 0 when the attack is blocked or finished.
    if (heliwcon_InEnvelope(s, t, skill)) {
        if (m && !heliwcon_LineOfFireClear(m, t)) {
            helimcon_SetTurnDirection(o, 0);
        } else if (!gun) {
            // A weapon of another kind than 1 uses up the authorisation with one attempt. Kind 1
            // keeps it, because the salvo of 8 is spread over many frames, and restarts the clock
            // only when salvoRemaining is back at 0.
            if (s->releaseAuthorised) {
                s->salvoSize = 8;
                heliwcon_FireStation(s, t);
                if (kind != 1) {
                    s->releaseAuthorised = 0;
                    s->engagementClock = 0;
                } else if (s->salvoRemaining == 0) {
                    s->engagementClock = 0;
                    helimcon_SetTurnDirection(o, 0);
                }
                s->burstTime = 0;
            }
        } else if (flier || damg_ArmourClass(t) < 2) {
            // A true result means the gun could be aimed, not that a round left it in this frame.
            // The burst lasts up to one second against fliers and three against ground targets.
            if (heliwcon_FireGun(s, skill)) {
                s->burstTime += FrameTime;
                if (s->burstTime > (flier ? kOne : 3 * kOne)) {
                    s->engagementClock = s->burstTime = 0;
                    helimcon_SetTurnDirection(o, 0);
                }
            } else {
                // Losing the aim ends the burst but leaves the clock alone, so firing can resume
                // in the next frame without a new delay.
                s->burstTime = 0;
            }
        }
    }
    if (outOfOrdnance && !wingman && m) m->badlyDamaged = 1;
    // The gun is not fired at armour class 2 or above, so keeping such a target with only the gun
    // selected would lead to no shot.
    if (s->currentStation == 0 && damg_ArmourClass(t) >= 2) DropAttack(s, o);
}

void JetAttackPass(HeliWeaponControl* s, WorldObject* o) {
    // The status field is a one-shot latch here: the pass runs only while it is 0 and then sets it
    // to 1.
    if (s->status != 0) return;
    const WeaponStation& st = s->stations[s->currentStation >= 0 && s->currentStation < 8 ? s->currentStation : 0];
    // Checked before the launch, while the last round is still counted. Mission type 0 plays
    // "air1wnch", type 1 "air2wnch" and the others "air3wnch".
    if (Loaded(st) && st.primaryAmmo + st.mirrorAmmo == 1 && o->side == SIDE_FRIENDLY) {
        const int32_t type = GetMissionType();
        char name[16];
        std::snprintf(name, sizeof name, "air%dwnch", type == 0 ? 1 : (type == 1 ? 2 : 3));
        SpeechPlay(name, 30);
    }
    heliwcon_FireStation(s, Object_GetTarget(o, 1, -1));
    s->status = 1;
}

HeliWeaponControl* AttackSlot(const WorldObject* o) {
    if (!o || (o->kind != KIND_WINGMAN && o->kind != KIND_HELI)) return nullptr;
    return HeliWeaponsOf(o);
}

}  // namespace

void heliwcon_AiUpdate(HeliWeaponControl* s) {
    WorldObject* o = s->link.owner;
    if (o->kind == KIND_JET) {
        JetAttackPass(s, o);
    } else if (o->kind == KIND_WINGMAN || o->kind == KIND_HELI) {
        HelicopterAttack(s, o);
        // gunTrigger is raised by heliwcon_DoorGunTrack; the burst then runs on here each frame
        // until heliwcon_DoorGunFire clears it.
        if (s->gunTrigger) heliwcon_DoorGunFire(s);
    }
    s->holdFire = 0;
}

// Returns true when no loaded station beyond the gun was found. Under GmstHoldFlag the search is
// skipped, leaving the gun selected and the result true.
bool heliwcon_ChooseStation(HeliWeaponControl* s, const WorldObject* t) {
    WorldObject* o = s->link.owner;
    int32_t choice = 0;
    bool result = true;
    if (!GmstHoldFlag) {
        int32_t alternative = 0;
        const bool flier = Flier(t);
        for (int32_t i = 1; i < s->stationCount && i < 8; ++i) {
            if (!Loaded(s->stations[i])) continue;
            result = false;
            const WeaponType* w = TypeAt(s, i);
            // Against fliers the first loaded station of target class 0 or 1 wins. Against ground
            // targets later guided stations replace earlier ones until a rocket station is known
            // as the alternative.
            if (flier) {
                if (w->targetClass == 0 || w->targetClass == 1) {
                    choice = i;
                    break;
                }
                if (w->weaponKind == 1) alternative = i;
            } else if (w->targetClass >= 2 && w->targetClass <= 4) {
                if (w->weaponKind == 1) {
                    alternative = i;
                } else {
                    choice = i;
                    if (alternative) break;
                }
            }
        }
        const int32_t d = VecDistance2D(o->position, t->position);
        // heliwcon_FireGun empties the primary count first, so the mirror count alone shows
        // whether the gun still has rounds.
        const bool gunLoaded = s->stations[0].mirrorAmmo > 0;
        if (flier) {
            if (d <= kNear) choice = gunLoaded ? 0 : alternative;
        } else {
            int32_t c = damg_ArmourClass(t);
            const WeaponType* g = TypeAt(s, 0);
            if (choice == 0 && c > 0) choice = alternative;
            // A gun with enough effect treats light armour as none at close range. With class 2, a
            // distance of 100000 and effect[5] at 35, c becomes 0 and the gun is chosen.
            if (d <= kNear && gunLoaded && ((c == 1 && g->effect[4] >= 30) || (c == 2 && g->effect[5] >= 30))) c = 0;
            if (c == 0) {
                if (d <= kFar) choice = alternative;
                if (d <= kNear && gunLoaded) choice = 0;
            } else if (c == 1) {
                if (d <= kFar && alternative) choice = alternative;
                else if (d <= kNear && gunLoaded) choice = 0;
            } else if (d < Object_GetWeaponMinRange(o) && alternative) {
                choice = alternative;
            }
        }
    }
    // A change of station costs a fresh delay; keeping the same one leaves the clock running, so
    // calling this every frame does no harm.
    if (choice != s->currentStation) {
        s->currentStation = static_cast<int16_t>(choice);
        s->engagementClock = s->burstTime = 0;
    }
    return result;
}

int32_t heliwcon_InEnvelope(HeliWeaponControl* s, const WorldObject* t, int32_t skill) {
    WorldObject* o = s->link.owner;
    const WeaponType* w = TypeAt(s, s->currentStation);
    int32_t range = w->maxRange;
    // A higher skill number has to come closer: with a maximum range of 128000, skill 2 fires from
    // within 64000 and skill 3 from within 32000.
    if (w->weaponKind == 0 || w->weaponKind == 1) {
        if (skill == 2) range /= 2;
        else if (skill >= 3) range /= 4;
    }
    const int32_t dx = std::abs(t->position.x - o->position.x), dy = std::abs(t->position.y - o->position.y);
    if (dx >= range || dy >= range) return 0;
    const int32_t d = VecLength(dx, dy, 0);
    if (d >= range || d <= w->minRange) return 0;
    // Set as soon as the distance fits, even if the nose tests below fail, because the helicopter
    // has to turn in before they can pass.
    helimcon_SetTurnDirection(o, 1);
    const Angle five = 5 * kDegree;
    if (s->currentStation == 0) return 1;
    if (w->weaponKind == 1) return mislmcon_OffBoresight(o, t) < five ? 1 : 0;
    const auto pitch = static_cast<int32_t>(o->orientation.pitch);
    const auto two = static_cast<int32_t>(2 * kDegree);
    if (Flier(t)) return pitch < two && mislmcon_OffBoresight(o, t) < five ? 1 : 0;
    // Positive pitch is nose down, so this permits up to 2 degrees down and, upward, the weapon's
    // own limit. Negating in 64 bits keeps a large unsigned angle from wrapping.
    const int64_t up = -static_cast<int64_t>(w->maxOffBoresight);
    if (!(pitch > up && pitch < two)) return 0;
    return AngleAbs(helimcon_TargetBearing(o)) < five ? 1 : 0;
}

int32_t heliwcon_LineOfFireClear(const HeliMovementFields* m, const WorldObject* t) {
    if (!m || !Live(m->partner) || !Live(t) || m->formationDistance >= kNear) return 1;
    // The partner covers a half-angle given by its radius over its distance: a radius equal to the
    // distance would need 45 degrees between partner and target.
    const Angle apart = AngleAbs(m->targetBearing - m->formationBearing);
    return apart >= AngleFromXY(Object_GetRadius(m->partner), m->formationDistance) ? 1 : 0;
}

int32_t heliwcon_HasDoorGuns(const WorldObject* o) {
    if (!o || o->kind != KIND_HELI) return 0;
    const HeliWeaponControl* s = HeliWeaponsOf(o);
    return s && s->fireControlKind == kFireControlDoorGuns ? 1 : 0;
}

void heliwcon_DoorGunTrack(WorldObject* o, WorldObject* t) {
    if (!heliwcon_HasDoorGuns(o) || !Live(t)) return;
    HeliWeaponControl* s = HeliWeaponsOf(o);
    // A running burst is never re-aimed, so all its rounds follow the heading taken at its start.
    if (s->gunTrigger || VecDistance2D(o->position, t->position) > kDoorGunReach) return;
    s->gunAim = wcon_BallisticAim(o->orientation, o->position, t, TypeAt(s, 0)->effect[9]);
    const Angle side = AngleAbs(s->gunAim.heading - o->orientation.heading);
    if (side >= 45 * kDegree && side <= 110 * kDegree) {
        s->burstTime = 0;
        s->gunTrigger = 1;
    }
}

void heliwcon_DoorGunFire(HeliWeaponControl* s) {
    WorldObject* o = s->link.owner;
    WeaponStation& gun = s->stations[0];
    const WeaponType* w = TypeAt(s, 0);
    // The unsigned difference wraps, so a target 90 degrees toward +x gives 90 and uses the
    // primary gun, while one 90 degrees to the other side gives 270 and uses the mirror gun.
    const bool primary = s->gunAim.heading - o->orientation.heading < kAngle180;
    int32_t& ammo = primary ? gun.primaryAmmo : gun.mirrorAmmo;
    if (ammo <= 0) {
        EndBurst(s);
        return;
    }
    FixVector mount = gun.mountOffset;
    if (!primary) mount.x = -mount.x;
    // Fractions of a shot carry over between frames. At 10 shots a second and a frame of 1/16
    // second, the sum is 0.625, then 1.25: one shot, with 0.25 kept.
    s->gunShotFraction += FixMul(FrameTime, w->rateOfFire);
    const int32_t n = s->gunShotFraction >> 16;
    s->gunShotFraction &= 0xFFFF;
    if (n > 0) {
        const FixVector muzzle = VecAdd(o->position, VecBodyToWorld(mount, o->orientation));
        if (SpawnTracer(w, muzzle, s->gunAim.heading, s->gunAim.pitch, s->gunAim.roll, o, n)) {
            if (ammo >= n) ammo -= n;
            SoundPlay(13, o, 0, 0, 0);
        }
    }
    s->burstTime += FrameTime;
    if (s->burstTime > kOne / 2) EndBurst(s);
}

int32_t heliwcon_WingmanCannotEngage(const WorldObject* o, const WorldObject* t) {
    if (!o || o->kind != KIND_WINGMAN || !Live(t)) return 0;
    HeliWeaponControl* s = HeliWeaponsOf(o);
    if (!s) return 0;
    // This question has side effects: the choice may change the selected station and restart the
    // engagement clock.
    heliwcon_ChooseStation(s, t);
    if (!Flier(t) && damg_ArmourClass(t) == 2) return s->currentStation == 0 ? 1 : 0;
    return Loaded(s->stations[s->currentStation]) ? 0 : 1;
}

int32_t heliwcon_ReleaseWithheld(const WorldObject* o) {
    const HeliWeaponControl* s = AttackSlot(o);
    return s && s->releaseAuthorised == 0 ? 1 : 0;
}

void heliwcon_AbortAttack(WorldObject* o) {
    if (HeliWeaponControl* s = AttackSlot(o)) {
        // Unlike DropAttack, this keeps the target and the turn direction, so the attack can build
        // up again after the delay.
        s->burstTime = s->engagementClock = 0;
        s->salvoRemaining = 0;
    }
}
