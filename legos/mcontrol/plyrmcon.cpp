// The player's flight model: floating-point body-axis dynamics with a
// direction-cosine matrix, stepped N times a frame on the movement step; the
// world object keeps integer positions and binary angles, converted each
// sub-step.
#include "legos/mcontrol/plyrmcon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/rendpub.h"
#include "god/aiprog.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "host/host.h"
#include "input/joystick.h"
#include "legos/damage/damg.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "objects/player.h"
#include "platform/ferror.h"
#include "platform/fixmath.h"
#include "platform/iffpc.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "render/rndrcpit.h"

AeroTable gAeroTable;
float PlyrDt;
Fixed PlyrDT;

namespace {

PlayerMovement g_slot[1];

constexpr Fixed kOne = 0x10000;
constexpr float kPi = 3.14159265f;
constexpr Angle kHalfTurnLess = 0x7FFFFF80u;  // just under 180 degrees
// Without FullyAerobatic the attitude stops at about 30 degrees of pitch and
// 60 of roll.
constexpr float kPitchLimit = 0.5236f;
constexpr float kRollLimit = 1.0471f;

const AeroTable& A = gAeroTable;
float F(int w) { return gAeroTable.Float(w); }

// Fixed values of a float, truncated (NaN and overflow saturate).
Fixed Fx(float v) { return FloatToInt32(static_cast<double>(v) * 65536.0); }
float Fl(Fixed v) { return static_cast<float>(v) / 65536.0f; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Sq(float v) { return v * v; }

// The raw random value as a Fixed fraction 0..0.5.
Fixed R0() { return DebugRandom(0, __FILE__, __LINE__); }
int32_t R(int32_t n) { return DebugRandom(n, __FILE__, __LINE__); }

Fixed MaxCollective(const PlayerMovement* s) { return s->typeRecord ? s->typeRecord->maxPower : 0; }

// FixDiv whose divisor of 0.02 or less gives 0.
Fixed SafeDiv(Fixed a, Fixed b) {
    if (b >= -1280 && b <= 1280) return 0;
    return FixDiv(a, b);
}

// A raw input over its maximum, on the magnitude with the sign restored.
float Normalised(Fixed input, Fixed maximum) {
    const Fixed magnitude = input < 0 ? -input : input;
    const float v = Fl(SafeDiv(magnitude, maximum < 0 ? -maximum : maximum));
    return input < 0 ? -v : v;
}

WorldObject* Owner(const PlayerMovement* s) { return s->link.owner; }

int32_t SystemPercent(const PlayerMovement* s, int system) { return plyrdamg_SystemPercent(Owner(s), system); }

// The table at `first` looked up at x.
float Table(int first, float x) { return A.Lookup(first, x); }

float SignedAngleRadians(Angle a) { return static_cast<float>(static_cast<int32_t>(a)) * (kPi / 2147483648.0f); }

void AnglesFromMatrix(PlayerMovement* s, WorldObject* o) {
    const float* m = s->attitude;
    s->pitchAngle = std::asin(Clamp(-m[2], -1.0f, 1.0f));
    s->rollAngle = std::atan2(m[5], m[8]);
    if (Settings.FullDynamics) s->pitchAngle += std::cos(s->rollAngle) * F(AERO_MAST_TILT);
    o->orientation.heading = AngleOfRadians(std::atan2(m[1], m[0]));
    o->orientation.pitch = AngleOfRadians(-s->pitchAngle);
    o->orientation.roll = AngleOfRadians(s->rollAngle);
}

// ---------------------------------------------------------------- environment
void EnvironmentStep(PlayerMovement* s, WorldObject* o, int cls) {
    s->densityRatio = 1.0f - static_cast<float>(o->position.z) * 6.332e-07f;
    if (Settings.WeightEffects) {
        s->weightFactor = Fl(SafeDiv(s->typeRecord ? s->typeRecord->referenceWeight : 0, s->grossWeight));
        if (Settings.AltitudeEffects) s->weightFactor *= s->densityRatio;
    } else {
        s->weightFactor = Settings.AltitudeEffects ? s->densityRatio : 1.0f;
    }
    s->gravityTerm = F(AERO_WEIGHT) * s->weightFactor;
    float* air = s->airVelocity;
    const float* body = s->bodyVelocity;
    if (!Settings.Wind && !Settings.Turbulence) {
        for (int i = 0; i < 3; ++i) air[i] = body[i];
        return;
    }
    const bool turbulent = Settings.Turbulence && s->heightAboveGround < 11700;
    Fixed sway = 0;
    if (turbulent) {
        Fixed period = FixMul(20 * kOne, kOne - Fx(body[0]));
        if (period < kOne / 2) period = kOne / 2;
        s->turbulenceTimer -= PlyrDT;
        if (s->turbulenceTimer < 0) s->turbulenceTimer = period;
        float v = 0.0f;
        if (period > 1280) {
            const Fixed degrees = FixMulDiv(360 * kOne, s->turbulenceTimer, period);
            v = Fl(FixSin(AngleOfFixDegrees(degrees) >> 16));
        }
        v = v * (static_cast<float>(Environment.fadeLevel2) / 10.0f + 1.0f) / 1000.0f;
        v *= 1.0f - static_cast<float>(s->heightAboveGround) / 11700.0f;
        v *= 1.0f + Fl(Fx(std::fabs(body[0]) + s->collective));
        sway = Fx(v);
        if (s->groundState != 1) {
            s->bodyRate[0] += Fl(FixMul(R0() + kOne / 2, sway));
            s->bodyRate[1] += Fl(FixMul(R0() + kOne / 2, sway));
        }
    }
    FixVector wind{0, 0, 0};
    if (Settings.Wind) {
        wind = Environment.wind;
        if (s->heightAboveGround < 128000 && cls != 0) {
            int32_t cap = s->heightAboveGround * 13107;
            if (cls == 2) cap += 195;
            if (cap < wind.x) wind.x = cap;
            if (cap < wind.y) wind.y = cap;
        }
    }
    if (turbulent) {
        const Fixed gust = FixMul(FixMul(sway, s->forwardSpeedWorld), 4 * kOne);
        wind.x += FixMul(R0() + kOne / 2, gust);
        wind.z += FixMul(R0() + kOne / 2, gust) / 2;
    }
    const FixVector b = VecWorldToBody(wind, o->orientation);
    const Fixed k = A.Fix(AERO_SPEED_SCALE);
    air[0] = body[0] - Fl(SafeDiv(b.y, k));
    air[1] = body[1] - Fl(SafeDiv(b.x, k));
    air[2] = body[2] + Fl(SafeDiv(b.z, k));
}

// ---------------------------------------------------------------- controls
float Beta(const PlayerMovement* s) {
    const float ua = s->airVelocity[0];
    if (ua <= 0.01f) return 0.0f;
    float beta = std::atan2(s->airVelocity[1], ua);
    if (ua < 0.02f) beta *= (ua - 0.01f) * 100.0f;
    return beta;
}

// Keyboard centring: an input held still since the last sub-step returns
// towards the centre.
void Centre(Fixed* input, Fixed previous, Angle maximum, Angle step) {
    if (*input != previous) return;
    const Fixed hi = static_cast<Fixed>(maximum);
    const Fixed lo = -hi;
    if (*input == hi) *input -= static_cast<Fixed>(step);
    else if (*input == lo) *input += static_cast<Fixed>(step);
    else *input = 0;
}

// The hover hold keeps a spot over the ground, not only a still airframe: a
// hold on the ground speed alone stands in a steady wind only once the
// helicopter drifts fast enough downwind for the speed term to balance the
// wind's push (metres a second in the missions' winds). So the hold meets the
// wind's push on the airframe with the cyclic that cancels it, learns what
// that leaves, and once the helicopter has come to a stop (engaged at speed,
// the hold first brakes) takes that spot and asks for a ground speed back
// towards it whenever it is off it, at most kHoldReturn. The autopilot's
// hover at the route's end keeps the last waypoint instead. (du, dv) become
// the body ground speeds less the speeds asked for.
constexpr float kHoldStopped = 0.5f;       // m/s over the ground: the spot is taken
constexpr float kHoldReturnTime = 4.0f;    // seconds to close a small offset
constexpr float kHoldReturn = 4.0f;        // m/s, the fastest way back
constexpr float kAutopilotReturn = 10.0f;  // m/s: the autopilot reaches its ring at 20 knots
constexpr float kHoldLearnRate = 2.0f;     // cyclic per second per model unit of speed error: a steady
                                           // wind is learned within seconds, half a metre off the spot
constexpr float kHoldLearnLimit = 1.0f;    // the whole cyclic travel

void HoldGroundSpeed(PlayerMovement* s, const WorldObject* o, float* du, float* dv) {
    const float scale = Fl(A.Fix(AERO_SPEED_SCALE));  // world units per second of one model unit
    if (!(scale > 0.0f)) return;
    if (s->holdPointSet == 0) {  // just engaged
        s->holdWindLon = s->holdWindLat = 0.0f;
        s->holdStillTime = 0.0f;
        s->holdLastSpeed = 1e30f;  // nothing learned before a speed is seen
        s->holdPointSet = 1;
    }
    const bool autopilot = s->autopilotOn && s->autopilotHover;
    if (autopilot) {
        // The autopilot hovers at the route's last waypoint: it keeps that
        // spot, flying to it from its 200 m ring, not the one where it comes
        // to a stop.
        s->holdPointX = s->destination.x;
        s->holdPointY = s->destination.y;
        s->holdPointSet = 2;
    }
    if (s->holdPointSet == 1) {
        // Stopped: slow for a whole second, not just passing through zero.
        s->holdStillTime = std::hypot(*du, *dv) * scale < kHoldStopped * 128.0f ? s->holdStillTime + PlyrDt : 0.0f;
        if (s->holdStillTime >= 1.0f) {
            s->holdPointX = o->position.x;
            s->holdPointY = o->position.y;
            s->holdPointSet = 2;
        }
    }
    if (s->holdPointSet == 2) {
        // The offset from the spot along the body's forward and right axes.
        const float ex = static_cast<float>(static_cast<double>(o->position.x) - s->holdPointX);
        const float ey = static_cast<float>(static_cast<double>(o->position.y) - s->holdPointY);
        const float* m = s->attitude;
        const float ahead = ex * m[1] + ey * m[0];
        const float right = ex * m[4] + ey * m[3];
        const float most = (autopilot ? kAutopilotReturn : kHoldReturn) * 128.0f / scale;
        *du += Clamp(ahead / (kHoldReturnTime * scale), -most, most);
        *dv += Clamp(right / (kHoldReturnTime * scale), -most, most);
    }
    // Nothing to learn standing on the gear, nor while the hold still brakes
    // her before it has a spot: what the braking asks is no push of the
    // wind, and learned, it would fly her back from where she stops. A speed
    // that no longer falls is the wind's, and is learned.
    const float speed = std::hypot(*du, *dv) * scale;
    const bool braking = s->holdPointSet != 2 && speed < s->holdLastSpeed;
    s->holdLastSpeed = speed;
    if (s->groundState != 0 || braking) return;
    const float learn = kHoldLearnRate * PlyrDt;
    s->holdWindLon = Clamp(s->holdWindLon + learn * *du, -kHoldLearnLimit, kHoldLearnLimit);
    s->holdWindLat = Clamp(s->holdWindLat - learn * *dv, -kHoldLearnLimit, kHoldLearnLimit);
}

// Without RealisticCollective the air's side force on her as it would be
// were she still over the ground: the wind's push alone. What her own drift
// adds to it is the air's braking of that drift, strong in a strong wind;
// met as well, it left the hold only its own gentle braking, and she slid on
// downwind for many seconds before it stopped her.
float StillAirSideForce(const PlayerMovement* s) {
    const float ua = s->airVelocity[0] - s->bodyVelocity[0];
    const float va = s->airVelocity[1] - s->bodyVelocity[1];
    const float wa = s->airVelocity[2] - s->bodyVelocity[2];
    return std::min(ua * ua + va * va + wa * wa, 1.0f) * F(AERO_SIDE_FORCE) * va;
}

void ControlStep(PlayerMovement* s, WorldObject* o) {
    const float beta = Beta(s);
    if (s->airVelocity[0] > 0.01f)
        s->sideslipAngle = AngleOfRadians(Settings.RealisticCollective ? beta : std::cos(s->rollAngle) * beta);
    else
        s->sideslipAngle = 0;
    if (!s->rotorEngaged) {
        // The autopilot or the hover hold asked for while the rotor comes up
        // waits for it; with the engines stopped it is let go.
        s->collective = s->lonCyclic = s->latCyclic = s->pedal = 0.0f;
        if (!Gmst.engineRunning) s->autopilotOn = s->hoverHold = 0;
        if (s->rotorRpm >= 90 * kOne) s->rotorEngaged = 1;
        return;
    }
    const HelicopterType* t = s->typeRecord;
    const Fixed maxCollective = MaxCollective(s);
    float c = Fl(SafeDiv(s->collectiveInput, maxCollective));
    float lon = -Normalised(s->lonCyclicInput, static_cast<Fixed>(t->maxPitch));
    float lat = Normalised(s->latCyclicInput, static_cast<Fixed>(t->maxRoll));
    float ped = -Normalised(s->pedalInput, static_cast<Fixed>(t->maxYaw));
    Centre(&s->lonCyclicInput, s->prevLonInput, t->maxPitch, t->pitchStep);
    Centre(&s->latCyclicInput, s->prevLatInput, t->maxRoll, t->rollStep);
    Centre(&s->pedalInput, s->prevPedalInput, t->maxYaw, t->yawStep);
    if (!Gmst.engineRunning) {
        s->autopilotOn = 0;
        s->hoverHold = 0;
    }
    const float hoverCollective = 1.0f / (F(AERO_THRUST) * s->weightFactor);
    if (s->autopilotOn) {
        c = Fl(SafeDiv(s->autopilotCollective, maxCollective));
        // The bank's share of the hover collective. Without RealisticCollective
        // the rotor lifts up whatever the attitude: on her side or on her back
        // (FullyAerobatic) she still needs the hover's collective, not none,
        // while the autopilot rolls her upright. With it the thrust tips with
        // her, and on her back none is wanted until she is upright.
        float bank = std::cos(SignedAngleRadians(o->orientation.roll));
        if (!Settings.RealisticCollective) bank = std::max(std::fabs(bank), 0.5f);
        if (!s->autopilotHover) c += 1.0f / (F(AERO_THRUST) * s->weightFactor * bank);
        c = std::min(c, s->heightAboveGround < A.Int(AERO_LOW_BAND) ? 1.0f : 0.85f);
        s->hoverHold = 0;
    }
    const float u = s->bodyVelocity[0];
    const float v = s->bodyVelocity[1];
    if (std::fabs(lon) > 0.3f || std::fabs(lat) > 0.3f || u * u > F(AERO_HOLD_RELEASE)) s->hoverHold = 0;
    if (s->trimSwitch && !s->trimHeld) {
        s->lonTrim = s->lonCyclic;
        s->latTrim = s->latCyclic;
        s->trimHeld = 1;
    } else if (!s->trimSwitch && s->trimHeld) {
        s->lonTrim = s->latTrim = 0.0f;
        s->trimHeld = 0;
    }
    // The autopilot's hover at the route's end lasts only while the
    // autopilot flies: switched off, the controls are the pilot's again.
    if (s->hoverHold || (s->autopilotOn && s->autopilotHover)) {
        s->holdAltitude = s->holdAltitude < 0 ? 0 : (s->holdAltitude > 11500 ? 11500 : s->holdAltitude);
        c = hoverCollective -
            static_cast<float>(s->heightAboveGround - 39 * s->holdAltitude) * F(AERO_HOLD_HEIGHT_GAIN);
        if (Settings.RealisticCollective) c -= Fl(s->velocity.z) * F(AERO_HOLD_CLIMB_GAIN);
        float du = u, dv = v;
        HoldGroundSpeed(s, o, &du, &dv);
        lon = F(AERO_HOLD_SPEED_GAIN) * du - 2.0f * s->pitchAngle;
        if (du > 0.0f) lon += 10.0f * du;
        if (Settings.FullDynamics) lon += 2.0f * F(AERO_MAST_TILT);
        // With RealisticCollective her bank is what pushes her sideways and
        // the hold levels it; without it the cyclic pushes her by itself and
        // the bank is only how the airframe leans with it: levelled, it undid
        // half the lean into a strong wind.
        lat = -F(AERO_HOLD_SPEED_GAIN) * dv;
        if (Settings.RealisticCollective) lat -= 2.0f * s->rollAngle;
        // The wind's push on the airframe (the last sub-step's drag and side
        // forces) is met at once with the cyclic force that cancels it; what
        // that leaves (the tilt of the airframe, the rotor's own forces) is
        // learned.
        lon += s->holdWindLon;
        lat += s->holdWindLat;
        const float authority = F(AERO_CYCLIC_FORCE) * Fl(s->rotorRpm) / 100.0f;
        if (authority > 0.01f) {
            const float drag = s->dragForce;
            const float side = Settings.RealisticCollective ? s->sideForce : StillAirSideForce(s);
            // Without RealisticCollective the longitudinal cyclic force is
            // four times as strong against the pitch, as it is when it holds
            // off a wind from behind.
            const float lonShare = Settings.RealisticCollective ? 1.0f : 0.25f;
            lon += lonShare * Clamp(drag / authority, -1.0f, 1.0f);
            lat -= Clamp((side + s->tailSideForce) / authority, -1.0f, 1.0f);
        }
        c = std::max(c, 0.25f);
        s->lonTrim = s->latTrim = 0.0f;
    } else if (!s->autopilotOn || VecDistance2D(o->position, FixVector{s->holdPointX, s->holdPointY, 0}) > 2 * 25600) {
        // The autopilot's hover comes and goes at its 200 m ring round the
        // last waypoint; what the hold has learned of the wind stays while
        // the helicopter is near it.
        s->holdPointSet = 0;
    }
    const float ua = s->airVelocity[0];
    if (ua > 0.0f && (s->yawDamper || s->autopilotOn) && ua > F(AERO_COORDINATION_SPEED))
        ped -= Fl(A.Fix(AERO_COORDINATION_GAIN)) * std::min(ua, 1.0f) * beta;
    c = Clamp(c, 0.0f, 1.0f);
    lon = Clamp(lon + s->lonTrim, -1.0f, 1.0f);
    lat = Clamp(lat + s->latTrim, -1.0f, 1.0f);
    ped = Clamp(ped, -1.0f, 1.0f);
    const float rate = 0.5f * PlyrDt;
    c = Clamp(c, s->prevCollective - rate, s->prevCollective + rate);
    if ((s->autopilotOn || s->hoverHold) && PlayerInputMode() != 1)
        s->collectiveInput = FixMul(Fx(c), maxCollective);
    s->collective = c;
    s->lonCyclic = lon;
    s->latCyclic = lat;
    s->pedal = ped;
}

// ---------------------------------------------------------------- rotor
float GroundEffectFactor(const PlayerMovement* s, const WorldObject* o) {
    const float h = static_cast<float>(s->heightAboveGround - Object_GetHalfHeight(o));
    const float top = static_cast<float>(A.Int(AERO_GROUND_HEIGHT));
    if (h >= top) return 1.0f;
    float f = h < top / 2.0f ? F(AERO_GROUND_NEAR) - h * F(AERO_GROUND_SLOPE)
                             : 1.0f + Sq(top - h) * F(AERO_GROUND_CURVE);
    const float vz = Fl(s->velocity.z);
    if (vz < 0.0f && top > 0.0f) f += ((top - h) / top) * (-vz / Fl(A.Fix(AERO_SPEED_SCALE))) * 2.0f;
    return std::max(f - std::fabs(s->bodyVelocity[0]), 1.0f);
}

void RotorStep(PlayerMovement* s, WorldObject* o, int cls) {
    const int32_t e1 = SystemPercent(s, 1);
    const int32_t e2 = SystemPercent(s, 2);
    const Fixed maxCollective = MaxCollective(s);
    float load = s->collective;
    if (s->pedal > 0.0f) load += 0.2f * s->pedal;
    s->rotorRpm -= FixMul(FixMul(2 * kOne, Fx(load)), PlyrDT);
    const float ua = s->airVelocity[0];
    const float inflow = Table(AERO_INFLOW_TABLE, std::max(ua, 0.0f));
    if (Gmst.engineRunning) {
        Fixed rate = -10 * kOne;
        if (s->fuel != 0 && e1 < 100 && e2 < 100) rate = 10 * kOne;
        else if (s->fuel != 0 && (e1 < 100) != (e2 < 100)) rate = kOne * 12 / 10;
        s->rotorRpm += FixMul(rate, PlyrDT);
        s->rotorRpm = s->rotorRpm < 0 ? 0 : (s->rotorRpm > 100 * kOne ? 100 * kOne : s->rotorRpm);
        Fixed demand = FixMul(FixMul(Fx(s->collective * s->densityRatio), A.Fix(AERO_TORQUE)), s->rotorRpm);
        if (e1 >= 100 || e2 >= 100) demand += 10 * kOne;
        const Fixed target = FixMul(SafeDiv(demand, 100 * kOne), maxCollective);
        const Fixed step = FixMul(PlyrDT, maxCollective);
        if (s->torque < target) s->torque = std::min(s->torque + step, target);
        else s->torque = std::max(s->torque - step, target);
    } else {
        s->rotorRpm += 10 * FixMul(Fx(s->airVelocity[2] - inflow), PlyrDT);
        s->rotorRpm = s->rotorRpm < 0 ? 0 : (s->rotorRpm > 120 * kOne ? 120 * kOne : s->rotorRpm);
        s->torque -= FixMul(PlyrDT, maxCollective);
    }
    if (s->torque < 0) s->torque = 0;
    float r = Fl(s->rotorRpm) / 100.0f;
    if (Settings.FullDynamics && Environment.value1 != 0) r += static_cast<float>(68 - Environment.value1) * 0.004f;

    s->rotorThrust = F(AERO_THRUST) * s->collective * r;
    s->collectiveYawMoment = Settings.FullDynamics ? (s->collective - s->prevCollective) * F(AERO_COLLECTIVE_YAW) : 0.0f;
    s->lonCyclicForce = F(AERO_CYCLIC_FORCE) * s->lonCyclic * r;
    s->latCyclicForce = F(AERO_CYCLIC_FORCE) * s->latCyclic * r;
    s->rollControlMoment = s->latCyclicForce * F(AERO_ROLL_ARM);
    s->pitchControlMoment = s->lonCyclicForce * F(AERO_PITCH_ARM);
    s->yawControlMoment = F(AERO_PEDAL_YAW) * s->pedal;
    s->tailSideForce = 0.0f;
    if (!Settings.RealisticCollective) {
        const int32_t pitch = static_cast<int32_t>(o->orientation.pitch);
        if ((s->lonCyclicForce > 0.0f && pitch < 0) || (s->lonCyclicForce < 0.0f && pitch >= 0)) s->lonCyclicForce *= 4.0f;
    }
    if (s->pitchControlMoment < 0.0f) s->pitchControlMoment *= 0.6f;
    const float u = s->bodyVelocity[0];
    const float p = s->bodyRate[0];
    const float q = s->bodyRate[1];
    if (u > 0.0f) {
        if (q > 0.0f && s->pitchControlMoment > 0.0f) s->pitchControlMoment *= std::min(q * ua + 1.0f, 1.5f);
        if ((p > 0.0f && s->rollControlMoment > 0.0f) || (p < 0.0f && s->rollControlMoment < 0.0f))
            s->rollControlMoment *= std::min(std::fabs(p * ua) + 1.0f, 1.5f);
        s->yawControlMoment *= std::max(1.0f - ua, 0.2f);
        s->tailSideForce = std::min(ua, 1.0f) * F(AERO_TAIL_SIDE_FORCE) * s->pedal;
    }
    if (Settings.GroundEffect && cls != 0) s->rotorThrust *= GroundEffectFactor(s, o);
    const float ownerRoll = SignedAngleRadians(o->orientation.roll);
    if (s->rotorRpm < 50 * kOne && s->groundState != 1) {
        const float k = std::min(static_cast<float>(R(50 - (s->rotorRpm >> 16))) * (kPi / 2 - s->pitchAngle) * 0.05f, kPi / 2);
        s->pitchControlMoment += std::cos(ownerRoll) * F(AERO_PENDULUM) * k;
    }
    if (Settings.FullDynamics && !s->autopilotOn) {
        const float x = std::atan2(s->bodyVelocity[2], F(AERO_VORTEX_SPEED) - ua) * 57.2957795f + 10.0f * s->collective +
                        5.0f * s->latCyclic;
        s->vibration = FloatToInt32(x);
        const float y = std::fabs(x) - 15.0f;
        if (y <= 0.0f) {
            s->vortexRing = 0;
        } else if (!s->vortexRing) {
            if (y >= 5.0f) {
                s->vortexRing = 1;
            } else {
                s->pitchControlMoment += 0.1f * y * s->collective;
                s->rollControlMoment -= 0.03f * y * s->collective;
                StartCockpitShake(1, 24);
            }
        }
        if (s->vortexRing) {
            s->rotorThrust *= static_cast<float>(R(40)) * 0.01f + 0.6f;
            s->lonCyclicForce = s->latCyclicForce = 0.0f;
            s->pitchControlMoment += 0.2f * y * s->collective;
            s->rollControlMoment -= 0.06f * y * s->collective;
            StartCockpitShake(FloatToInt32(y) - 4, 24);
        }
        const float wa = s->airVelocity[2];
        if (Gmst.engineRunning && s->heightAboveGround > A.Int(AERO_GROUND_HEIGHT) && wa > 0.02f && wa < 0.04f &&
            2.0f * ua < wa) {
            s->rotorThrust *= static_cast<float>(R(20)) * 0.01f + 0.9f;
            s->pitchControlMoment *= static_cast<float>(R(20)) * 0.01f + 0.9f;
            s->rollControlMoment *= static_cast<float>(R(20)) * 0.01f + 0.9f;
            StartCockpitShake(1, 24);
        }
    } else {
        s->vibration = FloatToInt32(10.0f * s->collective);
    }
}

// ---------------------------------------------------------------- aerodynamics
float StoresFactor(const WorldObject* o) {
    const PlayerSlot* slot = PlayerSlotOf(o);
    const HeliWeaponControl* w = slot ? slot->weapons : nullptr;
    float f = 1.0f;
    if (!w) return f;
    for (int i = 1; i <= 3; ++i) {
        const WeaponStation& st = w->stations[i];
        const float stores = static_cast<float>(st.primaryAmmo + st.mirrorAmmo);
        switch (st.weaponType) {
        case 5:
            f += 2.0f * F(AERO_STORES_ROCKET_POD);
            break;
        case 6:
        case 7:
            f += stores * F(AERO_STORES_MISSILE) + 2.0f * F(AERO_STORES_MISSILE_RACK);
            break;
        case 8:
            f += stores * F(AERO_STORES_STINGER);
            break;
        default:
            break;
        }
    }
    return f;
}

// With FullDynamics how far the fuselage hangs nose up under the rotor at
// the forward air speed `ua` (past the mast tilt): see AeroStep.
float Hang(const WorldObject* o, float ua) {
    if (!Settings.FullDynamics) return 0.0f;
    if (ua <= 0.0f) return F(AERO_MAST_TILT);
    return std::max(F(AERO_MAST_TILT) + ua * ua * F(AERO_DRAG_FORWARD) * StoresFactor(o), 0.0f);
}

// The airframe's vertical force (downwards) from the air along its axes (ua
// and wa past the mast tilt), with the rotor at `r` of its speed.
float VerticalAeroForce(const PlayerMovement* s, float r, float ua, float wa, float hang) {
    const float alpha = std::atan2(wa, ua);
    float f = 0.0f;
    if (Settings.RealisticCollective) {
        if (ua > 0.0f) {
            // The lift of the angle of attack comes from the air in the
            // plane that angle lies in: a wind from the side adds nothing.
            // (Scaled by the whole V^2, a hover with the air from the side
            // met a force of most of the weight, up or down with the sign
            // of a vertical speed of centimetres a second.)
            f = (ua * ua + wa * wa) * F(AERO_LIFT_ALPHA) * (alpha - std::cos(s->rollAngle) * hang);
        } else {
            f = wa * wa * F(AERO_LIFT_DESCENT);
            if (wa < 0.0f) f = -f;
        }
    } else {
        f = 1.0f / s->weightFactor;
    }
    if (Settings.TranslationalLift && r > 0.5f && s->airVelocity[0] > 0.0f) {
        float tl = Table(AERO_LIFT_TABLE, s->airVelocity[0]) * (r - 0.5f) * 2.0f;
        if (alpha > 0.0f) tl *= std::cos(alpha);
        f -= tl;
    }
    return f;
}

void AeroStep(PlayerMovement* s, WorldObject* o) {
    const float r = Fl(s->rotorRpm) / 100.0f;
    float ua = s->airVelocity[0];
    const float va = s->airVelocity[1];
    float wa = s->airVelocity[2];
    if (Settings.FullDynamics) {
        const float tilt = F(AERO_MAST_TILT);
        const float u0 = ua;
        ua = u0 * std::cos(tilt) - wa * std::sin(tilt);
        wa = wa * std::cos(tilt) + u0 * std::sin(tilt);
    }
    const float U2 = ua * ua;
    const float V2 = ua * ua + va * va + wa * wa;
    const float alpha = std::atan2(wa, ua);
    // With FullDynamics the fuselage hangs nose up under the rotor (by the
    // mast tilt in the hover) so that the rotor leans forward only as far as
    // the airframe's drag at this speed asks: a centred stick then holds the
    // speed it has, and at the cruise, where that drag meets the mast tilt,
    // the fuselage flies level. (Leaning by the whole U2 the rotor pulled
    // harder than the drag at every speed below the cruise, and a centred
    // stick sped the helicopter up from any speed to the cruise.) The hang
    // is no wing: the airframe's lift counts the angle of attack beyond it,
    // or a lever lowered a little in slow forward flight would climb.
    const float hang = Hang(o, ua);
    float shown = 0.0f;
    if (ua > 0.02f) shown = alpha;
    else if (ua > 0.01f) shown = alpha * (ua - 0.01f) * 100.0f;
    s->flightPathAngle = AngleOfRadians(shown);
    if (!Settings.RealisticCollective) s->flightPathAngle += AngleOfRadians(std::cos(s->rollAngle) * s->pitchAngle);

    const float p = s->bodyRate[0];
    const float q = s->bodyRate[1];
    const float yaw = s->bodyRate[2];
    s->dragForce = 0.0f;
    s->verticalAeroForce = 0.0f;
    s->rollAeroMoment = F(AERO_ROLL_DAMPING) * p;
    s->pitchAeroMoment = F(AERO_PITCH_DAMPING) * q;
    s->yawAeroMoment = F(AERO_YAW_DAMPING) * yaw;
    const float vs = std::min(V2, 1.0f);
    s->sideForce = vs * F(AERO_SIDE_FORCE) * va;
    s->yawAeroMoment += vs * F(AERO_WEATHERVANE) * va;
    s->verticalAeroForce = VerticalAeroForce(s, r, ua, wa, hang);
    if (ua <= 0.0f) {
        s->dragForce = -U2 * F(AERO_DRAG_REARWARD);
    } else if (Settings.RealisticCollective) {
        if (Settings.FullDynamics) s->dragForce = U2 * F(AERO_DRAG_FORWARD) * StoresFactor(o);
        else if (ua > 1.0f) s->dragForce = F(AERO_DRAG_FORWARD) * U2;
        s->dragForce += U2 * F(AERO_DRAG_ALPHA) * alpha * alpha;
    }
    if (ua > 0.0f) {
        if (!Settings.RealisticCollective) {
            float phi = s->rollAngle;
            if (phi > kPi / 2) phi = kPi - phi;
            else if (phi < -kPi / 2) phi = -kPi - phi;
            if (ua < 0.5f) phi *= 2.0f * ua;
            s->yawAeroMoment += phi;
        }
        s->rollAeroMoment *= std::max(1.0f - 0.5f * ua, 0.6f);
        s->pitchAeroMoment *= std::max(1.0f - 0.2f * ua, 0.8f);
        if (V2 > 1.0f) {
            s->rollAeroMoment *= V2;
            s->pitchAeroMoment *= V2;
            s->pitchAeroMoment += V2 * F(AERO_PITCH_STABILITY) * (ua - 1.0f);
            if (V2 > F(AERO_OVERSPEED)) {
                StartCockpitShake(2, 24);
                if (!Settings.Invulnerability) s->overstress += FixMul(Fx(V2), PlyrDT);
            }
        }
    }
    float theta = s->pitchAngle;
    if (Settings.FullDynamics) theta -= std::cos(s->rollAngle) * hang;
    float m = std::cos(s->rollAngle) * std::sin(theta) * r;
    if (std::fabs(s->rollAngle) > kPi / 2) m = -m;
    if (!Settings.RealisticCollective) m *= 4.0f;
    s->pitchAeroMoment += m * F(AERO_PENDULUM);
    if (Settings.RealisticCollective && Settings.FullDynamics) s->pitchAeroMoment += U2 * F(AERO_PITCH_FROM_SINK) * wa;
    if (ua < 0.4f) s->rollAeroMoment += s->attitude[5] * r * (1.0f - 2.5f * ua) * F(AERO_ROLL_STABILITY);
}

// ---------------------------------------------------------------- damage effects
// The autopilot flies the route with both engines, the rotor, the
// hydraulics and a level airframe. Once the damage has taken an engine, or
// is past the point where the steps below start to yaw (hydraulics), roll (a
// pylon) or pitch and slow the rotor, it can hold neither the heading nor
// the height: it lets go, the co-pilot says so, and the controls are the
// pilot's.
void AutopilotLetGo(PlayerMovement* s) {
    if (!s->autopilotOn) return;
    if (SystemPercent(s, 1) < 100 && SystemPercent(s, 2) < 100 && SystemPercent(s, 3) <= 50 &&
        SystemPercent(s, 4) <= 50 && SystemPercent(s, 5) <= 50 && SystemPercent(s, 6) <= 50)
        return;
    s->autopilotOn = 0;
    s->autopilotHover = 0;
    TimeCompression = 1;
    SpeechPlay(kAutopilotLetGoRemark, 30);
}

void DamageEffectStep(PlayerMovement* s, WorldObject* o) {
    AutopilotLetGo(s);
    const int32_t d3 = SystemPercent(s, 3);
    const int32_t d4 = SystemPercent(s, 4);
    const int32_t d5 = SystemPercent(s, 5);
    const int32_t d6 = SystemPercent(s, 6);
    const float ownerRoll = SignedAngleRadians(o->orientation.roll);
    if (d3 > 0) {
        if (d3 < 100) {
            const float k = 1.0f - 0.003f * static_cast<float>(d3);
            s->rotorThrust *= k;
            s->lonCyclicForce *= k;
            s->latCyclicForce *= k;
            s->rollControlMoment *= k;
            s->pitchControlMoment *= k;
        }
        if (d3 > 50 && Gmst.engineRunning && s->groundState != 1) StartCockpitShake(2, 24);
        s->rotorRpm -= FixMul(FixMul((d3 - 50) / 10 * kOne, R0()), PlyrDT);
        if (s->rotorRpm < 0) s->rotorRpm = 0;
        if (d3 >= 100) s->rotorRpm = 0;
    }
    if (d4 > 0) {
        const float k = 1.0f - 0.003f * static_cast<float>(d4);
        s->yawControlMoment *= k;
        s->tailSideForce *= k;
        if (d4 > 50 && Gmst.engineRunning) {
            s->yawControlMoment -= (1.0f - s->airVelocity[0]) * static_cast<float>(d4 - 50) * 0.02f *
                                   F(AERO_PEDAL_YAW) * s->collective;
            if (s->groundState != 1) StartCockpitShake(1, 24);
            if (s->yawControlMoment > -F(AERO_PEDAL_YAW)) s->yawControlMoment = -F(AERO_PEDAL_YAW);
        }
    }
    if (d3 > 50) {
        const float k = std::min(static_cast<float>(R(d3 - 50)) * (kPi / 2 - s->pitchAngle) * 0.03f, kPi / 2);
        s->pitchControlMoment += std::cos(ownerRoll) * F(AERO_PENDULUM) * k;
    }
    if (d5 > 50) s->rollAeroMoment += F(AERO_ROLL_STABILITY) * static_cast<float>(R(d5 - 50)) * 0.01f;
    if (d6 > 50) s->rollAeroMoment -= F(AERO_ROLL_STABILITY) * static_cast<float>(R(d6 - 50)) * 0.01f;
}

// ---------------------------------------------------------------- airborne
void AirborneStep(PlayerMovement* s, WorldObject* o) {
    const bool realistic = Settings.RealisticCollective;
    s->loadFactor = Fx(-(s->verticalAeroForce - s->rotorThrust) * s->weightFactor);
    if (!realistic) s->loadFactor += kOne;
    if (s->loadFactor > A.Fix(AERO_LOAD_UPPER) || s->loadFactor < A.Fix(AERO_LOAD_LOWER)) {
        StartCockpitShake(2, 24);
        if (!Settings.Invulnerability) s->overstress += FixMul(s->loadFactor < 0 ? -s->loadFactor : s->loadFactor, PlyrDT);
    }
    const float g = s->gravityTerm;
    const float wf = s->weightFactor;
    float& p = s->bodyRate[0];
    float& q = s->bodyRate[1];
    float& r = s->bodyRate[2];
    float& u = s->bodyVelocity[0];
    float& v = s->bodyVelocity[1];
    float& w = s->bodyVelocity[2];
    const float* m = s->attitude;
    float ax = (s->dragForce - s->lonCyclicForce) * g - q * w;
    float ay = (s->sideForce + s->latCyclicForce + s->tailSideForce) * g + p * w;
    float az = (s->verticalAeroForce - s->rotorThrust) * g;
    if (realistic) {
        ax += r * v;
        ay -= r * u;
        az += q * u - p * v;
        ax += F(AERO_WEIGHT) * m[2];
        ay += F(AERO_WEIGHT) * m[5];
        az += F(AERO_WEIGHT) * m[8];
    }
    float L = (s->rollAeroMoment + s->rollControlMoment) * wf;
    float M = (s->pitchAeroMoment + s->pitchControlMoment) * wf;
    float N = (s->yawAeroMoment + s->collectiveYawMoment + s->yawControlMoment) * wf;
    if (Settings.FullDynamics) {
        L -= F(AERO_GYRO_ROLL) * q * r;
        M -= F(AERO_GYRO_PITCH) * r * p;
        N -= F(AERO_GYRO_YAW) * p * q;
    }
    // No vertical force is taken away as too small to count: such a dead
    // band round the hover collective left a fine collective step doing
    // nothing one way and its whole size the other, and the hover hold
    // parked at its edge.

    SetWorldMotion(s, ax, ay, az, true);
    plyrmcon_Move(s, o, false);

    if (!Settings.FullyAerobatic) {
        if (s->pitchAngle > kPitchLimit) {
            if (q > 0.0f) q = 0.0f;
            if (M > 0.0f) M = 0.0f;
        } else if (s->pitchAngle < -kPitchLimit) {
            if (q < 0.0f) q = 0.0f;
            if (M <= 0.0f) M = 0.0f;
        }
        if (s->rollAngle > kRollLimit) {
            if (p > 0.0f) p = 0.0f;
            if (L > 0.0f) L = 0.0f;
        } else if (s->rollAngle < -kRollLimit) {
            if (p < 0.0f) p = 0.0f;
            if (L < 0.0f) L = 0.0f;
        }
    }
    plyrmcon_AttitudeUpdate(s);
    if (s->heightAboveGround > 77999) {
        if (w < 0.0f) w = 0.0f;
        if (az < 0.0f) az = 0.0f;
    }
    u += ax * PlyrDt;
    v += ay * PlyrDt;
    if (realistic) {
        w += az * PlyrDt;
    } else {
        w = az <= 0.0f ? az * 0.8f : az * 1.6f;
        u = std::min(u, 1.0f);
    }
    const auto creep = [](float& x, float a, float step) {
        if (x > 0.0f && x < 0.01f && a <= 0.0f) x = std::max(x - step, 0.0f);
        else if (x < 0.0f && a >= 0.0f) x = std::min(x + step, 0.0f);
    };
    if (u > 0.0f && u < 0.01f && ax <= 0.0f) u = std::max(u - 0.001f, 0.0f);
    else if (u < 0.0f && ax >= 0.0f) u = std::min(u + 0.001f, 0.0f);
    if (v > 0.0f && ay <= 0.0f) v = std::max(v - 0.001f, 0.0f);
    else if (v < 0.0f && ay >= 0.0f) v = std::min(v + 0.001f, 0.0f);
    (void)creep;
    if (w > 0.0f && az <= 0.0f) w = std::max(w - 0.002f, 0.0f);
    else if (w < 0.0f && az >= 0.0f) w = std::min(w + 0.002f, 0.0f);
    p = Clamp(p + L * PlyrDt, -kPi, kPi);
    q = Clamp(q + M * PlyrDt, -kPi, kPi);
    r = Clamp(r + N * PlyrDt, -kPi, kPi);
    AnglesFromMatrix(s, o);
}

// ---------------------------------------------------------------- post-step
void EngineInstruments(PlayerMovement* s, Fixed collectiveRise) {
    const int32_t t = FloatToInt32(100.0 * Fl(s->torque) / std::max(Fl(MaxCollective(s)), 1e-6f));
    const int32_t speedUp = 2 * (collectiveRise >> 16);
    const int32_t damage[2] = {SystemPercent(s, 1), SystemPercent(s, 2)};
    const PlayerSlot* slot = PlayerSlotOf(Owner(s));
    const bool overheat = slot && slot->damage && slot->damage->burning;
    for (int i = 0; i < 2; ++i) {
        const int32_t di = damage[i];
        const int32_t dj = damage[1 - i];
        if (di < 100) {
            s->engineSpeed[i] = speedUp + 98 + di / 25;
            s->engineTemp[i] = 37 * t / 100 + 63 - di / 20;
            s->engineTorque[i] = t;
            if (Gmst.engineRunning) {
                if (s->rotorRpm < 100 * kOne) s->engineTemp[i] = std::min(s->engineTemp[i] + 100 - (s->rotorRpm >> 16), 105);
                if (dj >= 100) {
                    s->engineSpeed[i] += R(4) + 2;
                    s->engineTemp[i] += R(4) + 4;
                }
            }
        } else {
            s->engineSpeed[i] = std::max(s->engineSpeed[i] - (PlyrDT * 50 >> 16), 0);
            s->engineTemp[i] = std::max(s->engineTemp[i] - (PlyrDT * 100 >> 16), 0);
            s->engineTorque[i] = std::max(s->engineTorque[i] - (PlyrDT * 100 >> 16), 0);
        }
        if (overheat && s->engineTemp[i] != 0) s->engineTemp[i] += 5;
    }
}

void FuelStep(PlayerMovement* s, const WorldObject* o) {
    const int32_t e1 = SystemPercent(s, 1);
    const int32_t e2 = SystemPercent(s, 2);
    // Engines that are switched off burn nothing: on the pad for the
    // landing-zone service, or in autorotation. A leak still drains the tank.
    if (Gmst.engineRunning && (e1 < 100 || e2 < 100)) {
        const float flow = F(AERO_FUEL_BASE) - F(AERO_FUEL_PER_HEIGHT) * static_cast<float>(o->position.z) +
                           F(AERO_FUEL_PER_COLLECTIVE) * s->collective;
        Fixed used = FixMul(Fx(flow), PlyrDT);
        if (e1 >= 100 || e2 >= 100) used = FixMul(used, kOne * 8 / 10);
        s->fuel -= used;
    }
    const PlayerSlot* slot = PlayerSlotOf(o);
    if (!Settings.Invulnerability && slot && slot->damage && slot->damage->fuelLeak) s->fuel -= FixMul(kOne / 5, FrameTime);
    if (s->fuel < 0) s->fuel = 0;
    const Fixed capacity = s->typeRecord ? s->typeRecord->fuelCapacity : 0;
    if (!s->lowFuelCalled && s->fuel <= FixMul(capacity, 6144)) {
        s->lowFuelCalled = 1;
        SpeechPlay("cpg2scrp", 60);
    }
}

void PostStep(PlayerMovement* s, WorldObject* o, int32_t ownRise) {
    const int32_t e1 = SystemPercent(s, 1);
    const int32_t e2 = SystemPercent(s, 2);
    const int32_t e3 = SystemPercent(s, 3);
    const int32_t hh = Object_GetHalfHeight(o);
    const int32_t margin = Settings.FarClip;
    const int32_t far = WorldSize - margin;
    for (int32_t* c : {&o->position.x, &o->position.y}) {
        if (*c < margin) {
            *c = margin;
            s->resetRequest = 1;
        } else if (*c > far) {
            *c = far;
            s->resetRequest = 1;
        }
    }
    plyrmcon_ClearanceUpdate(s);
    const int32_t old = s->heightAboveGround;
    const int32_t g = GetGroundHeight(o->position.x, o->position.y);
    s->heightAboveGround = o->position.z - g;
    if (s->autopilotOn && e1 < 100 && e2 < 100 && e3 < 50 && s->fuel > 0) {
        // The autopilot's floor: a fall through it stops there. Below it
        // already (switched on near the ground) the fall stops where the
        // helicopter is and the autopilot's collective lifts it to the
        // floor; it is not moved up in one step.
        if (s->heightAboveGround < hh + 384) {
            if (s->groundState == 1) s->heightAboveGround = -s->groundClearance;
            else if (s->heightAboveGround < old) s->heightAboveGround = std::min(hh + 384, old);
            o->position.z = g + s->heightAboveGround;
        }
    } else if (s->heightAboveGround <= -s->groundClearance || s->groundState == 1) {
        // On the gear her height follows her attitude (the lowest corner on
        // the ground), rising in a sub-step by no more than her settle rise:
        // as far as the sink she touched down with would have taken her down.
        // The ground stops her; it does not throw her up.
        int32_t h = -s->groundClearance;
        if (s->groundState == 1 && s->settleRise > 0 && h > old + s->settleRise) {
            h = old + s->settleRise;
            s->settling = 1;
        }
        o->position.z = g + h;
        s->heightAboveGround = h;
    }
    // Terrain following holds the height over changing ground at up to the
    // type's climb speed. Only the ground's rise or fall is limited: the
    // helicopter's own vertical motion of this sub-step is already in the
    // height and is counted once. On the gear the ground step has put the
    // helicopter on its wheels and a wreck rests where the crash left it.
    if (!Settings.RealisticCollective && s->groundState == 0) {
        const int32_t limit = s->typeRecord ? FixMul(s->typeRecord->speedLimits.z, PlyrDT) >> 16 : 0;
        int32_t d = old - s->heightAboveGround + ownRise;
        d = d < -limit ? -limit : (d > limit ? limit : d);
        o->position.z += d;
        s->heightAboveGround = o->position.z - g;
    }
    const float u = s->bodyVelocity[0];
    s->forwardSpeedWorld = FixMul(Fx(u), A.Fix(AERO_SPEED_SCALE));
    s->indicatedAirspeed = u > 0.0f ? FloatToInt32(u * F(AERO_AIRSPEED_FACTOR) * std::sqrt(std::max(s->densityRatio, 0.0f))) : 0;
    s->baroAltitude = (o->position.z - hh) / 39;
    s->radarAltitude = std::max((s->heightAboveGround - hh) / 39, 0);
    const Fixed change = Fx(s->collective - s->prevCollective);
    const Fixed rise = change > 0 ? SafeDiv(change, PlyrDT) : 0;
    EngineInstruments(s, rise);
    FuelStep(s, o);
    s->prevCollective = s->collective;
    s->prevLonInput = s->lonCyclicInput;
    s->prevLatInput = s->latCyclicInput;
    s->prevPedalInput = s->pedalInput;
    if (s->overstress > kOne) {
        plyrdamg_ApplyHit(o, 3, 1, 4);
        s->overstress -= kOne;
    }
}

// ---------------------------------------------------------------- faults
// Whether every float the model carries from one sub-step to the next is a
// number.
bool StateFinite(const PlayerMovement* s) {
    const float single[] = {s->rotorThrust, s->collectiveYawMoment, s->lonCyclicForce, s->latCyclicForce,
                            s->rollControlMoment, s->pitchControlMoment, s->yawControlMoment, s->tailSideForce,
                            s->dragForce, s->sideForce, s->verticalAeroForce, s->rollAeroMoment, s->pitchAeroMoment,
                            s->yawAeroMoment, s->collective, s->lonCyclic, s->latCyclic, s->pedal, s->lonTrim,
                            s->latTrim, s->pitchAngle, s->rollAngle, s->prevCollective};
    for (float v : single)
        if (!std::isfinite(v)) return false;
    for (const float* group : {s->bodyVelocity, s->bodyRate, s->airVelocity})
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(group[i])) return false;
    for (float v : s->attitude)
        if (!std::isfinite(v)) return false;
    return true;
}

// A flight state that left the numbers (data that drives the model beyond
// what a float holds) ends as a crash where the helicopter was, never as a
// helicopter frozen in the air: the model restarts from rest as a wreck on
// the ground, and the first such fault is graded like a crash on hard ground.
void CrashOnFault(PlayerMovement* s, WorldObject* o, const FixVector& before) {
    const bool first = s->groundState != 3;
    o->position = before;
    s->groundState = 3;
    plyrmcon_Reset(s);
    s->collective = s->prevCollective = 0.0f;
    s->lonCyclic = s->latCyclic = 0.0f;
    s->autopilotOn = 0;
    const int32_t g = GetGroundHeight(o->position.x, o->position.y);
    o->position.z = g + Object_GetHalfHeight(o);
    s->heightAboveGround = o->position.z - g;
    if (first && !Settings.Invulnerability && Settings.Landings != 2) plyrdamg_ApplyHit(o, 0, 100, 5);
}

// ---------------------------------------------------------------- load
void Load(IffChunk* record, PlayerMovement* s, LegoKey key, int32_t type, int32_t recordNumber,
          const char* kindTag) {
    LegoEntry entry{};
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "helimdat", key, kindTag, recordNumber);
    s->torque = iffReadLong(c);
    s->velocity = iffReadVector(c);
    s->acceleration = iffReadVector(c);
    s->fuel = iffReadLong(c);
    if (type >= 0 && type < kHelicopterTypeCount) {
        s->typeRecord = &aTypeHelicopter[type];
        s->fuel = s->typeRecord->fuelCapacity;
        s->grossWeight = s->typeRecord->referenceWeight;
    }
    s->infraredSignature = iffReadLong(c);
    s->radarSignature = iffReadLong(c);
    LegoCloseEntry(&entry);

