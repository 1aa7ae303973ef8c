// The component data files behind the demo mission's movement, detection,
// weapon, player damage and radio keys: helimdat, jplnmdat, mgobmdat,
// plyrdtct, nplydtct, gobjdtct, jplndtct, wdat, plyrdamg, rdio and plyrrdio
// (.iff, Campaign directory). The cockpit and the aerodynamic table have their
// own files (cockpit.cpp, aero.cpp).
//
// World units are 1/128 m; speeds are 16.16 world units per second, angles
// 16.16 degrees, times 16.16 seconds. Signatures run 0..127, the scale of a
// flare (infrared) or of chaff (radar).
#include <string>
#include <vector>

#include "legos/legowrite.h"
#include "legos/radio/rdiodata.h"
#include "platform/fixmath.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/demokeys.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// The mission's default gravity (9.83 m/s^2 in world units) and the
// reference weight of the helicopter's type: the power that holds it in a
// hover, which is where an AI helicopter's power starts. The wingman flies
// the attack helicopter (helitype record 0), the demo's enemy gunship the
// second side's gunship (record 8, 9 t).
constexpr Fixed kGravity = 0x4EAD2F1;
constexpr double kAttackTonnes = 12.0;  // as kAttack in types.cpp
constexpr double kAttackFuelKg = 800;
constexpr double kGunshipTonnes = 9.0;  // helitype record 8
constexpr double kGunshipFuelKg = 1500;
Fixed HoverPower(double tonnes = kAttackTonnes) { return FixMul(kGravity, Fix(tonnes)); }

constexpr FixVector kAtRest = {0, 0, 0};

// Weapon type numbers of the weapon type table.
constexpr uint8_t kGun30mm = 21;    // GUN1, the attack helicopter's chin gun
constexpr uint8_t kGun20mm = 1;     // G20, the gunship's gun
constexpr uint8_t kRockets = 5;     // RKT
constexpr uint8_t kCannon = 22;     // ACAN, the jet's cannon
constexpr uint8_t kHellfireLaser = 6;  // HF_L
constexpr uint8_t kStinger = 8;     // STNG
constexpr uint8_t kGunshipAtgm = 9; // ATM
constexpr uint8_t kSam = 10;        // SAMS
constexpr uint8_t kFlak23 = 2;      // A23, the 23 mm anti-aircraft cannon
constexpr uint8_t kTankGun = 20;    // TGUN
constexpr uint8_t kEmpty = 0;       // type of an empty station (with no ammunition)

// Stores of the attack helicopter.
constexpr int32_t kGunRounds = 1200;
constexpr int32_t kRocketsPerStation = 38;   // a 19-round pod on each side
constexpr int32_t kHellfiresPerStation = 8;  // a four-rail launcher on each side
constexpr int32_t kStingersPerStation = 4;   // two on each wingtip
// Mount offsets (x right, y forward, z up); the mirror side fires from -x.
constexpr FixVector kChinGun = {0, Metres(4.7), Metres(-1.2)};
constexpr FixVector kInnerPylon = {Metres(1.5), Metres(0.2), Metres(-0.5)};
constexpr FixVector kOuterPylon = {Metres(2.35), Metres(0.2), Metres(-0.5)};
constexpr FixVector kWingtip = {Metres(2.9), Metres(0.2), Metres(-0.3)};
constexpr FixVector kDispenser = {Metres(-0.8), Metres(-4.0), Metres(0.3)};  // tail boom, left side
constexpr int32_t kChaff = 30;
constexpr int32_t kFlares = 30;
constexpr int32_t kIrJammer = 40;     // subtracted from an infrared seeker's signal
constexpr int32_t kRadarJammer = 40;  // subtracted from a radar seeker's signal
constexpr int32_t kDispenserPattern = 0;  // ejection pattern 0 (mirrored as 3)
constexpr uint8_t kFireControlNormal = 0;
constexpr int32_t kFirstPylonStation = 1;

WeaponStationFile Pylon(char store, const FixVector& mount) {
    switch (store) {
        case 'H': return {kHellfireLaser, kHellfiresPerStation, mount};
        case 'F': return {kRockets, kRocketsPerStation, mount};
        default: return {kEmpty, 0, mount};  // 'X': nothing on the pylon
    }
}

