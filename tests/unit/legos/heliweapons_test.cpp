// The helicopter's weapons and what they share with the ground weapons, on
// the demo mission: the player's Hellfire at a tank, the fire-solution codes
// that refuse a shot, ammunition, rocket salvos and gun bursts, flares that
// draw an infra-red missile off, the skill under EnemyQuality, a ground gun's
// aim without a target, the rise of a poor gunner's aim and the turret's place
// in a ground gun's muzzle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "god/collide.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "legos/wcontrol/wcon.h"
#include "legos/damage/damg.h"
#include "objects/cmeasure.h"
#include "objects/missile.h"
#include "objects/player.h"
#include "objects/objects.h"
#include "platform/random.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/mission.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr int32_t kMetre = 128;
constexpr Angle kDegree = kAnglePerDegree;
constexpr uint8_t kLaserHellfire = 6;
constexpr uint8_t kRockets = 5;

class HeliWeapons : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
        FrameTime = kOne / 20;
        Settings.EnemyQuality = 0;
        Settings.InfiniteAmmo = 0;
        Gmst.MasterArm = 1;
        for (TracerRecord& t : Tracers) t = TracerRecord{};
        player_ = &ObjectList[0];
        tank_ = FindObjectById(mkworld::kFirstTankId);
        ASSERT_EQ(player_->kind, KIND_PLAYER);
        ASSERT_NE(tank_, nullptr);
        weapons_ = PlayerSlots[0].weapons;
        ASSERT_NE(weapons_, nullptr);
    }
    void TearDown() override {
        Settings.EnemyQuality = 0;
        Settings.InfiniteAmmo = 0;
        DemoTreeTest::TearDown();
    }

    // dx, dy metres from `from`, `above` metres over the ground there.
    static void Place(WorldObject* o, const WorldObject* from, int32_t dx, int32_t dy, int32_t above) {
        const int32_t x = from->position.x + dx * kMetre, y = from->position.y + dy * kMetre;
        o->position = o->previousPosition = FixVector{x, y, GetGroundHeight(x, y) + above * kMetre};
    }
    // The nose of `o` on `other` (level).
    static void Face(WorldObject* o, const WorldObject* other) {
        o->orientation = FixAngles{0, 0, 0};
        o->orientation.heading = AngleBearingTo(o->orientation, o->position, other->position);
    }
    // The tank at the SAM site's place and the player `metres` from it,
    // `above` metres over the ground and facing it, where the terrain leaves
    // the line of sight open or blocks it (masked); false when there is none.
    bool TankAt(int32_t metres, bool masked, int32_t above = 100) {
        const WorldObject* sam = FindObjectById(mkworld::kSamSiteId);
        if (!sam) return false;
        Place(tank_, sam, 0, 0, 0);
        for (int32_t r : {metres, metres - metres / 6, metres + metres / 6})
            for (int step = 0; step < 72; ++step) {
                const double a = step * 3.14159265358979 / 36;
                Place(player_, tank_, static_cast<int32_t>(r * std::cos(a)), static_cast<int32_t>(r * std::sin(a)),
                      above);
                Face(player_, tank_);
                if ((ObjectLineOfSight(player_, tank_) == 0) == masked) return true;
            }
        return false;
    }
    // The sight held on the target, as the gunner's designation.
    void Designate(WorldObject* target) {
        PlayerDetection* d = PlayerSlots[0].detection;
        ASSERT_NE(d, nullptr);
        d->sensorMode = 0;
        d->tadsSelected = d->currentTarget = target;
    }
    // The player's station of weapon type `type` made current; -1 when none.
    int32_t Select(uint8_t type) {
        for (int32_t i = 1; i < weapons_->stationCount; ++i)
            if (weapons_->stations[i].weaponType == type) {
                weapons_->currentStation = static_cast<int16_t>(i);
                return i;
            }
        return -1;
    }
    static int MissilesFrom(const WorldObject* launcher, uint8_t type) {
        int n = 0;
        for (const MissileSlot& m : MissileSlots)
            n += m.slotIndex != -1 && m.movement && m.movement->launcher == launcher && m.movement->weapon &&
                 m.movement->weapon == &aTypeWeapon[type];
        return n;
    }
    // Whole frames of the world as the frame loop runs them (units, tracers,
    // collisions, the object manager); the player hangs where it was put
    // (its flight model would let it fall).
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            const FixVector at = player_->position;
            const FixAngles facing = player_->orientation;
            RunUpdateList();
            UpdateTracers();
            ObjectCollisions();
            player_->position = player_->previousPosition = at;
            player_->orientation = facing;
            UpdateObjectManager();
            GameTime += FrameTime;
            LineOfSightCount = 0;
        }
    }

    WorldObject* player_ = nullptr;
    WorldObject* tank_ = nullptr;
    HeliWeaponControl* weapons_ = nullptr;
};

