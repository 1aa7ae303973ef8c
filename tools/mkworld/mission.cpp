// CAMP001, the demo campaign's mission. The player lifts off from a friendly
// landing zone with a wingman, crosses the front line to the north and
// destroys an ammunition bunker that four tanks and an anti-aircraft gun
// guard; a SAM site covers the approach, an enemy gunship patrols behind the
// line and two friendly tanks advance to it. The FLOW decides:
// the bunker destroyed completes the mission; losing the player or the
// bunker standing fails it.
#include "tools/mkworld/mission.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "god/flowasm.h"
#include "objects/objects.h"
#include "tools/mkworld/demokeys.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/programs.h"
#include "tools/mkworld/units.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr int32_t kMetre = kUnitsPerMetre;
constexpr int32_t kKm = 1000 * kMetre;
constexpr int32_t kOnGround = -1;        // z of a record standing on the ground

// The theatre's south-west corner on the map; everything below is relative.
constexpr int32_t kOriginX = 16 * kKm;
constexpr int32_t kOriginY = 16 * kKm;
constexpr FixVector At(int32_t xMetres, int32_t yMetres, int32_t z = kOnGround) {
    return {kOriginX + xMetres * kMetre, kOriginY + yMetres * kMetre, z};
}

// Helicopter type numbers (helitype.iff) and ground types (mgobtype.iff).
constexpr uint8_t kAttackHelicopterType = 0;
constexpr uint8_t kEnemyGunshipType = 8;
constexpr uint8_t kEnemyTankType = 15;
constexpr uint8_t kFriendlyTankType = 1;
// The SAM site is a stationary object; its type numbers the map's classes
// (10: a missile battery, with a 6 km threat ring).
constexpr uint8_t kSamSiteType = 10;
constexpr uint8_t kBunkerType = 27;
constexpr uint8_t kFlakType = 20;   // the second side's self-propelled AA gun
constexpr int32_t kFlakX = 7900, kFlakY = 13400;

// AI skill of the computer's pilots and gunners: 0 the best, 3 the worst.
constexpr uint8_t kWingmanSkill = 1;
constexpr uint8_t kGunshipSkill = 1;
constexpr uint8_t kTankSkill = 2;
constexpr uint8_t kJetSkill = 2;
// The jet's type value (its movement keeps it) and when it comes over.
constexpr uint8_t kJetType = 1;
constexpr Fixed kJetArrival = 90 << 16;

// Score values a kill of each unit is worth.
constexpr int32_t kTankScore = 50;
constexpr int32_t kSamScore = 150;
constexpr int32_t kBunkerScore = 500;
constexpr int32_t kGunshipScore = 300;
constexpr int32_t kJetScore = 250;
constexpr int32_t kFlakScore = 100;

// The landing zone: 200 m square around the pad.
constexpr int32_t kPadX = 6000, kPadY = 5000;
constexpr int32_t kPadHalf = 100;
// The routes end on the pad: the autopilot's hover keeps the last waypoint.
constexpr Fixed kRearmSeconds = 60 << 16;
constexpr Fixed kRefuelSeconds = 45 << 16;
constexpr int32_t kServicesAtPad = 3;

// The front line runs west to east 7 km north of the pad, bending north in
// the middle; enemy ground lies beyond it, deepest at the reference point.
constexpr int32_t kFrontDepthAtEdge = 16;

// Called-in strikes. Two air strikes for the player's side and one for the
// enemy's; the jets come in from the south edge, pick targets within 4 km and
// a side may call the next two minutes later. Both sides have artillery: the
// shells fall 20 s after the call, within 150 m of the target, and the guns
// need 90 s to reload.
constexpr int32_t kFriendlyAirStrikes = 2, kEnemyAirStrikes = 1;
constexpr int32_t kStrikeApproachDeg = 0;
constexpr int32_t kStrikeAcquisition = 4 * kKm;
constexpr Fixed kAirReload = 120 << 16;
constexpr int32_t kFriendlyArtillery = 1, kEnemyArtillery = 1;
constexpr Fixed kShellDelay = 20 << 16;
constexpr int32_t kShellSpread = 150 * kMetre;
constexpr Fixed kArtilleryReload = 90 << 16;

