// The player's flight model (floating point where the model is single
// precision).
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "legos/mcontrol/aerotable.h"
#include "platform/gvector.h"

struct HelicopterType;

struct PlayerMovement {
    const HelicopterType* typeRecord;
    uint8_t groundState;  // 0 airborne, 1 on the ground, 3 crashed
    Fixed torque;
    Fixed collectiveInput;
    FixVector velocity;
    FixVector acceleration;
    Fixed pedalInput;
    Fixed lonTrimInput, latTrimInput;
    Fixed lonCyclicInput, latCyclicInput;
    Fixed fuel;
    Fixed grossWeight;
    int32_t autopilotOn;
    uint8_t AISkill;
    int32_t aiProgram;
    uint8_t moveMode;
    FixVector destination;
    int32_t heightAboveGround;
    Fixed forwardSpeedWorld;
    int32_t waypointIndex;
    FixVector waypoints[16];
    int32_t targetBearing;
    float rotorThrust;
    float collectiveYawMoment;
    float lonCyclicForce, latCyclicForce;
    float rollControlMoment, pitchControlMoment, yawControlMoment;
    float tailSideForce;
    float dragForce, sideForce, verticalAeroForce;
    float rollAeroMoment, pitchAeroMoment, yawAeroMoment;
    float bodyVelocity[3];
    float bodyRate[3];
    float collective;
    float lonCyclic, latCyclic, pedal;
    float lonTrim, latTrim;
    int32_t trimHeld;
    float attitude[9];
    float pitchAngle, rollAngle;
    float densityRatio;
    float weightFactor;
    float gravityTerm;
    float prevCollective;
    Fixed prevLonInput, prevLatInput, prevPedalInput;
    int32_t vortexRing;
    int32_t softTouchdown;
    int32_t yawDamper;
    int32_t hoverHold;
    int32_t trimSwitch;
    int32_t autopilotHover;
    int32_t resetRequest;
    int32_t autopilotSpeed;
    int32_t autopilotAltitude;
    int32_t holdAltitude;
    Fixed autopilotCollective;
    int32_t groundClearance;
    int32_t wheelBrake;
    Fixed overstress;
    Fixed groundTimer;
    int32_t wasAirborne;
    int32_t rotorEngaged;
    float airVelocity[3];
    Fixed turbulenceTimer;
    Angle flightPathAngle;
    Angle sideslipAngle;
    int32_t radarAltitude;
    int32_t baroAltitude;
    int32_t indicatedAirspeed;
    Fixed loadFactor;
    Fixed rotorRpm;
    int32_t engineSpeed[2];
    int32_t engineTemp[2];
    int32_t engineTorque[2];
    int32_t vibration;
    Fixed waypointTimer;
    int32_t complimentGiven, finalComplimentGiven, lowFuelCalled;
    // The two last words of the helimdat entry, which the flight model does
    // not read: the signatures for infrared and radar seekers.
    int32_t infraredSignature;
    int32_t radarSignature;
    // The impact energy of the last touchdown graded (tests and the trace).
    int32_t lastTouchdownEnergy;
    // Set by the developer's command; nothing in the model reads it.
    int32_t developerFlag;
    // The spot over the ground the hover hold keeps (world x, y); the hold's
    // state: 0 off, 1 engaged and stopping, 2 keeping the spot; and the
    // cyclic the hold has learned a steady wind to ask for.
    int32_t holdPointX, holdPointY;
    int32_t holdPointSet;
    float holdStillTime;  // seconds slow enough to count as stopped
    float holdLastSpeed;  // ground speed of the last sub-step, world units per second
    float holdWindLon, holdWindLat;
    // What the sub-steps' moves left below one world unit (16.16 fractions,
    // 0..0xFFFF), carried so that slow climbs, sinks and drifts move her as
    // far as their speed says, whichever way they go.
    FixVector positionFraction;
    // On the gear: the most her height may rise in a sub-step (world units,
    // from the sink she last touched down with; 0 no limit), and whether she
    // has not yet settled on to the ground's attitude and her height for it.
    int32_t settleRise;
    int32_t settling;
    LegoLink link;
};

struct WorldObject;
struct IffChunk;
struct HeliWeaponControl;