// A loadout code: 'P', the inner pylons, the outer pylons, 'S' with Stingers
// on the wingtips (else 'Y'). Stations: 0 gun, 1 inner, 2 outer, 3 wingtips.
HeliWeaponsFile Loadout(const char* code) {
    HeliWeaponsFile w{};
    w.chaff = kChaff;
    w.flares = kFlares;
    w.stations = {{kGun30mm, kGunRounds, kChinGun}, Pylon(code[1], kInnerPylon), Pylon(code[2], kOuterPylon),
                  code[3] == 'S' ? WeaponStationFile{kStinger, kStingersPerStation, kWingtip}
                                 : WeaponStationFile{kEmpty, 0, kWingtip}};
    w.selectedStation = kFirstPylonStation;
    w.fireControlKind = kFireControlNormal;
    w.irJammerStrength = kIrJammer;
    w.radarJammerStrength = kRadarJammer;
    w.dispenserOffset = kDispenser;
    w.dispenserValue = kDispenserPattern;
    return w;
}

// The codes of loadout numbers 0..9, which the weapon reload and the
// mission's loadout substitution look up in wdat.iff.
constexpr const char* kLoadoutCodes[] = {"PHXY", "PFXY", "PFHY", "PFFY", "PHHY",
                                         "PHXS", "PFXS", "PFHS", "PFFS", "PHHS"};

template <typename T, typename F>
std::vector<LegoFileEntry> Entries(const std::vector<Keyed<T>>& rows, F entry) {
    std::vector<LegoFileEntry> out;
    for (const Keyed<T>& r : rows) out.push_back({r.key, entry(r.data)});
    return out;
}

std::vector<LegoFileEntry> RadioEntries(const std::vector<const char*>& keys) {
    std::vector<LegoFileEntry> out;
    for (const char* k : keys) out.push_back({k, RadioEntry()});
    return out;
}

bool WriteEntries(const Tree& tree, const char* file, const std::vector<LegoFileEntry>& entries,
                  std::string* error) {
    std::string image;
    if (!LegoDataFileImage(entries, &image, error)) {
        *error = std::string(file) + ".iff: " + *error;
        return false;
    }
    return tree.Write(DataFile(DataDir::Campaign, std::string(file) + ".iff"), image, error);
}

bool WriteComponentData(const Tree& tree, std::string* error) {
    std::vector<LegoFileEntry> wdat = Entries(HeliWeapons(), HeliWeaponsEntry);
    for (LegoFileEntry& e : Entries(GroundWeapons(), GroundWeaponsEntry)) wdat.push_back(std::move(e));
    return WriteEntries(tree, "helimdat", Entries(HeliMovements(), HeliMovementEntry), error) &&
           WriteEntries(tree, "jplnmdat", Entries(JetMovements(), JetMovementEntry), error) &&
           WriteEntries(tree, "mgobmdat", Entries(GroundMovements(), GroundMovementEntry), error) &&
           WriteEntries(tree, "plyrdtct", Entries(PlayerDetections(), PlayerDetectionEntry), error) &&
           WriteEntries(tree, "nplydtct", Entries(HeliDetections(), HeliDetectionEntry), error) &&
           WriteEntries(tree, "gobjdtct", Entries(GroundDetections(), GroundDetectionEntry), error) &&
           WriteEntries(tree, "jplndtct", Entries(JetDetections(), JetDetectionEntry), error) &&
           WriteEntries(tree, "wdat", wdat, error) &&
           WriteEntries(tree, "plyrdamg", Entries(PlayerDamages(), PlayerDamageEntry), error) &&
           WriteEntries(tree, "rdio", RadioEntries(RadioKeys()), error) &&
           WriteEntries(tree, "plyrrdio", RadioEntries(PlayerRadioKeys()), error);
}

const RegisterFamily kComponentData("component data", WriteComponentData);

}  // namespace

std::vector<Keyed<HeliMovementFile>> HeliMovements() {
    // Infrared: the attack helicopter has exhaust suppressors (80), the
    // gunship none (95). Radar: a slim airframe (60) against a big one (85).
    return {
        // The player's: the flight model clears the torque and fills the fuel
        // from the type, so both start as the type has them.
        {kPlayerMovement, {0, kAtRest, kAtRest, Fix(kAttackFuelKg), 80, 60}},
        {kWingmanMovement, {HoverPower(), kAtRest, kAtRest, Fix(kAttackFuelKg), 80, 60}},
        {kGunshipMovement, {HoverPower(kGunshipTonnes), kAtRest, kAtRest, Fix(kGunshipFuelKg), 95, 85}},
    };
}

std::vector<Keyed<JetMovementFile>> JetMovements() {
    // The called-in strike jets, by their names: two slow, armoured
    // ground-attack jets and two fast fighters. Hot engines, big radar
    // returns; they hold their clearance over the terrain.
    return {
        {"A_10", {{0, MetresPerSecond(180), 0}, 110, 100, Deg(5), 150}},
        {"SU25", {{0, MetresPerSecond(190), 0}, 115, 100, Deg(5), 150}},
        {"F_18", {{0, MetresPerSecond(240), 0}, 120, 90, Deg(8), 300}},
        {"MG29", {{0, MetresPerSecond(250), 0}, 120, 95, Deg(8), 300}},
    };
}

