// The component data files the demo mission's objects and the weapon
// templates name, as far as their entries are settled: appr.iff (appearance),
// damg.iff (damage of non-player objects) and weapdamg.iff (the damage a
// missile carries). Sizes are world units (1/128 m).
#include <string>
#include <vector>

#include "legos/legowrite.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/types.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr int32_t kNoLoadValue = 0;
constexpr int32_t kDepthBias = 0;
LegoFileEntry Appearance(const Appear& a) {
    LegoFileEntry e{a.key, {}};
    e.fields.String(a.model).String(a.wreck).Long(kNoLoadValue).Long(a.explosionSize).Long(a.smokeSeconds)
        .Byte(static_cast<uint8_t>(a.destructionType)).Long(kDepthBias).Long(static_cast<int32_t>(a.children.size()));
    for (const AppearChild& c : a.children)
        e.fields.String(c.name).String(c.model).Vector(c.offset).Degrees(c.heading).Degrees(c.pitch).Degrees(c.roll);
    return e;
}

// The attack helicopter's nodes. The gun comes first and the sight second:
// the player's aim turns the first node with the gun and a second "TADS"
// with the sight. The loadout keeps the stores its code names: a rack of
// eight Hellfires (four a side) or a mirrored rocket pod on each pylon, and
// mirrored Stinger tubes on the wingtips. Each store sits below the stub
// wing of the helicopter models (z 118 above the skids at its underside,
// y 65..175), lowered with the models by their origin's height.
std::vector<AppearChild> AttackHelicopterNodes() {
    return {
        {"CANNON", kModelCannon, {0, 480, 40 - kHelicopterOriginHeight}},
        {"TADS", kModelSight, {0, 700, 70 - kHelicopterOriginHeight}},
        {"HELL_IN", kModelHellfire, {170, 130, 80 - kHelicopterOriginHeight}},
        {"HELL_OUT", kModelHellfire, {265, 130, 80 - kHelicopterOriginHeight}},
        {"RKT_IN", kModelRocketPod, {170, 140, 82 - kHelicopterOriginHeight}},
        {"RKT_OUT", kModelRocketPod, {265, 140, 82 - kHelicopterOriginHeight}},
        {"STINGER", kModelStingers, {345, 120, 130 - kHelicopterOriginHeight}},
    };
}

// The gunship's pods hang under its stub wing where its rockets leave
// (1.4 m out); an emptied pod looks as a full one, so they stay. Only the
// player's and the wingman's nodes are mirrored by the loadout, so both
// sides are listed.
std::vector<AppearChild> GunshipNodes() {
    return {
        {"RKT_L", kModelRocketPod, {-180, 140, 82 - kHelicopterOriginHeight}},
        {"RKT_R", kModelRocketPod, {180, 140, 82 - kHelicopterOriginHeight}},
    };
}

LegoFileEntry Damage(const Damg& d) {
    LegoFileEntry e{d.key, {}};
    e.fields.Long(d.radius).Long(d.halfExtents[0]).Long(d.halfExtents[1]).Long(d.halfExtents[2]).Long(d.originHeight)
        .Long(d.hitPoints).Long(d.initialDamage).Byte(d.damageClass).Byte(d.subtype);
    return e;
}

LegoFileEntry WeaponDamage(const WeapDamg& d) {
    LegoFileEntry e{d.key, {}};
    e.fields.Long(d.radius).Long(d.halfExtents[0]).Long(d.halfExtents[1]).Long(d.halfExtents[2]);
    return e;
}

template <typename T, typename F>
bool WriteFile(const Tree& tree, const char* file, const std::vector<T>& rows, F entry, std::string* error) {
    std::vector<LegoFileEntry> entries;
    for (const T& r : rows) entries.push_back(entry(r));
    for (const LegoFileEntry& e : entries)
        if (!e.fields.Ok(error)) return false;
    std::string image;
    return LegoDataFileImage(entries, &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, std::string(file) + ".iff"), image, error);
}

