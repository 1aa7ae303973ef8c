// The type tables of the Campaign directory: mgobtype.iff (33 ground vehicle
// types), helitype.iff (13 helicopter types), weaptype.iff (37 weapon types)
// and weapon.iff (the weapon templates, one per weapon type, named by it).
//
// World units are 1/128 m; speeds, accelerations, weights, times and rates
// are 16.16 Fixed, ranges and radii plain world units, angles 16.16 degrees.
#include <cstdint>
#include <string>
#include <vector>

#include "god/typewrite.h"
#include "tools/mkworld/types.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Ground vehicles: top speed and acceleration on open ground, hull/turret
// turn rate. Records 24..27 are the special static types (sites and
// emplacements) and do not move.
struct Vehicle {
    double speedMs, accelMs2, turnDegS;
};
constexpr Vehicle kVehicles[kGroundTypes] = {
    {15, 3, 40},  {10, 5, 30},  {12, 5, 32},  {17, 6, 40},  {18, 6, 45},   // 0 truck, 1 MBT, 2 heavy MBT, 3 IFV, 4 APC
    {20, 7, 50},  {16, 5, 40},  {13, 4, 35},  {14, 4, 35},  {12, 4, 30},   // 5 scout, 6 ZSU, 7 SAM TEL, 8 radar SAM, 9 MLRS
    {11, 4, 30},  {22, 7, 60},  {18, 5, 40},  {15, 4, 35},  {9, 3, 25},    // 10 SP howitzer, 11 jeep, 12 fuel truck, 13 command, 14 engineer
    {10, 5, 30},  {17, 6, 40},  {18, 6, 45},  {15, 3, 40},  {20, 7, 50},   // 15..19 second side's MBT, IFV, APC, truck, scout
    {16, 5, 40},  {13, 4, 35},  {12, 4, 30},  {22, 7, 60},  {0, 0, 20},    // 20 ZSU, 21 SAM TEL, 22 MLRS, 23 jeep, 24 AAA site
    {0, 0, 20},   {0, 0, 15},   {0, 0, 0},    {4, 1, 10},   {6, 2, 15},    // 25 SAM site, 26 radar, 27 bunker, 28 infantry, 29 boat
    {12, 4, 30},  {14, 4, 35},  {18, 5, 40},                               // 30 recovery, 31 bridge layer, 32 supply
};