// Wind from the west at 4 m/s; the game reads the wind in 16.16 world units
// per second.
constexpr Fixed kWindEast = (4 * kMetre) << 16;

constexpr const char* kFlowSource = R"(
# The bunker is the mission: required, the map's first objective.
objective 12 when GE 1 priority 10 required 1 value 12
# The tanks guarding it: three of four, not required.
objective 5 when GE 3 priority 5 required 0 value 5

# Success rank: failed while the bunker stands (F+), a plain success when the
# wingman is lost (S), S+ otherwise. The player's own loss ends the mission
# by its end kind (shot down, crashed), not through the flow.
rank 12 when LT 1 rank 0 points 0
rank 6 when GE 1 rank 2 points 0
rank 5 when GE 3 rank 3 points 100
rank 9 when GE 1 rank 3 points 50
rank 7 when GE 1 rank 3 points 75
)";

// The first lesson's range: targets that score but decide nothing.
constexpr const char* kLessonFlowSource = R"(
# The lesson is done when its script has run (the tutorial sets group 16);
# left before, it failed; the range targets earn points.
objective 16 when GE 1 priority 10 required 1 value 16
rank 16 when LT 1 rank 0 points 0
rank 8 when GE 1 rank 3 points 10
)";
// CAMP002: both gunships down is the mission.
constexpr const char* kAmbushFlowSource = R"(
objective 20 when GE 2 priority 10 required 1 value 20
rank 20 when LT 2 rank 0 points 0
rank 20 when GE 2 rank 3 points 100
rank 11 when GE 1 rank 3 points 50
)";

// CAMP003: the SAM site and the fuel dump are both required; the tanks
// guarding the dump earn points.
constexpr const char* kNightFlowSource = R"(
objective 4 when GE 1 priority 10 required 1 value 4
objective 12 when GE 1 priority 9 required 1 value 12
objective 5 when GE 2 priority 5 required 0 value 5
rank 4 when LT 1 rank 0 points 0
rank 12 when LT 1 rank 0 points 0
rank 6 when GE 1 rank 2 points 0
rank 5 when GE 2 rank 3 points 50
rank 12 when GE 1 rank 3 points 100
)";

// The demo's FLOW programs have no score lines: a score line that holds
// makes the score word the score, putting the points the kills earned (the
// player's side's kills, weighed by the realism settings) out of it.

constexpr int kRangeTargets = 2;
constexpr uint8_t kRangeTargetType = 18;   // a second-side truck
constexpr int32_t kFirstRangeId = 50;
constexpr int32_t kRangeScore = 10;

// The FLOW sources are part of this program: one that does not assemble is
// a fault of the builder, not of its input.
std::vector<uint8_t> AssembledFlow(const std::string& source, const char* mission) {
    std::vector<uint8_t> flow;
    std::string error;
    if (!FlowAssemble(source, &flow, &error)) {
        std::fprintf(stderr, "mkworld: the FLOW of %s: %s\n", mission, error.c_str());
        std::abort();
    }
    return flow;
}

// Flag bits above the group word's counter index: the unit shows on the
// navigation map, and (air defence) with its threat ring.
constexpr int32_t kGroupOnMap = 0x200;
constexpr int32_t kGroupThreatRing = 0x100;

ObjectTailDesc Tail(uint8_t side, const char* name, int32_t group, int32_t id, int32_t score) {
    ObjectTailDesc t;
    t.side = side;
    t.name = name;
    t.group = group | kGroupOnMap;
    t.missionId = id;
    t.scoreValue = score;
    return t;
}



ObjectDesc Player(const char* chunk, const DemoProgramBank& bank) {
    ObjectDesc o;
    o.chunk = chunk;
    o.type = kAttackHelicopterType;
    o.position = At(kPadX, kPadY);
    o.appearance = kHelicopterLook;
    o.movement = kPlayerMovement;
    o.moveA = ProgramOffset(bank, "PLAYER");
    o.weapons = kPlayerWeapons;
    o.damage = kPlayerDamage;
    o.radio = kPlayerRadio;
    o.cockpit = kPlayerCockpit;
    o.detection = std::string(chunk) == "PLYA" ? kBasicDetection : kPlayerDetection;
    o.tail = Tail(SIDE_FRIENDLY, "Kestrel 1", kPlayerGroup, kPlayerMissionId, 0);
    return o;
}