std::vector<Keyed<GroundMovementFile>> GroundMovements() {
    // A tank starts at rest; a hot diesel (60) and a big steel box (40).
    return {{kTankMovement, {kAtRest, kAtRest, 60, 40}}};
}

std::vector<Keyed<PlayerDetectionFile>> PlayerDetections() {
    PlayerDetectionFile d{};
    d.scanLimitRightDegrees = Deg(45);   // radar scan sector, right of the nose
    d.scanLimitLeftDegrees = Deg(-45);
    d.sensorOffset = {0, Metres(5.5), Metres(-0.8)};  // the nose turret
    d.tadsRange = Metres(10000);        // sight: 10 km
    d.fcrRange = Metres(8000);          // fire-control radar: 8 km
    d.fcrMinRange = Metres(50);
    d.sweepRateDegrees = Deg(90);       // a 90-degree sector each second
    d.tadsHalfFieldDegrees = Deg(30);
    d.fcrHalfFieldDegrees = Deg(45);
    d.sweepUp = 0;                      // the sweep starts at the right limit
    // The basic model carries no fire-control radar: its pages stop at the
    // weapons page and its TSD shows no radar contacts.
    PlayerDetectionFile basic = d;
    basic.fcrRange = 0;
    basic.fcrMinRange = 0;
    return {{kPlayerDetection, d}, {kBasicDetection, basic}};
}

std::vector<Keyed<HeliDetectionFile>> HeliDetections() {
    // The wingman and the gunship: crew eyes out to 3 km over a 180-degree
    // field, a mast radar 2 m above the rotor out to 6 km over 90 degrees,
    // a look each second.
    return {{kHelicopterDetection,
             {Metres(2), Metres(3000), Metres(6000), Metres(50), Deg(90), Deg(45), Seconds(1.0)}}};
}

std::vector<Keyed<GroundDetectionFile>> GroundDetections() {
    constexpr uint8_t kNoRadar = 0, kLauncherRadar = 3;
    constexpr uint8_t kClassAir = 0, kClassVehicles = 3;
    constexpr uint8_t kIdle = 0, kSearching = 1;
    // A tank: the gunner's thermal sight, 4 km on vehicles (as far as its
    // missile reaches), a look each second.
    GroundDetectionFile tank{kNoRadar, kClassVehicles, 10, Metres(4000), 0, 0, Seconds(1.0), Seconds(2.0), 0,
                             1, 1, Metres(4000), kIdle};
    // The SAM site: its own tracking radar, 6 km out, nothing below 30 m,
    // 100 m more minimum height at 10 km for the horizon; a lock time of 3 s,
    // which its echo of the attack helicopter builds in about 1 s close in
    // and 5 s at the edge of its range; the head of air-defence network 1;
    // searches from the start.
    GroundDetectionFile sam{kLauncherRadar, kClassAir, 1, Metres(6000), Metres(30), Metres(100), Seconds(0.5),
                            Seconds(3.0), 1, 1, 1, Metres(2000), kSearching};
    // CAMP003's site, on the plain 3 km north of the crest of the ridge the
    // front runs along: the ridge screens the ground south of it from the
    // radar, whose lowest height rises twice as fast with the distance (200 m
    // more at 10 km). A helicopter at 100 ft on the mission's attack leg stays
    // below it, also where the leg runs towards or away from the site (4 km
    // and more off, where a fast flier is seen at under half that height).
    GroundDetectionFile screened = sam;
    screened.horizonSlope = Metres(200);
    // The anti-aircraft gun: the gunners' optical sight, aircraft out to
    // 2.5 km (as far as its shells reach), a look each second, a 1 s lock.
    GroundDetectionFile flak{kNoRadar, kClassAir, 10, Metres(2500), 0, 0, Seconds(1.0), Seconds(1.0), 0,
                             1, 0, Metres(2500), kSearching};
    return {{kTankDetection, tank},
            {kSamSiteDetection, sam},
            {kScreenedSamDetection, screened},
            {kFlakDetection, flak}};
}

std::vector<Keyed<JetDetectionFile>> JetDetections() {
    // The strike jets call in at 5 km and look for targets every 2 s.
    JetDetectionFile jet{Metres(5000), Seconds(2.0)};
    return {{"A_10", jet}, {"SU25", jet}, {"F_18", jet}, {"MG29", jet}};
}

