// Missile flight and guidance: the seeker that keeps, loses or finds a
// target, the miss roll, the three steering laws, the motor, ballistic
// flight, and the warnings a guided missile raises in its target.
#include "legos/mcontrol/mislmcon.h"

#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/typetabs.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "render/pnvs.h"
#include "sound/speech.h"

namespace {

// mislmcon_Create fills only the first kWeaponTypeCount slots with templates. A slotIndex of -1
// marks a free slot.
MissileGuidance g_slots[kMissileGuidanceSlots];

constexpr Fixed kOne = kFixOne;
constexpr Fixed kHalfSecond = 0x8000;
constexpr Angle kDegree = kAnglePerDegree;
constexpr Angle kVertical = kAngle180;           // mountElevation of a vertical launcher
// Pitch grows downwards, so nose-up angles wrap to the top of the unsigned range.
constexpr Angle kLoftLock = 0xFA4FA400u;         // 8 degrees nose up
constexpr Angle kLoftSearch = 0xF5555460u;       // 15 degrees nose up
constexpr Angle kSearchDive = 0x38E38E0u;        // 5 degrees nose down
constexpr Angle kDive20 = 20 * kDegree;
constexpr Angle kDive40 = 40 * kDegree;

// Step decides by these values: kGuided steers, kMissed flies on ballistically, and the rest
// delete the missile in that same step. Exceptions are weapon kind 1, which is ballistic whatever
// its status, and kind 10, which keeps thrusting until kMotorOut.
enum Status : uint8_t {
    kGuided = 0,
    kTargetLost = 1,
    kOutOfField = 3,
    kMissed = 5,
    kMotorOut = 6,
    kGuideGone = 8,
    kSensorChanged = 9,
};

int32_t Roll() { return DebugRandom(0, __FILE__, __LINE__) >> 8; }

bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

// A slot without a weapon counts as kind 1, the kind that runs no seeker.
int32_t ClassOf(const MissileGuidance* m) { return m->weapon ? m->weapon->weaponKind : 1; }

bool Infrared(int32_t k) { return k == 2 || k == 3; }
bool Radar(int32_t k) { return k == 4 || k == 5; }

PlayerDetection* PlayerSensors(const WorldObject* launcher) {
    PlayerSlot* s = PlayerSlotOf(launcher);
    return s ? s->detection : nullptr;
}

// Returns -1 both for no zone and for a launcher without a cockpit.
int32_t CockpitZone(const WorldObject* player) {
    const PlayerCockpit* c = PlayerCockpitOf(player);
    return c ? c->pfzSelection : -1;
}

// The player lets the crew answer a missile: any cockpit mode but the first,
// or the jammers' automatic switch-off.
bool CrewAnswers(WorldObject* player) {
    const PlayerCockpit* c = PlayerCockpitOf(player);
    const HeliWeaponControl* w = HeliWeaponsOf(player);
    return (c && c->cockpitMode != 0) || (w && w->jammerAutoOff);
}

// Index 0 is the infrared warning and 1 the radar warning, as Warn uses them.
void WarnCockpit(WorldObject* player, int which) {
    if (PlayerCockpit* c = PlayerCockpitOf(player)) c->missileWarning[which] = 1;
}

// Aims at the middle of the bounding box rather than at the object's origin.
FixVector TargetPoint(const WorldObject* t) {
    FixVector p = t->position;
    p.z += Object_GetBoxCentreZ(t);
    return p;
}

// The comparison is signed, so that left turns and nose-up angles, which are large unsigned
// values, are limited as well.
Angle Clamp(Angle a, Angle limit) {
    const auto s = static_cast<int32_t>(a), l = static_cast<int32_t>(limit);
    if (s > l) return limit;
    if (s < -l) return 0u - limit;
    return a;
}

// ---------------------------------------------------------------- lock rules

bool LockValid(const MissileGuidance* m, const WorldObject* o) {
    // Checks whether the player's own sensors still hold the object. A launcher without player
    // detection cannot hold a lock, and a list index out of range means that the object is not
    // listed.
    if (!o || o->kind == KIND_FREE || o->state == STATE_DEAD) return false;
    const PlayerDetection* d = PlayerSensors(m->launcher);
    if (!d) return false;
    // With the radar as sensor, or a zone selected at launch, the radar list of 256 entries
    // decides; otherwise the gunner's list of 64 contacts does. Kind 6 gets the wider choice of
    // field here, through fcrHalfField.
    if (Object_GetSensorMode(m->launcher) == 1 || m->zoneSelection != -1) {
        const int32_t i = o->radarListIndex;
        if (i < 0 || i > 255) return false;
        const RadarTarget& e = apTargetsKestrin[i];
        const Angle field = ClassOf(m) == 6 ? d->fcrHalfField : d->tadsHalfField;
        return e.lineOfSight != 0 && AngleAbs(e.bearing) < field;
    }
    const int32_t i = o->contactListIndex;
    if (i < 0 || i > 63) return false;
    const CPGContact& e = d->cpg[i];
    return e.lineOfSight != 0 && AngleAbs(e.bearing) < d->tadsHalfField;
}

void SetAimPoint(MissileGuidance* m, const WorldObject* t) {
    if (!Live(t)) {
        m->aimPoint = FixVector{0, 0, 0};
        return;
    }
    FixVector p = t->position;
    // If the radar has lost sight of the target, the position held in its list is used in place of
    // the true one.
    if (Object_GetSensorMode(m->launcher) == 1 && t->radarListIndex >= 0 && t->radarListIndex <= 255 &&
        apTargetsKestrin[t->radarListIndex].lineOfSight == 0)
        p = apTargetsKestrin[t->radarListIndex].position;
    // The roll counts in steps of 128 units (1 m) and 64 m are taken off, so a roll of 64 leaves
    // the coordinate as it is and a roll of 0 moves it by -64 m.
    p.x += Roll() * 128 - 8192;
    p.y += Roll() * 128 - 8192;
    m->aimPoint = p;
}

// Launch mode 1 gives guidance mode 3 without a radar target, 4 with one, and 5 with one and a
// selected zone (not for kind 7). Otherwise the missile starts locked on, in mode 2 for kind 6
// with radar and zone, or else in mode 1.
void SetLaunchMode(MissileGuidance* m) {
    const int32_t k = ClassOf(m);
    const int32_t launchMode = Object_GetLaunchMode(m->launcher);
    const bool radar = Object_GetSensorMode(m->launcher) == 1;
    const int32_t zone = CockpitZone(m->launcher);
    const bool target = m->target != nullptr;
    if (launchMode == 1) {
        if (k == 7) m->guidanceMode = (target && radar) ? 4 : 3;
        else m->guidanceMode = (target && radar) ? (zone != -1 ? 5 : 4) : 3;
    } else {
        m->guidanceMode = (k == 6 && radar && zone != -1) ? 2 : 1;
    }
    // Zone and list entry are noted here because TrackHellfire compares them later. The target is
    // taken again from the zone list before the aim point is set, since the aim point depends on
    // it.
    if (m->guidanceMode == 2 || m->guidanceMode == 5) {
        m->zoneSelection = zone;
        m->target = Object_GetTarget(m->launcher, 6, m->listIndex);
    }
    if (m->guidanceMode == 4 || m->guidanceMode == 5) SetAimPoint(m, m->target);
}

// ---------------------------------------------------------------- seeker

void IncomingMissileView(MissileGuidance* m, WorldObject* t) {
    // The view follows one missile at a time: trackedMissile stays at -1 until a missile claims it
    // at the end of this function.
    if (!View.IncomingMissileCam || View.trackedMissile != -1 || t->kind != KIND_PLAYER) return;
    if (m->targetDistance > View.IncomingMissileRange) return;
    WorldObject* missile = m->link.owner;
    MissileSlot* ms = MissileSlotOf(missile);
    if (!ms) return;
    const int32_t number = static_cast<int32_t>(ms - MissileSlots);
    if (number < 0 || number >= kMissileSlots) return;
    PNVS_FollowView(12);
    const FixVector e = Object_GetExtents(t);
    View.objectSize = e.x > e.y ? e.x : e.y;
    View.position = t->position;
    View.angles = FixAngles{t->orientation.heading, 0, 0};
    View.zoomExponent = (View.zoomMinimum + View.zoomMaximum) / 2;
    // The camera base is a quarter of the target's larger horizontal extent, cut to the limit when
    // one is set.
    int32_t base = View.objectSize / 4;
    if (View.baseLimit > 0 && base > View.baseLimit) base = View.baseLimit;
    View.baseDistance = base;
    View.offset = FixVector{0, -base, 0};
    View.angleOffset = FixAngles{0, 0, 0};
    if (View.view <= 7) View.savedSpeech = 1;
    View.view = 12;
    View.timer = 0;
    View.followed = missile;
    View.trackedMissile = number;
}

// Returns the target for this seeker run, or null when it is lost. An off-boresight angle worked
// out here goes back through b and measured, so that TrackTarget does not compute it a second
// time.
WorldObject* TrackHellfire(MissileGuidance* m, WorldObject* t, Angle* b, bool* measured) {
    WorldObject* l = m->launcher;
    if (!Live(l)) {
        m->status = kGuideGone;
        return nullptr;
    }
    // For other launchers the missile goes to whatever live target the launcher holds now. If
    // there is none it keeps its old target, or in the terminal phase gives it up and starts the 3
    // s timer.
    if (l->kind != KIND_PLAYER) {
        WorldObject* c = Object_GetTarget(l, 1, -1);
        if (Live(c)) return c;
        if (m->terminal) {
            if (m->target) m->searchTimer = 3 * kOne;
            return nullptr;
        }
        return m->target;
    }
    const int32_t zone = CockpitZone(l);
    switch (m->guidanceMode) {
    case 1:
        // The player's present target is asked for on each run, so the missile follows a change of
        // target. After a loss outside the terminal phase it coasts for up to 3 s, and a valid
        // lock within that time takes it up again.
        t = Object_GetTarget(l, 1, -1);
        if (!LockValid(m, t)) {
            t = nullptr;
            if (m->target && !m->terminal) m->searchTimer = 3 * kOne;
        }
        break;
    case 2:
        // The lock belongs to one zone and one list entry; if either differs from the launch,
        // guidance ends.
        if (zone == m->zoneSelection && Object_GetTarget(l, 6, m->listIndex) == m->target) {
            if (!LockValid(m, t)) {
                t = nullptr;
                if (m->target && !m->terminal) m->searchTimer = 3 * kOne;
            }
        } else {
            m->status = kSensorChanged;
            t = nullptr;
        }
        break;
    case 5:
        // Until the terminal phase the missile flies to the stored aim point without a lock. Then
        // a valid lock inside the seeker's field turns mode 5 into mode 2; without one it
        // continues to the aim point.
        if (!m->terminal) break;
        if (zone == m->zoneSelection && Object_GetTarget(l, 6, m->listIndex) == m->target &&
            LockValid(m, m->target)) {
            *b = mislmcon_OffBoresight(m->link.owner, m->target);
            *measured = true;
            if (*b < m->weapon->maxOffBoresight) {
                m->status = kGuided;
                m->guidanceMode = 2;
                break;
            }
        }
        m->status = kGuided;
        t = m->target;
        break;
    case 3:
    case 4: {
        // Modes 3 and 4 wait for the terminal phase as well, but take any valid target the
        // launcher holds and go on in mode 1.
        if (m->terminal) {
            WorldObject* c = Object_GetTarget(l, 1, -1);
            if (LockValid(m, c)) {
                *b = mislmcon_OffBoresight(m->link.owner, c);
                *measured = true;
                if (*b < m->weapon->maxOffBoresight) {
                    m->status = kGuided;
                    m->guidanceMode = 1;
                    t = c;
                    break;
                }
            }
        }
        m->status = kGuided;
        t = m->target;
        break;
    }
    default:
        break;
    }
    // Against aircraft a lost lock ends guidance at once, with no use made of the 3 s timer.
    if ((m->guidanceMode == 1 || m->guidanceMode == 2) && helimcon_IsAircraft(m->target) && !t)
        m->status = kTargetLost;
    return t;
}

// First applies the rules of the weapon kind, then the checks common to all: target alive, inside
// the seeker's field, and time left to search. The result replaces the missile's target in
// RunSeeker.
WorldObject* TrackTarget(MissileGuidance* m) {
    WorldObject* t = m->target;
    const int32_t k = ClassOf(m);
    Angle b = 0;
    bool measured = false;
    WorldObject* sp = m->spotter;
    switch (k) {
    case 4:
        // Kind 4 needs its spotter's lock until it is within 2000 m (256000 units) and has flown
        // twice the salvo interval; from then on it keeps the target without the spotter.
        if (!m->terminal && 2 * m->weapon->salvoInterval < m->flightTime && m->targetDistance < 256000)
            m->terminal = 1;
        if (!m->terminal) {
            if (!Live(sp)) {
                m->status = kGuideGone;
                t = nullptr;
            } else {
                t = Object_GetTarget(sp, 4, -1);
                if (!Live(t) || !gobjdtct_IsLocked(sp)) t = nullptr;
                // Allows one second for the spotter to get its lock back before the missile is
                // given up.
                if (!t && m->target) m->searchTimer = kOne;
            }
        }
        break;
    case 5:
        if (!Live(sp)) {
            m->status = kGuideGone;
            t = nullptr;
        } else {
            WorldObject* c = Object_GetTarget(sp, 5, -1);
            if (c == m->target) {
                if (Object_GetDetectState(sp) != 3) {
                    m->status = kTargetLost;
                    t = nullptr;
                }
            } else if (!m->target || m->target->kind != KIND_COUNTERMEASURE) {
                m->status = kSensorChanged;
                t = nullptr;
            }
        }
        break;
    case 6:
    case 7:
        t = TrackHellfire(m, t, &b, &measured);
        break;
    case 8:
        if (!Live(m->launcher)) {
            m->status = kGuideGone;
            t = nullptr;
        } else if (Object_GetTarget(m->launcher, 8, -1) != m->target) {
            m->status = kSensorChanged;
            t = nullptr;
        }
        break;
    default:
        break;
    }
    WorldObject* self = m->link.owner;
    if (t) {
        // Kind 2 gets one second to look for another source when its target dies or leaves the
        // field; the other kinds give up.
        if (t->kind == KIND_FREE || t->state == STATE_DEAD) {
            if (k == 2) m->searchTimer = kOne;
            else m->status = kTargetLost;
            t = nullptr;
        } else if (m->guidanceMode == 1 || m->guidanceMode == 2) {
            if (!measured) b = mislmcon_OffBoresight(self, t);
            if (b > m->weapon->maxOffBoresight) {
                if (k == 2) m->searchTimer = kOne;
                else m->status = kOutOfField;
                t = nullptr;
            }
        } else if (AngleAbs(AngleBearingTo(self->orientation, self->position, t->position)) > kAngle90) {
            t = nullptr;
            m->status = kOutOfField;
        }
    }
    // Guidance mode 3 may fly without a target, so it is not marked as lost.
    if (!t && m->searchTimer <= 0 && m->guidanceMode != 3) m->status = kTargetLost;
    if (t && m->status == kGuided) IncomingMissileView(m, t);
    return t;
}

// Infrared kinds take the strongest signature above 5, kind 10 the nearest ground object that is
// detecting. Other kinds cannot find a target on their own.
WorldObject* SeekTarget(MissileGuidance* m) {
    const int32_t k = ClassOf(m);
    if (!Infrared(k) && k != 10) return nullptr;
    WorldObject* self = m->link.owner;
    const int32_t range = m->weapon->maxRange;
    WorldObject* best = nullptr;
    int32_t bestValue = k == 10 ? 0x7FFFFFFF : 5;
    for (int32_t i = 0; i < kObjectSlots; ++i) {
        WorldObject* c = &ObjectList[i];
        if (c == self || c->kind == KIND_FREE || c->state == STATE_DEAD) continue;
        if (Infrared(k)) {
            if (c->kind != KIND_PLAYER && c->kind != KIND_WINGMAN && c->kind != KIND_HELI && c->kind != KIND_JET &&
                c->kind != KIND_COUNTERMEASURE)
                continue;
        } else if ((c->kind != KIND_SGOB && c->kind != KIND_MGOB) || !Object_IsDetecting(c)) {
            continue;
        }
        const int32_t dx = c->position.x - self->position.x, dy = c->position.y - self->position.y;
        // The box test discards distant objects before a length is computed for them.
        if (FixAbs(dx) >= range || FixAbs(dy) >= range) continue;
        const int32_t d = VecLength(dx, dy, c->position.z - self->position.z);
        if (d >= range) continue;
        const int32_t value = Infrared(k) ? Object_SignatureStrength(c, d, k) : d;
        if (Infrared(k) ? value <= bestValue : value >= bestValue) continue;
        if (mislmcon_OffBoresight(self, c) >= m->weapon->maxOffBoresight) continue;
        if (!ObjectLineOfSight(self, c)) continue;
        best = c;
        bestValue = value;
    }
    return best;
}

// ---------------------------------------------------------------- warnings

void Warn(MissileGuidance* m, WorldObject* t) {
    // The ranges are world units: 448000 is 3500 m, 256000 is 2000 m, 128000 is 1000 m and 64000
    // is 500 m. RunSeeker calls this on each run with a live target, so warnings are renewed while
    // the missile closes in.
    const int32_t k = ClassOf(m);
    const int32_t d = m->targetDistance;
    WorldObject* self = m->link.owner;
    const bool helicopter = t->kind == KIND_WINGMAN || t->kind == KIND_HELI;
    if (Infrared(k)) {
        if (t->kind == KIND_PLAYER && d < 448000) {
            // Only the countermeasures depend on CrewAnswers; the cockpit warning is raised either
            // way.
            if (CrewAnswers(t)) {
                heliwcon_JammerOn(t, k);
                heliwcon_RequestDecoy(t, k);
            }
            WarnCockpit(t, 0);
            const int32_t a = mislmcon_Aspect(t, self->position.x, self->position.y, self->position.z);
            // The flag belongs to the missile, so its call is spoken once although this code runs
            // repeatedly.
            if (!m->evadeCalled && a != 1 && a != 5) {
                SpeechPlay("cpg2evad", 30);
                m->evadeCalled = 1;
            }
        } else if (helicopter && d < 128000) {
            const int32_t a = mislmcon_Aspect(t, self->position.x, self->position.y, self->position.z);
            if (a != 1 && a != 5) {
                helimcon_Evade(t, m->launcher);
                heliwcon_JammerOn(t, k);
                heliwcon_RequestDecoy(t, k);
            }
        } else if (t->kind == KIND_JET && d < 128000) {
            heliwcon_JammerOn(t, k);
            heliwcon_RequestDecoy(t, k);
        }
    } else if (Radar(k)) {
        if (t->kind == KIND_PLAYER && d < 448000) {
            if (CrewAnswers(t)) {
                // With the realistic setting the jammer answers only a missile at aspect 0, while
                // the decoy is requested in any case.
                const bool silent = Settings.RealisticRWR &&
                                    mislmcon_Aspect(t, self->position.x, self->position.y, self->position.z) != 0;
                if (!silent) heliwcon_JammerOn(t, k);
                heliwcon_RequestDecoy(t, k);
            }
            WarnCockpit(t, 1);
            if (!m->evadeCalled) {
                SpeechPlay("cpg2evad", 30);
                m->evadeCalled = 1;
            }
        } else if (helicopter && d < 256000) {
            helimcon_Evade(t, m->launcher);
            heliwcon_JammerOn(t, k);
            heliwcon_RequestDecoy(t, k);
        } else if (t->kind == KIND_JET && d < 256000) {
            heliwcon_JammerOn(t, k);
            heliwcon_RequestDecoy(t, k);
        }
    } else if ((k == 6 || k == 7) && helicopter && d < 64000) {
        if (k == 6 || mislmcon_Aspect(t, self->position.x, self->position.y, self->position.z) == 0)
            helimcon_Evade(t, nullptr);
    }
}

void RunSeeker(MissileGuidance* m) {
    WorldObject* self = m->link.owner;
    m->target = TrackTarget(m);
    WorldObject* t = m->target;
    if (Live(t)) {
        m->targetDistance = VecDistance2D(self->position, t->position);
        // A missed missile raises no more warnings and gets no second roll.
        if (m->status == kMissed) return;
        Warn(m, t);
        // One roll per missile, inside 1000 m and when locked on, decides between hit and miss.
        // The chance uses a fixed reach rather than the present distance for the signature.
        if (!m->chanceRolled && (m->guidanceMode == 1 || m->guidanceMode == 2) && m->targetDistance < 128000) {
            const int32_t reach = Infrared(ClassOf(m)) ? 256000 : 2560000;
            const int32_t h = mislmcon_HitChance(t, self->position.x, self->position.y, self->position.z, reach,
                                                 m->weapon);
            // With a chance of 70, a roll of 71 misses. Against aircraft a weapon of target class
            // 4 then loses its target; the others keep it but fly on ballistically.
            if (Roll() > h) {
                if (m->weapon->targetClass == 4 && helimcon_IsAircraft(t)) {
                    m->status = kTargetLost;
                    m->target = nullptr;
                } else {
                    m->status = kMissed;
                }
            }
            m->chanceRolled = 1;
        }
        return;
    }
    m->target = nullptr;
    m->targetDistance = 0;
    // The timer is what keeps the search open. Each run may find a candidate, and a roll against
    // its hit chance decides whether the seeker takes it.
    if (m->searchTimer <= 0) return;
    WorldObject* c = SeekTarget(m);
    if (!Live(c)) return;
    m->targetDistance = VecDistance2D(self->position, c->position);
    if (Roll() < mislmcon_HitChance(c, self->position.x, self->position.y, self->position.z, m->targetDistance,
                                    m->weapon)) {
        m->target = c;
        m->status = kGuided;
    }
}

// ---------------------------------------------------------------- motion

void Steer(MissileGuidance* m, int law, Fixed dt) {
    WorldObject* self = m->link.owner;
    FixAngles& o = self->orientation;
    const WeaponType* w = m->weapon;
    // The missile flies straight until the salvo interval has passed. Then law 0 points at the
    // target, law 1 climbs and dives, and law 2 turns with the sight line. Each law sets dh and
    // dp, the wanted turns from the present nose direction.
    if (m->flightTime <= w->salvoInterval) return;
    Angle dh = 0, dp = 0;
    const bool vertical = w->mountElevation == kVertical && m->flightTime < kOne;
    WorldObject* t = m->target;
    if (Live(t)) {
        FixVector p = TargetPoint(t);
        if (law == 0) {
            dh = AngleBearingTo(o, self->position, p);
            dp = AngleElevationTo(o, self->position, p);
            m->targetDistance = VecDistance2D(self->position, p);
            // Beyond 500 m the nose is held one degree above the target, as a smaller pitch is
            // higher.
            if (m->targetDistance > 64000) dp -= kDegree;
        } else if (law == 1) {
            if (m->guidanceMode == 4 || m->guidanceMode == 5) p = m->aimPoint;
            const int32_t dist = VecLength(p.x - self->position.x, p.y - self->position.y, p.z - self->position.z);
            m->targetDistance = dist;
            dh = AngleBearingTo(o, self->position, p);
            dp = AngleElevationTo(o, self->position, p);
            const int32_t above = self->position.z - p.z;
            // The dive begins when the target is 20 degrees below the nose, or when the distance
            // is at most the height difference plus 400 m: from 300 m up, that is at 700 m. Modes
            // 3 to 5 use 40 degrees and 1000 m.
            if (m->flightTime >= 2 * w->salvoInterval && !m->terminal) {
                const bool dive = (m->guidanceMode == 1 || m->guidanceMode == 2)
                                      ? (dp >= kDive20 || above + 51200 >= dist)
                                      : (dp >= kDive40 || dist <= above + 128000);
                if (dive) m->terminal = 1;
            }
            // Before the dive the pitch holds a climb of 8 or 15 degrees, while the heading
            // already turns to the target.
            if (!m->terminal) {
                const Angle loft = (m->guidanceMode == 1 || m->guidanceMode == 2) ? kLoftLock : kLoftSearch;
                dp = loft - o.pitch;
            }
        } else {
            const FixVector d = VecSub(p, self->position);
            int32_t r = VecLength(d.x, d.y, d.z);
            m->targetDistance = r;
            // A lower limit on the range keeps the divisions below away from zero.
            if (r < 10) r = 10;
            const FixVector u{FixDivWide(static_cast<int64_t>(d.x) << 16, r),
                              FixDivWide(static_cast<int64_t>(d.y) << 16, r),
                              FixDivWide(static_cast<int64_t>(d.z) << 16, r)};
            // Object velocities are 16.16 and the missile's own are whole units per second, hence
            // the shifts.
            const FixVector tv = Object_GetVelocity(t);
            const FixVector vr{(tv.x >> 16) - m->velocity.x, (tv.y >> 16) - m->velocity.y,
                               (tv.z >> 16) - m->velocity.z};
            // u is 16.16 and vr whole units per second: the cross product over R
            // is the sight line's turn rate in radians per second (16.16).
            FixVector w3{FixMul(u.y, vr.z) - FixMul(u.z, vr.y), FixMul(u.z, vr.x) - FixMul(u.x, vr.z),
                         FixMul(u.x, vr.y) - FixMul(u.y, vr.x)};
            w3 = FixVector{FixDivWide(static_cast<int64_t>(w3.x) << 16, r),
                           FixDivWide(static_cast<int64_t>(w3.y) << 16, r),
                           FixDivWide(static_cast<int64_t>(w3.z) << 16, r)};
            // Turned into the missile's own axes, x is the pitch axis and z the heading axis.
            w3 = VecRotateYZ3(VecRotateXY3(w3, 0u - o.heading), 0u - o.pitch);
            // Proportional navigation: the nose turns three times as fast as the sight line.
            const Fixed gain = FixMul(3 * kOne, dt);
            // 102943 is a quarter turn in 16.16 radians, and 3754936 below is 57.2958, the degrees
            // in a radian.
            const auto limit = [](Fixed v) { return v > 102943 ? 102943 : (v < -102943 ? -102943 : v); };
            const Fixed wx = limit(FixMul(w3.x, gain)), wz = limit(FixMul(w3.z, gain));
            // The sight line's turn about the vertical is anticlockwise seen
            // from above, the heading clockwise: the nose follows it with -wz.
            dp = static_cast<Angle>(FixMul(static_cast<Fixed>(kDegree), FixMul(-wx, 3754936)));
            dh = static_cast<Angle>(FixMul(static_cast<Fixed>(kDegree), FixMul(-wz, 3754936)));
            // In the first second after a vertical launch the pitch goes straight for the target,
            // whatever the sight line does.
            if (vertical) dp = AngleElevationTo(o, self->position, p);
        }
    } else if (m->guidanceMode == 3) {
        // Without a target the missile climbs at 15 degrees for 4 s, then noses down until its
        // pitch reaches 20 degrees. Setting terminal is what lets TrackHellfire look for a target
        // in mode 3.
        if (m->flightTime < 4 * kOne) {
            dp = kLoftSearch - o.pitch;
        } else {
            m->terminal = 1;
            const Angle pitch = o.pitch;
            if (static_cast<int32_t>(pitch) < 0 || pitch < kDive20) dp = kSearchDive;
        }
    }
    // The largest turn for this step: turn rate in degrees times the step time, converted back to
    // an Angle.
    Angle e = static_cast<Angle>(
        FixMul(static_cast<Fixed>(kDegree), FixMul(AngleToFixDegrees(w->turnRate), dt)));
    o.heading += Clamp(dh, e);
    // Up to half a circle means nose down. That direction may turn four times as fast after a
    // vertical launch and twice as fast in the dive; the heading was limited before this and keeps
    // the plain rate.
    if (dp <= kAngle180) {
        if (vertical) e *= 4;
        else if (law == 1 && m->terminal) e *= 2;
    }
    o.pitch += Clamp(dp, e);
}

void Thrust(MissileGuidance* m, Fixed dt) {
    const FixAngles& o = m->link.owner->orientation;
    // In the missile's own axes only the forward part is kept, so the flight path follows the nose
    // without sideslip. effect[10] acts as acceleration and effect[9] as top speed.
    FixVector v = VecRotateYZ3(VecRotateXY3(m->velocity, 0u - o.heading), 0u - o.pitch);
    int32_t forward = v.y + FixMul(dt, m->weapon->effect[10]);
    if (forward > m->weapon->effect[9]) forward = m->weapon->effect[9];
    v = FixVector{0, forward, 0};
    m->velocity = VecRotateXY3(VecRotateYZ3(v, o.pitch), o.heading);
}

void Ballistic(MissileGuidance* m, Fixed dt) {
    const FixAngles& o = m->link.owner->orientation;
    // While the motor burns, the push is added along the nose, but unlike in Thrust the old
    // velocity remains and gravity bends the path.
    if (m->flightTime < m->weapon->effect[0]) {
        const FixVector push =
            VecRotateXY3(VecRotateYZ3(FixVector{0, FixMul(dt, m->weapon->effect[10]), 0}, o.pitch), o.heading);
        m->velocity = VecAdd(m->velocity, push);
    }
    m->velocity.z -= FixMul(dt, Environment.gravity) >> 16;
}

// Reports whether the position had to be pulled back to the map edge; Step deletes a missile that
// left the map.
bool ClampToWorld(WorldObject* o) {
    bool moved = false;
    const auto clamp = [&moved](int32_t& c) {
        if (c < 0) {
            c = 0;
            moved = true;
        } else if (c > WorldSize) {
            c = WorldSize;
            moved = true;
        }
    };
    clamp(o->position.x);
    clamp(o->position.y);
    return moved;
}

// One movement step; false once the missile is gone.
bool Step(MissileGuidance* m, Fixed dt) {
    WorldObject* self = m->link.owner;
    const int32_t k = ClassOf(m);
    self->previousPosition = self->position;
    if (k != 1) {
        // A timer of 0 means that the seeker is due. It runs on the first step and is then set to
        // dt, so it stays non-zero until half a second has passed.
        if (m->seekerTimer != 0) {
            m->seekerTimer += dt;
            if (m->seekerTimer > kHalfSecond) m->seekerTimer = 0;
        } else {
            m->seekerTimer = dt;
            RunSeeker(m);
        }
    }
    // This stands after the seeker so that burnout wins over any status set there. It also ends a
    // missed missile, which is then deleted; kind 1 falls on.
    if (m->flightTime > m->weapon->effect[0]) m->status = kMotorOut;
    bool destroy = false;
    // A guided missile that has no target for the moment coasts here while its search timer runs.
    if (k == 1 || m->status == kMissed || (m->status == kGuided && !m->target && m->guidanceMode != 3)) {
        Ballistic(m, dt);
    } else if (m->status == kGuided) {
        Steer(m, k == 6 || k == 7 ? 1 : (k >= 3 && k <= 5 ? 2 : 0), dt);
        Thrust(m, dt);
    } else if (k == 10 && m->status != kMotorOut) {
        Thrust(m, dt);
    } else {
        destroy = true;
    }
    self->position.x += FixMul(dt, m->velocity.x);
    self->position.y += FixMul(dt, m->velocity.y);
    self->position.z += FixMul(dt, m->velocity.z);
    // After the deletion neither the object nor the slot may be used, so the caller stops on
    // false.
    if (ClampToWorld(self) || destroy) {
        DeleteObject(self);
        return false;
    }
    const int32_t n = m->weapon->typeNumber;
    if (n != 30 && n != 31 && m->flightTime > 0 && m->flightTime < m->weapon->effect[0]) {
        const FixVector a = self->previousPosition, b = self->position;
        SpawnBitmap(9, a.x, a.y, a.z, 8 * kOne, 1, 0);
        // Up to the salvo interval a second puff halfway between the two positions makes the trail
        // denser.
        if (m->flightTime < m->weapon->salvoInterval)
            SpawnBitmap(9, a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2, a.z + (b.z - a.z) / 2, 8 * kOne, 1, 0);
    }
    // Must come last: a flight time of 0 tells mislmcon_Update that the launch mode is still to be
    // set.
    m->flightTime += dt;
    if (!m->target) m->searchTimer -= dt;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- pool

void mislmcon_Init() { LegoClearPool(g_slots); }

static void UpdateThunk(void* slot) { mislmcon_Update(static_cast<MissileGuidance*>(slot)); }

void mislmcon_SetupSlot(MissileGuidance* s, WorldObject* launcher, int32_t weaponType) {
    // An unknown weapon type leaves a null weapon, and mislmcon_Update then skips the slot.
    s->weapon = (weaponType >= 0 && weaponType < kWeaponTypeCount) ? &aTypeWeapon[weaponType] : nullptr;
    s->launcher = launcher;
    s->spotter = nullptr;
    s->status = 0;
    s->flightTime = s->seekerTimer = 0;
    const FixVector v = Object_GetVelocity(launcher);
    // The missile starts with its launcher's velocity, cut from 16.16 to whole units per second.
    s->velocity = FixVector{v.x >> 16, v.y >> 16, v.z >> 16};
    s->target = (s->weapon && s->weapon->weaponKind == 1) ? nullptr : Object_GetTarget(launcher, 1, -1);
    // Status 1 is kTargetLost. For kinds 6 and 7 TrackHellfire can set it back to guided in modes
    // 3 to 5, which is how a launch without a lock gets away.
    if (!s->target) s->status = 1;
}

MissileGuidance* mislmcon_Create(WorldObject* launcher, int32_t weaponType, WorldObject* owner) {
    for (int i = 0; i < kWeaponTypeCount; ++i) {
        MissileGuidance& s = g_slots[i];
        if (s.link.slotIndex != -1) continue;
        s.link.slotIndex = i;
        s.link.owner = owner;
        s.link.update = UpdateThunk;
        mislmcon_SetupSlot(&s, launcher, weaponType);
        return &s;
    }
    return nullptr;
}

MissileGuidance* mislmcon_Clone(const MissileGuidance* from, WorldObject* owner) {
    // The template slots are always taken, so a clone lands above them.
    return LegoCloneSlot(g_slots, from, owner, UpdateThunk);
}

void mislmcon_Free(MissileGuidance* s) {
    if (!s) return;
    // The slot still holds spotter and launcher, so whoever guided the missile is told of its end
    // before the slot is released.
    if (s->spotter) gobjwcon_MissileEnded(s->spotter);
    else if (s->launcher && (s->launcher->kind == KIND_WINGMAN || s->launcher->kind == KIND_HELI))
        heliwcon_AuthoriseRelease(s->launcher);
    LegoReleaseSlot(s);
}

void mislmcon_Update(MissileGuidance* m) {
    if (!m || m->link.slotIndex == -1 || !m->weapon || !m->link.owner) return;
    const int32_t k = ClassOf(m);
    if (m->flightTime == 0 && m->launcher && m->launcher->kind == KIND_PLAYER && (k == 6 || k == 7))
        SetLaunchMode(m);
    // Time compression runs more steps of the same length instead of longer ones, so steering and
    // seeker timing stay the same.
    const int32_t steps = TimeCompression > 1 ? TimeCompression : 1;
    for (int32_t i = 0; i < steps; ++i)
        if (!Step(m, MovementStep)) return;
}

MissileGuidance* mislmcon_Slot(int32_t i) {
    return (i >= 0 && i < kMissileGuidanceSlots) ? &g_slots[i] : nullptr;
}

// ---------------------------------------------------------------- measures

int32_t mislmcon_HitChance(const WorldObject* t, int32_t x, int32_t y, int32_t z, int32_t d, const WeaponType* w) {
    // The result is compared with a Roll by RunSeeker. It adds a part for the aspect and, for
    // kinds 2 to 5, a part for signature, ground and jammer.
    if (!t || t->kind == KIND_FREE || !w) return 0;
    const int32_t a = mislmcon_Aspect(t, x, y, z);
    const int32_t height = t->position.z - GetGroundHeight(t->position.x, t->position.y);
    const int32_t k = w->weaponKind;
    int32_t s = 0;
    if (k >= 2 && k <= 5) {
        s = Object_SignatureStrength(t, d, k);
        int32_t p = 0;
        if (k == 3) {
            // Ground clutter falls evenly from 150 at the ground to 0 at 1950 or 7800 units. For
            // kind 2 at 3900 units it is 75; with an effect[7] of 50, the remaining 25 come off
            // the signature.
            if (height < 1950) p = (1950 - height) * 150 / 1950;
        } else if (height < 7800) {
            p = (7800 - height) * 150 / 7800;
        }
        if (Object_GetJammer(t, k)) {
            const bool realistic = Radar(k) && t->kind == KIND_PLAYER && Settings.RealisticRWR && a != 0;
            if (!realistic) p += heliwcon_JammerStrength(t, k);
        }
        const int32_t excess = p - w->effect[7];
        s -= excess > 0 ? excess : 0;
    }
    int32_t m = w->aspectHit[a];
    // The aspect part shrinks with the aircraft's speed and is gone at the limit of 6400 or 2560
    // units per second: 80 becomes 40 at 3200 of 6400.
    if (w->targetClass == 4 && helimcon_IsAircraft(t)) {
        if (m <= 0) return s;
        const Fixed v = helimcon_GetSpeed(t);
        const Fixed limit = (k >= 2 && k <= 6) ? 0x19000000 : 0xA000000;
        if (v >= limit) return s;
        m = FixMul(m << 16, kOne - FixDiv(v, limit)) >> 16;
    }
    return m + s;
}

// Angle between the nose and the line to the target, up to half a circle. A null object gives 180
// degrees, the widest angle.
Angle mislmcon_OffBoresight(const WorldObject* o, const WorldObject* t) {
    if (!o || !t) return kAngle180;
    const Angle h = o->orientation.heading >> 16, p = o->orientation.pitch >> 16;
    const FixVector nose{FixMul(FixCos(p), FixSin(h)), FixMul(FixCos(p), FixCos(h)), -FixSin(p)};
    const FixVector u = VecNormalize(VecSub(t->position, o->position));
    const Fixed dot = FixMul(nose.x, u.x) + FixMul(nose.y, u.y) + FixMul(nose.z, u.z);
    // Rounding can push the dot product slightly past 1, outside the range of the arc cosine.
    const Angle g = AngleACos(dot > kOne ? kOne : (dot < -kOne ? -kOne : dot));
    return g <= kAngle180 ? g : 0u - g - 256u;
}
