// The player's autopilot, which flies to the current navigation waypoint by
// moving the raw controls as the pilot would, and the navigation step with
// the co-pilot/gunner's praise.
#include <algorithm>
#include <cstdlib>

#include "god/flow.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "input/joystick.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/objects.h"
#include "platform/fixmath.h"
#include "sound/speech.h"

PlayerNavigation PlayerNav;

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int32_t kReached = 25600;     // 200 m
constexpr int32_t kApproach = 192000;   // 1500 m
Fixed g_praiseTimer;

float F(int w) { return gAeroTable.Float(w); }
Fixed Fx(float v) { return FloatToInt32(static_cast<double>(v) * 65536.0); }

Fixed SafeDiv(Fixed a, Fixed b) {
    if (b >= -1280 && b <= 1280) return 0;
    return FixDiv(a, b);
}

int32_t Shift() {
    const int32_t s = JoyConfig.sensitivityShift;
    return s < 0 ? 0 : (s > 7 ? 7 : s);
}

int32_t SignedWholeDegrees(Angle a) {
    int32_t d = AngleToDegrees(a);
    return d > 180 ? d - 360 : d;
}

// The distance of navigation waypoint n from the owner.
int32_t WaypointDistance(const PlayerMovement* s, const WorldObject* o, int32_t n) {
    if (n < 0 || n >= 16) return 0x7FFFFFFF;
    const FixVector w = s->waypoints[n];
    return Distance2D(o->position.x, o->position.y, w.x, w.y);
}

// One praise from the three names by one raw draw.
void Praise(const char* low, const char* middle, const char* high) {
    const int32_t x = DebugRandom(0, __FILE__, __LINE__) >> 8;
    SpeechPlay(x < 43 ? low : (x < 86 ? middle : high), 120);
}

// The last waypoint of the route the movement holds (0 for none).
int32_t LastWaypoint(const PlayerMovement* s) {
    int32_t last = 0;
    for (int32_t i = 0; i < 16; ++i)
        if (s->waypoints[i].x != -1) last = i;
    return last;
}

// The height error above its height at which the autopilot asks for a
// pilot's steepest descent, kDescent, and no more: engaged high up it came
// down with the lever on its stop, 20 m/s towards the ground. With
// RealisticCollective the climb term meets the height term at the descent of
// the error x climb gain / height gain, and the speed hold's share of the
// lever while the helicopter speeds up takes about two thirds of that away;
// without it the lever sets the sink at once, 1.6 x weight x thrust x the
// lever below the hover (the flight model's sink factor), and the height
// term is a tenth as strong.
constexpr float kDescent = 5.0f * 128.0f;  // world units per second
int32_t DescentError(bool realistic) {
    const float height = static_cast<float>(gAeroTable.Fix(AERO_AUTOPILOT_HEIGHT)) / 65536.0f;
    if (realistic) {
        const float climb = static_cast<float>(gAeroTable.Fix(AERO_AUTOPILOT_CLIMB)) / 65536.0f;
        return climb > 0.0f ? FloatToInt32(3.0f * kDescent * height / climb) : 32767;
    }
    const float sink = 1.6f * F(AERO_WEIGHT) * F(AERO_THRUST) * static_cast<float>(gAeroTable.Fix(AERO_SPEED_SCALE)) / 65536.0f;
    return sink > 0.0f ? FloatToInt32(kDescent / sink * 10.0f * height) : 32767;
}

}  // namespace

void plyrmcon_NavigationReset(const PlayerMovement* s) {
    PlayerNav.current = 0;
    PlayerNav.last = LastWaypoint(s);
    g_praiseTimer = 0;
}