ObjectDesc Wingman(const char* chunk) {
    ObjectDesc o;
    o.chunk = chunk;
    o.type = kAttackHelicopterType;
    // Parked off the pad on the right, behind his station 50 m off the
    // leader's right: he takes it without crossing the leader's pad.
    o.position = At(kPadX + kPadHalf + 20, kPadY - 40);
    o.appearance = kHelicopterLook;
    o.movement = kWingmanMovement;
    o.moveByte = kWingmanSkill;
    o.moveA = -1;   // the wingman follows the player's orders, not a program
    o.weapons = kWingmanWeapons;
    o.damage = kHelicopterDamage;
    o.radio = kHelicopterRadio;
    o.detection = kHelicopterDetection;
    o.tail = Tail(SIDE_FRIENDLY, "Kestrel 2", kWingmanGroup, 2, 0);
    return o;
}

ObjectDesc Gunship(const DemoProgramBank& bank) {
    ObjectDesc o;
    o.chunk = "HELI";
    o.type = kEnemyGunshipType;
    o.position = At(9000, 17000, 150 * kMetre);
    o.headingDeg = Degrees(90);
    o.appearance = kGunshipLook;
    o.movement = kGunshipMovement;
    o.moveByte = kGunshipSkill;
    o.moveA = ProgramOffset(bank, "GUNSHIP");
    o.route = {At(9000, 17000, 150 * kMetre), At(4000, 16000, 150 * kMetre), At(8000, 14500, 120 * kMetre)};
    o.weapons = kGunshipWeapons;
    o.damage = kHelicopterDamage;
    o.radio = kHelicopterRadio;
    o.detection = kHelicopterDetection;
    o.tail = Tail(SIDE_ENEMY, "Viper", kGunshipGroup, kGunshipId, kGunshipScore);
    return o;
}

// An enemy ground-attack jet: it enters from the north a minute and a half
// into the mission, crosses the theatre southbound at its clearance and
// leaves the map.
ObjectDesc Jet() {
    ObjectDesc o;
    o.chunk = "JPLN";
    o.type = kJetType;
    o.position = At(8000, 30000, 150 * kMetre);
    o.headingDeg = Degrees(180);
    o.appearance = kJetLook;
    o.movement = kJetMovement;
    o.moveByte = kJetSkill;
    o.weapons = kJetWeapons;
    o.damage = kJetDamage;
    o.detection = kJetDetection;
    o.tail = Tail(SIDE_ENEMY, "Frogfoot", kJetGroup, kJetId, kJetScore);
    o.tail.creationTime = kJetArrival;
    return o;
}

ObjectDesc Tank(int i, const DemoProgramBank& bank) {
    static const char* const kNames[kTankCount] = {"Tank 1", "Tank 2", "Tank 3", "Tank 4"};
    // In a ring 150 m around the bunker, facing south towards the line.
    static const int32_t kPlace[kTankCount][2] = {{-150, -60}, {150, -60}, {-90, 120}, {90, 120}};
    ObjectDesc o;
    o.chunk = "MGOB";
    o.type = kEnemyTankType;
    o.position = At(7000 + kPlace[i][0], 13000 + kPlace[i][1]);
    o.headingDeg = Degrees(180);
    o.appearance = kTankLook;
    o.movement = kTankMovement;
    o.moveByte = kTankSkill;
    o.moveA = ProgramOffset(bank, "TANKS");
    o.weapons = kTankWeapons;
    o.damage = kTankDamage;
    o.radio = kGroundRadio;
    o.detection = kTankDetection;
    o.tail = Tail(SIDE_ENEMY, kNames[i], kTankGroup, kFirstTankId + i, kTankScore);
    return o;
}

// Two friendly tanks advance from the south to the front line below the
// bunker and stop there; no program moves them, only their route. The
// enemy's ground-attack jet comes for them.
ObjectDesc FriendlyTank(int i) {
    ObjectDesc o = Tank(0, DemoProgramBank{});
    o.type = kFriendlyTankType;
    o.position = At(7800 + 400 * i, 8500);
    o.headingDeg = 0;
    o.moveA = -1;
    o.route = {At(7800 + 400 * i, 10600)};
    o.tail = Tail(SIDE_FRIENDLY, i == 0 ? "Lancer 1" : "Lancer 2", kFriendlyArmourGroup, kFirstFriendlyTankId + i, 0);
    return o;
}