// Helicopters. Reference weight in tonnes, fuel in kg, the speed limits
// (sideways, forward, climb) in m/s, attitude limits and steps in degrees.
struct Helicopter {
    double tonnes, fuelKg, sideMs, forwardMs, climbMs;
    double maxPitch, maxRoll, maxYaw, pitchStep, rollStep, yawStep;
    double hoverFraction, restPitch;   // rest pitch negative: nose up
};
// The collective keys' steps over the range: held, a key sweeps it in four
// seconds (20 frames a second); a press of 50 to 300 ms moves it 1.25 to
// 7.5 %, which from half collective lands the helicopter whatever the press.
constexpr int32_t kCollectiveKeySteps = 80;
// The attack helicopter's reference weight is what the flight model's thrust
// is balanced for. With WeightEffects the fuel and the stores come on top of
// it (about 1.6 t full), so it is set heavy enough that a full load costs about
// a tenth of the hover margin (hover near 57 % instead of 50 %) and the
// landing from half collective still holds; firing and burning lighten it.
// 12 keeps the derived maximum power, and the torque's 110 % of it, within
// 16.16; 800 kg of fuel last about an hour. The cyclic keys move the stick a
// quarter of its travel for each frame held (5 of 20 degrees, 7.5 of 30): a
// press of 100 ms already moves the helicopter, as a finer step would not
// (the stick springs back at the release and the model lets a speed below
// 0.8 m/s die away), and held, the stick is full within 0.2 s.
constexpr Helicopter kAttack = {12.0, 800, 10, 80, 10, 20, 30, 60, 5, 7.5, 2, 0.6, -3.0};
constexpr Helicopter kHelicopters[kHelicopterTypes] = {
    kAttack,                                                 // 0 the player's and the wingman's
    {7.0, 1100, 10, 80, 10, 20, 30, 60, 1, 1, 2, 0.6, -3.0},  // 1 the enemy gunship (never weighed)
    {8.0, 1300, 10, 75, 9, 18, 28, 55, 1, 1, 2, 0.62, -3.0},  // 2 heavy gunship
    {5.0, 800, 12, 70, 11, 22, 35, 70, 1, 1, 2, 0.55, -2.0},  // 3 light scout
    {4.0, 600, 12, 65, 10, 22, 35, 70, 1, 1, 2, 0.55, -2.0},  // 4 observation
    {11.0, 1800, 8, 75, 8, 15, 25, 45, 1, 1, 1, 0.65, -2.0},  // 5 utility transport
    {12.0, 2000, 8, 70, 7, 15, 25, 45, 1, 1, 1, 0.66, -2.0},  // 6 assault transport
    // 16 t is the heaviest a type hovering at 70 % may be: gravity times the
    // weight over the hover fraction, and the torque's 110 % of that, must
    // stay within 16.16.
    {16.0, 3000, 6, 80, 7, 12, 20, 35, 1, 1, 1, 0.7, -1.0},   // 7 heavy lift
    {9.0, 1500, 9, 78, 9, 18, 28, 55, 1, 1, 2, 0.6, -3.0},    // 8 second side's gunship
    {5.5, 900, 12, 70, 11, 22, 35, 70, 1, 1, 2, 0.55, -2.0},  // 9 second side's scout
    {12.0, 2000, 8, 72, 8, 15, 25, 45, 1, 1, 1, 0.66, -2.0},  // 10 second side's transport
    {6.5, 1000, 10, 80, 10, 20, 30, 60, 1, 1, 2, 0.6, -3.0},  // 11 export attack
    kAttack,                                                 // 12 trainer
};

