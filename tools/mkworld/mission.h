// The demo campaign's missions. CAMP001: a strike across the front line from
// a friendly landing zone, with a wingman, against an ammunition bunker that
// enemy tanks guard, under an enemy SAM site and a patrolling gunship;
// CAMP002 an ambush at the landing zone; CAMP003 a strike at nightfall.
#pragma once

#include <cstdint>
#include <string>

#include "god/misswrite.h"
#include "god/tutorialwrite.h"

namespace mkworld {

// Unit groups the FLOW counts by (a group's K counter is its kills). A
// group's low two bits are the units' role, which the navigation map names
// and the CPG's call-outs follow: 0 a primary target, 1 a secondary target,
// 2 friendly, 3 another enemy. Group 0 is left unused: an objective value
// of 0 is no objective.
constexpr int32_t kPlayerGroup = 2;
constexpr int32_t kWingmanGroup = 6;
constexpr int32_t kFriendlyArmourGroup = 10;
constexpr int32_t kFriendlyStrikeJetGroup = 14;   // the called-in strike's A-10 and F-18
constexpr int32_t kBunkerGroup = 12;              // CAMP001's bunker, CAMP003's fuel dump
constexpr int32_t kNightSamGroup = 4;             // CAMP003's SAM site, an objective
constexpr int32_t kAmbushGunshipGroup = 20;       // CAMP002's gunships, the mission
constexpr int32_t kTankGroup = 5;
constexpr int32_t kSamGroup = 9;
constexpr int32_t kFlakGroup = 13;
constexpr int32_t kGunshipGroup = 7;
constexpr int32_t kJetGroup = 11;
constexpr int32_t kEnemyStrikeJetGroup = 15;      // the enemy's strike: Su-25 and MiG-29
constexpr int32_t kTankCount = 4;

// Mission IDs the AI programs find units by.
constexpr int32_t kFirstTankId = 20;
constexpr int32_t kSamSiteId = 25;
constexpr int32_t kBunkerId = 30;
constexpr int32_t kGunshipId = 40;
constexpr int32_t kJetId = 45;
constexpr int32_t kFlakId = 26;
constexpr int32_t kFirstFriendlyTankId = 60;
constexpr int32_t kFriendlyTankCount = 2;

// The map: 0x600000 world units (49 km) square; the theatre lies in its
// middle, friendly ground to the south of the front line.
constexpr int32_t kWorldSize = 0x600000;

// The mission as the mission family writes it into the Campaign directory.
MissionDesc DemoMission();
// The readable source of its FLOW program.
const std::string& DemoFlowSource();
// The file name it is written under, "CAMP001.IFF".
const char* DemoMissionFile();

// CAMP002, "CAMP002.IFF": an ambush. The player alone on the pad; two
// enemy gunships attack it from the start and a jet follows them in. Both
// gunships down and the player back on the pad win; a player who stays on
// the pad is shot down there.
MissionDesc AmbushMission();
const std::string& AmbushFlowSource();
const char* AmbushMissionFile();

// CAMP003, "CAMP003.IFF": a strike at dusk for the radar variant, the light
// fading to night under an overcast, on a SAM site and a fuel dump that
// tanks guard.
MissionDesc NightMission();
const std::string& NightFlowSource();
const char* NightMissionFile();

// The tutor's lessons (TUT01.IFF..): the player alone on the same pad with
// two targets on a range on friendly ground; the tutorial family adds each
// lesson's script.
MissionDesc LessonMission();
const std::string& LessonFlowSource();

// The range's trucks in the lessons' mission.
constexpr int32_t kRangeGroup = 8;
// A unit's group is the low byte of its group word; the bits above it are
// flags (shown on the map, threat ring).
constexpr int32_t GroupOfWord(int32_t word) { return word & 0xFF; }
// Where the lessons' places are: the player's start (the PLYA record) and
// the middle of a group's units. False, with the reason, when the mission
// has no such unit: a lesson must not silently aim at the wrong place.
bool PlayerStart(const MissionDesc& m, FixVector* at, std::string* error);
bool GroupCentre(const MissionDesc& m, int32_t group, FixVector* at, std::string* error);

// What a lesson's script does wrong to a student (see tutorial.cpp); empty
// when it is sound. The lessons are not written with a fault.
std::string LessonFault(const TutorialScriptDesc& script);

}  // namespace mkworld
