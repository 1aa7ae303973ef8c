// ZU64AERO.DAT, the player flight model's aerodynamic table, in the tree's
// bin folder where the flight model opens it. Model speeds are in model units
// (one is kSpeedScale world units per second, the helicopter's top speed);
// forces are in units of the weight term, angles in radians.
//
// With every [DYNAMICS] switch off the model reduces to a few relations that
// fix the main values: the hover collective is 1 / thrust (0.5 here), the
// climb speed is 0.8 x weight x (thrust x collective - 1) x speed scale, and
// forward acceleration is cyclic force x cyclic x weight. The model's axes
// are forward, right and down, its pitch positive nose up: the stick forward
// gives a negative cyclic force (forward) whose moment must pitch the nose
// down, so the pitch arm is positive. A positive drag word accelerates the
// helicopter forwards and a positive vertical force pushes it down, so the
// drag words (forward, from the angle of attack, rearward), the side force
// and the two vertical-force words are negative: each opposes the motion it
// comes from, and no direction of flight can feed itself. Damping and
// pendulum terms are negative for the same reason; the pitch stability above
// unit speed is positive, lifting the nose as the speed grows. The flight
// tests fly these values in every combination of the flight-model switches.
#include <string>

#include "legos/mcontrol/aerotable.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {


// Rotor and controls.
constexpr float kThrust = 2.0f;             // per unit collective: hover at half collective
constexpr float kCollectiveYaw = 0.15f;     // torque reaction of a collective change
constexpr float kCyclicForce = 0.5f;        // per unit cyclic
constexpr float kRollArm = 1.2f;            // stick right rolls right
// Stick forward (a forward cyclic force) pitches the nose down. Small: with
// RealisticCollective the helicopter follows its nose, and full stick held at
// hover collective lowers it about 8 degrees (2.5 without), a sink of about
// 7 m/s at 140 knots after 10 s rather than a dive into the ground within 5.
// Not smaller: with every switch on, the loaded helicopter's heavier hover
// must still lower its nose for the stick.
constexpr float kPitchArm = 0.3f;
constexpr float kPedalYaw = -0.8f;          // per unit pedal (negative: the raw pedal input is negated, so right pedal yaws right); also the tail-rotor failure moment
constexpr float kTailSideForce = 0.1f;      // per unit pedal in forward flight
// Drag and lift of the airframe.
// x V^2: at the 110-knot cruise the drag is about 7 % of the weight, as for
// a real airframe of this size; the rotor then leans forward by about the
// mast tilt, so with full dynamics the fuselage cruises level, where that
// mode's autopilot (whose speed term is the weakest) expects it.
constexpr float kDragForward = -0.14f;
constexpr float kDragAlpha = -4.0f;         // x V^2 x alpha^2
constexpr float kDragRearward = -50.0f;     // x u^2: flying backwards is slow (about 15 m/s at full stick)
// Per unit lateral air speed, opposing it: a hover left alone in a wind
// drifts with it (at about half its speed after 20 s, three quarters after a
// minute). Much stronger and the side force would overshoot within one step
// of the model at top speed.
constexpr float kSideForce = -200.0f;
// x V^2 x alpha: in forward flight the airframe resists sinking and rising.
// At the smallest forward speed alpha is a right angle and the force is this
// x pi/2 x w^2, close to the vertical word below: a slight drift sinks at
// 3 m/s at 45 % instead of 2.5 (a soft touchdown), while at the cruise the
// autopilot can still climb and descend over the ground.
constexpr float kLiftAlpha = -45.0f;
constexpr float kLiftDescent = -100.0f;     // x w^2: about 8 m/s of climb at full collective, 2 m/s of sink at 45 %
// Damping and stability.
constexpr float kRollDamping = -2.0f;       // per rad/s of roll rate
constexpr float kRollStability = -2.5f;     // at low speed: full stick banks about 15 degrees, a slide rather than a fall
constexpr float kPitchStability = 0.2f;     // above unit speed
constexpr float kPendulum = -0.6f;          // fuselage hanging under the rotor
constexpr float kPitchDamping = -1.8f;      // per rad/s of pitch rate
constexpr float kPitchFromSink = 0.1f;      // pitch-up as the air comes from below
constexpr float kWeathervane = 0.5f;        // the tail fin turns the nose into the wind
constexpr float kYawDamping = -1.5f;        // per rad/s of yaw rate
constexpr float kGyroRoll = 0.02f;          // gyroscopic cross-coupling
constexpr float kGyroPitch = 0.02f;
constexpr float kGyroYaw = 0.01f;
constexpr float kMastTiltRad = 0.078f;      // 4.5 degrees forward: the fuselage is level at the cruise, loaded or not
constexpr float kWeight = 0.16f;            // weight term: ~10 m/s climb at full collective
// Engines, speed and instruments.
constexpr double kTorquePerCollective = 1.1;  // Fixed: torque percent is 110 x collective at full rotor speed
constexpr double kSpeedScale = 80.0 * kUnitsPerMetre;  // Fixed: one model unit is 80 m/s
constexpr float kAirspeedFactor = 155.0f;   // knots per model unit
// Ground effect: up to 15 m (about one rotor diameter).
// No extra thrust over the ground at rest: the least press of "-" from half
// collective (48.75 %) still settles onto the pad. A descent is cushioned,
// by the sink's own term, more the faster and the lower it comes.
constexpr float kGroundNear = 1.0f;
constexpr float kGroundSlope = 0.0f;
constexpr float kGroundCurve = 0.0f;        // nothing more above half the height
constexpr int32_t kGroundHeight = 15 * kUnitsPerMetre;
// Fuel flow, kg/s.
constexpr float kFuelBase = 0.1f;
constexpr float kFuelPerHeight = 0.0f;
constexpr float kFuelPerCollective = 0.2f;
// Limits.
constexpr float kVortexSpeed = 1.5f;        // above every forward speed flown: past it the ring test would latch in all forward flight
constexpr float kOverspeedV2 = 1.3f;        // V^2 at 114 % of top speed
constexpr double kLoadUpper = 3.5;          // Fixed: g
constexpr double kLoadLower = -0.5;         // Fixed: g
// Drag of external stores, per store or rack.
constexpr float kStoresRack = 0.01f;        // each Hellfire launcher
constexpr float kStoresMissile = 0.002f;    // each Hellfire
constexpr float kStoresRocketPod = 0.015f;  // each rocket pod
constexpr float kStoresStinger = 0.001f;    // each Stinger
// Translational lift over forward air speed (model units, step 0.05, 4 m/s):
// next to nothing in the first few metres a second, where the rotor still
// sits in its own downwash (a hover in CAMP001's 4 m/s wind gains under 1 %
// of its weight, so half collective less the least press of "-" still lets
// it down), then it grows quickly through 15-25 knots, peaks near 45 knots
// and falls back to a steady share at the cruise.
constexpr float kLiftTable[] = {0.0f,  0.005f, 0.04f, 0.09f,  0.12f, 0.135f, 0.15f, 0.145f, 0.14f, 0.13f, 0.12f,
                                0.11f, 0.10f,  0.095f, 0.09f, 0.085f, 0.08f, 0.08f,  0.08f,  0.08f, 0.08f, 0.08f};
