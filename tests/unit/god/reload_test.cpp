// The player's and the wingman's helicopters rebuilt for their loadout
// numbers after a rearm, on the demo mission: the stations of the loadout's
// wdat entry, the Hellfire kind by loadout group, the model with or without
// the mast radar, what is kept and what is cleared.
#include <gtest/gtest.h>

#include <cstring>

#include "god/camera.h"
#include "god/cntrl.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "engine/rendpub.h"
#include "legos/appear/appear.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "objects/player.h"
#include "objects/wingman.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/mission.h"

namespace {

constexpr uint8_t kRockets = 5, kLaserHellfire = 6, kRadarHellfire = 7, kStinger = 8;

class Reload : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
    }
    void TearDown() override {
        View.view = kCockpitView;
        DemoTreeTest::TearDown();
    }
    static const char* ModelOf(const char* key) {
        for (const mkworld::Appear& a : mkworld::Appearances())
            if (std::strcmp(a.key, key) == 0) return a.model;
        return "";
    }
};

// Each loadout number gives its pylons; numbers up to 19 carry the radar
// Hellfire, from 20 the laser one; 10..19 and 30..39 fly the mast radar.
TEST_F(Reload, PlayerGetsTheStationsAndModelOfItsLoadout) {
    struct Case {
        int32_t loadout;
        uint8_t inner, outer, wingtips;
        const char* model;
    };
    const Case cases[] = {
        {0, kRadarHellfire, 0, 0, "VOVE"},           {3, kRockets, kRockets, 0, "VOVE"},
        {8, kRockets, kRockets, kStinger, "VOVE"},  {14, kRadarHellfire, kRadarHellfire, 0, "KSTN"},
        {24, kLaserHellfire, kLaserHellfire, 0, "VOVE"}, {39, kLaserHellfire, kLaserHellfire, kStinger, "KSTN"},
    };
    PlayerSlot& p = PlayerSlots[0];
    ASSERT_NE(p.weapons, nullptr);
    for (const Case& c : cases) {
        gControlBlock.playerLoadout = c.loadout;
        p.weapons->currentStation = 2;
        p.weapons->stations[1] = WeaponStation{};
        ReloadPlayerWeapons();
        const HeliWeaponControl* w = p.weapons;
        EXPECT_EQ(w->stationCount, 4) << c.loadout;
        EXPECT_EQ(w->stations[1].weaponType, c.inner) << c.loadout;
        EXPECT_EQ(w->stations[2].weaponType, c.outer) << c.loadout;
        EXPECT_EQ(w->stations[3].weaponType, c.wingtips) << c.loadout;
        EXPECT_GT(w->stations[1].primaryAmmo, 0) << c.loadout;
        EXPECT_EQ(w->stations[1].primaryAmmo, w->stations[1].mirrorAmmo) << c.loadout;
        EXPECT_EQ(w->currentStation, 2) << "the selected station is kept";
        ASSERT_NE(p.appearance, nullptr) << c.loadout;
        EXPECT_STRCASEEQ(p.appearance->modelName, ModelOf(c.model)) << c.loadout;
        EXPECT_EQ(p.appearance->link.owner, p.object);
    }
    EXPECT_STRCASENE(ModelOf("VOVE"), ModelOf("KSTN"));
}

// The rounds each station holds after a rearm, split evenly between its two
// sides: 1200 for the gun, a pair of four-rail Hellfire launchers, a pair of
// 19-round rocket pods, two Stingers on each wingtip, none on a bare pylon.
TEST_F(Reload, EachStationLoadsItsRounds) {
    struct Case {
        int32_t loadout;
        int32_t rounds[4];  // gun, inner, outer, wingtips
    };
    const Case cases[] = {
        {0, {1200, 8, 0, 0}},   // PHXY
        {3, {1200, 38, 38, 0}}, // PFFY
        {7, {1200, 38, 8, 4}},  // PFHS
        {9, {1200, 8, 8, 4}},   // PHHS
    };
    PlayerSlot& p = PlayerSlots[0];
    ASSERT_NE(p.weapons, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadout);
        for (WeaponStation& st : p.weapons->stations) st.primaryAmmo = st.mirrorAmmo = 0;
        gControlBlock.playerLoadout = c.loadout;
        ReloadPlayerWeapons();
        for (int i = 0; i < 4; ++i) {
            const WeaponStation& st = p.weapons->stations[i];
            EXPECT_EQ(st.primaryAmmo, c.rounds[i] / 2) << "station " << i;
            EXPECT_EQ(st.mirrorAmmo, c.rounds[i] / 2) << "station " << i;
        }
    }
}

