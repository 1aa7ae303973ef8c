// The demo mission's AI programs: the bank's layout, and what each program
// does in the situations it is written for, run by a small model of the
// interpreter that knows the instructions these programs use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "god/misswrite.h"
#include "tools/mkworld/mission.h"
#include "tools/mkworld/programs.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(DemoPrograms, BankHoldsTheThreeProgramsEachClosedByItsEnd) {
    const mkworld::DemoProgramBank bank = mkworld::DemoPrograms();
    ASSERT_EQ(bank.offsets.size(), 3u);
    size_t total = 0;
    for (const char* name : {"PLAYER", "GUNSHIP", "TANKS"}) {
        const int32_t at = mkworld::ProgramOffset(bank, name);
        ASSERT_GE(at, 0) << name;
        ASSERT_LE(static_cast<size_t>(at) + 16, bank.bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bank.bytes[at])), name);
        // The first end closes the program; the next one starts after it.
        size_t p = at + 16;
        while (p + 8 <= bank.bytes.size() && Word(bank.bytes, p) != 1) p += 8;
        ASSERT_LT(p, bank.bytes.size()) << name << " has no end";
        total += p + 8 - at;
        EXPECT_LE((p + 8 - at) / 8, 500u) << name;
    }
    EXPECT_EQ(total, bank.bytes.size()) << "nothing lies after a program's end";
    EXPECT_EQ(mkworld::ProgramOffset(bank, "WINGMAN"), -1);
}

TEST(DemoPrograms, MissionIdsAreTheMissionsOwn) {
    const MissionDesc m = mkworld::DemoMission();
    int players = 0, bunkers = 0;
    for (const ObjectDesc& o : m.objects) {
        if (o.chunk == "PLYA" || o.chunk == "PLYL") players += o.tail.missionId == mkworld::kPlayerMissionId;
        if (o.chunk == "IGOB") bunkers += o.tail.missionId == mkworld::kBunkerId;
    }
    EXPECT_EQ(players, 2);
    EXPECT_EQ(bunkers, 1);
}

// ---------------------------------------------------------------- the model

struct Unit {
    int alive = 1;   // what isalive gives: 1 alive, 0 destroyed or not yet in the world
    int32_t x = 0, y = 0;
};

struct World {
    std::map<int32_t, Unit> units;       // by mission ID; absent: not found
    int32_t x = 0, y = 0, z = 0;         // self
    int32_t ground = 0;                  // what groundheight gives anywhere
    int32_t destX = 0, destY = 0;
    int32_t vars[26] = {};
    int32_t time = 0;                    // the game second
    // What the last run did.
    int endOffers = 0;   // presses of the end-mission command (Alt+E's)
    int whiteouts = 0;
    int32_t target = 0, gotoObject = 0, waypoint = -1;
    bool hold = false, destSet = false, holdFire = false;

    const Unit* Usable(int32_t id) const {
        const auto it = units.find(id);
        return it == units.end() || it->second.alive != 1 ? nullptr : &it->second;
    }