TEST_F(HeliWeapons, SkillUnderEnemyQuality) {
    const int32_t want[5][4] = {{0, 1, 2, 3}, {1, 1, 2, 3}, {2, 2, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}};
    for (int32_t q = 0; q <= 4; ++q) {
        Settings.EnemyQuality = q;
        for (int32_t skill = 0; skill <= 3; ++skill)
            EXPECT_EQ(wcon_EnemyQualitySkill(skill), want[q][skill]) << "quality " << q << ", skill " << skill;
    }
}

// Once a burst has run a second there is no spread, yet each skill step
// still raises the aim half a degree (a lower pitch points higher).
TEST_F(HeliWeapons, AimRisesHalfADegreePerSkillStepWithoutSpread) {
    const FixAngles aim{100 * kDegree, 3 * kDegree, 0};
    for (int32_t skill = 0; skill <= 3; ++skill) {
        GameSeed(7);
        const FixAngles out = wcon_Disperse(aim, 1, kOne, skill);
        EXPECT_EQ(out.heading, aim.heading) << skill;
        EXPECT_EQ(out.pitch, aim.pitch - static_cast<Angle>(skill) * (kDegree / 2)) << skill;
        GameSeed(7);
        EXPECT_EQ(out.pitch, wcon_Disperse(aim, 0, 2 * kOne, skill).pitch) << "the flag has no say after a second";
    }
    // At skill 3 that is a degree and a half.
    EXPECT_EQ(wcon_Disperse(aim, 1, kOne, 3).pitch, aim.pitch - 3 * (kDegree / 2));
    // Early in a burst the rounds spread around that aim.
    GameSeed(7);
    const FixAngles early = wcon_Disperse(aim, 1, 0, 3);
    EXPECT_NE(early.heading, aim.heading);
}

TEST_F(HeliWeapons, GroundGunWithoutATargetFiresFortyFiveDegreesUp) {
    MobileSlot* m = MobileSlotOf(tank_);
    ASSERT_NE(m, nullptr);
    GroundWeaponControl* w = m->weapons;
    const int32_t loaded = w->stations[0].ammunition;
    ASSERT_GT(loaded, 0);
    wcon_GroundGunFire(w, tank_, nullptr, 0, 0, 3, 1);
    int fired = 0;
    for (const TracerRecord& t : Tracers)
        if (t.weaponType && t.shooter == tank_) {
            ++fired;
            EXPECT_EQ(t.orientation.pitch, 0u - 45 * kDegree);
            EXPECT_EQ(t.orientation.heading, tank_->orientation.heading);
        }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(w->stations[0].ammunition, loaded - 1);
    // With no rounds left the gun is silent.
    w->stations[0].ammunition = 0;
    for (TracerRecord& t : Tracers) t = TracerRecord{};
    wcon_GroundGunFire(w, tank_, nullptr, 0, 0, 3, 1);
    for (const TracerRecord& t : Tracers) EXPECT_EQ(t.weaponType, nullptr);
}

// A gun on a turret fires from the turret's place on the hull, turned with
// the hull, plus the barrel's mount turned with the aim.
TEST_F(HeliWeapons, GroundGunFiresFromItsTurret) {
    MobileSlot* m = MobileSlotOf(tank_);
    AppearanceSlot* look = m->appearance;
    ASSERT_NE(look, nullptr);
    ASSERT_EQ(look->children, nullptr) << "the demo tank's model is one piece";
    ChildNode turret{};
    std::snprintf(turret.name, sizeof turret.name, "TURRET");
    turret.offset = FixVector{0, -256, 300};
    look->children = &turret;
    tank_->orientation = FixAngles{90 * kDegree, 0, 0};
    GroundStation& gun = m->weapons->stations[0];
    const FixVector mount = gun.mountOffset;
    wcon_GroundGunFire(m->weapons, tank_, nullptr, 0, 0, 0, 1);
    look->children = nullptr;
    const TracerRecord* t = nullptr;
    for (const TracerRecord& r : Tracers)
        if (r.weaponType && r.shooter == tank_) t = &r;
    ASSERT_NE(t, nullptr);
    const FixVector hull = VecRotateXY(turret.offset, tank_->orientation.heading);
    const FixVector barrel = VecRotateXY(mount, t->orientation.heading);
    // The tracer starts at the muzzle (it may be moved on a little along its path).
    const FixVector muzzle = VecAdd(VecAdd(tank_->position, hull), barrel);
    EXPECT_NEAR(t->previousPosition.x, muzzle.x, 2);
    EXPECT_NEAR(t->previousPosition.y, muzzle.y, 2);
    EXPECT_NEAR(t->previousPosition.z, muzzle.z, 2);
    EXPECT_EQ(gun.mountOffset.x, -mount.x) << "the next round leaves from the other barrel";
}