    const LegoRoute route = LegoReadRoute(record, kindTag);
    s->AISkill = route.skill;
    s->aiProgram = route.program;
    for (int i = 0; i < 16; ++i) s->waypoints[i] = route.waypoints[i];

    s->waypointIndex = 0;
    s->moveMode = 0;
    s->destination = s->waypoints[0];
    s->targetBearing = -180;
    s->groundState = 1;
    s->heightAboveGround = 0;
    s->forwardSpeedWorld = 0;
    s->resetRequest = 1;
    s->torque = 0;
    s->collectiveInput = 0;
    s->prevCollective = 0.0f;
    s->rotorRpm = 0;
    s->groundTimer = 7 * kOne;
    s->wasAirborne = 0;
    s->rotorEngaged = 0;
    s->densityRatio = s->weightFactor = s->gravityTerm = 0.0f;
    s->engineSpeed[0] = s->engineSpeed[1] = 100;
    s->engineTemp[0] = s->engineTemp[1] = 0;
    s->engineTorque[0] = s->engineTorque[1] = 0;
    s->waypointTimer = 0;
    s->complimentGiven = s->finalComplimentGiven = s->lowFuelCalled = 0;
    s->autopilotSpeed = 110;
    s->autopilotAltitude = 100;
    s->wheelBrake = 1;
    plyrmcon_NavigationReset(s);
}