    // One run of the program at `offset`: the instructions these programs use.
    void Run(const mkworld::DemoProgramBank& bank, const char* name) {
        target = gotoObject = 0;
        waypoint = -1;
        hold = destSet = holdFire = false;
        const std::vector<uint8_t>& b = bank.bytes;
        const size_t start = static_cast<size_t>(mkworld::ProgramOffset(bank, name)) + 16;
        size_t ip = start;
        int32_t acc = 0, cmp = 0, pos[3] = {0, 0, 0};
        for (int steps = 0; steps < 1000; ++steps) {
            const uint32_t op = Word(b, ip);
            const int32_t v = static_cast<int32_t>(Word(b, ip + 4));
            bool branch = false;
            ip += 8;
            switch (op) {
            case 0x0001: case 0x0002: return;
            case 0x0003: break;
            case 0x1001: acc = v; break;
            case 0x1002: acc = vars[v]; break;
            case 0x1003: vars[v] = acc; break;
            case 0x1004: acc = pos[v]; break;
            case 0x1005: pos[v] = acc; break;
            case 0x2001: acc += v; break;
            case 0x200C: acc -= vars[v]; break;
            case 0x3001: cmp = acc - v; break;
            case 0x4001: branch = cmp == 0; break;
            case 0x4002: branch = cmp != 0; break;
            case 0x4003: branch = cmp < 0; break;
            case 0x4004: branch = cmp > 0; break;
            case 0x4005: branch = cmp <= 0; break;
            case 0x4006: branch = cmp >= 0; break;
            case 0x4007: branch = true; break;
            case 0x5001: waypoint = v; break;
            case 0x5003: pos[0] = destX; pos[1] = destY; break;
            case 0x5004: destX = pos[0], destY = pos[1], destSet = true, acc = -1; break;
            case 0x5006: hold = true; break;
            case 0x5010: holdFire = true; break;
            case 0x500A:
                if (const Unit* u = Usable(v)) gotoObject = v, destX = u->x, destY = u->y, acc = -1;
                else acc = -1;
                break;
            case 0x500B:
                if (Usable(v)) target = v, acc = 1;
                else acc = -1;
                break;
            case 0x6001: {
                const auto it = units.find(v);
                acc = it == units.end() ? -1 : 1;
                if (it != units.end()) pos[0] = it->second.x, pos[1] = it->second.y;
                break;
            }
            case 0x6002: pos[0] = x; pos[1] = y; pos[2] = z; break;
            case 0x6003: acc = static_cast<int32_t>(std::hypot(double(pos[0]) - x, double(pos[1]) - y)); break;
            case 0x6004: {
                const auto it = units.find(v);
                acc = it == units.end() ? -1 : it->second.alive;
                break;
            }
            case 0x7004: acc = time; break;
            case 0x7009: acc = ground; break;
            case 0x7001:
                if (acc == 87) ++endOffers;
                else ADD_FAILURE() << name << " pressed command " << acc;
                break;
            case 0x700B: ++whiteouts; break;
            default: ADD_FAILURE() << name << ": the model lacks opcode " << std::hex << op; return;
            }
            if (branch) {
                size_t p = start;
                while (p + 8 <= b.size() && !(Word(b, p) == 3 && static_cast<int32_t>(Word(b, p + 4)) == v)) p += 8;
                ASSERT_LT(p, b.size()) << name << ": no label";
                ip = p + 8;
            }
        }
        ADD_FAILURE() << name << " ran 1000 instructions";
    }
};

constexpr int32_t kM = 128;   // world units a metre
const int32_t kPlayer = mkworld::kPlayerMissionId, kBunker = mkworld::kBunkerId;

TEST(DemoPrograms, PlayerOffersTheEndBackHomeOnceTheBunkerHasFallen) {
    const mkworld::DemoProgramBank bank = mkworld::DemoPrograms();
    World w;
    w.x = 1000 * kM;   // the pad
    w.y = 1000 * kM;
    w.units[kBunker] = Unit{0, 5000 * kM, 5000 * kM};   // not in the world yet
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0) << "a bunker not yet standing has not fallen";
    w.units[kBunker].alive = 1;
    w.x = 5000 * kM;
    w.Run(bank, "PLAYER");
    w.units[kBunker].alive = 0;   // destroyed, far from home
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0);
    w.units.erase(kBunker);       // its record reused: not found at all
    w.x = 1000 * kM + 250 * kM;   // back within 300 m of the pad ...
    w.ground = 40 * kM;
    w.z = w.ground + 30 * kM;     // ... but hovering over it
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0) << "the mission waits for the landing";
    w.z = w.ground + 300;         // settling, half a metre over its resting height
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0) << "the mission waits for the touchdown";
    w.z = w.ground + 250;         // on the ground: the origin rests 250 units up
    w.time = 100;
    w.Run(bank, "PLAYER");
    w.time = 101;
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0) << "the box waits while the skids settle";
    w.z = w.ground + 30 * kM;     // a bounce: the settling starts again
    w.Run(bank, "PLAYER");
    w.z = w.ground + 250;
    w.time = 102;
    w.Run(bank, "PLAYER");
    w.time = 103;
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0) << "down again only a second";
    w.time = 104;
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 1);
    w.Run(bank, "PLAYER");
    w.time = 110;
    w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 1) << "the end is offered once a landing: a player who said no may sit on";
    w.z = w.ground + 30 * kM;     // he lifts off ...
    w.Run(bank, "PLAYER");
    w.z = w.ground + 250;         // ... and comes down at home again
    for (w.time = 120; w.time <= 123; ++w.time) w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 2) << "asked again on the next landing at home";
    EXPECT_EQ(w.whiteouts, 0) << "no explosions at the player for a won mission";
}