// Out of range the selected Hellfire reports 2, behind a ridge 4, in the open
// in range 0; the status follows the target.
TEST_F(HeliWeapons, HellfireFireSolutionCodes) {
    ASSERT_GE(Select(7), 1) << "the demo loadout carries Hellfires";
    weapons_->stations[weapons_->currentStation].weaponType = kLaserHellfire;
    struct Case {
        int32_t metres;
        bool masked;
        int32_t code;
    };
    const WeaponType& hf = aTypeWeapon[kLaserHellfire];
    const Case cases[] = {{3000, false, WSTAT_READY},
                          {hf.maxRange / kMetre + 1500, false, WSTAT_OUT_OF_RANGE},
                          {3000, true, WSTAT_NO_LINE_OF_SIGHT},
                          {hf.minRange / kMetre / 2, false, WSTAT_TOO_CLOSE}};
    for (const Case& c : cases) {
        if (!TankAt(c.metres, c.masked, c.masked ? 10 : 100)) {
            ADD_FAILURE() << "no place " << c.metres << " m off that is " << (c.masked ? "hidden" : "open");
            continue;
        }
        int32_t range = 0, los = -1, flag = 0;
        Angle bearing = 0;
        EXPECT_EQ(heliwcon_CheckFireSolution(weapons_, tank_, &range, &bearing, &los, &flag), c.code)
            << c.metres << " m";
    }
    // Off the nose.
    ASSERT_TRUE(TankAt(3000, false));
    const Angle ahead = player_->orientation.heading;
    player_->orientation.heading += 90 * kDegree;
    EXPECT_EQ(heliwcon_CheckFireSolution(weapons_, tank_, nullptr, nullptr, nullptr, nullptr), WSTAT_OFF_BORESIGHT);
    // The type's own limit, either side of the nose: 3 degrees inside it the
    // missile may leave, 3 degrees outside it may not.
    ASSERT_GT(hf.maxOffBoresight, 3 * kDegree);
    const struct {
        int32_t sign;
        Angle off;
        int32_t code;
    } limits[] = {{1, hf.maxOffBoresight - 3 * kDegree, WSTAT_READY},
                  {-1, hf.maxOffBoresight - 3 * kDegree, WSTAT_READY},
                  {1, hf.maxOffBoresight + 3 * kDegree, WSTAT_OFF_BORESIGHT},
                  {-1, hf.maxOffBoresight + 3 * kDegree, WSTAT_OFF_BORESIGHT}};
    for (const auto& l : limits) {
        player_->orientation.heading = ahead + static_cast<Angle>(l.sign * static_cast<int64_t>(l.off));
        EXPECT_EQ(heliwcon_CheckFireSolution(weapons_, tank_, nullptr, nullptr, nullptr, nullptr), l.code)
            << l.sign * static_cast<double>(l.off) / kDegree << " degrees off the nose";
    }
    player_->orientation.heading = ahead;
    // A missile for ground targets refuses a helicopter.
    EXPECT_EQ(heliwcon_CheckFireSolution(weapons_, FindObjectById(mkworld::kGunshipId), nullptr, nullptr, nullptr,
                                         nullptr),
              WSTAT_WRONG_CLASS);
    EXPECT_EQ(heliwcon_CheckFireSolution(weapons_, nullptr, nullptr, nullptr, nullptr, nullptr), WSTAT_NO_TARGET);
}

// The player fires a laser Hellfire at a tank 3 km off in the open: one round
// leaves the rail, flies and kills the tank.
TEST_F(HeliWeapons, LaserHellfireAtATankInRangeFliesAndHits) {
    const int32_t station = Select(7);
    ASSERT_GE(station, 1);
    WeaponStation& st = weapons_->stations[station];
    st.weaponType = kLaserHellfire;
    ASSERT_TRUE(TankAt(3000, false));
    Designate(tank_);
    ASSERT_EQ(heliwcon_CheckFireSolution(weapons_, tank_, nullptr, nullptr, nullptr, nullptr), WSTAT_READY);
    const int32_t before = st.primaryAmmo + st.mirrorAmmo;
    heliwcon_FireStation(weapons_, tank_);
    EXPECT_EQ(st.primaryAmmo + st.mirrorAmmo, before - 1);
    ASSERT_EQ(MissilesFrom(player_, kLaserHellfire), 1);
    const DamageSlot* damage = MobileSlotOf(tank_)->damage;
    ASSERT_NE(damage, nullptr);
    ASSERT_EQ(damage->damage, 0);
    for (int i = 0; i < 30 * 20 && MissilesFrom(player_, kLaserHellfire) > 0; ++i) Frames(1);
    EXPECT_EQ(MissilesFrom(player_, kLaserHellfire), 0) << "the missile is still flying";
    EXPECT_TRUE(tank_->state != STATE_ACTIVE || damage->damage > 0)
        << "the tank was not hit; state " << int(tank_->state);
}