void UpdateLink(void* slot) { plyrmcon_Update(static_cast<PlayerMovement*>(slot)); }

}  // namespace

Fixed plyrmcon_GrossWeight(const HelicopterType* type, Fixed fuel, const HeliWeaponControl* weapons) {
    double weight = ((type ? static_cast<double>(type->referenceWeight) * 1000.0 : 0.0) + fuel) / 1000.0;
    if (weapons) {
        const int count = std::clamp<int>(weapons->stationCount, 0, static_cast<int>(std::size(weapons->stations)));
        for (int i = 0; i < count; ++i) {
            const WeaponStation& st = weapons->stations[i];
            if (st.weaponType >= kWeaponTypeCount) continue;
            const double rounds = static_cast<double>(std::max(st.primaryAmmo, 0)) + std::max(st.mirrorAmmo, 0);
            weight += rounds * aTypeWeapon[st.weaponType].unitWeight;
        }
    }
    return static_cast<Fixed>(std::clamp(weight, -2147483648.0, 2147483647.0));
}

void plyrmcon_WeighPlayer() {
    const PlayerSlot& p = PlayerSlots[0];
    if (p.slotIndex == -1 || !p.movement) return;
    p.movement->grossWeight = plyrmcon_GrossWeight(p.movement->typeRecord, p.movement->fuel, p.weapons);
}