ObjectDesc SamSite() {
    ObjectDesc o;
    o.chunk = "SGOB";
    o.type = kSamSiteType;
    o.position = At(9500, 12000);
    o.headingDeg = Degrees(200);
    o.appearance = kSamSiteLook;
    o.movement = kSamSiteMovement;
    o.moveByte = kTankSkill;
    o.moveA = -1;   // no program: it fires at what its radar sees
    o.weapons = kSamSiteWeapons;
    o.damage = kSamSiteDamage;
    o.radio = kGroundRadio;
    o.detection = kSamSiteDetection;
    o.tail = Tail(SIDE_ENEMY, "SAM site", kSamGroup, kSamSiteId, kSamScore);
    o.tail.group |= kGroupThreatRing;
    return o;
}

// A self-propelled anti-aircraft gun on the rise east of the bunker; it
// fires at what its gunners see and does not move.
ObjectDesc FlakGun() {
    ObjectDesc o;
    o.chunk = "MGOB";
    o.type = kFlakType;
    o.position = At(kFlakX, kFlakY);
    o.headingDeg = Degrees(200);
    o.appearance = kFlakLook;
    o.movement = kTankMovement;
    o.moveByte = kTankSkill;
    o.moveA = -1;
    o.weapons = kFlakWeapons;
    o.damage = kFlakDamage;
    o.radio = kGroundRadio;
    o.detection = kFlakDetection;
    o.tail = Tail(SIDE_ENEMY, "Flak", kFlakGroup, kFlakId, kFlakScore);
    return o;
}

ObjectDesc Bunker() {
    ObjectDesc o;
    o.chunk = "IGOB";
    o.type = kBunkerType;
    o.position = At(7000, 13000);
    o.appearance = kBunkerLook;
    o.damage = kBunkerDamage;
    o.tail = Tail(SIDE_ENEMY, "Ammunition bunker", kBunkerGroup, kBunkerId, kBunkerScore);
    return o;
}

// The parts every demo mission over the theatre shares: the world, the map's
// picture, the pad's landing zone and the front line.
void Theatre(MissionDesc& m) {
    m.renderConfig = kEngineName;
    m.theatre = kPaletteName;
    m.unused2 = kTheatrePicture;
    m.worldSize = kWorldSize;
    m.farps.push_back(FarpDesc{1, kRearmSeconds, kServicesAtPad, 1, kRefuelSeconds, kServicesAtPad,
                               At(kPadX - kPadHalf, 0).x, At(0, kPadY - kPadHalf).y, At(kPadX + kPadHalf, 0).x,
                               At(0, kPadY + kPadHalf).y});
    const FixVector reference = At(7000, 22000);
    m.lineReferenceX = reference.x;
    m.lineReferenceY = reference.y;
    m.lineDepthOffset = kFrontDepthAtEdge;
    for (const auto& p : {At(-16000, 11000), At(3000, 11000), At(7000, 11800), At(11000, 11000), At(33000, 11000)})
        m.linePoints.push_back(Point{p.x, p.y});
}

MissionWaypointDesc Waypoint(uint8_t type, int32_t x, int32_t y, const char* name) {
    const FixVector p = At(x, y);
    return MissionWaypointDesc{type, p.x, p.y, 0, name, 0};
}

std::string Cp437(const std::string& utf8) {
    std::string out, error;
    return ToCp437(utf8, &out, &error) ? out : utf8;
}

}  // namespace

const std::string& DemoFlowSource() {
    static const std::string source = kFlowSource;
    return source;
}

const char* DemoMissionFile() { return "CAMP001.IFF"; }