// The helicopter carries the stores of its loadout as child models: the gun
// and the sight always, a rack of eight Hellfires or a pair of rocket pods
// per pylon pair, two Stinger tubes; each Hellfire fired leaves its rail.
TEST_F(Reload, PlayerCarriesTheStoresOfItsLoadout) {
    struct Case {
        int32_t loadout;
        int hellIn, hellOut, rktIn, rktOut, stingers;
    };
    const Case cases[] = {
        {0, 8, 0, 0, 0, 0},   // PHXY
        {3, 0, 0, 2, 2, 0},   // PFFY
        {8, 0, 0, 2, 2, 2},   // PFFS
        {7, 8, 0, 0, 2, 2},   // PFHS: the Hellfires go inboard, the rockets outboard
        {24, 8, 8, 0, 0, 0},  // PHHY
    };
    PlayerSlot& p = PlayerSlots[0];
    auto count = [&](const char* name) {
        int n = 0;
        for (const ChildNode* c = p.appearance->children; c; c = c->next) n += std::strcmp(c->name, name) == 0;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadout);
        gControlBlock.playerLoadout = c.loadout;
        ReloadPlayerWeapons();
        ASSERT_NE(p.appearance, nullptr);
        ASSERT_NE(p.appearance->children, nullptr);
        EXPECT_STREQ(p.appearance->children->name, "CANNON");
        EXPECT_EQ(count("TADS"), 1);
        EXPECT_EQ(count("HELL_IN"), c.hellIn);
        EXPECT_EQ(count("HELL_OUT"), c.hellOut);
        EXPECT_EQ(count("RKT_IN"), c.rktIn);
        EXPECT_EQ(count("RKT_OUT"), c.rktOut);
        EXPECT_EQ(count("STINGER"), c.stingers);
        for (const ChildNode* n = p.appearance->children; n; n = n->next) EXPECT_NE(n->renderObject, nullptr) << n->name;
        if (c.hellIn == 0) continue;
        // Fire one Hellfire at the gunship from the pylons that hold them
        // (PFHS arms them outboard, though they are drawn inboard).
        WorldObject* gunship = FindObjectById(mkworld::kGunshipId);
        ASSERT_NE(gunship, nullptr);
        int32_t station = 1;
        while (station < 3 && p.weapons->stations[station].weaponType != kLaserHellfire &&
               p.weapons->stations[station].weaponType != kRadarHellfire)
            ++station;
        ASSERT_LT(station, 3);
        p.weapons->currentStation = static_cast<int16_t>(station);
        const WeaponStation& st = p.weapons->stations[station];
        const int32_t before = st.primaryAmmo + st.mirrorAmmo;
        heliwcon_FireStation(p.weapons, gunship);
        ASSERT_EQ(st.primaryAmmo + st.mirrorAmmo, before - 1);
        EXPECT_EQ(count("HELL_IN") + count("HELL_OUT"), c.hellIn + c.hellOut - 1);
    }
}