// A Hellfire needs a lock: the trigger launches it only while the weapon
// status is ready, or in lock-on-after-launch mode; a refused shot leaves
// the rail loaded. Master arm off, nothing leaves at all.
TEST_F(HeliWeapons, HellfireLaunchesOnlyWhenReadyOrInLoalMode) {
    const int32_t station = Select(7);
    ASSERT_GE(station, 1);
    WeaponStation& st = weapons_->stations[station];
    st.weaponType = kLaserHellfire;
    ASSERT_NE(aTypeWeapon[kLaserHellfire].lockRequired, 0);
    ASSERT_TRUE(TankAt(3000, false));
    Designate(tank_);
    struct Case {
        int32_t masterArm;
        uint8_t launchMode;
        uint8_t status;
        bool launches;
    };
    const Case cases[] = {{1, 0, WSTAT_READY, true},          {1, 0, WSTAT_OUT_OF_RANGE, false},
                          {1, 0, WSTAT_NO_LINE_OF_SIGHT, false}, {1, 0, WSTAT_NO_TARGET, false},
                          {1, 0, WSTAT_TOO_CLOSE, false},     {1, 1, WSTAT_OUT_OF_RANGE, true},
                          {0, 0, WSTAT_READY, false},         {0, 1, WSTAT_NO_TARGET, false}};
    for (const Case& c : cases) {
        Gmst.MasterArm = c.masterArm;
        weapons_->launchMode = c.launchMode;
        weapons_->status = c.status;
        weapons_->currentStation = static_cast<int16_t>(station);
        const int32_t before = st.primaryAmmo + st.mirrorAmmo;
        weapons_->releaseAuthorised = 1;
        heliwcon_Update(weapons_, PlayerSlots[0].movement);
        EXPECT_EQ(before - st.primaryAmmo - st.mirrorAmmo, c.launches ? 1 : 0)
            << "arm " << c.masterArm << ", mode " << int(c.launchMode) << ", status " << int(c.status);
        EXPECT_EQ(weapons_->releaseAuthorised, 0) << "the trigger lasts one frame";
    }
}

// The gunner's sight on a tank in range with a laser Hellfire selected in
// lock-on-before-launch mode, the frames running as the game runs them: the
// master arm decides what the status says and whether the trigger sends the
// missile. A station change works the status out at once for the new weapon.
TEST_F(HeliWeapons, MasterArmDecidesALockedHellfiresStatusAndLaunch) {
    const int32_t station = Select(7);
    ASSERT_GE(station, 1);
    WeaponStation& st = weapons_->stations[station];
    st.weaponType = kLaserHellfire;
    weapons_->launchMode = 0;
    ASSERT_TRUE(TankAt(3000, false));
    PlayerDetection* d = PlayerSlots[0].detection;
    d->sensorMode = 0;
    plyrdtct_TakeTarget(d, tank_);
    struct Step {
        int32_t masterArm;
        uint8_t status;
        int launched;
    } const steps[] = {{0, WSTAT_MASTER_ARM_OFF, 0}, {1, WSTAT_READY, 1}, {0, WSTAT_MASTER_ARM_OFF, 0}, {1, WSTAT_READY, 1}};
    Frames(10);  // the sensors' scan lists the tank
    for (const Step& s : steps) {
        Gmst.MasterArm = s.masterArm;
        Frames(1);
        ASSERT_EQ(d->currentTarget, tank_) << "arm " << s.masterArm;
        EXPECT_EQ(weapons_->status, s.status) << "arm " << s.masterArm;
        const int32_t before = st.primaryAmmo + st.mirrorAmmo;
        const int missiles = MissilesFrom(player_, kLaserHellfire);
        weapons_->releaseAuthorised = 1;
        Frames(1);
        EXPECT_EQ(before - st.primaryAmmo - st.mirrorAmmo, s.launched) << "arm " << s.masterArm;
        EXPECT_EQ(MissilesFrom(player_, kLaserHellfire) - missiles, s.launched) << "arm " << s.masterArm;
    }
    // Weapon select away from the Hellfire to Stingers, which refuse a tank:
    // the status is the new station's own in the frame it changed.
    const int32_t next = station + 1;
    ASSERT_LT(next, 8);
    weapons_->stations[next] = WeaponStation{8, 2, 2, {}};
    if (weapons_->stationCount <= next) weapons_->stationCount = static_cast<int16_t>(next + 1);
    weapons_->nextStationRequest = 1;
    Frames(1);
    ASSERT_EQ(weapons_->currentStation, next);
    EXPECT_EQ(weapons_->status, WSTAT_WRONG_CLASS);
}