void plyrmcon_AutopilotStep(PlayerMovement* s) {
    WorldObject* o = s->link.owner;
    const HelicopterType* t = s->typeRecord;
    if (!o || !t) return;
    const int32_t half = Object_GetHalfHeight(o);
    const float ua = s->airVelocity[0];
    const Fixed maxCollective = t->maxPower;
    s->pedalInput = 0;
    int32_t c = 0;
    if (s->heightAboveGround > half + 1280) c = AngleToDegrees(AngleBearingTo(o->orientation, o->position, s->destination));
    bool left = false;
    if (c > 180) {
        c = 360 - c;
        left = true;
    }
    const Fixed f = std::min(c, 30) * kOne / 30;
    s->pedalInput = FixMul(f, static_cast<Fixed>(t->maxYaw));
    int32_t bank = (45 * f) >> 16;
    if (left) {
        s->pedalInput = -s->pedalInput;
        bank = -bank;
    }
    const int32_t unit = 128 >> Shift();
    if (ua > 0.12f) s->latCyclicInput = FixMul(bank * kOne / unit, static_cast<Fixed>(t->maxRoll)) - static_cast<Fixed>(o->orientation.roll);
    else s->latCyclicInput = 0;
    int32_t pitchCorr = c >= 16 ? -std::abs(SignedWholeDegrees(o->orientation.roll)) / 2 : 0;
    const Fixed speedNow = ua > 0.0f ? -Fx(ua) : 0;
    int32_t target = s->autopilotSpeed;
    if (Settings.RealisticCollective && Settings.FullDynamics) {
        if (target == 140) target = 150;
        else if (target >= 130) target = 135;
        else if (target == 60) target = 45;
        else if (target == 70) target = 60;
        else if (target <= 80) target = 75;
    }
    bool near = false;
    const int32_t D = WaypointDistance(s, o, PlayerNav.current);
    if (o->atFinalWaypoint && D < kApproach) {
        near = true;
        if (D < kReached) {
            s->autopilotHover = 1;
        } else {
            target = std::min(target, D / 1280);
            s->autopilotHover = 0;
        }
    } else {
        s->autopilotHover = 0;
    }
    if (s->autopilotHover) {
        s->lonCyclicInput = s->latCyclicInput = s->pedalInput = 0;
        s->holdAltitude = half / 39 + 100;
        return;
    }
    const bool realistic = Settings.RealisticCollective;
    const int32_t band = gAeroTable.Int(AERO_LOW_BAND);
    const Fixed lookAhead = gAeroTable.Fix(AERO_AUTOPILOT_LOOKAHEAD);
    int32_t err;
    Fixed climb;
    if (realistic && s->heightAboveGround < 4 * band) {
        FixVector p = o->position;
        p.x += static_cast<int32_t>((static_cast<int64_t>(s->velocity.x) * lookAhead) >> 32);
        p.y += static_cast<int32_t>((static_cast<int64_t>(s->velocity.y) * lookAhead) >> 32);
        p.z += static_cast<int32_t>((static_cast<int64_t>(s->velocity.z) * lookAhead) >> 32);
        const int32_t h = p.z - GetGroundHeight(p.x, p.y);
        err = near ? h - 3900 : h - 39 * s->autopilotAltitude;
        climb = SafeDiv((h - s->heightAboveGround) << 16, lookAhead);
    } else {
        err = s->heightAboveGround - 39 * s->autopilotAltitude;
        climb = s->velocity.z;
    }
    const int32_t shortFeet = err < 0 ? -err / 39 : 0;
    if (err <= 0) err = 2 * err;
    else err = std::max(err - 128, 0);
    err = std::min(err, std::min(DescentError(realistic), 32767));
    const Fixed w = SafeDiv(err << 16, gAeroTable.Fix(AERO_AUTOPILOT_HEIGHT));
    Fixed A;
    const Fixed climbGain = gAeroTable.Fix(AERO_AUTOPILOT_CLIMB);
    if (realistic) {
        if (s->heightAboveGround < band && band != 0)
            climb += FixMul(climbGain, 2 * s->heightAboveGround * kOne / band - 2 * kOne);
        const Fixed E = SafeDiv(climb, climbGain);
        pitchCorr += FixMul(FixMul(E, Fx(ua)), gAeroTable.Fix(AERO_AUTOPILOT_PITCH)) >> 16;
        A = -w - E;
    } else {
        A = -SafeDiv(w, 10 * kOne);
    }
    const float factor = F(AERO_AIRSPEED_FACTOR);
    const bool holdsSpeed = c < 20 || ua > 0.12f || near;
    // The speed hold's share of the collective and of the pitch for a speed
    // target. With both RealisticCollective and FullDynamics it holds the
    // speed mostly with the collective; at the collective's stop (`stop`) only
    // the nose can slow it, at the gain of the other modes.
    auto speedHold = [&](int32_t knots, bool stop, Fixed& collective, int32_t& pitch) {
        Fixed E2 = 2 * (speedNow + (factor != 0.0f ? Fx(static_cast<float>(knots) / factor) : 0));
        collective = realistic ? E2 : 0;
        if (stop || !(realistic && Settings.FullDynamics)) E2 *= 4;
        if (Settings.FullDynamics && near) E2 *= 2;
        if (s->heightAboveGround < band && band != 0) E2 = FixMul(E2, s->heightAboveGround * kOne / band);
        pitch = FixMul(E2, gAeroTable.Fix(AERO_AUTOPILOT_PITCH)) >> 16;
    };
    Fixed speedCollective = 0;
    int32_t speedPitch = 0;
    if (holdsSpeed) speedHold(target, false, speedCollective, speedPitch);
    // With the realistic collective the rotor's thrust is shared between
    // speed and climb: at full collective and still below its height (ground
    // rising ahead faster than it can climb at this speed) the autopilot
    // trades speed for climb, two knots off its target for every foot it
    // is short, down to half the target, as a pilot would. At its height, or
    // with collective to spare, the cruise speed comes back.
    const Fixed spare = !Settings.TranslationalLift ? kOne / 10 : 0;
    if (realistic && holdsSpeed && !near && shortFeet > 0 && A + speedCollective + spare >= kOne) {
        const int32_t slower = std::max(target - 2 * shortFeet, target / 2);
        speedHold(slower, true, speedCollective, speedPitch);
    }
    A += speedCollective;
    pitchCorr += speedPitch;
    if (s->heightAboveGround < half + 1280 && ua < 0.01f) pitchCorr = 0;
    else pitchCorr = std::clamp(pitchCorr, -120, 120);
    s->lonCyclicInput = FixMul(pitchCorr * kOne / unit, static_cast<Fixed>(t->maxPitch)) - static_cast<Fixed>(o->orientation.pitch);
    if (realistic) A += spare;
    A = std::clamp(A, -kOne, kOne);
    s->autopilotCollective = FixMul(A, maxCollective);
}

