// The theatre's object models (appearance files in the Appearance directory,
// each named by its 8-character ID, the last character the level-of-detail
// digit '0') and the pixel mapping tables of the bitmap types (chunks of the
// engine's resource file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/oa/iff/writers.h"

namespace mkworld {

struct DemoModel {
    const char* id;          // 8 characters
    const char* what;
    bool multi;              // FORM MPLY with levels of detail, else FORM SPLY
    std::vector<uint8_t> bytes;
};

// The models' IDs, for the appearance entries that will name them.
// A helicopter's position is the middle of its damage box, this far above
// its gear (world units): its models and their child nodes are drawn about
// that point, so that a landed one stands on the ground, on its shadow.
constexpr int32_t kHelicopterOriginHeight = 250;
constexpr const char* kModelPlayerHeli = "AHBASIC0";    // the player's and wingman's helicopter
constexpr const char* kModelRadarHeli = "AHRADAR0";     // the same with the mast radar
constexpr const char* kModelEnemyHeli = "EHGUNSH0";     // the enemy gunship
constexpr const char* kModelJet = "JETATTK0";           // the ground-attack jet
constexpr const char* kModelTank = "TANKMBT0";
constexpr const char* kModelTruck = "TRUCKCG0";
constexpr const char* kModelFlak = "FLAKGUN0";          // the anti-aircraft gun
constexpr const char* kModelSam = "SAMLNCH0";           // the SAM launcher
constexpr const char* kModelBunker = "BNKRBLD0";        // the ammunition bunker
constexpr const char* kModelTower = "TOWERRD0";         // the radio tower
// The helicopters' child models: the chin gun, the nose sight and the stores
// on the pylons (appr.iff's child records).
constexpr const char* kModelCannon = "CANNON_0";
constexpr const char* kModelSight = "TADSBAL0";
constexpr const char* kModelHellfire = "HELLFIR0";      // one missile of a four-rail rack
constexpr const char* kModelRocketPod = "RKTPOD_0";
constexpr const char* kModelStingers = "STNGRPD0";      // the two tubes on a wingtip
constexpr const char* kModelMissile = "MISSILE0";
constexpr const char* kModelRocket = "ROCKET_0";
constexpr const char* kModelFlare = "FLARE__0";
// The gun tracer, and its twin for desert theatres.
constexpr const char* kModelTracer = "FTRAC1_0";
constexpr const char* kModelDesertTracer = "DTRAC1_0";
constexpr const char* kModelWreckHeli = "WRKHELI0";
constexpr const char* kModelWreckJet = "WRKJET_0";
constexpr const char* kModelWreckTank = "WRKTANK0";
constexpr const char* kModelWreckVehicle = "WRKVEHC0";
constexpr const char* kModelWreckBuilding = "WRKBLDG0";

// Depths (camera depth, world units) up to which the nearer level is drawn.
// A helicopter keeps its camouflage out to 150 m: past the chase view's
// farthest zoom (some 135 m), where its blotches shrink to a pixel or two at
// 640x480 and the far level's flat paint no longer shows as a change.
constexpr int32_t kHeliDetailDepth = 19200;
constexpr int32_t kTankDetailDepth = 5000;
constexpr int32_t kBunkerDetailDepth = 12800;

std::vector<DemoModel> DemoModels();
std::string ModelFileDosPath(const char* id);

// Pixel mappings of the bitmap types: fire copies its colours and shows
// through colour 0; smoke also lays its greys over the background through
// blending tables.
constexpr const char* kFireMapping = "FIREMAP0";
constexpr const char* kSmokeMapping = "SMOKMAP0";
void AddPixelMappings(MdfWriter& mdf, const uint8_t* palette8);

}  // namespace mkworld