// Empties the slot and reads the aero table (ZU64AERO.DAT).
void plyrmcon_Init();
// Reads the key and the movement mission data; null when the slot is taken.
PlayerMovement* plyrmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                                WorldObject* owner);
void plyrmcon_Update(PlayerMovement* slot);
// One frame of the wreck once the helicopter is destroyed: it falls under its
// weight, nothing flying it, until it strikes the ground and rests there.
// 0 while it falls, 2 in the frame its fall ends on the ground, 1 while it
// lies there (killed on the ground or crashed, or within half a metre of its
// rest, from the first frame). Either way it lies on the ground's attitude.
int plyrmcon_WreckUpdate(PlayerMovement* slot);
void plyrmcon_Free(PlayerMovement* slot);
// The gross weight (16.16, in the type's reference-weight units) of a
// helicopter of that type with this fuel and these stores: the reference
// weight plus a thousandth of the fuel, plus each station's rounds times
// its weapon type's unit weight. Counts below zero carry nothing; the sum
// saturates instead of wrapping.
Fixed plyrmcon_GrossWeight(const HelicopterType* type, Fixed fuel, const HeliWeaponControl* weapons);
// Weighs the player: the slot's gross weight from its fuel and its weapon
// control's stations (nothing without a player).
void plyrmcon_WeighPlayer();

// The pitch and roll of something with that heading resting on the terrain
// at (x, y); the heading of the result is 0.
void GroundAttitude(int32_t x, int32_t y, Angle heading, FixAngles* result);
// 1 when (x, y) lies in one of the mission's landing zones, which then
// becomes the current zone.
int plyrmcon_InLandingZone(int32_t x, int32_t y, int32_t z);

// The angle `a` moved towards `target` by at most `step`, the short way.
Angle TurnTowards(Angle a, Angle target, Angle step);
// Moves the owner by its velocity over one sub-step (PlyrDT), carrying the
// part below a world unit to the next step; z too unless `horizontalOnly`.
void plyrmcon_Move(PlayerMovement* s, WorldObject* o, bool horizontalOnly);

// ---------------------------------------------------------------- the model's shared state
extern AeroTable gAeroTable;
// The sub-step time of this frame, as a float and as a Fixed.
extern float PlyrDt;
extern Fixed PlyrDT;

// A model angle in radians as a binary angle (through whole 16.16 degrees).
Angle AngleOfRadians(float radians);
Angle AngleOfFixDegrees(Fixed degrees);
// World velocity (and acceleration from ax, ay, az) from the body velocity
// through the matrix and the speed scale; the vertical from all three axes
// only when `threeAxes` and RealisticCollective.
void SetWorldMotion(PlayerMovement* s, float ax, float ay, float az, bool threeAxes);
void plyrmcon_AttitudeUpdate(PlayerMovement* s);
void plyrmcon_AnglesFromMatrix(PlayerMovement* s);
void plyrmcon_Reset(PlayerMovement* s);
void plyrmcon_SetAttitude(PlayerMovement* s, Angle pitch, Angle roll);
void plyrmcon_ClearanceUpdate(PlayerMovement* s);
// One sub-step on the ground (terrain class 0..3): gear, grading, service.
void plyrmcon_GroundStep(PlayerMovement* s, int terrainClass);
// The energy a touchdown is graded on: her velocity along her own axes
// (heading `heading`), each speed weighed by the aerodynamic table's
// touchdown weight and squared, summed, rounded up.
int32_t plyrmcon_TouchdownEnergy(FixVector velocity, Angle heading);
// 1 when the collective follows the joystick's throttle axis.
int PlayerInputMode();
// The hover hold switched off in flight: the collective goes to the one at
// which she neither climbs nor sinks as she flies now (the hold's own, when
// it is still stopping a climb or a sink, would go on pulling her back
// towards its height with nothing to stop her there).
void plyrmcon_HoldLetGo(PlayerMovement* s);

// ---------------------------------------------------------------- autopilot and navigation
// The navigation waypoints: the current one and the last one of the route.
struct PlayerNavigation {
    int32_t current;
    int32_t last;
};
extern PlayerNavigation PlayerNav;
void plyrmcon_NavigationReset(const PlayerMovement* s);
void plyrmcon_AutopilotStep(PlayerMovement* s);
void plyrmcon_NavigationStep(PlayerMovement* s);

// ---------------------------------------------------------------- landing-zone service
struct LandingZoneService {
    int32_t zone;        // the zone of the last hit; 7 at load, -1 after a take-off
    Fixed timer;
    int32_t rearming, refuelling;
    int32_t handled;     // this landing has been dealt with
    int32_t takeoffCalled;
    int32_t rearms;      // rearms outside playback
};
extern LandingZoneService LzService;
// Mission set-up: the service idle, no zone yet.
void ResetLandingZoneService();

// ---------------------------------------------------------------- damage
// The co-pilot's words when the damage makes the autopilot let go (the
// speech file the data holds).
constexpr const char* kAutopilotLetGoRemark = "cpg2apof";
