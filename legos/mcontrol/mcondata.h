// Entries of the movement data files: helimdat.iff (AI helicopters, the
// wingman and the player), jplnmdat.iff (jets) and mgobmdat.iff (ground
// vehicles). Speeds and accelerations are 16.16 world units (1/128 m) per
// second; the signatures 0..127 scale what infrared and radar seekers see.
#pragma once

#include <cstdint>

#include "legos/legowrite.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"

// The player's load reads the same words as torque (then cleared), velocity,
// acceleration, fuel (then replaced by the type's capacity) and the two
// signatures.
struct HeliMovementFile {
    Fixed power;             // starting power; the AI's commanded power too
    FixVector velocity;      // world velocity at the start
    FixVector acceleration;  // body axes: lateral, forward, vertical
    Fixed fuel;
    int32_t infraredSignature;
    int32_t radarSignature;
};

struct JetMovementFile {
    FixVector velocity;  // y is the cruise speed
    int32_t infraredSignature;  // value A
    int32_t radarSignature;     // value B
    Fixed climbAngleDegrees;
    int32_t clearanceMetres;    // the reader makes world units of it (x 128)
};

struct GroundMovementFile {
    FixVector velocity;  // y is the forward speed at the start
    FixVector kept;      // read and kept, not used by the movement
    int32_t infraredSignature;
    int32_t radarSignature;
};

LegoEntryWriter HeliMovementEntry(const HeliMovementFile& m);
LegoEntryWriter JetMovementEntry(const JetMovementFile& m);
LegoEntryWriter GroundMovementEntry(const GroundMovementFile& m);