Angle AngleOfRadians(float radians) {
    const double degrees = static_cast<double>(radians) * 57.2957795;
    return static_cast<Angle>(FixMul(11930464, FloatToInt32(degrees * 65536.0)));
}

Angle AngleOfFixDegrees(Fixed degrees) { return static_cast<Angle>(FixMul(11930464, degrees)); }

void SetWorldMotion(PlayerMovement* s, float ax, float ay, float az, bool threeAxes) {
    const float* m = s->attitude;
    const float u = s->bodyVelocity[0];
    const float v = s->bodyVelocity[1];
    const float w = s->bodyVelocity[2];
    const Fixed k = gAeroTable.Fix(AERO_SPEED_SCALE);
    s->velocity.x = FixMul(Fx(u * m[1] + v * m[4] + w * m[7]), k);
    s->velocity.y = FixMul(Fx(u * m[0] + v * m[3] + w * m[6]), k);
    s->acceleration.x = FixMul(Fx(ax * m[1] + ay * m[4] + az * m[7]), k);
    s->acceleration.y = FixMul(Fx(ax * m[0] + ay * m[3] + az * m[6]), k);
    if (threeAxes && Settings.RealisticCollective) {
        s->velocity.z = -FixMul(Fx(u * m[2] + v * m[5] + w * m[8]), k);
        s->acceleration.z = -FixMul(Fx(ax * m[2] + ay * m[5] + az * m[8]), k);
    } else {
        s->velocity.z = -FixMul(Fx(w), k);
        s->acceleration.z = -FixMul(Fx(az), k);
    }
}

