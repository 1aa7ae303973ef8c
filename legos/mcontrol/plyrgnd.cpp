// The ground side of the player's flight model: gear forces, touchdown
// grading and the landing-zone service; and the resting attitude on the
// terrain that the ground objects and wrecks share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "god/recorder.h"
#include "god/frameloop.h"
#include "engine/rendpub.h"
#include "god/build.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/tutorial.h"
#include "god/typetabs.h"
#include "god/missload.h"
#include "graphics/screen.h"
#include "render/frame.h"
#include "input/keytable.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "navmap/popup.h"
#include "objects/objects.h"
#include "objects/wingman.h"
#include "platform/fixmath.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "render/rndrcpit.h"

LandingZoneService LzService;

namespace {

constexpr Fixed kOne = 0x10000;
constexpr Angle kHalfTurnLess = 0x7FFFFF80u;

float F(int w) { return gAeroTable.Float(w); }
Fixed Fx(float v) { return FloatToInt32(static_cast<double>(v) * 65536.0); }

int32_t SignedDegrees(Angle a) {
    int32_t d = AngleToDegrees(a);
    return d > 180 ? d - 360 : d;
}

// A relative pitch between the nose-down half turn's end and the rest pitch:
// the nose lifted beyond its resting position.
bool NoseBeyondRest(Angle relative, Angle rest) { return relative > kHalfTurnLess && relative < rest; }

void Grade(PlayerMovement* s, WorldObject* o, int32_t a, int32_t b, int cls) {
    const bool invulnerable = Settings.Invulnerability != 0;
    const int landings = Settings.Landings;
    int32_t shake = 0;
    // A wreck is graded once: while crashed only the shake step runs.
    const bool crashed = s->groundState == 3;
    if (!crashed) {
        const bool wasUp = s->groundState != 1;
        s->groundState = 0;
        s->softTouchdown = 0;
        int32_t e = plyrmcon_TouchdownEnergy(s->velocity, o->orientation.heading);
        s->lastTouchdownEnergy = e;
        shake = e / 25;
        if (e > 75) SoundPlay(16, o, 0, 0, 0);
        else if (wasUp && s->velocity.z < 0) SoundPlay(17, o, 0, 0, 0);
        if (a >= -12 && a <= 7 && std::abs(b) <= 10) {
            s->softTouchdown = 1;
            e -= 100;
            if (e > 0) {
                if (!invulnerable && landings == 0) plyrdamg_ApplyHit(o, 0, e, 5);
                s->groundState = 3;
            } else if (landings != 0) {
                s->groundState = 1;
            } else if (std::fabs(s->bodyVelocity[0]) < 0.01f && std::fabs(s->bodyVelocity[1]) < 0.01f &&
                       s->bodyVelocity[2] > -0.01f) {
                s->groundState = 1;
            }
        } else {
            int category = 0;
            if (std::abs(b) <= 10) {
                if (a > 7 && a < 20) {
                    category = 8;
                } else if (a >= 20) {
                    category = 3;
                    s->groundState = 3;
                } else if (a <= -13) {
                    category = 4;
                    e -= 50;
                }
            } else {
                category = 3;
                if (std::abs(b) <= 30) e -= 50;
                else s->groundState = 3;
            }
            if (category == 3) {
                e += 20;
                shake += 2;
            }
            if (invulnerable || landings == 2) e = 0;
            else if (landings == 1) e = e / 2 - 100;
            if (e > 0) {
                const int32_t left = plyrdamg_ApplyHit(o, category, e, 5);
                if (left > 0) {
                    plyrdamg_ApplyHit(o, 0, left, 5);
                    s->groundState = 3;
                }
            }
        }
    }
    if (shake > 0) StartCockpitShake(shake, 24);
    if (cls == 0 && !crashed && !invulnerable && landings != 2) {
        plyrdamg_ApplyHit(o, 0, 100, 5);
        s->groundState = 3;
    }
}

void SetOwnerZ(WorldObject* o, int32_t z) { o->position.z = z; }

// Ends the service: the mission ends (`endMission`) or goes on.
void StopService(bool endMission) {
    if (endMission) MissionEndFlag = 1;
    LzService.rearming = LzService.refuelling = 0;
    LzService.timer = 0;
}

void Offer(PlayerMovement* s, WorldObject* o) {
    const Fixed savedPrevious = PreviousGameTime;
    const Fixed savedGame = GameTime;
    const Fixed savedFrame = FrameTime;
    PopupMouseLimits limits;
    PopupConfineMouse(&limits);
    const int32_t before = LzService.zone;
    const bool inZone = plyrmcon_InLandingZone(o->position.x, o->position.y, o->position.z) != 0;
    const int32_t zi = inZone ? LzService.zone : before;
    FarpZone* z = inZone && zi >= 0 && zi < kFarpCount ? &aFarpList[zi] : nullptr;
    const bool canRearm = z && z->rearmOffered && z->rearmsLeft > 0;
    const bool canRefuel = z && z->refuelOffered && z->refuelsLeft > 0;
    bool ended = false;
    if (canRearm || canRefuel) {
        SoundPauseAll();
        int32_t answer = 1;
        if (!PlaybackFlag) {
            InvalidateCockpit();
            GreyPalette();
            CockpitRedrawHook();
            answer = Dialog_Title(-1, 50);
            RenderFrame();
            RestorePalette();
            RecorderWriteDialog(answer);
        } else {
            RenderFrame();
            answer = RecorderReadDialog(-1);
        }
        if (answer == 1) {
            if (canRearm) {
                LzService.timer = s->groundTimer = z->rearmTime + 3 * kOne;
                LzService.rearming = 1;
                LzService.refuelling = 0;
                --z->rearmsLeft;
            } else {
                SpeechPlay("cpg2take", 30);
                LzService.timer = s->groundTimer = z->refuelTime + 3 * kOne;
                LzService.refuelling = 1;
                --z->refuelsLeft;
            }
            LzService.takeoffCalled = 0;
            SoundResumeAll();
        } else if (answer == 0) {
            StopService(false);
            SoundResumeAll();
        } else {
            StopService(true);
            ended = true;
        }
    } else if (!kTutorBuild) {
        // The flight build asks whether to end the mission where nothing is
        // served.
        const int32_t message = inZone ? 50 : (FrontLineSide(o->position) == 2 ? 51 : 52);
        int32_t answer = 1;
        if (!PlaybackFlag) {
            SoundPauseAll();
            InvalidateCockpit();
            GreyPalette();
            CockpitRedrawHook();
            answer = Dialog_MessageById(-1, message, 50, 1);
            // Ending the mission here must replay as well.
            RecorderWriteDialog(answer == 0 ? 0 : 1);
            RenderFrame();
            RestorePalette();
        } else {
            answer = RecorderReadDialog(1);
            RenderFrame();
        }
        if (answer == 0) {
            StopService(true);
            ended = true;
        } else {
            SoundResumeAll();
            StopService(false);
        }
    } else if (!inZone) {
        FrontLineSide(o->position);
    }
    // The pointer gets its own limits back even when the mission ends here,
    // and the time the box was up is no game time, whatever its answer: the
    // mission's last frame follows the one before by a frame's step.
    PopupRestoreMouse(limits);
    PreviousGameTime = savedPrevious;
    GameTime = savedGame;
    FrameTime = savedFrame;
    ResetFrameTicks();
    if (ended) return;
    LzService.handled = 1;
    ClearKeyBuffer();
}

// Without FullDynamics the ground holds her at its own attitude, the nose at
// its rest: from a touchdown, or over changing ground, she comes to it at no
// more than this many degrees a second. (Her height on the gear follows, in
// every model no faster upwards than her settle rise: see PostStep.)
constexpr int32_t kSettleDegreesPerSecond = 30;
constexpr Angle kDegree = 11930464u;
// The slowest sink a settle rises at, world units a second (0.5 m/s).
constexpr int32_t kSlowestSettleSink = 64;

// Slower than this over the ground (0.1 m/s, in world units) she is at rest.
constexpr int64_t kAtRestSpeed = 13;
// The box waits this long after she has come to rest, so that a helicopter
// still light on its gear (the collective up, the rotor turning) has settled.
constexpr Fixed kRestSettle = kOne / 4;

void Service(PlayerMovement* s, WorldObject* o) {
    s->groundTimer -= PlyrDT;
    // The offer comes once she is at rest on the ground: an engine-off
    // touchdown still rolling, or a lift of a few centimetres off the pad,
    // holds it back.
    const int64_t vx = s->velocity.x >> 16, vy = s->velocity.y >> 16;
    const bool atRest = s->velocity.z == 0 && vx * vx + vy * vy < kAtRestSpeed * kAtRestSpeed && !s->settling;
    if (!atRest && !LzService.handled && s->groundTimer < kRestSettle) s->groundTimer = kRestSettle;
    LzService.timer -= PlyrDT;
    if (LzService.rearming || LzService.refuelling) {
        Gmst.engineRunning = 0;
        s->collectiveInput = 0;
    }
    // A lesson is no mission: it offers a landing zone's service only where
    // it asks for a landing.
    const bool offered = !kTutorBuild || TutorialAsksLanding();
    if (LzService.zone != kFarpCount && !MissionEndFlag && !QuitFlag && s->groundTimer <= 0 && offered) {
        if (!LzService.handled) {
            Offer(s, o);
            if (MissionEndFlag) return;
        } else if (!LzService.rearming && !LzService.refuelling && !LzService.takeoffCalled) {
            s->groundTimer = 3 * kOne;
            SpeechPlay("cpg2toff", 30);
            LzService.takeoffCalled = 1;
            Gmst.engineRunning = 1;
            LzService.rearming = LzService.refuelling = 0;
            LzService.handled = 1;
        }
    }
    if (LzService.timer <= 0) {
        const int32_t zi = LzService.zone;
        FarpZone* z = zi >= 0 && zi < kFarpCount ? &aFarpList[zi] : nullptr;
        if (LzService.rearming) {
            ReloadPlayerWeapons();
            ReloadWingmanWeapons();
            if (!PlaybackFlag) ++LzService.rearms;
            SpeechPlay("cpg2go", 30);
            if (z && z->refuelOffered && z->refuelsLeft > 0) {
                LzService.takeoffCalled = 0;
                SpeechPlay("cpg2take", 30);
                LzService.timer = s->groundTimer = z->refuelTime + 3 * kOne;
                LzService.refuelling = 1;
                --z->refuelsLeft;
            }
            LzService.rearming = 0;
        } else if (LzService.refuelling) {
            s->lowFuelCalled = 0;
            if (s->typeRecord) s->fuel = s->typeRecord->fuelCapacity;
            if (HeliSlot* w = WingmanSlots[0].slotIndex != -1 ? &WingmanSlots[0] : nullptr; w && w->movement && w->movement->typeRecord)
                w->movement->fuelValue = w->movement->typeRecord->fuelCapacity;
            SpeechPlay("cpg2caps", 30);
            LzService.refuelling = 0;
        }
    }
}

}  // namespace