// DetailedHelicopters shows or hides the player's stores; the gun, the
// sight and the rotors stay, and the gunship's rocket pods are drawn
// whatever the switch says.
TEST_F(Reload, DetailedHelicoptersHidesOnlyThePlayersStores) {
    const int32_t saved = Settings.DetailedHelicopters;
    ReloadPlayerWeapons();
    AppearanceSlot* player = PlayerSlots[0].appearance;
    WorldObject* gunship = FindObjectById(mkworld::kGunshipId);
    ASSERT_NE(gunship, nullptr);
    AppearanceSlot* enemy = Object_GetAppearance(gunship);
    ASSERT_TRUE(player && enemy);
    int pods = 0;
    for (const ChildNode* n = enemy->children; n; n = n->next) pods += std::strncmp(n->name, "RKT_", 4) == 0;
    EXPECT_EQ(pods, 2);
    for (int32_t detailed : {1, 0}) {
        SCOPED_TRACE(detailed);
        Settings.DetailedHelicopters = detailed;
        appear_Update(player);
        appear_Update(enemy);
        int stores = 0;
        for (const ChildNode* n = player->children; n; n = n->next) {
            ASSERT_NE(n->renderObject, nullptr) << n->name;
            const bool always = std::strcmp(n->name, "CANNON") == 0 || std::strcmp(n->name, "TADS") == 0;
            stores += !always;
            EXPECT_EQ(RendPub_GetObjectVisible(n->renderObject) != 0, always || detailed != 0) << n->name;
        }
        EXPECT_GT(stores, 0);
        for (const ChildNode* n = enemy->children; n; n = n->next) {
            ASSERT_NE(n->renderObject, nullptr) << n->name;
            EXPECT_NE(RendPub_GetObjectVisible(n->renderObject), 0) << n->name;
        }
    }
    Settings.DetailedHelicopters = saved;
}

// The rebuilt helicopter is hidden from the cockpit and shown from outside.
TEST_F(Reload, PlayerModelShownOnlyInOutsideViews) {
    PlayerSlot& p = PlayerSlots[0];
    for (uint8_t view : {kCockpitView, uint8_t{7}, kChaseView, kFreeCameraView}) {
        View.view = view;
        ReloadPlayerWeapons();
        ASSERT_TRUE(p.appearance && p.appearance->renderObject);
        EXPECT_EQ(RendPub_GetObjectVisible(p.appearance->renderObject) != 0, view > 7) << int(view);
    }
}

// The wingman is rearmed for its own loadout and forgets its target and turn.
TEST_F(Reload, WingmanRearmsAndDropsItsTarget) {
    WorldObject* wingman = &ObjectList[1];
    ASSERT_EQ(wingman->kind, KIND_WINGMAN);
    HeliSlot& w = WingmanSlots[0];
    WorldObject* gunship = FindObjectById(mkworld::kGunshipId);
    ASSERT_NE(gunship, nullptr);
    Object_SetTarget(wingman, gunship);
    ASSERT_EQ(Object_GetTarget(wingman, 1, -1), gunship);
    helimcon_SetTurnDirection(wingman, 1);
    gControlBlock.wingmanLoadout = 3;
    w.weapons->stations[1].primaryAmmo = w.weapons->stations[1].mirrorAmmo = 0;
    ReloadWingmanWeapons();
    EXPECT_EQ(w.weapons->stations[1].weaponType, kRockets);
    EXPECT_GT(w.weapons->stations[1].primaryAmmo, 0);
    EXPECT_EQ(Object_GetTarget(wingman, 1, -1), nullptr);
    ASSERT_NE(w.appearance, nullptr);
    EXPECT_STRCASEEQ(w.appearance->modelName, ModelOf("VOVE"));
    EXPECT_EQ(w.appearance->link.owner, wingman);
}

// Without a wingman in its slot the rebuild does nothing (and the player's
// rebuild does not need one).
TEST_F(Reload, NoWingmanNothingToRebuild) {
    const WorldObject saved = ObjectList[1];
    ObjectList[1].kind = KIND_FREE;
    gControlBlock.wingmanLoadout = 3;
    const uint8_t before = WingmanSlots[0].weapons->stations[1].weaponType;
    ReloadWingmanWeapons();
    EXPECT_EQ(WingmanSlots[0].weapons->stations[1].weaponType, before);
    ReloadPlayerWeapons();
    ObjectList[1] = saved;
}

}  // namespace
