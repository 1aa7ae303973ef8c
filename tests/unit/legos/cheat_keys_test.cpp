// Each cheat of the settings file, set alone, has its own effect in the
// game and no other's: on the demo mission, with the settings read from the
// tree's zq.ini as the program reads them, each effect is looked for where it
// acts (the weapons, the player's and the units' damage, the missiles' hit
// chance, the sight).
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "god/camera.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/detect/dtctcommon.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "objects/player.h"
#include "platform/gvector.h"
#include "platform/profile.h"
#include "tests/support/demotree.h"
#include "tests/support/switchkeys.h"
#include "tools/mkworld/mission.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int32_t kMetre = 128;

class CheatKeys : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
        FrameTime = kOne / 20;
        player_ = &ObjectList[0];
        ASSERT_EQ(player_->kind, KIND_PLAYER);
        tank_ = FindObjectById(mkworld::kFirstTankId);
        ASSERT_NE(tank_, nullptr);
        ASSERT_NE(MobileSlotOf(tank_), nullptr);
        ASSERT_NE(PlayerSlots[0].weapons, nullptr);
        ASSERT_NE(PlayerSlots[0].damage, nullptr);
    }

    // The tree's settings file with only `on` of the cheats set (none when
    // null), read as the program reads it.
    static void OnlyCheat(const char* on) {
        for (const SwitchKey& k : kSwitchKeys)
            if (std::strcmp(k.section, "CHEATS") == 0)
                WritePrivateProfileString("CHEATS", k.key, on && std::strcmp(k.key, on) == 0 ? "1" : "0", "zq.ini");
        ReadMissionSettings("zq.ini");
    }

    // A free burst record of `type` from `shooter` at `at`.
    static TracerRecord* Burst(WorldObject* shooter, const WeaponType* type, int32_t shots, FixVector at) {
        for (TracerRecord& t : Tracers)
            if (!t.weaponType) {
                t = TracerRecord{};
                t.shooter = shooter;
                t.weaponType = type;
                t.shots = shots;
                t.position = t.previousPosition = at;
                return &t;
            }
        return nullptr;
    }

public:
    // ObjectDamageRealistic: a burst of the player's that never does much
    // leaves a tank standing (without it, any hit of his destroys at once).
    bool TankStandsAWeakBurst() {
        DamageSlot* d = MobileSlotOf(tank_)->damage;
        const DamageSlot savedDamage = *d;
        const Fixed deletion = tank_->deletionTime;
        int32_t gunKills[std::size(PlayerGunKills)];
        std::memcpy(gunKills, PlayerGunKills, sizeof gunKills);
        WeaponType weak{};
        weak.effect[3] = weak.effect[4] = weak.effect[5] = -100;
        weak.effect[6] = 30;
        TracerRecord* burst = Burst(player_, &weak, 1, tank_->position);
        EXPECT_NE(burst, nullptr);
        if (!burst) return false;
        Object_SetPendingHit(tank_, burst);
        damg_Update(d);
        EXPECT_GT(d->hitPoints, 0);
        const bool standing = d->damage < d->hitPoints;
        if (burst->weaponType) EndTracer(burst);
        *d = savedDamage;
        tank_->deletionTime = deletion;
        std::memcpy(PlayerGunKills, gunKills, sizeof gunKills);
        return standing;
    }

    // RealisticRWR: a radar missile closing from behind the player meets no
    // jamming (his receiver does not see a radar aside or behind, so the crew
    // do not switch the jammer on against it): the jammer leaves its chance as
    // it was.
    bool JammerLeavesARadarMissileFromBehindAlone() {
        HeliWeaponControl* w = PlayerSlots[0].weapons;
        const FixAngles facing = player_->orientation;
        const int32_t on = w->radarJammerOn, strength = w->radarJammerStrength;
        player_->orientation = FixAngles{0, 0, 0};  // the nose to the north
        const FixVector p = player_->position;
        const FixVector from{p.x, p.y - 2000 * kMetre, p.z};
        EXPECT_NE(mislmcon_Aspect(player_, from.x, from.y, from.z), 0) << "the missile is not behind the player";
        WeaponType radar = aTypeWeapon[9];
        radar.weaponKind = 4;
        radar.targetClass = 0;
        for (int16_t& a : radar.aspectHit) a = 100;
        radar.effect[7] = 0;
        w->radarJammerStrength = 60;
        w->radarJammerOn = 0;
        const int32_t clear = mislmcon_HitChance(player_, from.x, from.y, from.z, 2000 * kMetre, &radar);
        w->radarJammerOn = 1;
        const int32_t jammed = mislmcon_HitChance(player_, from.x, from.y, from.z, 2000 * kMetre, &radar);
        w->radarJammerOn = on;
        w->radarJammerStrength = strength;
        player_->orientation = facing;
        return jammed == clear;
    }

    // TADS_FOVRealistic: the sight's target key passes over an enemy 20
    // degrees off the nose when the sight's half field is 10 degrees
    // (without it, the field is 30 degrees whatever the sight).
    bool SightPassesOverATargetOutsideItsField() {
        const ViewState savedView = View;
        View.view = kCockpitView;
        PlayerDetection d{};
        d.tadsRange = 10000 * kMetre;
        d.tadsHalfField = DetectDegrees(10);
        WorldObject unit{};
        unit.kind = KIND_MGOB;
        unit.contactListIndex = 0;
        d.cpg[0].object = &unit;
        d.cpg[0].alg = SIDE_ENEMY;
        d.cpg[0].marker = 60 << 16;
        d.cpg[0].dist = 2000 * kMetre;
        d.cpg[0].bearing = DetectDegrees(20);
        CPGCount = 1;
        plyrdtct_TadsTargetNext(&d);
        const bool passed = d.tadsSelected == nullptr;
        CPGCount = 0;
        View = savedView;
        return passed;
    }

    // InfiniteAmmo: half a second of the gun's fire spends none of its rounds.
    bool GunSpendsNoRounds() {
        HeliWeaponControl* w = PlayerSlots[0].weapons;
        WeaponStation& gun = w->stations[0];
        EXPECT_NE(gun.weaponType, 0) << "the player has no gun";
        const WeaponStation savedGun = gun;
        const PlayerDamage savedDamage = *PlayerSlots[0].damage;
        gun.primaryAmmo = 0;
        gun.mirrorAmmo = 100;
        w->gunShotFraction = 0;
        const Fixed frame = FrameTime;
        FrameTime = kOne / 2;
        heliwcon_FireGun(w, 0);
        FrameTime = frame;
        int bursts = 0;
        for (TracerRecord& t : Tracers)
            if (t.weaponType && t.shooter == player_) {
                ++bursts;
                EndTracer(&t);
            }
        EXPECT_GT(bursts, 0) << "no round left the gun";
        const bool kept = gun.mirrorAmmo == 100;
        gun = savedGun;
        *PlayerSlots[0].damage = savedDamage;  // the gun's heat
        return kept;
    }

    // Invulnerability: a burst from the tank that always hits leaves every
    // system of the player's helicopter undamaged.
    bool HitLeavesThePlayerUnharmed() {
        PlayerDamage* d = PlayerSlots[0].damage;
        const PlayerDamage saved = *d;
        for (PlayerSystem& s : d->systems) s.damage = 0;
        WeaponType sure{};
        sure.effect[3] = sure.effect[4] = sure.effect[5] = 128;
        sure.effect[6] = 30;
        TracerRecord* burst = Burst(tank_, &sure, 4, VecAdd(player_->position, FixVector{0, 300, 0}));
        EXPECT_NE(burst, nullptr);
        if (!burst) return false;
        Object_SetPendingHit(player_, burst);
        plyrdamg_Update(d);
        bool unharmed = true;
        for (const PlayerSystem& s : d->systems) unharmed = unharmed && s.damage == 0;
        if (burst->weaponType) EndTracer(burst);
        *d = saved;
        return unharmed;
    }