// W steps the weapon to the next loaded station the pylons can still fire
// from, round past the last to the first and never onto the gun (which the
// trigger fires whatever is selected); with one store left it stays on it,
// and with none the first station is selected.
TEST_F(HeliWeapons, WeaponSelectStepsThroughTheLoadedStationsNeverOntoTheGun) {
    constexpr uint8_t kStinger = 8;
    const WeaponStation gun = weapons_->stations[0];
    ASSERT_GT(gun.primaryAmmo + gun.mirrorAmmo, 0) << "the gun is loaded";
    PlayerDamage* damage = PlayerSlots[0].damage;
    ASSERT_NE(damage, nullptr);
    PlayerSystem& primaryPylons = damage->systems[6];
    PlayerSystem& mirrorPylons = damage->systems[5];
    ASSERT_GT(primaryPylons.maximum, 0);
    ASSERT_GT(mirrorPylons.maximum, 0);
    struct Case {
        const char* what;
        int32_t ammo[3];     // stations 1..3: Hellfires, rockets, Stingers
        int32_t pylonDamage; // percent, both sides
        int16_t from;
        std::vector<int> read;  // the weapon after each press
    } const cases[] = {
        {"all loaded", {4, 8, 2}, 0, 1, {kRockets, kStinger, kLaserHellfire, kRockets}},
        {"the rockets gone", {4, 0, 2}, 0, 1, {kStinger, kLaserHellfire, kStinger}},
        {"Hellfires alone", {4, 0, 0}, 0, 1, {kLaserHellfire, kLaserHellfire, kLaserHellfire}},
        {"Stingers alone", {0, 0, 2}, 0, 3, {kStinger, kStinger, kStinger}},
        {"nothing left", {0, 0, 0}, 0, 2, {kLaserHellfire, kLaserHellfire}},
        // The pylons 60 % damaged: station 3 no longer fires.
        {"pylons half gone", {4, 8, 2}, 60, 1, {kRockets, kLaserHellfire, kRockets}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapons_->stationCount = 4;
        weapons_->stations[0] = gun;
        const uint8_t types[3] = {kLaserHellfire, kRockets, kStinger};
        for (int i = 0; i < 3; ++i) {
            WeaponStation& st = weapons_->stations[i + 1];
            st.weaponType = types[i];
            st.primaryAmmo = c.ammo[i] / 2;
            st.mirrorAmmo = c.ammo[i] - c.ammo[i] / 2;
        }
        primaryPylons.damage = primaryPylons.maximum * c.pylonDamage / 100;
        mirrorPylons.damage = mirrorPylons.maximum * c.pylonDamage / 100;
        weapons_->currentStation = c.from;
        std::vector<int> read;
        for (size_t press = 0; press < c.read.size(); ++press) {
            weapons_->nextStationRequest = 1;
            Frames(1);
            read.push_back(weapons_->stations[weapons_->currentStation].weaponType);
        }
        EXPECT_EQ(read, c.read);
    }
    primaryPylons.damage = mirrorPylons.damage = 0;
}

// Each launch takes one round from a side and the sides alternate; with
// InfiniteAmmo the player's count stays.
TEST_F(HeliWeapons, AmmunitionCountsDownSideBySide) {
    const int32_t station = Select(7);
    ASSERT_GE(station, 1);
    WeaponStation& st = weapons_->stations[station];
    st.weaponType = kLaserHellfire;
    st.primaryAmmo = st.mirrorAmmo = 2;
    weapons_->nextSidePrimary = 1;
    ASSERT_TRUE(TankAt(3000, false));
    const int32_t want[][2] = {{1, 2}, {1, 1}, {0, 1}, {0, 0}};
    for (const auto& w : want) {
        heliwcon_FireStation(weapons_, tank_);
        EXPECT_EQ(st.primaryAmmo, w[0]);
        EXPECT_EQ(st.mirrorAmmo, w[1]);
    }
    EXPECT_EQ(MissilesFrom(player_, kLaserHellfire), 4);
    // Each left from the wing whose round it took: across the helicopter
    // from the one before, beside the fuselage on that side.
    const WorldObject* launched[4] = {};
    int k = 0;
    for (const MissileSlot& m : MissileSlots)
        if (m.slotIndex != -1 && m.movement && m.movement->launcher == player_ && k < 4) launched[k++] = m.object;
    ASSERT_EQ(k, 4);
    int left = 0, right = 0;
    for (const WorldObject* m : launched) {
        ASSERT_NE(m, nullptr);
        const FixVector rel = VecWorldToBody(VecSub(m->position, player_->position), player_->orientation);
        EXPECT_GT(std::abs(rel.x), kMetre / 2) << "a missile starts out on a wing, not on the centreline";
        (rel.x > 0 ? right : left) += 1;
    }
    EXPECT_EQ(left, 2) << "two from each wing";
    EXPECT_EQ(right, 2);
    heliwcon_FireStation(weapons_, tank_);
    EXPECT_EQ(MissilesFrom(player_, kLaserHellfire), 4) << "an empty station fires nothing";
    Settings.InfiniteAmmo = 1;
    st.primaryAmmo = 1;
    heliwcon_FireStation(weapons_, tank_);
    EXPECT_EQ(st.primaryAmmo, 1);
}

// A salvo of 1, 2, 4 or 8 rockets goes in pairs, one pair per salvo interval.
TEST_F(HeliWeapons, RocketSalvosFireTheirSize) {
    const int32_t station = 1;
    WeaponStation& st = weapons_->stations[station];
    st.weaponType = kRockets;
    weapons_->currentStation = station;
    ASSERT_TRUE(TankAt(2000, false));
    Designate(tank_);
    for (int16_t size : {1, 2, 4, 8}) {
        st.primaryAmmo = st.mirrorAmmo = 19;
        weapons_->salvoSize = size;
        weapons_->salvoRemaining = 0;
        weapons_->salvoTimer = 0;
        weapons_->releaseAuthorised = 1;
        Frames(1);
        EXPECT_EQ(MissilesFrom(player_, kRockets), 1) << "the first rocket of a salvo of " << size;
        Frames(5 * 20);
        EXPECT_EQ(38 - st.primaryAmmo - st.mirrorAmmo, size) << "salvo of " << size;
        EXPECT_EQ(weapons_->salvoRemaining, 0);
        Frames(10 * 20);  // the rockets come down
    }
}

// A rocket goes where the sight puts it: with the tank designated below and
// ahead, a single rocket's path passes over the tank, whatever the range and
// height (the aim allows for the drop).
TEST_F(HeliWeapons, ARocketFliesToTheDesignatedTarget) {
    WeaponStation& st = weapons_->stations[1];
    st.weaponType = kRockets;
    weapons_->currentStation = 1;
    weapons_->salvoSize = 1;
    struct Case {
        int32_t metres, above;
    } const cases[] = {{800, 100}, {1200, 60}, {1500, 100}, {2000, 100}, {2500, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metres << " m out, " << c.above << " m up");
        ASSERT_TRUE(TankAt(c.metres, false, c.above));
        Designate(tank_);
        Frames(2);  // the sight settles on it before the trigger
        st.primaryAmmo = st.mirrorAmmo = 19;
        weapons_->salvoRemaining = 0;
        weapons_->salvoTimer = 0;
        weapons_->releaseAuthorised = 1;
        Frames(1);
        const WorldObject* rocket = nullptr;
        for (const MissileSlot& m : MissileSlots)
            if (m.slotIndex != -1 && m.movement && m.movement->launcher == player_) rocket = m.object;
        ASSERT_NE(rocket, nullptr);
        // The closest the path comes to the tank, segment by segment.
        double closest = 1e18;
        FixVector from = rocket->position;
        for (int i = 0; i < 20 * 20 && MissilesFrom(player_, kRockets) > 0; ++i) {
            const FixVector tank = tank_->position;
            Frames(1);
            if (MissilesFrom(player_, kRockets) == 0) break;
            const FixVector to = rocket->position;
            const double d[3] = {double(to.x) - from.x, double(to.y) - from.y, double(to.z) - from.z};
            const double w[3] = {double(tank.x) - from.x, double(tank.y) - from.y, double(tank.z) - from.z};
            const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            double t = dd > 0 ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd : 0;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const double e[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
            closest = std::min(closest, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) / kMetre);
            from = to;
        }
        EXPECT_LT(closest, 25.0) << "metres from the tank at the rocket's closest";
        Frames(10 * 20);  // all of it comes down before the next
    }
}

// The trigger held for a second fires the gun's rate of rounds, as tracers,
// from the gun's ammunition.
TEST_F(HeliWeapons, GunBurstFiresItsRateOfRounds) {
    WeaponStation& gun = weapons_->stations[0];
    ASSERT_NE(gun.weaponType, 0);
    const int32_t rate = aTypeWeapon[gun.weaponType].rateOfFire >> 16;
    ASSERT_GT(rate, 0);
    const int32_t before = gun.primaryAmmo + gun.mirrorAmmo;
    ASSERT_TRUE(TankAt(800, false));
    Designate(tank_);
    int32_t shots = 0;
    for (int i = 0; i < 20; ++i) {
        weapons_->gunTrigger = 1;
        Frames(1);
    }
    for (const TracerRecord& t : Tracers)
        if (t.weaponType && t.shooter == player_) shots += t.shots;
    const int32_t spent = before - gun.primaryAmmo - gun.mirrorAmmo;
    EXPECT_NEAR(spent, rate, 1);
    EXPECT_GT(GunFiredIndicator, 0);
    EXPECT_LE(shots, spent) << "every round in the air came from the magazine";
    // Master arm off: the trigger does nothing.
    Gmst.MasterArm = 0;
    const int32_t left = gun.primaryAmmo + gun.mirrorAmmo;
    for (int i = 0; i < 20; ++i) {
        weapons_->gunTrigger = 1;
        Frames(1);
    }
    EXPECT_EQ(gun.primaryAmmo + gun.mirrorAmmo, left);
}

// A flare draws an infra-red missile homing on its dropper when the roll
// (the next random value / 256) beats the missile's resistance; chaff never
// does, and neither does a flare while the missile is still far out.
TEST_F(HeliWeapons, FlareDecoysAnInfraRedMissileByTheRoll) {
    WorldObject* sam = FindObjectById(mkworld::kSamSiteId);
    ASSERT_NE(sam, nullptr);
    constexpr uint8_t kInfraRedSam = 10;
    ASSERT_EQ(aTypeWeapon[kInfraRedSam].weaponKind, 2);
    Place(player_, sam, 1500, 0, 150);
    const auto launch = [&]() -> MissileGuidance* {
        const FixVector rail = VecAdd(sam->position, FixVector{0, 0, 400});
        const int32_t n = CreateMissile(sam, player_, sam, rail, FixAngles{}, kInfraRedSam);
        return n < 0 ? nullptr : MissileSlots[n].movement;
    };
    const auto drop = [&](uint8_t kind) -> CountermeasureMovement* {
        const int32_t n = CreateCountermeasure(player_, kind, FixVector{}, 0);
        return n < 0 ? nullptr : cmsrmcon_Slot(n);
    };
    MissileGuidance* m = launch();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->target, player_);
    CountermeasureMovement* flare = drop(1);
    CountermeasureMovement* chaff = drop(0);
    ASSERT_TRUE(flare && chaff && flare->owner && chaff->owner);
    const int32_t resistance = m->weapon->effect[8];
    constexpr int32_t kNear = 800 * kMetre, kFar = 1100 * kMetre;  // a flare works inside 1000 m
    bool decoyed = false, held = false;
    for (uint32_t seed = 1; seed < 400 && !(decoyed && held); ++seed) {
        m->target = player_;
        m->targetDistance = kNear;
        GameSeed(seed);
        const int32_t roll = DebugRandom(0, __FILE__, __LINE__) >> 8;
        GameSeed(seed);
        cmsrmcon_DecoyMissiles(flare);
        const bool taken = m->target == flare->owner;
        EXPECT_TRUE(taken || m->target == player_);
        EXPECT_EQ(taken, roll > resistance) << "seed " << seed << ", roll " << roll;
        (taken ? decoyed : held) = true;
    }
    EXPECT_TRUE(decoyed) << "resistance " << resistance;
    EXPECT_TRUE(held) << "resistance " << resistance;
    // Chaff does not fool a heat seeker; a flare does not reach it farther out.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        m->target = player_;
        m->targetDistance = kNear;
        GameSeed(seed);
        cmsrmcon_DecoyMissiles(chaff);
        EXPECT_EQ(m->target, player_) << "chaff, seed " << seed;
        m->targetDistance = kFar;
        GameSeed(seed);
        cmsrmcon_DecoyMissiles(flare);
        EXPECT_EQ(m->target, player_) << "far flare, seed " << seed;
    }
}