void plyrmcon_AttitudeUpdate(PlayerMovement* s) {
    float* m = s->attitude;
    const float p = s->bodyRate[0];
    const float q = s->bodyRate[1];
    float r = s->bodyRate[2];
    const float dt = PlyrDt;
    const bool realistic = Settings.RealisticCollective;
    const float o[9] = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
    // Without FullyAerobatic the airborne limiter stops the pitch and roll
    // rates past 30 and 60 degrees. With the realistic collective a turn tips
    // the pitch (m02) and roll (m12) too, so past a limit the turn that would
    // take the attitude further stops turning the airframe (the whole
    // rotation, or the matrix's renormalisation would carry it on).
    if (realistic && !Settings.FullyAerobatic && s->groundState == 0 && r != 0.0f) {
        const float pitchTurn = r * o[5];
        const float rollTurn = o[8] < 0.0f ? r * o[2] : -r * o[2];
        if ((s->pitchAngle > kPitchLimit && pitchTurn < 0.0f) || (s->pitchAngle < -kPitchLimit && pitchTurn > 0.0f) ||
            (s->rollAngle > kRollLimit && rollTurn > 0.0f) || (s->rollAngle < -kRollLimit && rollTurn < 0.0f))
            r = 0.0f;
    }
    m[0] += (r * o[3] - q * o[6]) * dt;
    m[1] += (r * o[4] - q * o[7]) * dt;
    m[2] += (realistic ? r * o[5] - q * o[8] : -q * o[8]) * dt;
    m[3] += (p * o[6] - r * o[0]) * dt;
    m[4] += (p * o[7] - r * o[1]) * dt;
    m[5] += (realistic ? p * o[8] - r * o[2] : p * o[8]) * dt;
    for (int row = 0; row < 2; ++row) {
        float* v = m + 3 * row;
        const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (n > 0.0f) {
            v[0] /= n;
            v[1] /= n;
            v[2] /= n;
        }
    }
    m[6] = m[1] * m[5] - m[2] * m[4];
    m[7] = m[2] * m[3] - m[0] * m[5];
    m[8] = m[0] * m[4] - m[1] * m[3];
    m[3] = m[7] * m[2] - m[8] * m[1];
    m[4] = m[8] * m[0] - m[6] * m[2];
    m[5] = m[6] * m[1] - m[7] * m[0];
}

