#include <gtest/gtest.h>

#include <cstring>

#include "god/cntrl.h"
#include "god/flow.h"
#include "god/objectives.h"
#include "god/objmgr.h"
#include "legos/damage/damg.h"
#include "objects/objects.h"

namespace {

// The object list and the counters as a mission leaves them: a few units in
// their groups, the flow's last word on the objectives set by hand.
class Objectives : public ::testing::Test {
protected:
    void SetUp() override {
        for (WorldObject& o : ObjectList) o = WorldObject{};
        gControlBlock = ControlBlock{};
        gFlowObjectivesLeft = FlowObjectivesLeft{};
    }
    void TearDown() override { SetUp(); }
    static WorldObject* Unit(int slot, int group, uint8_t state = STATE_ACTIVE_NEW) {
        WorldObject& o = ObjectList[slot];
        o.kind = KIND_MGOB;
        o.state = state;
        o.group = group | 0x200;   // the map's flag above the counter index
        return &o;
    }
    static void Needs(int group, int kills) {
        gFlowObjectivesLeft.required |= 1u << group;
        if (kills > 0) gFlowObjectivesLeft.groups |= 1u << group;
        gFlowObjectivesLeft.shortfall[group] = kills;
    }
};

TEST_F(Objectives, AUnitOfAnUnmetObjectiveIsOne) {
    WorldObject* site = Unit(5, 5);
    WorldObject* dump = Unit(6, 6);
    WorldObject* tank = Unit(7, 4);
    Needs(5, 0);   // the site destroyed: its objective met
    Needs(6, 1);
    EXPECT_FALSE(ObjectiveUnit(site));
    EXPECT_TRUE(ObjectiveUnit(dump));
    EXPECT_FALSE(ObjectiveUnit(tank));
    EXPECT_FALSE(ObjectiveUnit(nullptr));
}

// From the frame its damage reaches its hit points a unit is no objective,
// though it stays in the list while it falls or burns; before, it is one.
TEST_F(Objectives, ADestroyedUnitIsNoObjective) {
    DamageSlot damage{};
    damage.hitPoints = 100;
    MobileSlot slot{};
    slot.damage = &damage;
    struct Case {
        const char* what;
        int32_t damage;
        uint8_t kind, state;
        bool objective;
    } cases[] = {
        {"unhurt", 0, KIND_MGOB, STATE_ACTIVE, true},
        {"hurt, short of its hit points", 99, KIND_MGOB, STATE_ACTIVE, true},
        {"killed, its deletion not yet come", 100, KIND_MGOB, STATE_ACTIVE, false},
        {"killed past its hit points", 160, KIND_MGOB, STATE_HIT, false},
        {"dead", 0, KIND_MGOB, STATE_DEAD, false},
        {"its slot freed", 0, KIND_FREE, STATE_ACTIVE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        WorldObject* gunship = Unit(6, 7, c.state);
        gunship->kind = c.kind;
        gunship->kindSlot = &slot.head;
        damage.damage = c.damage;
        Needs(7, 1);
        EXPECT_EQ(ObjectiveUnit(gunship), c.objective);
    }
}

TEST_F(Objectives, TheKillsLeftCountOnlyGroupsOfUnits) {
    struct Case {
        int gunships;      // units of group 7 in the list
        int killed;        // K[7]
        int need;          // the shortfall the flow noted
        bool lessonGroup;  // a required objective on group 16, with no units
        int left;
    };
    const Case cases[] = {
        {2, 0, 2, false, 2}, {1, 1, 1, false, 1}, {0, 2, 0, false, 0},
        {0, 1, 1, false, 1},   // the last unit's slot gone before its kill counted
        {0, 0, 0, true, -1},   // a lesson: its objective is its script's
        {2, 0, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gunships << " gunships, " << c.killed << " killed, need " << c.need);
        SetUp();
        for (int i = 0; i < c.gunships; ++i) Unit(10 + i, 7);
        gControlBlock.counters.K[7] = c.killed;
        if (c.gunships || c.killed) Needs(7, c.need);
        if (c.lessonGroup) Needs(16, 1);
        EXPECT_EQ(ObjectivesLeft(), c.left);
    }
}

// The player in slot 0 is not a unit of the mission's objective groups.
TEST_F(Objectives, ThePlayerPlacesNoUnits) {
    ObjectList[0].kind = KIND_PLAYER;
    ObjectList[0].group = 0;
    Needs(0, 1);
    EXPECT_EQ(ObjectivesLeft(), -1);
}

}  // namespace