bool WriteComponents(const Tree& tree, std::string* error) {
    return WriteFile(tree, "appr", Appearances(), Appearance, error) &&
           WriteFile(tree, "damg", Damages(), Damage, error) &&
           WriteFile(tree, "weapdamg", WeaponDamages(), WeaponDamage, error);
}

const RegisterFamily kComponents("components", WriteComponents);

}  // namespace

std::vector<Appear> Appearances() {
    // Explosion size 20 is a 1280-unit (10 m) blast, the smallest that marks
    // the ground; destruction type 1: explosion and smoke, no flying parts.
    return {
        // the player's and the wingman's helicopter
        {"VOVE", kModelPlayerHeli, kModelWreckHeli, 20, 30, 1, AttackHelicopterNodes()},
        // the same with the mast radar, for the loadouts that choose it
        {"KSTN", kModelRadarHeli, kModelWreckHeli, 20, 30, 1, AttackHelicopterNodes()},
        // the enemy gunship, its rocket pods where its rockets leave
        {"EHL1", kModelEnemyHeli, kModelWreckHeli, 20, 30, 1, GunshipNodes()},
        {"SU25", kModelJet, kModelWreckJet, 25, 30, 1},          // the enemy ground-attack jet
        {"TANK", kModelTank, kModelWreckTank, 20, 60, 1},        // tanks burn longer
        {"TRCK", kModelTruck, kModelWreckVehicle, 20, 45, 1},    // the lessons' range trucks
        // the SAM site: a 15 m blast as its missiles cook off
        {"SAMS", kModelSam, kModelWreckVehicle, 30, 60, 1},
        // the anti-aircraft gun: its ammunition burns
        {"ZSU4", kModelFlak, kModelWreckVehicle, 20, 45, 1},
        // the ammunition bunker: a 20 m blast, a long fire
        {"BNKR", kModelBunker, kModelWreckBuilding, 40, 90, 1},
        // every weapon template: a small burst, no smoke, nothing left
        {kMissileKey, kModelMissile, kModelMissile, 4, 0, 0},
    };
}

std::vector<Damg> Damages() {
    return {
        // Helicopter: rotor disc radius 7.8 m; 7.8 x 14 x 3.9 m box, origin 2 m up.
        // Class 1 can be hit by helicopter guns.
        {"HDMG", 1000, {500, 900, kHelicopterOriginHeight}, kHelicopterOriginHeight, 100, 0, 1, 0},
        // Tank: 4.7 m radius, 3.9 x 7 x 2.3 m box on the ground, subtype 1 armour.
        {"TDMG", 600, {250, 450, 150}, 0, 60, 0, 1, 1},
        // SAM site: launcher vehicle and radar, 5.5 m radius, 6.3 x 6.3 x 3.1 m
        // box on the ground; class 0, soft: any gun hurts it. Subtype 4: its
        // radar is announced on the warning receiver ("tracking radar", at
        // search, track and launch) and the cockpit lists it as a primary
        // target.
        {"SDMG", 700, {400, 400, 200}, 0, 40, 0, 0, 4},
        // The flak gun: the same vehicle size and softness; subtype 0.
        {"FDMG", 700, {400, 400, 200}, 0, 40, 0, 0, 0},
        // Ammunition bunker: 7 m radius, 9.4 x 9.4 x 4.7 m box on the ground;
        // class 2, hardened: guns barely scratch it, missiles are needed.
        {"BDMG", 900, {600, 600, 300}, 0, 150, 0, 2, 1},
        // Ground-attack jet: 15 m span, 15.5 x 15 x 4.8 m box, origin 2.4 m up;
        // class 1 like the helicopters, tougher.
        {"JDMG", 1300, {960, 990, 310}, 310, 160, 0, 1, 0},
    };
}

std::vector<WeapDamg> WeaponDamages() {
    // A missile: 0.5 m radius, 0.5 x 1 x 0.5 m box.
    return {{kMissileKey, 64, {32, 64, 32}}};
}

}  // namespace mkworld