// Beyond any gear or airframe: the grading's sums stay far from wrapping.
constexpr int32_t kMostTouchdownEnergy = 1 << 24;

int32_t plyrmcon_TouchdownEnergy(FixVector velocity, Angle heading) {
    const FixVector v = VecRotateXY2(velocity, 0u - heading);
    const Fixed speeds[3] = {v.x, v.y, v.z};
    const Fixed weights[3] = {gAeroTable.Fix(AERO_TOUCHDOWN_LATERAL), gAeroTable.Fix(AERO_TOUCHDOWN_FORWARD),
                              gAeroTable.Fix(AERO_TOUCHDOWN_VERTICAL)};
    // Each speed counts by its size alone, in whole world units a second to
    // the nearest: a drift weighs the same to the left as to the right, and
    // one the instruments read as nothing (under half a unit, 4 mm/s) as
    // none. The terms keep their fractions, so no drift however small tips a
    // touchdown that has energy to spare, and only the sum is rounded up: a
    // grade of 100 is a touchdown that had no more than that.
    uint64_t sum = 0;  // 32.32
    for (int k = 0; k < 3; ++k) {
        const uint64_t speed = (static_cast<uint64_t>(std::llabs(int64_t{speeds[k]})) + 0x8000u) >> 16;
        const uint64_t term = speed * static_cast<uint64_t>(std::llabs(int64_t{weights[k]}));  // 16.16
        if (term >= (uint64_t{1} << 31)) return kMostTouchdownEnergy;
        sum += term * term;
    }
    const uint64_t e = (sum + 0xFFFFFFFFu) >> 32;
    return e > kMostTouchdownEnergy ? kMostTouchdownEnergy : static_cast<int32_t>(e);
}

