// Two results other components act on: a missile's hit chance against a
// target (the ground sites' fire grant and a missile's miss roll use it) and
// whether a ground launcher's station still holds a missile after a launch.
// Worked on the demo mission's own units.
#include <gtest/gtest.h>

#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/mission.h"

namespace {

constexpr Fixed kOne = 0x10000;

class MissileMeasures : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
    }
};

// A seeker class outside 2..5 adds no signature term, so the chance is the
// aspect value alone, scaled down against a moving aircraft by what the
// weapon's target class 4 says: the speed over 6400 (classes 2..6) or 2560
// (others) world units per second, nothing at or past that speed; a
// non-positive aspect value against an aircraft gives the signature term,
// here 0.
TEST_F(MissileMeasures, HitChanceByAspectValueTargetClassAndSpeed) {
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    WorldObject* tank = Unit(mkworld::kFirstTankId);
    HeliSlot* h = HeliSlotOf(gunship);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->movement, nullptr);
    struct Case {
        const char* what;
        bool aircraft;
        uint8_t kind, targetClass;
        int32_t aspect;
        double speed;  // world units per second
        int32_t chance;
    };
    const Case cases[] = {
        {"negative aspect value, aircraft", true, 9, 4, -20, 0, 0},
        {"zero aspect value, aircraft", true, 9, 4, 0, 0, 0},
        {"negative aspect value, fast aircraft", true, 9, 4, -20, 3000, 0},
        {"hovering aircraft", true, 9, 4, 100, 0, 100},
        {"half the class-9 limit", true, 9, 4, 100, 1280, 50},
        {"at the class-9 limit", true, 9, 4, 100, 2560, 0},
        {"a fifth of the class-6 limit", true, 6, 4, 100, 1280, 80},
        {"at the class-6 limit", true, 6, 4, 100, 6400, 0},
        {"target class 0: the value stands", true, 9, 0, -20, 1280, -20},
        {"target class 0, moving: no scaling", true, 9, 0, 100, 1280, 100},
        {"a ground target: the value stands", false, 9, 4, -20, 0, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeaponType w = aTypeWeapon[9];
        w.weaponKind = c.kind;
        w.targetClass = c.targetClass;
        for (int16_t& a : w.aspectHit) a = static_cast<int16_t>(c.aspect);
        h->movement->speed = static_cast<Fixed>(c.speed * kOne);
        WorldObject* t = c.aircraft ? gunship : tank;
        const FixVector& p = t->position;
        EXPECT_EQ(mislmcon_HitChance(t, p.x + 20000, p.y + 30000, p.z, 40000, &w), c.chance);
    }
    EXPECT_EQ(mislmcon_HitChance(nullptr, 0, 0, 0, 40000, &aTypeWeapon[9]), 0);
}

// The SAM site's rails with two missiles: the first launch leaves one, the
// second none, and an empty station launches nothing.
TEST_F(MissileMeasures, GroundLaunchTellsWhetherTheStationStillHoldsAMissile) {
    WorldObject* sam = Unit(mkworld::kSamSiteId);
    WorldObject* gunship = Unit(mkworld::kGunshipId);
    StationarySlot* s = StationarySlotOf(sam);
    ASSERT_NE(s, nullptr);
    GroundWeaponControl* w = s->weapons;
    ASSERT_EQ(w->currentStation, 1);
    w->stations[1].ammunition = 2;
    const FixAngles aim{0, 0, 0};
    const bool results[] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wcon_GroundMissileLaunch(w, aim, sam, gunship, sam), results[i]);
        EXPECT_EQ(MissilesFrom(sam), i < 2 ? i + 1 : 2);
    }
    EXPECT_EQ(w->stations[1].ammunition, 0);
}

}  // namespace