void plyrmcon_HoldLetGo(PlayerMovement* s) {
    const WorldObject* o = Owner(s);
    if (!o || !s->rotorEngaged || s->groundState != 0 || PlayerInputMode() == 1) return;
    const float perCollective = s->collective > 0.01f ? s->rotorThrust / s->collective : 0.0f;
    if (!(perCollective > 0.0f) || !(s->weightFactor > 0.0f)) return;
    // Level: the air along her axes with no climb or sink in it.
    const float u0 = s->airVelocity[0];
    const float tilt = Settings.FullDynamics ? F(AERO_MAST_TILT) : 0.0f;
    const float ua = u0 * std::cos(tilt), wa = u0 * std::sin(tilt);
    float thrust = VerticalAeroForce(s, Fl(s->rotorRpm) / 100.0f, ua, wa, Hang(o, ua));
    if (Settings.RealisticCollective) thrust += s->attitude[8] / s->weightFactor;
    const float level = Clamp(thrust / perCollective, 0.0f, 1.0f);
    if (std::isfinite(level)) s->collectiveInput = FixMul(Fx(level), MaxCollective(s));
}

int PlayerInputMode() {
    return JoyConfig.kind != 0 && JoyConfig.throttleAxis == 1 && JoystickAnswers() && JoystickAxisAnswers(3) ? 1 : 0;
}