// Target classes: 0 air, 2 ground point target, 3 a tank's main gun target,
// 4 anything (guns). Kinds (the missile's guidance): 0 gun, 1 unguided,
// 2 infra-red, 4 radar riding the site's lock until it guides itself,
// 5 radar commanded by the site, 6 the radar Hellfire (fire-control radar),
// 7 the laser Hellfire (sight).
struct Weapon {
    const char* name;
    uint8_t targetClass, kind;
    int8_t lock;
    double weightKg, maxRangeM, minRangeM;
    int32_t aspectHit;               // 0..127, the same from every aspect
    double offBoresight;             // degrees
    double lifeS, proximityM, blastM;
    int32_t damage[3];               // effect 3..5
    int32_t strength;                // effect 6
    double reachM;                   // effects 9 and 10
    double turnDegS, salvoS, launchMs;
    double elevation, depression, yaw;
    double ratePerS;
};
constexpr Weapon kWeapons[kWeaponTypes] = {
    // Record 0 is also the type of an empty station, so no gun that is
    // carried lives here.
    {"HGUN", 4, 0, 0, 0.4, 1250, 0, 80, 0, 3, 0, 0, {70, 50, 20}, 8, 700, 0, 0, 0, 20, 60, 110, 8},        // 0
    {"G20", 4, 0, 0, 0.2, 1200, 0, 80, 0, 3, 0, 0, {60, 40, 10}, 6, 700, 0, 0, 0, 20, 60, 110, 12},      // 1
    {"A23", 0, 0, 0, 0.2, 2500, 0, 70, 0, 4, 0, 0, {60, 40, 10}, 8, 2000, 0, 0, 0, 85, 5, 180, 15},       // 2
    {"A57", 0, 0, 0, 2.8, 6000, 0, 60, 0, 8, 0, 0, {90, 70, 30}, 30, 5000, 0, 0, 0, 85, 5, 180, 2},       // 3
    {"MG12", 4, 0, 0, 0.05, 1000, 0, 70, 0, 2, 0, 0, {30, 20, 5}, 3, 600, 0, 0, 0, 70, 10, 180, 10},      // 4
    {"RKT", 4, 1, 0, 6.2, 5000, 200, 60, 10, 2, 0, 10, {90, 70, 30}, 40, 700, 0, 0.2, 40, 10, 10, 0, 5},  // 5 2.75 in rockets
    {"HF_L", 2, 7, 1, 45, 8000, 500, 127, 30, 20, 4, 20, {127, 127, 127}, 200, 400, 40, 0.5, 0, 0, 0, 0, 0},  // 6
    {"HF_R", 2, 6, 1, 50, 8000, 500, 127, 30, 20, 4, 20, {127, 127, 127}, 200, 400, 40, 0.5, 0, 0, 0, 0, 0},  // 7
    {"STNG", 0, 2, 1, 10, 5000, 200, 110, 45, 10, 6, 8, {127, 100, 80}, 120, 400, 60, 0.5, 0, 0, 0, 0, 0},  // 8
    {"ATM", 2, 7, 1, 30, 5000, 400, 110, 20, 18, 3, 12, {127, 110, 90}, 150, 400, 30, 1, 0, 0, 0, 0, 0},   // 9
    {"SAMS", 0, 2, 1, 15, 6000, 300, 100, 45, 12, 8, 10, {127, 100, 80}, 120, 400, 60, 1, 0, 0, 0, 0, 0},  // 10
    {"SAMM", 0, 4, 1, 90, 12000, 800, 100, 60, 25, 12, 20, {127, 110, 90}, 180, 800, 45, 2, 0, 0, 0, 0, 0},  // 11
    {"SAML", 0, 5, 1, 600, 30000, 2000, 90, 60, 40, 20, 30, {127, 120, 100}, 250, 1500, 30, 4, 0, 0, 0, 0, 0},  // 12
    {"MANP", 0, 2, 1, 10, 4500, 300, 100, 40, 9, 5, 8, {127, 100, 80}, 120, 400, 55, 3, 0, 0, 0, 0, 0},    // 13
    {"ATGM", 2, 7, 1, 25, 4000, 300, 100, 15, 16, 3, 10, {127, 110, 90}, 150, 400, 25, 2, 0, 0, 0, 0, 0},  // 14
    {"TOW", 2, 7, 1, 22, 3750, 65, 100, 15, 20, 3, 10, {127, 110, 90}, 150, 400, 20, 2, 0, 0, 0, 0, 0},    // 15
    {"BOMB", 2, 1, 0, 250, 3000, 0, 80, 0, 30, 0, 40, {127, 127, 127}, 250, 1000, 0, 0.5, 0, 0, 0, 0, 0},  // 16
    {"CLUS", 4, 1, 0, 350, 3000, 0, 80, 0, 30, 0, 80, {90, 70, 50}, 80, 1000, 0, 0.5, 0, 0, 0, 0, 0},      // 17
    {"AGM", 2, 7, 1, 200, 15000, 1000, 110, 30, 40, 5, 30, {127, 127, 127}, 250, 800, 20, 1, 0, 0, 0, 0, 0},  // 18
    {"AAM", 0, 2, 1, 90, 10000, 500, 110, 45, 25, 10, 12, {127, 110, 90}, 180, 800, 60, 1, 0, 0, 0, 0, 0},    // 19
    {"TGUN", 3, 0, 0, 20, 2000, 0, 100, 0, 3, 0, 0, {90, 90, 60}, 40, 1000, 0, 0, 0, 20, 10, 180, 1},      // 20
    {"GUN1", 4, 0, 0, 0.4, 1500, 0, 90, 0, 3, 0, 0, {80, 60, 20}, 10, 800, 0, 0, 0, 20, 60, 110, 10},     // 21 30 mm chin gun
    {"ACAN", 4, 0, 0, 0.4, 2000, 0, 80, 0, 3, 0, 0, {70, 50, 20}, 10, 1000, 0, 0, 0, 60, 10, 180, 4},      // 22
    {"RPG", 3, 1, 0, 2.5, 300, 20, 80, 0, 3, 0, 3, {100, 80, 60}, 60, 300, 0, 0, 120, 0, 0, 0, 0.2},      // 23
    {"MORT", 4, 1, 0, 4, 5000, 100, 50, 0, 20, 0, 15, {60, 40, 20}, 40, 2500, 0, 0, 0, 80, 0, 360, 0.2},  // 24
    {"HOW", 4, 1, 0, 45, 18000, 500, 50, 0, 40, 0, 30, {100, 80, 60}, 100, 9000, 0, 0, 0, 70, 0, 360, 0.1},  // 25
    {"MLRS", 4, 1, 0, 300, 30000, 2000, 50, 0, 60, 0, 60, {100, 80, 60}, 100, 15000, 0, 0.5, 0, 60, 0, 360, 0.5},  // 26
    {"FLAK", 0, 0, 0, 1, 3000, 0, 60, 0, 5, 0, 5, {60, 40, 10}, 10, 2500, 0, 0, 0, 85, 5, 180, 8},           // 27
    {"RSAM", 0, 4, 1, 100, 15000, 1000, 100, 60, 30, 15, 20, {127, 110, 90}, 180, 1000, 40, 3, 0, 0, 0, 0, 0},  // 28
    {"IRSM", 0, 2, 1, 15, 5000, 300, 100, 45, 12, 6, 8, {127, 100, 80}, 120, 400, 55, 2, 0, 0, 0, 0, 0},    // 29
    {"SHEL", 4, 1, 0, 45, 18000, 500, 50, 0, 40, 0, 30, {100, 80, 60}, 100, 9000, 0, 0, 0, 70, 0, 360, 0.1},  // 30 strike shell
    {"STRK", 4, 1, 0, 250, 3000, 0, 80, 0, 30, 0, 40, {127, 127, 127}, 250, 1000, 0, 0.5, 0, 0, 0, 0, 0},  // 31 strike bomb
    {"DOOR", 4, 0, 0, 0.05, 1000, 0, 60, 0, 2, 0, 0, {30, 20, 5}, 3, 600, 0, 0, 0, 30, 60, 90, 10},        // 32
    {"MINI", 4, 0, 0, 0.02, 1000, 0, 60, 0, 2, 0, 0, {25, 15, 5}, 2, 600, 0, 0, 0, 30, 60, 90, 50},        // 33
    {"GREN", 4, 1, 0, 0.3, 1500, 50, 50, 0, 5, 0, 5, {40, 30, 10}, 15, 750, 0, 0, 0, 30, 30, 90, 4},        // 34
    {"NAPM", 4, 1, 0, 300, 2000, 0, 80, 0, 20, 0, 50, {80, 60, 40}, 60, 1000, 0, 0.5, 0, 0, 0, 0, 0},      // 35
    {"DCOY", 0, 1, 0, 1, 500, 0, 0, 0, 5, 0, 0, {0, 0, 0}, 0, 0, 0, 0.5, 0, 0, 0, 0, 0},                  // 36
};

}  // namespace