MissionDesc DemoMission() {
    const DemoProgramBank bank = DemoPrograms();
    MissionDesc m;
    Theatre(m);
    m.wind = {kWindEast, 0, 0};
    m.skyPalette = 1;   // the clear-day sky: sky1.pal and sky1.raw
    m.flow = AssembledFlow(DemoFlowSource(), "CAMP001");
    m.prog = bank.bytes;
    for (const char* chunk : {"PLYA", "PLYL"}) m.objects.push_back(Player(chunk, bank));
    for (const char* chunk : {"WNGA", "WNGL"}) m.objects.push_back(Wingman(chunk));
    m.objects.push_back(Gunship(bank));
    m.objects.push_back(Jet());
    for (int i = 0; i < kTankCount; ++i) m.objects.push_back(Tank(i, bank));
    m.objects.push_back(SamSite());
    m.objects.push_back(FlakGun());
    m.objects.push_back(Bunker());
    for (int i = 0; i < kFriendlyTankCount; ++i) m.objects.push_back(FriendlyTank(i));
    m.hasAirStrike = m.hasArtillery = true;
    m.airValues[0] = kFriendlyAirStrikes;
    m.airValues[1] = kEnemyAirStrikes;
    m.airAngleDeg = Degrees(kStrikeApproachDeg);
    m.airValues[2] = kStrikeAcquisition;
    m.airValues[3] = kAirReload;
    const int32_t artillery[5] = {kFriendlyArtillery, kEnemyArtillery, kShellDelay, kShellSpread, kArtilleryReload};
    for (int i = 0; i < 5; ++i) m.artilleryValues[i] = artillery[i];
    m.imsnName = "STRIKE";
    m.imsn = {Waypoint(0, kPadX, kPadY, "PAD"), Waypoint(0, 5500, 10500, "LINE"),
              Waypoint(0, 6500, 12400, "TARGET"), Waypoint(0, kPadX, kPadY, "HOME")};
    // The briefings are set in the map's markup; '@' stands for the player's unit.
    m.briefings = {
        "<H1>Operation Strike</H1>"
        "<P><B>Unit:</B> @</P>"
        "<H2>Mission</H2><P>Kestrel flight: cross the line west of the SAM site and destroy the ammunition "
        "bunker.</P>"
        "<H2>Enemy</H2><P>Four tanks guard the bunker and a gunship patrols to the north. The SAM site covers "
        "six kilometres around it; its ring is on the map.</P>"
        "<H2>Route</H2><P>Waypoint 2 crosses the line, waypoint 3 is the target. Return to the pad; it rearms "
        "and refuels you.</P>",
        Cp437("<H1>Opération Frappe</H1>"
              "<P><B>Unité :</B> @</P>"
              "<H2>Mission</H2><P>Patrouille Kestrel : franchissez la ligne à l'ouest du site SAM et détruisez "
              "le dépôt de munitions.</P>"
              "<H2>Ennemi</H2><P>Quatre chars le gardent et un hélicoptère patrouille au nord. Le site SAM couvre "
              "six kilomètres ; son cercle est sur la carte.</P>"
              "<H2>Route</H2><P>Le point 2 franchit la ligne, le point 3 est l'objectif. Retour à la base.</P>"),
        Cp437("<H1>Unternehmen Schlag</H1>"
              "<P><B>Einheit:</B> @</P>"
              "<H2>Auftrag</H2><P>Kestrel-Rotte: Überqueren Sie die Front westlich der FLA-Stellung und "
              "zerstören Sie den Munitionsbunker.</P>"
              "<H2>Feind</H2><P>Vier Panzer bewachen ihn, ein Kampfhubschrauber patrouilliert im Norden. Die "
              "FLA-Stellung deckt sechs Kilometer; ihr Kreis steht auf der Karte.</P>"
              "<H2>Route</H2><P>Wegpunkt 2 überquert die Front, Wegpunkt 3 ist das Ziel. Rückkehr zum "
              "Landeplatz.</P>"),
    };
    return m;
}

const std::string& LessonFlowSource() {
    static const std::string source = kLessonFlowSource;
    return source;
}