protected:
    WorldObject* player_ = nullptr;
    WorldObject* tank_ = nullptr;
};

// Each cheat set alone in the settings file shows its own effect, and none of
// the others' does; with none set, no effect shows.
TEST_F(CheatKeys, EachCheatAloneHasOnlyItsOwnEffect) {
    const struct Effect {
        const char* key;
        const char* what;
        bool (CheatKeys::*seen)();
    } effects[] = {
        {"ObjectDamageRealistic", "a tank stands a weak burst of the player's", &CheatKeys::TankStandsAWeakBurst},
        {"RealisticRWR", "the player's radar jammer leaves a radar missile from behind alone",
         &CheatKeys::JammerLeavesARadarMissileFromBehindAlone},
        {"TADS_FOVRealistic", "the sight passes over a target outside its own half field",
         &CheatKeys::SightPassesOverATargetOutsideItsField},
        {"InfiniteAmmo", "the gun's fire spends no rounds", &CheatKeys::GunSpendsNoRounds},
        {"Invulnerability", "a sure hit leaves the player unharmed", &CheatKeys::HitLeavesThePlayerUnharmed},
    };
    // Every cheat of the options screen has its effect looked for here.
    for (const SwitchKey& k : kSwitchKeys) {
        if (std::strcmp(k.section, "CHEATS") != 0) continue;
        bool listed = false;
        for (const Effect& e : effects) listed = listed || std::strcmp(e.key, k.key) == 0;
        EXPECT_TRUE(listed) << "no effect is looked for of the cheat " << k.key;
    }
    for (int row = -1; row < static_cast<int>(std::size(effects)); ++row) {
        const char* on = row < 0 ? nullptr : effects[row].key;
        OnlyCheat(on);
        const std::string set = on ? std::string("only ") + on : std::string("no cheat");
        for (const Effect& e : effects) {
            const bool own = on && std::strcmp(e.key, on) == 0;
            const bool seen = (this->*e.seen)();
            if (own)
                EXPECT_TRUE(seen) << "with " << set << " set, its own effect is missing: " << e.what;
            else
                EXPECT_FALSE(seen) << "with " << set << " set, the effect of " << e.key << " is seen: " << e.what;
        }
    }
}

}  // namespace