void plyrmcon_AnglesFromMatrix(PlayerMovement* s) { AnglesFromMatrix(s, Owner(s)); }

void plyrmcon_Init() {
    LegoClearPool(g_slot);
    FILE* f = host::OpenFile("zu64aero.dat", "rb");
    if (!f) FatalError(50, "ZU64AERO.DAT", nullptr);
    std::string bytes;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= kAeroBytes) bytes.append(buffer, got);
    std::fclose(f);
    std::string why;
    // A table the model cannot use stops here rather than flying on NaN.
    if (!AeroTableRead(bytes, &gAeroTable, &why)) FatalError(50, "ZU64AERO.DAT", "%s", why.c_str());
}

PlayerMovement* plyrmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                                WorldObject* owner) {
    PlayerMovement* s = LegoTakeSlot(g_slot, owner, UpdateLink);
    LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    Load(record, s, key, type, recordNumber, kindTag);
    return s;
}

void plyrmcon_Free(PlayerMovement* s) {
    if (s) LegoReleaseSlot(s);
}

void plyrmcon_ClearanceUpdate(PlayerMovement* s) {
    WorldObject* o = Owner(s);
    if (!o) return;
    FixVector e = Object_GetExtents(o);
    const Angle pitch = o->orientation.pitch;
    const Angle roll = o->orientation.roll;
    const Angle rest = s->typeRecord ? s->typeRecord->restPitch : 0;
    if (pitch > kHalfTurnLess && pitch < rest) {
        if (roll > kHalfTurnLess) e.x = -e.x;
        if (roll < 0x3FFFFFC0u || roll > 0xBFFFFF40u) e.z = -e.z;
        e.y = -e.y;
        FixVector corner = VecRotateYZ(e, 0u - rest);
        corner = VecBodyToWorld(corner, o->orientation);
        s->groundClearance = corner.z;
    } else {
        s->groundClearance = -e.z;
    }
}

void plyrmcon_SetAttitude(PlayerMovement* s, Angle pitch, Angle roll) {
    WorldObject* o = Owner(s);
    if (!o) return;
    const float ch = Fl(FixCos(o->orientation.heading >> 16));
    const float sh = Fl(FixSin(o->orientation.heading >> 16));
    const float cr = Fl(FixCos(roll >> 16));
    const float sr = Fl(FixSin(roll >> 16));
    Angle a = pitch;
    if (Settings.FullDynamics) a += AngleOfRadians(cr * F(AERO_MAST_TILT));
    const float cp = Fl(FixCos(a >> 16));
    const float sp = -Fl(FixSin(a >> 16));
    float* m = s->attitude;
    m[0] = cp * ch;
    m[1] = cp * sh;
    m[2] = -sp;
    m[3] = sr * sp * ch - cr * sh;
    m[4] = sr * sp * sh + cr * ch;
    m[5] = sr * cp;
    m[6] = cr * sp * ch + sr * sh;
    m[7] = cr * sp * sh - sr * ch;
    m[8] = cr * cp;
    s->pitchAngle = std::asin(Clamp(-m[2], -1.0f, 1.0f));
    s->rollAngle = std::atan2(m[5], m[8]);
    if (Settings.FullDynamics) s->pitchAngle += std::cos(s->rollAngle) * F(AERO_MAST_TILT);
    o->orientation.pitch = pitch;
    o->orientation.roll = roll;
    plyrmcon_ClearanceUpdate(s);
}

void plyrmcon_Move(PlayerMovement* s, WorldObject* o, bool horizontalOnly) {
    const auto move = [](int32_t* c, int32_t* fraction, Fixed velocity) {
        const int64_t d = int64_t{*fraction} + FixMul(velocity, PlyrDT);
        *fraction = static_cast<int32_t>(d & 0xFFFF);
        *c += static_cast<int32_t>(d >> 16);
    };
    move(&o->position.x, &s->positionFraction.x, s->velocity.x);
    move(&o->position.y, &s->positionFraction.y, s->velocity.y);
    if (!horizontalOnly) move(&o->position.z, &s->positionFraction.z, s->velocity.z);
}