// A gunship that comes later is not in the world at the start: with the
// first shot down it has not fallen, and the player sitting on the pad is
// not offered the end until it has come and gone down too.
TEST(DemoPrograms, AnObjectiveNotYetInTheWorldIsNotMet) {
    const mkworld::DemoProgramBank bank = mkworld::AmbushPrograms();
    const int32_t first = mkworld::kGunshipId, second = mkworld::kGunshipId + 1;
    // What isalive gives for the second: -1 (no record found) or 0 (a
    // record not yet made live).
    for (int notYet : {-1, 0}) {
        SCOPED_TRACE(notYet);
        World w;   // on the pad, on the ground
        w.units[first] = Unit{1, 3000 * kM, 3000 * kM};
        if (notYet == 0) w.units[second] = Unit{0, 3000 * kM, 3000 * kM};
        w.Run(bank, "PLAYER");
        w.units.erase(first);   // shot down, its record gone
        for (w.time = 10; w.time < 100; ++w.time) w.Run(bank, "PLAYER");
        EXPECT_EQ(w.endOffers, 0) << "the second gunship has not come yet";
        w.units[second] = Unit{1, 3000 * kM, 3000 * kM};
        for (; w.time < 140; ++w.time) w.Run(bank, "PLAYER");
        EXPECT_EQ(w.endOffers, 0) << "the second gunship stands";
        w.units[second].alive = 0;
        for (; w.time < 150; ++w.time) w.Run(bank, "PLAYER");
        EXPECT_EQ(w.endOffers, 1) << "both have fallen";
    }
}

// The other missions' players end on their own objectives: every one of
// them must fall.
TEST(DemoPrograms, PlayersOfTheOtherMissionsWaitForEveryObjective) {
    struct Bank {
        const char* mission;
        mkworld::DemoProgramBank bank;
        std::vector<int32_t> objectives;
        const char* other;
    };
    const Bank banks[] = {
        {"CAMP002", mkworld::AmbushPrograms(), {mkworld::kGunshipId, mkworld::kGunshipId + 1}, "AMBUSH"},
        {"CAMP003", mkworld::NightPrograms(), {mkworld::kSamSiteId, kBunker}, "TANKS"},
    };
    for (const Bank& b : banks) {
        SCOPED_TRACE(b.mission);
        EXPECT_EQ(b.bank.offsets.size(), 2u);
        EXPECT_GE(mkworld::ProgramOffset(b.bank, b.other), 0);
        World w;
        for (int32_t id : b.objectives) w.units[id] = Unit{1, 3000 * kM, 3000 * kM};
        w.Run(b.bank, "PLAYER");   // at the pad, on the ground
        for (int32_t id : b.objectives) {
            EXPECT_EQ(w.endOffers, 0) << "objective " << id << " still stands";
            w.units[id].alive = 0;
            w.Run(b.bank, "PLAYER");
        }
        EXPECT_EQ(w.endOffers, 0) << "the skids settle first";
        w.time += 2;
        w.Run(b.bank, "PLAYER");
        EXPECT_EQ(w.endOffers, 1);
        EXPECT_EQ(w.whiteouts, 0);
    }
}

TEST(DemoPrograms, AmbushersGoForThePlayerWhileItLives) {
    const mkworld::DemoProgramBank bank = mkworld::AmbushPrograms();
    World w;
    w.units[kPlayer] = Unit{1, 9000 * kM, 100 * kM};
    w.Run(bank, "AMBUSH");
    EXPECT_EQ(w.target, kPlayer) << "from any distance";
    w.units[kPlayer].alive = 0;
    w.Run(bank, "AMBUSH");
    EXPECT_EQ(w.target, 0);
}

TEST(DemoPrograms, PlayerHomeWithTheBunkerStandingGoesOn) {
    const mkworld::DemoProgramBank bank = mkworld::DemoPrograms();
    World w;
    w.units[kBunker] = Unit{1, 5000 * kM, 5000 * kM};
    for (int i = 0; i < 3; ++i) w.Run(bank, "PLAYER");
    EXPECT_EQ(w.endOffers, 0);
}