MissionDesc LessonMission() {
    MissionDesc m;
    Theatre(m);   // the pad, and the front line far enough north that the range is friendly ground
    // A lesson starts in the cockpit view with the panel: the instructions
    // centred on the screen then lie below the helmet's window.
    m.displayFlag = 1;
    m.flow = AssembledFlow(LessonFlowSource(), "the lessons");
    for (const char* chunk : {"PLYA", "PLYL"}) m.objects.push_back(Player(chunk, DemoProgramBank{}));
    // Two old trucks on the range north of the pad, to shoot at.
    for (int i = 0; i < kRangeTargets; ++i) {
        ObjectDesc o = Bunker();
        o.type = kRangeTargetType;
        o.position = At(kPadX - 150 + 300 * i, kPadY + 1500);
        o.damage = kTankDamage;
        o.appearance = kTruckLook;
        o.tail = Tail(SIDE_ENEMY, i == 0 ? "Target 1" : "Target 2", kRangeGroup, kFirstRangeId + i, kRangeScore);
        m.objects.push_back(o);
    }
    m.briefings = {
        "<H1>Lesson 1</H1><P>Lift off from the pad, hover, and land again. Two targets stand on the range to "
        "the north.</P>",
        Cp437("<H1>Leçon 1</H1><P>Décollez, tenez le vol stationnaire et reposez-vous. Deux cibles se trouvent "
              "au nord.</P>"),
        Cp437("<H1>Lektion 1</H1><P>Abheben, schweben und wieder landen. Zwei Ziele stehen nördlich auf dem "
              "Schießplatz.</P>"),
    };
    return m;
}

namespace {

// The ambushers come in low from the north-west and the north-east, 3 km out.
constexpr int32_t kAmbushHeight = 60 * kMetre;
constexpr Fixed kAmbushJetArrival = 40 << 16;
constexpr Fixed kSecondGunshipArrival = 75 << 16;

}  // namespace

const char* AmbushMissionFile() { return "CAMP002.IFF"; }

MissionDesc AmbushMission() {
    const DemoProgramBank bank = AmbushPrograms();
    MissionDesc m;
    Theatre(m);
    m.wind = {kWindEast, 0, 0};
    m.skyPalette = 1;
    m.flow = AssembledFlow(AmbushFlowSource(), "CAMP002");
    m.prog = bank.bytes;
    // The basic model's one-MFD cockpit: the radar-warning scope shows the
    // gunships and the jet as they come.
    for (const char* chunk : {"PLYA", "PLYL"}) {
        m.objects.push_back(Player(chunk, bank));
        m.objects.back().cockpit = kPlayerCockpitOne;
    }
    static const char* const kNames[2] = {"Viper 1", "Viper 2"};
    static const int32_t kStart[2][2] = {{-600, 3000}, {700, 3300}};
    for (int i = 0; i < 2; ++i) {
        ObjectDesc o = Gunship(bank);
        o.position = At(kPadX + kStart[i][0], kPadY + kStart[i][1], kAmbushHeight);
        o.headingDeg = Degrees(i == 0 ? 165 : 197);
        o.moveA = ProgramOffset(bank, "AMBUSH");
        o.route = {o.position, At(kPadX, kPadY, kAmbushHeight)};
        o.tail = Tail(SIDE_ENEMY, kNames[i], kAmbushGunshipGroup, kGunshipId + i, kGunshipScore);
        if (i == 1) o.tail.creationTime = kSecondGunshipArrival;
        m.objects.push_back(o);
    }
    // The jet runs in over the pad from the north.
    ObjectDesc jet = Jet();
    jet.position = At(kPadX, kPadY + 15000, 150 * kMetre);
    jet.tail.creationTime = kAmbushJetArrival;
    m.objects.push_back(jet);
    m.imsnName = "AMBUSH";
    m.imsn = {Waypoint(0, kPadX, kPadY, "PAD"), Waypoint(0, kPadX, kPadY + 3000, "NORTH"),
              Waypoint(0, kPadX, kPadY, "HOME")};
    m.briefings = {
        "<H1>Ambush</H1>"
        "<P><B>Unit:</B> @</P>"
        "<H2>Situation</H2><P>Two enemy gunships are inbound to the landing zone, low, from the north; a "
        "ground-attack jet follows them in.</P>"
        "<H2>Mission</H2><P>Get airborne, destroy both gunships and land back on the pad. Stay on the pad and "
        "they will destroy you there.</P>",
        Cp437("<H1>Embuscade</H1>"
              "<P><B>Unité :</B> @</P>"
              "<H2>Situation</H2><P>Deux hélicoptères ennemis arrivent sur la zone d'atterrissage, à basse "
              "altitude, par le nord ; un avion d'attaque les suit.</P>"
              "<H2>Mission</H2><P>Décollez, détruisez les deux hélicoptères et reposez-vous sur la plate-forme.</P>"),
        Cp437("<H1>Hinterhalt</H1>"
              "<P><B>Einheit:</B> @</P>"
              "<H2>Lage</H2><P>Zwei feindliche Kampfhubschrauber fliegen tief von Norden auf den Landeplatz zu; "
              "ein Erdkampfflugzeug folgt ihnen.</P>"
              "<H2>Auftrag</H2><P>Starten Sie, zerstören Sie beide Hubschrauber und landen Sie wieder auf dem "
              "Landeplatz.</P>"),
    };
    return m;
}