std::vector<Keyed<HeliWeaponsFile>> HeliWeapons() {
    std::vector<Keyed<HeliWeaponsFile>> out;
    for (const char* code : kLoadoutCodes) out.push_back({code, Loadout(code)});
    // The mission's own keys for the player and the wingman, which the
    // loadout substitution replaces: the standard load, rockets inside,
    // Hellfires outside, Stingers on the tips.
    out.push_back({kPlayerWeapons, Loadout("PFHS")});
    out.push_back({kWingmanWeapons, Loadout("PFHS")});
    // The gunship: a 20 mm gun, four guided anti-tank missiles, rockets; no
    // Stingers, no jammers, a few flares.
    HeliWeaponsFile gunship{};
    gunship.chaff = 0;
    gunship.flares = 16;
    gunship.stations = {{kGun20mm, 900, {0, Metres(4.0), Metres(-1.5)}},
                        {kGunshipAtgm, 4, {Metres(2.0), 0, Metres(-0.6)}},
                        {kRockets, 64, {Metres(1.4), 0, Metres(-0.6)}}};
    gunship.selectedStation = kFirstPylonStation;
    gunship.fireControlKind = kFireControlNormal;
    gunship.irJammerStrength = 0;
    gunship.radarJammerStrength = 0;
    gunship.dispenserOffset = {Metres(-1.0), Metres(-3.0), 0};
    gunship.dispenserValue = 1;
    out.push_back({kGunshipWeapons, gunship});
    // The jet: a 30 mm cannon and rockets, flares, no jammers.
    HeliWeaponsFile jet{};
    jet.chaff = 0;
    jet.flares = 32;
    jet.stations = {{kCannon, 250, {0, Metres(3.0), Metres(-0.5)}},
                    {kRockets, 64, {Metres(3.0), 0, Metres(-0.8)}}};
    jet.selectedStation = kFirstPylonStation;
    jet.fireControlKind = kFireControlNormal;
    jet.dispenserOffset = {0, Metres(-7.0), 0};
    jet.dispenserValue = 1;
    out.push_back({kJetWeapons, jet});
    return out;
}

std::vector<Keyed<GroundWeaponsFile>> GroundWeapons() {
    // A tank: the 120 mm gun (40 rounds) on the turret, 2.3 m up. A ground
    // unit's second station fires only missiles that climb after aircraft,
    // so the tank carries none.
    GroundWeaponsFile tank{0, 0, {{kTankGun, 40, {0, Metres(3.0), Metres(2.3)}}}, 0};
    // The SAM site: a launcher only; four ready missiles on the rails 2 m up.
    GroundWeaponsFile sam{0, 0, {{kEmpty, 0, kAtRest}, {kSam, 4, {0, 0, Metres(2.0)}}}, 1};
    // The anti-aircraft gun: twin 23 mm cannon, 500 rounds, 2.5 m up.
    GroundWeaponsFile flak{0, 0, {{kFlak23, 500, {0, 0, Metres(2.5)}}}, 0};
    return {{kTankWeapons, tank}, {kSamSiteWeapons, sam}, {kFlakWeapons, flak}};
}

std::vector<Keyed<PlayerDamageFile>> PlayerDamages() {
    // Hit directions: 0 front, 1 rear, 2 left, 3 right, 4 above, 5 below.
    enum : uint8_t { kFront, kRear, kLeft, kRight, kAbove, kBelow };
    PlayerDamageFile d{};
    // The same box as the other helicopters: 7.8 m rotor radius, a
    // 7.8 x 14 x 3.9 m box, origin 2 m above its bottom.
    d.radius = 1000;
    d.halfExtents[0] = 500;
    d.halfExtents[1] = 900;
    d.halfExtents[2] = kHelicopterOriginHeight;
    d.originHeight = kHelicopterOriginHeight;
    // {type, maximum, damage at the start, chance of being hit /128, direction}
    const PlayerSystemFile systems[kPlayerSystems] = {
        {0, 100, 0, 40, kFront},  // 0 airframe and crew: destroyed, the helicopter is down
        {1, 60, 0, 30, kLeft},    // 1 engine 1
        {2, 60, 0, 30, kRight},   // 2 engine 2
        {3, 80, 0, 25, kAbove},   // 3 rotor and transmission
        {4, 50, 0, 25, kRear},    // 4 tail rotor
        {5, 40, 0, 35, kLeft},    // 5 left (mirror-side) pylons
        {6, 40, 0, 35, kRight},   // 6 right (primary-side) pylons
        {7, 30, 0, 20, kAbove},   // 7 mast radar and avionics
        {8, 40, 0, 30, kBelow},   // 8 chin gun
    };
    for (int i = 0; i < kPlayerSystems; ++i) d.systems[i] = systems[i];
    // The six extra records carry nothing the simulation reads; they stay 0.
    return {{kPlayerDamage, d}};
}

std::vector<const char*> RadioKeys() { return {kHelicopterRadio, kGroundRadio}; }

std::vector<const char*> PlayerRadioKeys() { return {kPlayerRadio}; }

}  // namespace mkworld