void GroundAttitude(int32_t x, int32_t y, Angle heading, FixAngles* result) {
    const int32_t h0 = GetGroundHeight(x, y);
    const int32_t hx = GetGroundHeight(x + 128, y);
    const int32_t hy = GetGroundHeight(x, y + 128);
    const Fixed dx = static_cast<Fixed>(static_cast<uint32_t>(h0 - hx) << 16);
    const Fixed dy = static_cast<Fixed>(static_cast<uint32_t>(h0 - hy) << 16);
    const Fixed sum = FixMul(dx, dx) + FixMul(dy, dy) + (16384 << 16);
    const Fixed n = sum < 0 ? 0 : FixSqrt(sum);
    const Fixed e = n > 1310 ? FixDiv(0x10000, n) : 0;
    const Fixed nx = FixMul(dx, e);
    const Fixed ny = FixMul(dy, e);
    const Fixed c = FixCos(heading >> 16);
    const Fixed s = FixSin(heading >> 16);
    result->heading = 0;
    result->pitch = AngleASin(FixMul(nx, s) + FixMul(ny, c));
    result->roll = AngleASin(FixMul(nx, c) - FixMul(ny, s));
}

int plyrmcon_InLandingZone(int32_t x, int32_t y, int32_t) {
    for (int i = 0; i < kFarpCount; ++i) {
        const FarpZone& z = aFarpList[i];
        if (z.x0 <= x && x <= z.x1 && z.y0 <= y && y <= z.y1) {
            LzService.zone = i;
            return 1;
        }
    }
    return 0;
}