const std::string& AmbushFlowSource() {
    static const std::string source = kAmbushFlowSource;
    return source;
}

namespace {

// CAMP003's target area, across the line north of the ridge: the SAM site
// and the fuel dump 700 m apart, the tanks round the dump.
constexpr int32_t kNightSamX = 8025, kNightSamY = 14125;
constexpr int32_t kNightDumpX = 8525, kNightDumpY = 13600;
constexpr int32_t kNightTanks = 3;
// The attack leg runs east along the ridge's north slope, between its crest
// and the line, with the SAM site abeam on the left, 2.8 km north of the
// attack position (the route's third waypoint): a kilometre either side of
// it the site is under 3 km off, nearer than the far clip, so the sight
// shows it, and a helicopter hovering at 100 ft is below what the site's
// radar sees over the ridge (its screened radar), while the fire-control
// radar and its Hellfires reach the site and the dump. The site's radar
// sees a helicopter lower while it flies towards or away from the site, but
// the screened radar's lowest height is above 100 ft everywhere on the route
// within its 6 km, also at the turns onto and off the leg (the run-in point
// and the egress point, 5.5 and 5.4 km from the site). The player stops, turns left
// onto the site, and the wingman's place on the right then lies behind the
// line of fire.
constexpr int32_t kNightAttackX = 8025, kNightAttackY = 11325;
constexpr int32_t kNightRunInX = 3500, kNightRunInY = 10950;
constexpr int32_t kNightEgressX = 12025, kNightEgressY = 10500;
// Dusk falls (palette.h: the dusk's levels; the overcast's greying is also
// light turbulence).
constexpr int32_t kSecondsPerDarkerStep = 20;

}  // namespace

const char* NightMissionFile() { return "CAMP003.IFF"; }