std::vector<GroundObjectTypeFile> GroundObjectTypes() {
    std::vector<GroundObjectTypeFile> out;
    for (int n = 0; n < kGroundTypes; ++n) {
        const Vehicle& v = kVehicles[n];
        out.push_back({static_cast<uint8_t>(n), MetresPerSecond(v.speedMs), MetresPerSecond(v.accelMs2),
                       Deg(v.turnDegS)});
    }
    return out;
}

std::vector<HelicopterTypeFile> HelicopterTypes() {
    std::vector<HelicopterTypeFile> out;
    for (int n = 0; n < kHelicopterTypes; ++n) {
        const Helicopter& h = kHelicopters[n];
        HelicopterTypeFile t{};
        t.typeNumber = static_cast<uint8_t>(n);
        t.referenceWeight = Fix(h.tonnes);
        t.fuelCapacity = Fix(h.fuelKg);
        // A positive sideways limit marks a type that can hover.
        t.speedLimits = {MetresPerSecond(h.sideMs), MetresPerSecond(h.forwardMs), MetresPerSecond(h.climbMs)};
        t.maxPitchDegrees = Deg(h.maxPitch);
        t.maxRollDegrees = Deg(h.maxRoll);
        t.maxYawDegrees = Deg(h.maxYaw);
        t.pitchStepDegrees = Deg(h.pitchStep);
        t.rollStepDegrees = Deg(h.rollStep);
        t.yawStepDegrees = Deg(h.yawStep);
        t.hoverFraction = Fix(h.hoverFraction);
        t.restPitchDegrees = Deg(h.restPitch);
        t.spare1 = kCollectiveKeySteps;
        out.push_back(t);
    }
    return out;
}