void plyrmcon_Reset(PlayerMovement* s) {
    WorldObject* o = Owner(s);
    if (!o) return;
    const Angle h = o->orientation.heading;
    o->orientation.pitch = o->orientation.roll = 0;
    s->velocity = s->acceleration = FixVector{0, 0, 0};
    s->lonCyclicInput = s->latCyclicInput = s->pedalInput = 0;
    s->lonTrimInput = s->latTrimInput = 0;
    s->pedal = 0.0f;
    for (int i = 0; i < 3; ++i) s->bodyVelocity[i] = s->bodyRate[i] = s->airVelocity[i] = 0.0f;
    s->lonTrim = s->latTrim = 0.0f;
    s->trimHeld = 0;
    const float c = Fl(FixCos(h >> 16));
    const float sn = Fl(FixSin(h >> 16));
    const float m[9] = {c, sn, 0.0f, -sn, c, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 9; ++i) s->attitude[i] = m[i];
    s->pitchAngle = s->rollAngle = 0.0f;
    s->prevLonInput = s->prevLatInput = s->prevPedalInput = 0;
    s->vortexRing = s->hoverHold = s->trimSwitch = s->autopilotHover = s->resetRequest = 0;
    s->holdPointSet = 0;
    s->settling = s->settleRise = 0;
    s->overstress = 0;
    s->flightPathAngle = s->sideslipAngle = 0;
    s->radarAltitude = s->baroAltitude = s->indicatedAirspeed = 0;
    s->rotorThrust = s->collectiveYawMoment = s->lonCyclicForce = s->latCyclicForce = 0.0f;
    s->rollControlMoment = s->pitchControlMoment = s->yawControlMoment = s->tailSideForce = 0.0f;
    s->dragForce = s->sideForce = s->verticalAeroForce = 0.0f;
    s->rollAeroMoment = s->pitchAeroMoment = s->yawAeroMoment = 0.0f;
    s->yawDamper = 1;
    s->loadFactor = kOne;
    if (s->groundState == 1) plyrmcon_SetAttitude(s, s->typeRecord ? s->typeRecord->restPitch : 0, 0);
    s->turbulenceTimer = 0;
    plyrmcon_ClearanceUpdate(s);
}

namespace {
constexpr Fixed kWreckGravity = 1256 * kOne;        // 9.81 m/s2 in world units
constexpr Fixed kWreckFastestFall = 7680 * kOne;    // 60 m/s
constexpr Fixed kWreckAirDrag = kOne / 2;           // of the ground speed lost a second
constexpr Fixed kWreckRotorRunDown = 25 * kOne;     // rotor percent lost a second
constexpr int32_t kWreckSpin = 120;                 // degrees a second, the tail rotor gone
constexpr int32_t kWreckPitchRate = 10;             // degrees a second, the nose dropping
constexpr int32_t kWreckNoseDown = 20;              // degrees, as far as it drops
constexpr int32_t kWreckRollRate = 15;
constexpr int32_t kWreckRoll = 25;
constexpr Angle kWreckDegree = 11930464u;
constexpr int32_t kWreckResting = 64;                // half a metre over its resting height counts as down

}  // namespace

Angle TurnTowards(Angle a, Angle target, Angle step) {
    const int32_t d = static_cast<int32_t>(target - a);
    if (d > static_cast<int32_t>(step)) return a + step;
    if (d < -static_cast<int32_t>(step)) return a - step;
    return target;
}

int plyrmcon_WreckUpdate(PlayerMovement* s) {
    WorldObject* o = Owner(s);
    if (!o) return 1;
    o->previousPosition = o->position;
    // Nothing flies it any more: no rotor, no hold, no autopilot and no
    // control the pilot moves.
    s->autopilotOn = s->autopilotHover = 0;
    s->hoverHold = 0;
    s->rotorEngaged = 0;
    s->collective = s->prevCollective = 0.0f;
    s->lonCyclic = s->latCyclic = s->pedal = 0.0f;
    s->rotorThrust = 0.0f;
    s->torque = 0;
    s->vortexRing = 0;
    const int steps = TimeCompression < 1 ? 1 : TimeCompression;
    const Fixed dt = MovementStep * steps;
    s->rotorRpm = std::max(s->rotorRpm - FixMul(kWreckRotorRunDown, dt), 0);
    const int32_t hh = Object_GetHalfHeight(o);
    int32_t g = GetGroundHeight(o->position.x, o->position.y);
    // The wreck at rest on the ground's own attitude where it lies.
    const auto rest = [&]() {
        FixAngles ground{};
        GroundAttitude(o->position.x, o->position.y, o->orientation.heading, &ground);
        o->position.z = g + hh;
        s->velocity = s->acceleration = FixVector{0, 0, 0};
        plyrmcon_SetAttitude(s, ground.pitch, ground.roll);
        for (float& v : s->bodyVelocity) v = 0.0f;
        for (float& v : s->bodyRate) v = 0.0f;
        s->groundState = 3;
        s->heightAboveGround = hh;
        s->forwardSpeedWorld = 0;
        s->radarAltitude = 0;
        s->baroAltitude = (o->position.z - hh) / 39;
    };
    // On the ground already (killed there, crashed, or within its last half
    // metre): it lies there. Whether that is its strike is the caller's to
    // judge: a wreck that never fell strikes all the same.
    if (s->groundState == 1 || o->position.z <= g + std::max(hh, -s->groundClearance) + kWreckResting) {
        rest();
        return 1;
    }
    s->velocity.z = std::max(s->velocity.z - FixMul(kWreckGravity, dt), -kWreckFastestFall);
    s->velocity.x -= FixMul(s->velocity.x, FixMul(kWreckAirDrag, dt));
    s->velocity.y -= FixMul(s->velocity.y, FixMul(kWreckAirDrag, dt));
    s->acceleration = FixVector{0, 0, -kWreckGravity};
    o->position.x += FixMul(s->velocity.x, dt) >> 16;
    o->position.y += FixMul(s->velocity.y, dt) >> 16;
    o->position.z += FixMul(s->velocity.z, dt) >> 16;
    const int32_t margin = Settings.FarClip;
    o->position.x = std::clamp(o->position.x, margin, std::max(margin, WorldSize - margin));
    o->position.y = std::clamp(o->position.y, margin, std::max(margin, WorldSize - margin));
    const auto turn = [dt](int32_t degreesPerSecond) {
        return static_cast<Angle>(FixMul(dt, static_cast<Fixed>(static_cast<Angle>(degreesPerSecond) * kWreckDegree)));
    };
    o->orientation.heading += turn(kWreckSpin);
    const Angle pitch = TurnTowards(o->orientation.pitch, kWreckNoseDown * kWreckDegree, turn(kWreckPitchRate));
    const Angle roll = TurnTowards(o->orientation.roll, kWreckRoll * kWreckDegree, turn(kWreckRollRate));
    g = GetGroundHeight(o->position.x, o->position.y);
    if (o->position.z <= g + hh) {
        // The strike: it comes to rest on the slope where it fell.
        rest();
        return 2;
    }
    plyrmcon_SetAttitude(s, pitch, roll);
    for (float& v : s->bodyVelocity) v = 0.0f;
    for (float& v : s->bodyRate) v = 0.0f;
    s->heightAboveGround = o->position.z - g;
    s->forwardSpeedWorld = FloatToInt32(std::hypot(static_cast<double>(s->velocity.x), static_cast<double>(s->velocity.y)));
    s->radarAltitude = std::max((s->heightAboveGround - hh) / 39, 0);
    s->baroAltitude = (o->position.z - hh) / 39;
    return 0;
}

void plyrmcon_Update(PlayerMovement* s) {
    WorldObject* o = Owner(s);
    if (!o || !s->typeRecord) return;
    // The player's own program (the mission's end check) runs first; a faulty one is dropped.
    if (RunAIProgram(s->aiProgram, o) == kAIProgramFault) s->aiProgram = kNoAIProgram;
    o->previousPosition = o->position;
    PlyrDT = MovementStep;
    PlyrDt = Fl(MovementStep);
    if (s->resetRequest) plyrmcon_Reset(s);
    const int steps = TimeCompression < 1 ? 1 : TimeCompression;
    for (int i = 0; i < steps; ++i) {
        plyrmcon_ClearanceUpdate(s);
        const bool onGround =
            GetGroundHeight(o->position.x, o->position.y) >= o->position.z + s->groundClearance || s->groundState == 1;
        const int cls = RendPub_GetTerrainClass(o->position.x, o->position.y) & 3;
        EnvironmentStep(s, o, cls);
        if (s->autopilotOn && s->rotorEngaged && Gmst.engineRunning) plyrmcon_AutopilotStep(s);
        ControlStep(s, o);
        RotorStep(s, o, cls);
        AeroStep(s, o);
        if (!Settings.Invulnerability) DamageEffectStep(s, o);
        const FixVector before = o->position;
        if (onGround) plyrmcon_GroundStep(s, cls);
        else AirborneStep(s, o);
        if (!StateFinite(s)) CrashOnFault(s, o, before);
        PostStep(s, o, o->position.z - before.z);
        plyrmcon_NavigationStep(s);
        WorldObject* target = Object_GetTarget(o, 1, -1);
        s->targetBearing =
            AngleToDegrees(target ? AngleBearingTo(o->orientation, o->position, target->position) : 0);
    }
    // The engine sounds follow the rotor, the lever and the engine switch.
    SoundWorld.rotorSpeed = s->rotorRpm;
    const Fixed maxCollective = MaxCollective(s);
    SoundWorld.collective =
        maxCollective > 0 ? static_cast<int32_t>(static_cast<int64_t>(s->collectiveInput) * 20 / maxCollective) : 0;
    SoundWorld.engineRunning = Gmst.engineRunning != 0;
}