MissionDesc NightMission() {
    const DemoProgramBank bank = NightPrograms();
    MissionDesc m;
    Theatre(m);
    m.wind = {kWindEast * 2, 0, 0};
    m.skyPalette = kDuskSky;
    m.fadeLevel1 = kDuskDarkness;
    m.fadeRate1 = kSecondsPerDarkerStep;
    m.fadeTarget1 = kNightDarkness;
    m.fadeLevel2 = m.fadeTarget2 = kOvercast;
    m.flow = AssembledFlow(NightFlowSource(), "CAMP003");
    m.prog = bank.bytes;
    for (const char* chunk : {"PLYA", "PLYL"}) m.objects.push_back(Player(chunk, bank));
    for (const char* chunk : {"WNGA", "WNGL"}) m.objects.push_back(Wingman(chunk));
    ObjectDesc sam = SamSite();
    sam.position = At(kNightSamX, kNightSamY);
    sam.detection = kScreenedSamDetection;
    sam.tail.group += kNightSamGroup - kSamGroup;   // the mission's objective
    m.objects.push_back(sam);
    ObjectDesc dump = Bunker();
    dump.position = At(kNightDumpX, kNightDumpY);
    dump.tail = Tail(SIDE_ENEMY, "Fuel dump", kBunkerGroup, kBunkerId, kBunkerScore);
    m.objects.push_back(dump);
    for (int i = 0; i < kNightTanks; ++i) {
        ObjectDesc o = Tank(i, bank);
        o.position.x += (kNightDumpX - 7000) * kMetre;   // the guard ring moved round the dump
        o.position.y += (kNightDumpY - 13000) * kMetre;
        m.objects.push_back(o);
    }
    m.imsnName = "NIGHT";
    m.imsn = {Waypoint(0, kPadX, kPadY, "PAD"), Waypoint(0, kNightRunInX, kNightRunInY, "IP"),
              Waypoint(0, kNightAttackX, kNightAttackY, "TARGET"),
              Waypoint(0, kNightEgressX, kNightEgressY, "EGRESS"), Waypoint(0, kPadX, kPadY, "HOME")};
    m.briefings = {
        "<H1>Operation Nightfall</H1>"
        "<P><B>Unit:</B> @</P>"
        "<H2>Mission</H2><P>Kestrel flight, radar-equipped: at dusk, under a low overcast, destroy the SAM site "
        "and the fuel dump beside it across the line to the north.</P>"
        "<H2>Enemy</H2><P>Three tanks guard the dump. The SAM site covers six kilometres; its ring is on the "
        "map. It is dark by the time you are there: use the radar and the night vision.</P>"
        "<H2>Route</H2><P>Waypoint 2 is the run-in point; the leg east from it follows the ridge's north slope "
        "on our side of the line with the SAM site on your left. Waypoint 3 is the attack position, 2.8 km south "
        "of the site: hover low there, or anywhere within a kilometre of it, turn onto the site and fire. "
        "Waypoint 4, the egress point on the ridge, takes you home behind it. Return to the pad.</P>",
        Cp437("<H1>Opération Crépuscule</H1>"
              "<P><B>Unité :</B> @</P>"
              "<H2>Mission</H2><P>Patrouille Kestrel, avec radar : au crépuscule, sous un plafond bas, "
              "détruisez le site SAM et le dépôt de carburant au nord.</P>"
              "<H2>Ennemi</H2><P>Trois chars gardent le dépôt. Le site SAM couvre six kilomètres.</P>"),
        Cp437("<H1>Unternehmen Dämmerung</H1>"
              "<P><B>Einheit:</B> @</P>"
              "<H2>Auftrag</H2><P>Kestrel-Rotte mit Radar: Zerstören Sie in der Dämmerung unter tiefer "
              "Wolkendecke die FLA-Stellung und das Treibstofflager im Norden.</P>"
              "<H2>Feind</H2><P>Drei Panzer bewachen das Lager. Die FLA-Stellung deckt sechs Kilometer.</P>"),
    };
    return m;
}

const std::string& NightFlowSource() {
    static const std::string source = kNightFlowSource;
    return source;
}

namespace {

bool WriteImage(const Tree& tree, const char* file, const MissionDesc& m, std::string* error) {
    const std::vector<uint8_t> image = BuildMissionImage(m);
    return tree.Write(DataFile(DataDir::Campaign, file), std::string(image.begin(), image.end()), error);
}

// jetplane.iff: the called-in strike jets, a jet record each under the
// aircraft's name; the strike places it and gives it its side. The first
// two fly the player's side's strikes, the others the enemy's.
bool WriteStrikeJets(const Tree& tree, std::string* error) {
    ChunkImage out;
    struct StrikeJet {
        const char* name;
        int32_t group;
    };
    for (const StrikeJet& jet : {StrikeJet{"A_10", kFriendlyStrikeJetGroup}, StrikeJet{"F_18", kFriendlyStrikeJetGroup},
                                 StrikeJet{"SU25", kEnemyStrikeJetGroup}, StrikeJet{"MG29", kEnemyStrikeJetGroup}}) {
        const char* name = jet.name;
        ObjectDesc o = Jet();
        o.movement = name;
        o.detection = name;
        o.tail = Tail(SIDE_FRIENDLY, name, jet.group, 0, 0);
        ChunkImage record;
        AppendObjectChunk(record, o);
        std::vector<uint8_t> bytes = record.image();
        std::copy(name, name + 4, bytes.begin());
        out.bytes(bytes);
    }
    out.begin("END ").end();
    const std::vector<uint8_t>& image = out.image();
    return tree.Write(DataFile(DataDir::Campaign, "jetplane.iff"), std::string(image.begin(), image.end()), error);
}

bool WriteMission(const Tree& tree, std::string* error) {
    // The lessons (TUT01..) are written with their scripts by the tutorial family.
    return WriteImage(tree, DemoMissionFile(), DemoMission(), error) &&
           WriteImage(tree, AmbushMissionFile(), AmbushMission(), error) &&
           WriteImage(tree, NightMissionFile(), NightMission(), error) &&
           WriteStrikeJets(tree, error);
}

const RegisterFamily kMission("mission", WriteMission);

}  // namespace

}  // namespace mkworld