// The gun leads a moving target: aimed at a tank crossing the line of fire,
// the barrel points ahead of it, to the side it drives to, by about the
// angle the tank covers while a round flies to it; at a tank driving
// straight away from the gun, the aim stays on it.
TEST_F(HeliWeapons, GunLeadsACrossingTarget) {
    ASSERT_TRUE(TankAt(800, false));
    Designate(tank_);
    PlayerSlots[0].detection->sightSlaved = 1;
    WorldObject* const tank = tank_;
    GroundMovement* drive = MobileSlotOf(tank)->movement;
    ASSERT_NE(drive, nullptr);
    const WeaponType* gun = &aTypeWeapon[weapons_->stations[0].weaponType];
    const int32_t roundSpeed = gun->effect[9];
    ASSERT_GT(roundSpeed, 0);
    constexpr int32_t kSpeed = 15 * kMetre;   // 15 m/s, about 55 km/h
    // The tank's heading for each way it drives, from the line player-tank.
    const Angle away = AngleBearingTo(FixAngles{}, player_->position, tank->position);
    const struct {
        const char* what;
        Angle heading;
        int side;   // +1 the lead goes right, -1 left, 0 none
    } cases[] = {
        {"crossing to the right", away + 90 * kDegree, 1},
        {"crossing to the left", away - 90 * kDegree, -1},
        {"driving away", away, 0},
    };
    const auto aim = [&](Fixed speed) {
        drive->velocity = FixVector{0, speed << 16, 0};
        weapons_->burstTime = kOne;   // a held burst: no spread
        heliwcon_AimGun(weapons_, 0);
        return weapons_->gunAim;
    };
    const double expected = std::atan2(kSpeed, roundSpeed) * 180 / 3.14159265358979;
    for (const auto& c : cases) {
        tank->orientation = FixAngles{c.heading, 0, 0};
        const FixAngles still = aim(0);
        const FixAngles moving = aim(kSpeed);
        const double lead = static_cast<double>(static_cast<int32_t>(moving.heading - still.heading)) / kDegree;
        if (c.side == 0) {
            EXPECT_LT(std::fabs(lead), expected / 4) << c.what;
        } else {
            EXPECT_GT(lead * c.side, expected / 2) << c.what << ": led " << lead << " degrees, about " << expected
                                                   << " expected";
            EXPECT_LT(lead * c.side, expected * 2) << c.what << ": led " << lead << " degrees";
        }
    }
    drive->velocity = FixVector{};
}

