#include "tools/mkworld/programs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "god/progasm.h"
#include "tools/mkworld/mission.h"

namespace mkworld {
namespace {

constexpr int32_t kMetre = 128;   // world units
constexpr int32_t kEndMissionCommand = 87;   // the key command of Alt+E

// Variables outlive a run and are shared by every program of the mission:
// S the start is kept in P and Q (x, y), G the ground height under the
// player, Z the end has been offered on this landing, T the game second
// (plus one) the player came down at home, 0 while he is not, D the game
// second (plus one) within a run; X and Y carry a point within one run of the
// tanks' program; one of kStoodVariables for each objective: it has stood in
// the world.
//
// An objective has fallen once it has stood and stands no more: one not yet
// in the world (a gunship that comes later) is neither killed nor met. Once
// every objective has fallen and the player is back on the ground within
// HOME_RADIUS of where it started, and has stayed down there SETTLE seconds
// (the touchdown is heard before the box stops the sound), the player's
// program presses the end-mission command for him, once a landing: the box
// asks whether to end it there (the white-out would sound explosions at his
// own helicopter, as if he were shot); a player who said no is asked again
// when he next comes down at home. `objectives` are the mission IDs.
constexpr char kStoodVariables[] = "ACEFHIJK";

std::string PlayerProgram(const std::vector<int32_t>& objectives) {
    if (objectives.size() > sizeof kStoodVariables - 1) {
        std::fprintf(stderr, "mkworld: more objectives than the player's program can follow\n");
        std::abort();
    }
    std::string p = R"(
program PLAYER
    loadvar S
    cmp 0
    bne SEEN
    mypos                 # first run: keep the pad the player starts from
    loadpos x
    storevar P
    loadpos y
    storevar Q
    load 1
    storevar S
label SEEN
)";
    for (size_t i = 0; i < objectives.size(); ++i) {
        const std::string v(1, kStoodVariables[i]), n = std::to_string(i);
        p += "    isalive " + std::to_string(objectives[i]) + "\n    cmp 1\n    bne GON" + n +
             "\n    storevar " + v + "            # acc is 1: it stands\n    bra STND\n" +
             "label GON" + n + "\n    loadvar " + v + "\n    cmp 0\n    beq STND              # not in the world yet\n";
    }
    p += R"(    mypos
    groundheight
    storevar G
    loadpos z
    subvar G
    cmp LANDED_HEIGHT
    bge AIRB              # all down; still in the air
    loadvar P
    storepos x
    loadvar Q
    storepos y
    distance
    cmp HOME_RADIUS
    bge AIRB              # landed, but not at home
    time
    add 1
    storevar D            # the game second, plus one
    loadvar T
    cmp 0
    bne DOWN
    loadvar D
    storevar T            # the first second down at home
    stop
label DOWN
    loadvar D
    subvar T
    cmp SETTLE
    blt DONE              # the skids still settling
    loadvar Z
    cmp 0
    bne DONE              # offered on this landing
    load 1
    storevar Z
    load END_MISSION
    presskey              # the end-mission question
    stop
label AIRB
    load 0
    storevar T            # not down at home (again)
    storevar Z
label STND
label DONE
    end
)";
    return p;
}

// The gunship hunts the player within GUNSHIP_RANGE of itself, but not over
// our side of the line: within GUNSHIP_LEASH of the pad the player started
// from (P, Q, kept by the player's program) it holds its fire and turns back
// to its route, so a player who goes home is not chased onto his pad.
constexpr const char* kGunshipProgram = R"(
program GUNSHIP
    loadvar S
    cmp 0
    beq HUNT              # the pad is not known yet
    loadvar P
    storepos x
    loadvar Q
    storepos y
    distance
    cmp GUNSHIP_LEASH
    bge HUNT
    holdfire              # over our side: no shot, back to the route
    gotowaypoint 0
    stop
label HUNT
    isalive PLAYER_ID
    cmp 1
    bne PTRL
    objectpos PLAYER_ID   # pos := the player's position
    distance
    cmp GUNSHIP_RANGE
    bge PTRL
    target PLAYER_ID      # a target takes the helicopter off its route
    stop
label PTRL
    getdest
    loadpos x
    cmp 0
    ble LOOP              # past the last waypoint
    distance
    cmp 0
    bne DONE              # on the way; the route's end leaves the
label LOOP                # destination where the helicopter is
    gotowaypoint 0        # fly the route again
label DONE
    end
)";