void plyrmcon_NavigationStep(PlayerMovement* s) {
    WorldObject* o = s->link.owner;
    if (!o) return;
    // The route is set after the movement is created (the mission's own
    // route, or one edited on the map): its end is taken as it stands now.
    PlayerNav.last = LastWaypoint(s);
    int32_t n = PlayerNav.current;
    int32_t D = WaypointDistance(s, o, n);
    if (D < kReached) {
        s->waypointTimer += PlyrDT;
        if (s->waypointTimer > kOne) {
            if (n < PlayerNav.last) {
                PlayerNav.current = ++n;
                D = WaypointDistance(s, o, n);
            }
            s->waypointTimer = 0;
        }
    } else {
        s->waypointTimer = 0;
    }
    if (n >= 0 && n < 16) {
        s->destination = s->waypoints[n];
        s->destination.z = o->position.z;
    }
    s->waypointIndex = n + 1;
    if (!s->complimentGiven && gFlowBlock.Complete != 0 && gFlowBlock.SuccessRank > 1 && LoopFrameNumber() > 10) {
        g_praiseTimer += FrameTime;
        if (g_praiseTimer > 10 * kOne) {
            Praise("cpg2good", "cpg2accm", "cpg2wacm");
            s->complimentGiven = 1;
        }
    }
    const bool last = n >= PlayerNav.last;
    o->atFinalWaypoint = last ? 1 : 0;
    if (last && D < 128000 && !s->finalComplimentGiven && gFlowBlock.Complete != 0) {
        if (gFlowBlock.SuccessRank == 3) Praise("cpg2love", "cpg2medl", "cpg2kick");
        else if (gFlowBlock.SuccessRank == 2) SpeechPlay("cpg2gr8", 120);
        s->finalComplimentGiven = 1;
    }
}