TEST(DemoPrograms, GunshipAttacksANearPlayerAwayFromHisPadElsePatrolsItsRoute) {
    const mkworld::DemoProgramBank bank = mkworld::DemoPrograms();
    // padY: where the player's program kept the pad (y, x 0), 0 not yet.
    const struct {
        const char* what;
        int playerAlive;
        int32_t playerX, destX, padY;
        int32_t target, waypoint;
        bool holdFire;
    } cases[] = {
        {"player near", 1, 2500 * kM, 4000 * kM, 0, kPlayer, -1, false},
        {"player near but dead", 0, 2500 * kM, 4000 * kM, 0, 0, -1, false},
        {"player far, on the way", 1, 3500 * kM, 4000 * kM, 0, 0, -1, false},
        {"route done: destination here", 1, 3500 * kM, 0, 0, 0, 0, false},
        {"route run off its end", 1, 3500 * kM, -1, 0, 0, 0, false},
        {"player near, the pad 6 km off", 1, 2500 * kM, 4000 * kM, 6000 * kM, kPlayer, -1, false},
        {"player near, within 5 km of his pad", 1, 2500 * kM, 4000 * kM, 4900 * kM, 0, 0, true},
    };
    for (const auto& c : cases) {
        World w;
        w.units[kPlayer] = Unit{c.playerAlive, c.playerX, 0};
        w.destX = c.destX;   // relative to self at (0, 0)
        if (c.destX == -1) w.destY = -1;
        if (c.padY) {
            w.vars['S' - 'A'] = 1;
            w.vars['Q' - 'A'] = c.padY;
        }
        w.Run(bank, "GUNSHIP");
        EXPECT_EQ(w.target, c.target) << c.what;
        EXPECT_EQ(w.waypoint, c.waypoint) << c.what;
        EXPECT_EQ(w.holdFire, c.holdFire) << c.what;
    }
}

// The tanks stand by the bunker until a friendly tank comes within their
// sight, then drive to meet it as far as their leash; the helicopter, which
// their guns cannot engage, moves them nowhere.
TEST(DemoPrograms, TanksMeetTheFriendlyArmourWithinTheirLeash) {
    const mkworld::DemoProgramBank bank = mkworld::DemoPrograms();
    const int32_t kArmour = mkworld::kFirstFriendlyTankId;
    const struct {
        const char* what;
        int32_t tankX;                  // the bunker stands at (0, 0)
        int armour1Alive, armour2Alive;
        int32_t armour1Y, armour2Y;     // both 500 m east of the bunker
        int32_t destY;                  // -1: no destination set
        int32_t gotoObject;
        bool hold;
    } cases[] = {
        {"no armour near, tank by the bunker", 150 * kM, 1, 1, 7000 * kM, 8000 * kM, -1, 0, true},
        {"no armour near, tank away", 800 * kM, 1, 1, 7000 * kM, 8000 * kM, -1, kBunker, false},
        {"armour in sight", 150 * kM, 1, 1, 5000 * kM, 8000 * kM, 5000 * kM, 0, false},
        {"armour in sight, tank at its leash", 2600 * kM, 1, 1, 3000 * kM, 8000 * kM, -1, 0, true},
        {"the first destroyed, the second in sight", 150 * kM, 0, 1, 3000 * kM, 3500 * kM, 3500 * kM, 0, false},
        {"the first far, the second in sight", 150 * kM, 1, 1, 7000 * kM, 3500 * kM, 3500 * kM, 0, false},
        {"both destroyed", 150 * kM, 0, 0, 3000 * kM, 3500 * kM, -1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.units[kBunker] = Unit{1, 0, 0};
        w.units[kPlayer] = Unit{1, c.tankX + 200 * kM, 0};   // a helicopter close by
        w.units[kArmour] = Unit{c.armour1Alive, 500 * kM, c.armour1Y};
        w.units[kArmour + 1] = Unit{c.armour2Alive, 500 * kM, c.armour2Y};
        w.x = c.tankX;
        w.Run(bank, "TANKS");
        EXPECT_EQ(w.target, 0);
        EXPECT_EQ(w.gotoObject, c.gotoObject);
        EXPECT_EQ(w.hold, c.hold);
        EXPECT_EQ(w.destSet, c.destY >= 0);
        if (c.destY >= 0) {
            EXPECT_EQ(w.destX, 500 * kM);
            EXPECT_EQ(w.destY, c.destY);
        }
    }
}

}  // namespace