void ResetLandingZoneService() {
    LzService = LandingZoneService{};
    LzService.zone = kFarpCount;
}

void plyrmcon_GroundStep(PlayerMovement* s, int cls) {
    WorldObject* o = s->link.owner;
    const HelicopterType* t = s->typeRecord;
    const Angle rest = t ? t->restPitch : 0;
    FixAngles ground{};
    if (!plyrmcon_InLandingZone(o->position.x, o->position.y, o->position.z))
        GroundAttitude(o->position.x, o->position.y, o->orientation.heading, &ground);
    const Angle gp = ground.pitch;
    const Angle gr = ground.roll;
    Angle P = o->orientation.pitch - gp;
    Angle Q = o->orientation.roll - gr;
    const uint8_t stateBefore = s->groundState;
    // A touchdown is graded on the attitude she lands with. On the gear after
    // it, without FullDynamics, the ground holds her at its attitude with the
    // nose at rest, whatever is left of her settling on to it.
    const bool held = stateBefore == 1 && !Settings.FullDynamics;
    const int32_t a = SignedDegrees(held ? rest : P);
    const int32_t b = held ? 0 : SignedDegrees(Q);
    if (stateBefore != 1) {
        const int64_t sink = std::max<int64_t>(-(s->velocity.z >> 16), kSlowestSettleSink);
        s->settleRise = static_cast<int32_t>(std::min<int64_t>((sink * PlyrDT) >> 16, 1 << 20));
    }
    Grade(s, o, a, b, cls);
    bool reset = false;
    if (Settings.Invulnerability || Settings.Landings == 2) {
        if (s->groundState == 3) {
            s->groundState = 1;
            reset = true;
        }
    }
    if (s->groundState == 3) {
        SetOwnerZ(o, GetGroundHeight(o->position.x, o->position.y) + Object_GetHalfHeight(o));
        return;
    }
    if (s->groundState == 1) {
        if (stateBefore != 1) {
            StartCockpitShake(1, 12);
            if (!LzService.handled && s->groundTimer < kRestSettle) s->groundTimer = kRestSettle;
            if (Settings.Landings != 0) reset = true;
        }
        if (s->wasAirborne) Service(s, o);
    }
    if (reset) {
        plyrmcon_Reset(s);
        plyrmcon_SetAttitude(s, gp + rest, gr);
        Q = 0;
    }
    float& u = s->bodyVelocity[0];
    float& v = s->bodyVelocity[1];
    float& w = s->bodyVelocity[2];
    float& p = s->bodyRate[0];
    float& q = s->bodyRate[1];
    float& r = s->bodyRate[2];
    const bool realistic = Settings.RealisticCollective;
    const float n = (realistic ? (w + 1.0f) : w) / s->weightFactor + s->verticalAeroForce - s->rotorThrust;
    if (Settings.Landings == 0 && n >= 0.0f) {
        s->rotorThrust = 0.0f;
        s->verticalAeroForce = 0.0f;
        const float stiff = F(AERO_GROUND_STIFFNESS);
        const float balance = F(AERO_GROUND_BALANCE);
        float moment;
        if (a < -2) {
            if (a < -5) {
                moment = -n * balance;
            } else {
                float f2 = s->lonCyclicForce * F(AERO_PITCH_ARM) / balance;
                const float f1 = (n - f2) / (stiff / balance + 1.0f);
                f2 = f1 * stiff / balance + f2;
                if (f1 > 0.0f && f2 > 0.0f) moment = 0.0f;
                else if (f2 > 0.0f) moment = -n * balance;
                else moment = stiff * n;
            }
        } else {
            moment = stiff * n;
        }
        s->pitchAeroMoment = moment + F(AERO_PITCH_DAMPING) * q;
        if (!(s->lonCyclicForce <= 0.0f || u > 0.0f)) s->lonCyclicForce = 0.0f;
        else s->lonCyclicForce *= s->collective;
        s->pitchControlMoment *= s->collective;
        s->latCyclicForce = 0.0f;
        s->rollControlMoment *= std::fabs(u);
        s->yawControlMoment *= std::fabs(u) * 10.0f;
        s->tailSideForce = 0.0f;
        s->collectiveYawMoment = 0.0f;
        const float g = std::clamp(n, 0.5f, 1.0f);
        // The braked wheels hold against the roll whichever way she rolls.
        if (!s->wheelBrake || a < -4) s->dragForce -= g * 0.01f * u;
        else s->dragForce += u < 0.0f ? g * 4.5f : -g * 4.5f;
        if (std::fabs(v) > 0.01f) s->sideForce += v > 0.0f ? -g * 4.5f : g * 4.5f;
        if (Q == 0) s->rollAeroMoment = 0.0f;
        else s->rollAeroMoment = Q < kHalfTurnLess ? -(stiff * (g + v)) : stiff * (g + v);
    }
    if (Settings.Landings != 0) {
        plyrmcon_SetAttitude(s, gp + rest, gr);
        Q = 0;
        if (n >= 0.0f) s->rotorThrust = s->verticalAeroForce = 0.0f;
        s->collectiveYawMoment = s->lonCyclicForce = s->latCyclicForce = 0.0f;
        s->rollControlMoment = s->pitchControlMoment = s->yawControlMoment = s->tailSideForce = 0.0f;
        s->dragForce = s->sideForce = 0.0f;
        s->rollAeroMoment = s->pitchAeroMoment = s->yawAeroMoment = 0.0f;
        u = v = w = p = q = r = 0.0f;
    }
    const float gt = s->gravityTerm;
    const float fx = (s->dragForce - s->lonCyclicForce) * gt + r * v;
    const float fy = (s->sideForce + s->latCyclicForce) * gt - r * u;
    float fz = (s->verticalAeroForce - s->rotorThrust) * gt;
    if (realistic) fz += F(AERO_WEIGHT);
    const float wf = s->weightFactor;
    const float L = (s->rollAeroMoment + s->rollControlMoment) * wf;
    const float M = (s->pitchAeroMoment + s->pitchControlMoment) * wf;
    const float N = (s->yawAeroMoment + s->collectiveYawMoment + s->yawControlMoment) * wf;
    {
        const float* m = s->attitude;
        const Fixed k = gAeroTable.Fix(AERO_SPEED_SCALE);
        s->velocity.x = FixMul(Fx(u * m[1] + v * m[4]), k);
        s->velocity.y = FixMul(Fx(u * m[0] + v * m[3]), k);
        s->velocity.z = -FixMul(Fx(w), k);
        s->acceleration = FixVector{0, 0, 0};
    }
    plyrmcon_AttitudeUpdate(s);
    p += L * PlyrDt;
    q += M * PlyrDt;
    r += N * PlyrDt;
    if (fz < 0.0f) {
        u += fx * PlyrDt;
        v += fy * PlyrDt;
        if (realistic) w += fz * PlyrDt;
        else w = 0.8f * fz;
        s->velocity.z = -FixMul(Fx(w), gAeroTable.Fix(AERO_SPEED_SCALE));
        plyrmcon_AnglesFromMatrix(s);
        o->position.z += (FixMul(s->velocity.z, PlyrDT) >> 16) + 1;
        StartCockpitShake(1, 12);
        LzService.zone = -1;
        LzService.handled = 0;
        s->groundTimer = Gmst.engineRunning ? 7 * kOne : -1;
        s->groundState = 0;
        s->wasAirborne = 1;
        s->settling = 0;
    } else {
        s->velocity.z = 0;
        s->groundState = 1;
        const bool brake = s->wheelBrake != 0;
        // Rolling backwards on the brake she stops as fast as the brake stops
        // a forward roll, not dead in one sub-step.
        if (!brake && u >= 0.0f) u = std::max(u + fx * PlyrDt, 0.0f);
        else if (!brake) u = std::min(u + fx * PlyrDt + 0.01f, 0.0f);
        else if (u == 0.0f) u = 0.0f;
        else if (u > 0.0f && fx > 0.0f) u += fx * PlyrDt;
        else if (u > 0.0f) u = std::max(u + fx * PlyrDt - 0.01f, 0.0f);
        else if (fx < 0.0f) u += fx * PlyrDt;
        else u = std::min(u + fx * PlyrDt + 0.01f, 0.0f);
        if (v > 0.0f) v = std::max(v + fy * PlyrDt - 0.01f, 0.0f);
        else v = std::min(v + fy * PlyrDt + 0.01f, 0.0f);
        if (w > 0.01f) {
            w = (w - 0.01f) * -0.1f;
            StartCockpitShake(1, 12);
        } else {
            w = 0.0f;
        }
        if (!Settings.FullDynamics) {
            p = q = 0.0f;
            const Angle most = static_cast<Angle>(FixMul(PlyrDT, kSettleDegreesPerSecond * static_cast<Fixed>(kDegree)));
            plyrmcon_SetAttitude(s, TurnTowards(o->orientation.pitch, gp + rest, most),
                                 TurnTowards(o->orientation.roll, gr, most));
            s->settling = o->orientation.pitch != gp + rest || o->orientation.roll != gr;
        } else {
            s->settling = 0;
            plyrmcon_AnglesFromMatrix(s);
            Angle P2 = o->orientation.pitch - gp;
            Angle Q2 = o->orientation.roll - gr;
            const bool wasBeyond = NoseBeyondRest(P, rest);
            if (NoseBeyondRest(P2, rest)) {
                if (q > 0.0f) q = 0.0f;
                if (!wasBeyond) {
                    P2 = rest;
                    q = 0.0f;
                }
            } else if (wasBeyond) {
                P2 = rest;
                q = 0.0f;
            }
            if ((Q2 > kHalfTurnLess) != (Q > kHalfTurnLess)) {
                Q2 = 0;
                p = 0.0f;
            }
            plyrmcon_SetAttitude(s, gp + P2, gr + Q2);
        }
        SetOwnerZ(o, GetGroundHeight(o->position.x, o->position.y) - s->groundClearance);
        s->loadFactor = kOne;
        s->sideslipAngle = 0;
        if (u > 0.02f) StartCockpitShake(1, 12);
    }
    plyrmcon_Move(s, o, true);
}
