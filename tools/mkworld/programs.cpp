#include "tools/mkworld/programs.h"

#include <cstdio>
#include <cstdlib>

#include "god/progasm.h"
#include "tools/mkworld/mission.h"

namespace mkworld {
namespace {

constexpr int32_t kMetre = 128;   // world units

// Variables outlive a run and are shared by every program of the mission:
// B the bunker has stood in the world, S the start is kept in P and Q (x,
// y), Z the mission is over.
constexpr const char* kPrograms = R"(
program PLAYER
    loadvar Z
    cmp 0
    bne DONE              # the white-out has run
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
    isalive BUNKER
    cmp 1
    bne GONE
    storevar B            # acc is 1: the bunker stands
    stop
label GONE
    loadvar B
    cmp 0
    beq DONE              # not in the world yet: nothing has fallen
    loadvar P
    storepos x
    loadvar Q
    storepos y
    distance
    cmp HOME_RADIUS
    bge DONE              # the bunker is down; not home yet
    load 1
    storevar Z
    whiteout              # sets the end flag: the mission is over
label DONE
    end

program GUNSHIP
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

program TANKS
    isalive PLAYER_ID
    cmp 1
    bne IDLE
    objectpos PLAYER_ID
    distance
    cmp TANK_RANGE
    bge IDLE
    target PLAYER_ID
    objectpos BUNKER
    distance
    cmp TANK_LEASH
    bge STND              # as far from the bunker as a tank goes
    gotoobject PLAYER_ID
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

std::string Define(const char* name, int32_t value) {
    return std::string("define ") + name + " " + std::to_string(value) + "\n";
}

}  // namespace

const std::string& DemoProgramSource() {
    static const std::string source =
        "# CAMP001's unit programs. Distances are horizontal, in world units.\n" +
        Define("PLAYER_ID", kPlayerMissionId) + Define("BUNKER", kBunkerId) +
        Define("HOME_RADIUS", 300 * kMetre) + Define("GUNSHIP_RANGE", 3000 * kMetre) +
        Define("TANK_RANGE", 2000 * kMetre) + Define("TANK_LEASH", 1000 * kMetre) +
        Define("TANK_HOME", 300 * kMetre) + kPrograms;
    return source;
}

DemoProgramBank DemoPrograms() {
    DemoProgramBank bank;
    std::string error;
    if (!ProgAssemble(DemoProgramSource(), &bank.bytes, &bank.offsets, &error)) {
        // The source is part of the tool: a failure here is a fault in it.
        std::fprintf(stderr, "mkworld: the demo AI programs: %s\n", error.c_str());
        std::abort();
    }
    return bank;
}

int32_t ProgramOffset(const DemoProgramBank& bank, const char* name) {
    const auto it = bank.offsets.find(name);
    return it == bank.offsets.end() ? -1 : it->second;
}

}  // namespace mkworld
