// The component entries mkworld writes, for the tests and for the families
// whose records name them (the mission, the weapon templates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "legos/cockpit/plyrcpitdata.h"
#include "legos/damage/plyrdamgdata.h"
#include "legos/detect/dtctdata.h"
#include "legos/mcontrol/aerotable.h"
#include "legos/mcontrol/mcondata.h"
#include "legos/wcontrol/wdatdata.h"

namespace mkworld {

// A child model attached to an appearance's main model: offset in the
// owner's body frame (world units), angles in 16.16 degrees.
struct AppearChild {
    const char* name;
    const char* model;
    FixVector offset;
    Fixed heading = 0, pitch = 0, roll = 0;
};

struct Appear {
    const char* key;
    const char* model;       // appearance ID (tools/mkworld/models.h)
    const char* wreck;       // left on the ground when destroyed; the model itself: none
    int32_t explosionSize;   // blast radius = this x 64 world units
    int32_t smokeSeconds;
    int8_t destructionType;
    std::vector<AppearChild> children = {};
};

struct Damg {
    const char* key;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;    // origin above the box's bottom
    int32_t hitPoints;
    int32_t initialDamage;
    uint8_t damageClass;
    uint8_t subtype;
};

struct WeapDamg {
    const char* key;
    int32_t radius;
    int32_t halfExtents[3];
};

std::vector<Appear> Appearances();
std::vector<Damg> Damages();
std::vector<WeapDamg> WeaponDamages();

// The entries of the movement, detection, weapon, player damage, radio and
// cockpit files, each under its key.
template <typename T>
struct Keyed {
    const char* key;
    T data;
};

std::vector<Keyed<HeliMovementFile>> HeliMovements();         // helimdat.iff
std::vector<Keyed<JetMovementFile>> JetMovements();           // jplnmdat.iff
std::vector<Keyed<GroundMovementFile>> GroundMovements();     // mgobmdat.iff
std::vector<Keyed<PlayerDetectionFile>> PlayerDetections();   // plyrdtct.iff
std::vector<Keyed<HeliDetectionFile>> HeliDetections();       // nplydtct.iff
std::vector<Keyed<GroundDetectionFile>> GroundDetections();   // gobjdtct.iff
std::vector<Keyed<JetDetectionFile>> JetDetections();         // jplndtct.iff
std::vector<Keyed<HeliWeaponsFile>> HeliWeapons();            // wdat.iff: flying objects and the loadouts
std::vector<Keyed<GroundWeaponsFile>> GroundWeapons();        // wdat.iff: ground objects
std::vector<Keyed<PlayerDamageFile>> PlayerDamages();         // plyrdamg.iff
std::vector<const char*> RadioKeys();                         // rdio.iff
std::vector<const char*> PlayerRadioKeys();                   // plyrrdio.iff
std::vector<Keyed<CockpitFile>> Cockpits();                   // plyrcpit.iff

// ZU64AERO.DAT, in the programs' working directory (the tree's bin folder).
constexpr const char* kAeroTableFile = "ZU64AERO.DAT";
AeroTable DemoAeroTable();

}  // namespace mkworld
