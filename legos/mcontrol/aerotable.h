// ZU64AERO.DAT, the player flight model's aerodynamic table: 112 little-endian
// 32-bit words, 448 bytes, read whole from the programs' working directory.
// Each word is a single float, a 16.16 Fixed or a plain integer by its place;
// two runs of 25 words are tables {count, x0, step, value[count]}. Model speeds
// are in model units of kAeroSpeedScale world units per second, angles in
// radians.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fixmath.h"

constexpr int kAeroWords = 112;
constexpr size_t kAeroBytes = kAeroWords * 4;

// The words the flight model reads, by place.
enum AeroWord : int {
    AERO_THRUST = 0,                 // float: rotor thrust per unit collective
    AERO_COLLECTIVE_YAW = 1,         // float: yaw moment per unit collective change
    AERO_CYCLIC_FORCE = 2,           // float: cyclic force per unit cyclic
    AERO_ROLL_ARM = 3,               // float: lateral force to roll moment
    AERO_PITCH_ARM = 4,              // float: longitudinal force to pitch moment
    AERO_PEDAL_YAW = 5,              // float: yaw moment per unit pedal
    AERO_TAIL_SIDE_FORCE = 6,        // float: tail-rotor side force per unit pedal
    AERO_DRAG_FORWARD = 7,           // float: x V^2
    AERO_DRAG_ALPHA = 8,             // float: x V^2 x alpha^2
    AERO_DRAG_REARWARD = 9,          // float: x u^2
    AERO_SIDE_FORCE = 10,            // float: per unit lateral air speed
    AERO_LIFT_ALPHA = 11,            // float: x V^2 x alpha
    AERO_LIFT_DESCENT = 12,          // float: x w^2
    AERO_ROLL_DAMPING = 14,          // float: per unit roll rate
    AERO_ROLL_STABILITY = 15,        // float: at low speed
    AERO_PITCH_STABILITY = 16,       // float: above unit speed
    AERO_PENDULUM = 17,              // float: pendulum pitch stability
    AERO_PITCH_DAMPING = 18,         // float: per unit pitch rate
    AERO_PITCH_FROM_SINK = 19,       // float: pitch coupling from vertical air speed
    AERO_WEATHERVANE = 20,           // float: yaw per unit lateral air speed
    AERO_YAW_DAMPING = 21,           // float: per unit yaw rate
    AERO_GYRO_ROLL = 22,             // float: gyroscopic cross-coupling
    AERO_GYRO_PITCH = 23,
    AERO_GYRO_YAW = 24,
    AERO_MAST_TILT = 25,             // float: radians
    AERO_WEIGHT = 26,                // float: weight term
    AERO_TORQUE = 27,                // Fixed: engine torque per unit collective
    AERO_SPEED_SCALE = 28,           // Fixed: world units per second per model unit
    AERO_AIRSPEED_FACTOR = 29,       // float: indicator units per model unit
    AERO_GROUND_NEAR = 30,           // float: ground effect near the ground
    AERO_GROUND_SLOPE = 31,          // float: its fall per world unit of height
    AERO_GROUND_CURVE = 32,          // float: curvature further up
    AERO_GROUND_HEIGHT = 33,         // int: world units where ground effect ends
    AERO_FUEL_BASE = 34,             // float: fuel flow
    AERO_FUEL_PER_HEIGHT = 35,       // float: its reduction per world unit of height
    AERO_FUEL_PER_COLLECTIVE = 36,   // float
    AERO_VORTEX_SPEED = 37,          // float: vortex-ring speed limit
    AERO_OVERSPEED = 38,             // float: overspeed limit of V^2
    AERO_LOAD_UPPER = 39,            // Fixed: load-factor limits
    AERO_LOAD_LOWER = 40,            // Fixed
    AERO_STORES_MISSILE_RACK = 41,   // float: drag of external stores
    AERO_STORES_MISSILE = 42,
    AERO_STORES_ROCKET_POD = 43,
    AERO_STORES_STINGER = 44,
    AERO_LIFT_TABLE = 45,            // table: translational lift over forward air speed
    AERO_INFLOW_TABLE = 70,          // table: inflow over forward air speed
    AERO_HOLD_HEIGHT_GAIN = 95,      // float: hover hold
    AERO_HOLD_CLIMB_GAIN = 96,
    AERO_HOLD_SPEED_GAIN = 97,
    AERO_HOLD_RELEASE = 98,          // float: hover hold releases above this u^2
    AERO_COORDINATION_SPEED = 100,   // float: turn coordination starts above it
    AERO_AUTOPILOT_PITCH = 101,      // Fixed
    AERO_COORDINATION_GAIN = 102,    // Fixed
    AERO_AUTOPILOT_HEIGHT = 103,     // Fixed
    AERO_AUTOPILOT_CLIMB = 104,      // Fixed
    AERO_AUTOPILOT_LOOKAHEAD = 105,  // Fixed: seconds
    AERO_LOW_BAND = 106,             // int: world units
    AERO_TOUCHDOWN_VERTICAL = 107,   // Fixed: touchdown energy weights
    AERO_TOUCHDOWN_LATERAL = 108,
    AERO_TOUCHDOWN_FORWARD = 109,
    AERO_GROUND_STIFFNESS = 110,     // float
    AERO_GROUND_BALANCE = 111,       // float; not 0
};

// A table takes 25 words: count, x0, step and at most 22 values.
constexpr int kAeroTableWords = 25;
constexpr int kAeroTableMaxValues = kAeroTableWords - 3;

struct AeroTable {
    uint32_t words[kAeroWords];

    float Float(int word) const;
    Fixed Fix(int word) const { return static_cast<Fixed>(words[word]); }
    int32_t Int(int word) const { return static_cast<int32_t>(words[word]); }
    void SetFloat(int word, float v);
    void SetFix(int word, Fixed v) { words[word] = static_cast<uint32_t>(v); }
    void SetInt(int word, int32_t v) { words[word] = static_cast<uint32_t>(v); }
    // A table at its first word; false when it has fewer than 2 or more than
    // 22 values, or a step that is not above 0.
    bool SetTable(int first, float x0, float step, const float* values, int count);
    // Linear lookup of the table at first, x clamped to its ends.
    float Lookup(int first, float x) const;
};

// The file's 448 bytes.
std::string AeroTableImage(const AeroTable& table);
// Reads the file's bytes into the table; false with the reason, naming the
// file, for a size other than 448 bytes or a table the model cannot look up
// (count outside 2..22, a step not above 0), any float word or table value
// that is not a number or beyond a million, a speed scale not above 0,
// reversed load limits, a negative torque, look-ahead, touchdown weight,
// ground-effect height or low band, a thrust word not above 0 (the hover
// collective divides by it) or a ground-balance word of 0 (a divisor).
bool AeroTableRead(const std::string& bytes, AeroTable* table, std::string* error);