constexpr float kLiftStep = 0.05f;
// Rotor inflow over forward air speed (model units, step 0.1): in a
// descent faster than this the rotor speeds up on its own (autorotation).
constexpr float kInflowTable[] = {0.06f, 0.05f, 0.035f, 0.025f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f};
constexpr float kTableStep = 0.1f;
// Hover hold and autopilot.
constexpr float kHoldHeightGain = 1e-4f;    // collective per world unit of height error
constexpr float kHoldClimbGain = 1e-4f;     // collective per world unit/s of climb
// Cyclic per model unit of drift: the hold stops a drift within a few
// seconds, and with the spot it keeps (the flight model's hold point) stands
// within a few metres of it in the missions' winds.
constexpr float kHoldSpeedGain = 2.0f;
constexpr float kHoldRelease = 0.04f;       // u^2: 20 % of top speed
constexpr float kCoordinationSpeed = 0.3f;  // model units
constexpr double kAutopilotPitch = 24.0;    // Fixed gains
constexpr double kCoordinationGain = 2.0;
// World units of height error per unit of collective (ten times as many
// without RealisticCollective): stiff enough that the extra lift of
// TranslationalLift carries the cruise 8 ft over the autopilot's height,
// not 24.
constexpr double kAutopilotHeight = 500.0;
constexpr double kAutopilotClimb = 1280.0;
constexpr double kAutopilotLookahead = 3.0;  // seconds of the ground ahead
constexpr int32_t kLowBand = 30 * kUnitsPerMetre;
// Touchdown energy weights: vertical, lateral, forward.
// A 7 m/s sink is the hardest good landing: the gear and the seats of an
// attack helicopter take it, and it covers the sink from half collective
// less a press of "-" as long as a keyboard makes a 300 ms press (up to 8
// frames, 40 %; about 6 m/s with a full load and thin air, and up to 10
// frames land) while still drifting in turbulence.
constexpr double kTouchdownVertical = 0.011;
constexpr double kTouchdownLateral = 0.02;  // 3.9 m/s of drift on a level touchdown
// Forward, rolling on the wheels: level on flat ground a touchdown at a
// small sink is good up to about 95 knots; at 45 knots a 6 m/s sink still
// lands, so a let-down from forward flight below that lands after any press
// of "-" a keyboard makes (the heaviest, in thin air, sinks at 6 m/s).
constexpr double kTouchdownForward = 0.0016;
constexpr float kGroundStiffness = 2.0f;
constexpr float kGroundBalance = 1.0f;