// The tanks guard the bunker against the friendly armour: once a friendly
// tank comes within TANK_SIGHT of them they drive out to meet it, as far as
// TANK_LEASH from the bunker, and their gunners (who look for vehicles) take
// it on once they see it within the gun's reach. Their guns cannot be laid
// on aircraft, so the helicopters are the flak's and the SAM site's. With no
// friendly tank near they go back to the bunker and stand guard.
constexpr const char* kTanksProgram = R"(
program TANKS
    isalive ARMOUR
    cmp 1
    bne NEXT              # the first friendly tank is gone
    objectpos ARMOUR
    distance
    cmp TANK_SIGHT
    blt MEET
label NEXT
    isalive ARMOUR2
    cmp 1
    bne IDLE
    objectpos ARMOUR2
    distance
    cmp TANK_SIGHT
    bge IDLE
label MEET                # pos: the friendly tank to meet; X, Y keep it
    loadpos x
    storevar X
    loadpos y
    storevar Y
    objectpos BUNKER
    distance
    cmp TANK_LEASH
    bge STND              # as far from the bunker as a tank goes
    loadvar X
    storepos x
    loadvar Y
    storepos y
    setdest
    stop
label STND
    hold
    stop
label IDLE
    objectpos BUNKER
    cmp 1
    bne STND
    distance
    cmp TANK_HOME
    blt STND              # near the bunker: stand guard
    gotoobject BUNKER
    end
)";

// The ambushers go for the player wherever it is, from the start.
constexpr const char* kAmbushProgram = R"(
program AMBUSH
    isalive PLAYER_ID
    cmp 1
    bne DONE
    target PLAYER_ID
label DONE
    end
)";

std::string Define(const char* name, int32_t value) {
    return std::string("define ") + name + " " + std::to_string(value) + "\n";
}

// LANDED_HEIGHT: the helicopter rests with its origin 250 units (just under
// 2 m) over the ground; below 2 m it is down, not still settling onto the pad.
std::string Defines() {
    return Define("PLAYER_ID", kPlayerMissionId) + Define("BUNKER", kBunkerId) +
           Define("HOME_RADIUS", 300 * kMetre) + Define("LANDED_HEIGHT", 2 * kMetre) + Define("SETTLE", 2) +
           Define("END_MISSION", kEndMissionCommand) +
           Define("GUNSHIP_RANGE", 3000 * kMetre) + Define("GUNSHIP_LEASH", 5000 * kMetre) + Define("ARMOUR", kFirstFriendlyTankId) +
           Define("ARMOUR2", kFirstFriendlyTankId + 1) + Define("TANK_SIGHT", 6000 * kMetre) +
           Define("TANK_LEASH", 2600 * kMetre) + Define("TANK_HOME", 300 * kMetre);
}

DemoProgramBank Assemble(const std::string& source, const char* what) {
    DemoProgramBank bank;
    std::string error;
    if (!ProgAssemble(source, &bank.bytes, &bank.offsets, &error)) {
        // The sources are part of the tool: a failure here is a fault in them.
        std::fprintf(stderr, "mkworld: the AI programs of %s: %s\n", what, error.c_str());
        std::abort();
    }
    return bank;
}

}  // namespace

const std::string& DemoProgramSource() {
    static const std::string source = "# CAMP001's unit programs. Distances are horizontal, in world units.\n" +
                                      Defines() + PlayerProgram({kBunkerId}) + kGunshipProgram + kTanksProgram;
    return source;
}

DemoProgramBank DemoPrograms() { return Assemble(DemoProgramSource(), "CAMP001"); }

const std::string& AmbushProgramSource() {
    static const std::string source = "# CAMP002's unit programs.\n" + Defines() +
                                      PlayerProgram({kGunshipId, kGunshipId + 1}) + kAmbushProgram;
    return source;
}

DemoProgramBank AmbushPrograms() { return Assemble(AmbushProgramSource(), "CAMP002"); }

const std::string& NightProgramSource() {
    static const std::string source = "# CAMP003's unit programs.\n" + Defines() +
                                      PlayerProgram({kSamSiteId, kBunkerId}) + kTanksProgram;
    return source;
}

DemoProgramBank NightPrograms() { return Assemble(NightProgramSource(), "CAMP003"); }

int32_t ProgramOffset(const DemoProgramBank& bank, const char* name) {
    const auto it = bank.offsets.find(name);
    return it == bank.offsets.end() ? -1 : it->second;
}

}  // namespace mkworld