// F drops a flare and takes it from the flares, C chaff from the chaff, the
// cockpit's readouts count each down; with one store empty the other still
// drops as long as its count says some are left.
TEST_F(HeliWeapons, EachDispenserKeyDropsAndCountsItsOwnStore) {
    constexpr int kChaffCommand = 49, kFlareCommand = 50;
    const struct {
        const char* what;
        int command;
        int16_t chaff, flares;
        int8_t dropped;   // the kind dropped, -1 none
        int16_t chaffAfter, flaresAfter;
    } cases[] = {
        {"F", kFlareCommand, 10, 10, 1, 10, 9},
        {"C", kChaffCommand, 10, 10, 0, 9, 10},
        {"F without chaff", kFlareCommand, 0, 3, 1, 0, 2},
        {"C without flares", kChaffCommand, 3, 0, 0, 2, 0},
        {"F without flares", kFlareCommand, 5, 0, -1, 5, 0},
        {"C without chaff", kChaffCommand, 0, 5, -1, 0, 5},
    };
    PlayerCockpit* cockpit = PlayerSlots[0].cockpit;
    ASSERT_NE(cockpit, nullptr);
    const auto ours = [&](uint8_t kind) {
        int n = 0;
        for (int32_t i = 0; i < kCountermeasureSlots; ++i)
            if (const CountermeasureMovement* m = cmsrmcon_Slot(i))
                n += m->slotIndex != -1 && m->launcher == player_ && m->cmType == kind;
        return n;
    };
    for (const auto& c : cases) {
        const int chaffBefore = ours(0), flaresBefore = ours(1);
        weapons_->chaffCount = c.chaff;
        weapons_->flareCount = c.flares;
        weapons_->dispenseCooldown = 0;
        InputRecord r{};
        r.command[r.count++] = static_cast<uint8_t>(c.command);
        DispatchCommands(r);
        Frames(1);
        EXPECT_EQ(ours(1) > flaresBefore, c.dropped == 1) << c.what << ": flares dropped " << ours(1) - flaresBefore;
        EXPECT_EQ(ours(0) > chaffBefore, c.dropped == 0) << c.what << ": chaff dropped " << ours(0) - chaffBefore;
        EXPECT_EQ(weapons_->chaffCount, c.chaffAfter) << c.what;
        EXPECT_EQ(weapons_->flareCount, c.flaresAfter) << c.what;
        UpdateTextReadout(cockpit, 2, PlayerSlots[0].movement);
        UpdateTextReadout(cockpit, 3, PlayerSlots[0].movement);
        EXPECT_EQ(cockpit->texts[2].value, c.chaffAfter) << c.what << ": the chaff readout";
        EXPECT_EQ(cockpit->texts[3].value, c.flaresAfter) << c.what << ": the flare readout";
    }
}

}  // namespace