bool WriteAeroTable(const Tree& tree, std::string* error) {
    return tree.Write(kAeroTableFile, AeroTableImage(DemoAeroTable()), error);
}

const RegisterFamily kAero("aerodynamic table", WriteAeroTable);

}  // namespace

AeroTable DemoAeroTable() {
    AeroTable t{};
    t.SetFloat(AERO_THRUST, kThrust);
    t.SetFloat(AERO_COLLECTIVE_YAW, kCollectiveYaw);
    t.SetFloat(AERO_CYCLIC_FORCE, kCyclicForce);
    t.SetFloat(AERO_ROLL_ARM, kRollArm);
    t.SetFloat(AERO_PITCH_ARM, kPitchArm);
    t.SetFloat(AERO_PEDAL_YAW, kPedalYaw);
    t.SetFloat(AERO_TAIL_SIDE_FORCE, kTailSideForce);
    t.SetFloat(AERO_DRAG_FORWARD, kDragForward);
    t.SetFloat(AERO_DRAG_ALPHA, kDragAlpha);
    t.SetFloat(AERO_DRAG_REARWARD, kDragRearward);
    t.SetFloat(AERO_SIDE_FORCE, kSideForce);
    t.SetFloat(AERO_LIFT_ALPHA, kLiftAlpha);
    t.SetFloat(AERO_LIFT_DESCENT, kLiftDescent);
    t.SetFloat(AERO_ROLL_DAMPING, kRollDamping);
    t.SetFloat(AERO_ROLL_STABILITY, kRollStability);
    t.SetFloat(AERO_PITCH_STABILITY, kPitchStability);
    t.SetFloat(AERO_PENDULUM, kPendulum);
    t.SetFloat(AERO_PITCH_DAMPING, kPitchDamping);
    t.SetFloat(AERO_PITCH_FROM_SINK, kPitchFromSink);
    t.SetFloat(AERO_WEATHERVANE, kWeathervane);
    t.SetFloat(AERO_YAW_DAMPING, kYawDamping);
    t.SetFloat(AERO_GYRO_ROLL, kGyroRoll);
    t.SetFloat(AERO_GYRO_PITCH, kGyroPitch);
    t.SetFloat(AERO_GYRO_YAW, kGyroYaw);
    t.SetFloat(AERO_MAST_TILT, kMastTiltRad);
    t.SetFloat(AERO_WEIGHT, kWeight);
    t.SetFix(AERO_TORQUE, Fix(kTorquePerCollective));
    t.SetFix(AERO_SPEED_SCALE, Fix(kSpeedScale));
    t.SetFloat(AERO_AIRSPEED_FACTOR, kAirspeedFactor);
    t.SetFloat(AERO_GROUND_NEAR, kGroundNear);
    t.SetFloat(AERO_GROUND_SLOPE, kGroundSlope);
    t.SetFloat(AERO_GROUND_CURVE, kGroundCurve);
    t.SetInt(AERO_GROUND_HEIGHT, kGroundHeight);
    t.SetFloat(AERO_FUEL_BASE, kFuelBase);
    t.SetFloat(AERO_FUEL_PER_HEIGHT, kFuelPerHeight);
    t.SetFloat(AERO_FUEL_PER_COLLECTIVE, kFuelPerCollective);
    t.SetFloat(AERO_VORTEX_SPEED, kVortexSpeed);
    t.SetFloat(AERO_OVERSPEED, kOverspeedV2);
    t.SetFix(AERO_LOAD_UPPER, Fix(kLoadUpper));
    t.SetFix(AERO_LOAD_LOWER, Fix(kLoadLower));
    t.SetFloat(AERO_STORES_MISSILE_RACK, kStoresRack);
    t.SetFloat(AERO_STORES_MISSILE, kStoresMissile);
    t.SetFloat(AERO_STORES_ROCKET_POD, kStoresRocketPod);
    t.SetFloat(AERO_STORES_STINGER, kStoresStinger);
    constexpr int kLiftCount = sizeof kLiftTable / sizeof kLiftTable[0];
    constexpr int kInflowCount = sizeof kInflowTable / sizeof kInflowTable[0];
    static_assert(kLiftCount <= kAeroTableMaxValues && kInflowCount <= kAeroTableMaxValues);
    t.SetTable(AERO_LIFT_TABLE, 0.0f, kLiftStep, kLiftTable, kLiftCount);
    t.SetTable(AERO_INFLOW_TABLE, 0.0f, kTableStep, kInflowTable, kInflowCount);
    t.SetFloat(AERO_HOLD_HEIGHT_GAIN, kHoldHeightGain);
    t.SetFloat(AERO_HOLD_CLIMB_GAIN, kHoldClimbGain);
    t.SetFloat(AERO_HOLD_SPEED_GAIN, kHoldSpeedGain);
    t.SetFloat(AERO_HOLD_RELEASE, kHoldRelease);
    t.SetFloat(AERO_COORDINATION_SPEED, kCoordinationSpeed);
    t.SetFix(AERO_AUTOPILOT_PITCH, Fix(kAutopilotPitch));
    t.SetFix(AERO_COORDINATION_GAIN, Fix(kCoordinationGain));
    t.SetFix(AERO_AUTOPILOT_HEIGHT, Fix(kAutopilotHeight));
    t.SetFix(AERO_AUTOPILOT_CLIMB, Fix(kAutopilotClimb));
    t.SetFix(AERO_AUTOPILOT_LOOKAHEAD, Fix(kAutopilotLookahead));
    t.SetInt(AERO_LOW_BAND, kLowBand);
    t.SetFix(AERO_TOUCHDOWN_VERTICAL, Fix(kTouchdownVertical));
    t.SetFix(AERO_TOUCHDOWN_LATERAL, Fix(kTouchdownLateral));
    t.SetFix(AERO_TOUCHDOWN_FORWARD, Fix(kTouchdownForward));
    t.SetFloat(AERO_GROUND_STIFFNESS, kGroundStiffness);
    t.SetFloat(AERO_GROUND_BALANCE, kGroundBalance);
    return t;
}

}  // namespace mkworld