std::vector<WeaponTypeFile> WeaponTypes() {
    std::vector<WeaponTypeFile> out;
    for (int n = 0; n < kWeaponTypes; ++n) {
        const Weapon& w = kWeapons[n];
        WeaponTypeFile t{};
        t.typeNumber = static_cast<uint8_t>(n);
        t.name = w.name;
        t.targetClass = w.targetClass;
        t.weaponKind = w.kind;
        t.lockRequired = w.lock;
        t.unitWeight = Fix(w.weightKg / 1000.0);  // tonnes, as the reference weight
        t.maxRange = Metres(w.maxRangeM);
        t.minRange = Metres(w.minRangeM);
        for (int32_t& a : t.aspectHit) a = w.aspectHit;
        t.maxOffBoresightDegrees = Deg(w.offBoresight);
        t.effect[0] = Seconds(w.lifeS);
        t.effect[1] = Metres(w.proximityM);
        t.effect[2] = Metres(w.blastM);
        for (int k = 0; k < 3; ++k) t.effect[3 + k] = w.damage[k];
        t.effect[6] = w.strength;
        t.effect[9] = t.effect[10] = Metres(w.reachM);
        t.turnRateDegrees = Deg(w.turnDegS);
        t.salvoInterval = Seconds(w.salvoS);
        t.maxLaunchSpeed = MetresPerSecond(w.launchMs);
        t.mountElevationDegrees = Deg(w.elevation);
        t.mountDepressionDegrees = Deg(w.depression);
        t.mountYawDegrees = Deg(w.yaw);
        t.rateOfFire = Fix(w.ratePerS);
        out.push_back(t);
    }
    return out;
}

std::vector<WeaponEntryFile> WeaponEntries() {
    std::vector<WeaponEntryFile> out;
    for (int n = 0; n < kWeaponTypes; ++n) {
        WeaponEntryFile e{};
        e.id = kWeapons[n].name;
        e.weaponType = static_cast<uint8_t>(n);
        e.appearanceKey = kMissileKey;
        e.damageKey = kMissileKey;
        e.kindByte = 7;
        e.side = 1;
        e.name = kWeapons[n].name;
        // Created at once, never deleted or activated by time: a launched
        // clone starts active.
        e.creationTime = 0;
        e.deletionTime = Fix(-1.0);
        e.activationTime = Fix(-1.0);
        e.activationRadius = -1;
        out.push_back(e);
    }
    return out;
}

namespace {

bool WriteTypes(const Tree& tree, std::string* error) {
    std::string image;
    return GroundObjectTypesImage(GroundObjectTypes(), &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, "mgobtype.iff"), image, error) &&
           HelicopterTypesImage(HelicopterTypes(), &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, "helitype.iff"), image, error) &&
           WeaponTypesImage(WeaponTypes(), &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, "weaptype.iff"), image, error) &&
           WeaponEntriesImage(WeaponEntries(), &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, "weapon.iff"), image, error);
}

const RegisterFamily kTypes("types", WriteTypes);

}  // namespace
}  // namespace mkworld
