// The launcher stand-in's pure part: its options, the control block it hands
// to the program and the words it prints for the result that comes back. No
// file or process work here, so the unit tests can drive every path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "god/cntrl.h"

namespace kn {

// Loadout numbers as the program reads them: 10..19 and 30..39 fly the radar
// variant, the rest the basic model; 19 and below arm the Hellfire stations
// with radar missiles, 20 and above with laser ones. A weapon set 0..9 picks
// the row of the loadout code table.
constexpr int32_t kWeaponSets = 10;
constexpr int32_t kLoadoutCount = 40;
constexpr int32_t kBasicLoadoutBase = 20;   // basic model, laser Hellfires
constexpr int32_t kRadarLoadoutBase = 10;   // radar variant, radar Hellfires

// Mission identifier type bits (bits 12..15) and the rest of the number.
constexpr int32_t kMissionTypeMask = 0xF000;
constexpr int32_t kMissionNumberMask = 0x0FFF;
constexpr int32_t kTypeTutorial = 0x1000;
constexpr int32_t kTypeHistoric = 0x2000;
constexpr int32_t kTypeCampaign = 0x3000;
constexpr int32_t kTypeQuick = 0x5000;
constexpr int32_t kTypeRandom = 0x6000;
constexpr int32_t kDefaultFlightMission = kTypeCampaign | 1;   // CAMP001
constexpr int32_t kDefaultTutorMission = kTypeTutorial | 1;    // TUT01, the first lesson

// The label of the player's icon on the map, at the start of the block.
constexpr const char kPlayerLabel[] = "Player";
constexpr uint32_t kPlayerLabelBytes = 16;   // the division number follows at 0x010

enum class Variant { Basic, Radar };

struct Options {
    bool help = false;
    bool tutor = false;
    std::string tree;                  // empty: the default tree
    std::string missionName;           // --mission as given; empty when absent
    int32_t missionId = kDefaultFlightMission;
    bool passMissionName = false;      // the name goes on the program's command line
    Variant variant = Variant::Basic;
    int32_t loadout = kBasicLoadoutBase;
};

// Parses argv[1..argc-1]. false with a one-line message for a bad option.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// What a --mission value names.
enum class MissionKind {
    File,       // a known mission file name: its identifier, and the name is passed on
    Number,     // a bare identifier: only the identifier
    Other,      // any other name (a recording, an odd file): passed on, identifier unchanged
    Invalid,
};
MissionKind ClassifyMission(const std::string& name, int32_t* id, std::string* error);

// The model a loadout number flies.
Variant LoadoutVariant(int32_t loadout);

// The block the launcher leaves for the program: mission identity, loadouts,
// the control record, no waypoints and no cheats to write back.
void BuildControlBlock(const Options& options, ControlBlock* block);
// The launcher plans the route: the mission file's own (its IMSN points),
// so that a run by identifier (no --mission, a number, a developer word, and
// a recording run later from the same CNTRL.DAT) flies the route a run by
// name reads itself. A mission without one leaves the block as it is.
struct MissionFacts;
void PlanRoute(const MissionFacts& facts, ControlBlock* block);
std::vector<uint8_t> EncodeControlBlock(const ControlBlock& block);

// The base name of the mission file the program will look for in the tree
// ("CAMP002", "NOPE"): the --mission value up to its first dot. Empty when
// the run looks for no mission file by name: no --mission, a bare
// identifier, a recording (".rcd") or a developer word ("memory",
// "memtest"), which fly the mission of the identifier.
std::string MissionFileBase(const Options& options);
// Whether a file of the tree's mission folder is a mission of the program
// (CAMPnnn, HISTnnn or RANDMISN for flight, TUTnn for tutor, any letter
// case, ".iff"), and the name kn shows for it, in capitals without ".iff".
bool MissionFileOf(const std::string& fileName, bool tutor, std::string* shown);

// The base name of the mission file the program reads for the run: the
// named file, or for a run named by identifier (or none) the file the
// program forms from the identifier. Empty for a recording, a developer word
// or a quick mission.
std::string MissionFileRead(const Options& options);
// The base name of the mission file the run flew, by the mission identifier
// the program wrote back into CNTRL.DAT: a mission named by file is that
// file; a run by identifier, a developer word or a recording (whose playback
// takes the identifier from the recording) flies the file the identifier
// names. Empty for a file of the user's own or a quick mission.
std::string MissionFileFlown(const Options& options, int32_t writtenBackId);

// What kn reads of a mission file to tell the player how the mission went:
// whether it is a lesson (a TUTR chunk), its FLOW program, and for each unit
// group the side and the names of the units the file places in it.
constexpr int kSideNone = -1;    // no unit of the file is in the group
constexpr int kSideMixed = 3;    // units of more than one side
struct MissionGroup {
    int side = kSideNone;        // 0 friendly, 1 neutral, 2 enemy
    std::vector<std::string> names;   // in file order, each once
};
struct MissionFacts {
    bool lesson = false;
    bool hasFlow = false;
    std::vector<uint8_t> flow;   // the FLOW chunk whole, header included
    MissionGroup groups[kGroupCount];
    // The first IMSN chunk's route, as the program would read it.
    bool hasRoute = false;
    int routeCount = 0;
    MissionWaypoint route[kMissionWaypointCount] = {};
};
// false with a message when the file does not hold whole chunks; an object
// record that ends early only adds nothing.
bool ReadMissionFacts(const std::vector<uint8_t>& file, MissionFacts* facts, std::string* error);

// How the mission flow judges the counters the program wrote back.
enum class Outcome { Unknown, Complete, Incomplete };
Outcome FlowOutcome(const MissionFacts& facts, const ControlBlock& block);

// The program's name and its arguments after argv[0].
const char* ProgramName(const Options& options);
std::vector<std::string> ProgramArguments(const Options& options);

// The demo tree beside kn's folder: <folder>/../demo, written without "..".
std::string DefaultTree(const std::string& programDirectory);

// The script the demo tree ships for runs nobody watches: flies one minute
// and quits. Its name in the tree's bin folder.
constexpr const char kDefaultScriptName[] = "demo.kin";
// The script a headless run gets when the user gave none: the program runs
// headless when KN_HOST says "headless", or says nothing (or something it
// does not know) and there is no display; a KN_INPUT of the user's own, even
// an empty one, is left alone. Empty when the run keeps its environment.
// Arguments are the environment's values, null when unset. why, when given,
// receives why the run is headless: "no display", or "KN_HOST=headless" when
// a display is named.
std::string DefaultInputScript(const char* knHost, const char* display, const char* waylandDisplay,
                               const char* knInput, const std::string& binDirectory, std::string* why = nullptr);

// The switches that name a file or folder of the user's: kn starts the
// program in the tree's bin folder, so a relative name given from the
// user's own folder is made absolute first.
constexpr const char* kPathSwitches[] = {"KN_INPUT", "KN_TRACE", "KN_AUDIO", "KN_FRAMES", "KN_MONO", "KN_PROFILE"};
// The value as the program must see it: a relative one joined to the folder
// kn was started in; an absolute or empty one (an empty KN_INPUT is the
// user's error, which the program reports) as it is.
std::string PathFromHere(const std::string& value, const std::string& startFolder);

// The text in capitals (ASCII letters only).
std::string Upper(const std::string& s);

// Words for the result.
// A lesson may end anywhere: its kinds 1 and 2 say where, not a rescue.
const char* EndKindName(int32_t kind, bool tutor = false);
const char* ExitCodeMeaning(int code);
// The report's first line: how the run ended, in a player's words, from the
// program's exit code, the end kind written back and the flow's outcome;
// enemyDamage is the damage flag written back (badly damaged by enemy fire).
std::string PlainResult(bool tutor, int exitCode, int32_t endKind, Outcome outcome, bool enemyDamage = false);
// The score, the enemy's losses apart from the player's side's (with the
// units' names when facts has them), then the end kind and result flag.
std::string DescribeResult(const ControlBlock& block, const MissionFacts* facts, bool tutor = false);
// The first value of a result written back that no run writes (an end kind
// past 6, a result or damage flag other than 0 or 1, a count below 0), in
// words ("the end kind is -1479150735, not 0 to 6"); empty when there is none.
std::string ResultDamage(const ControlBlock& block);
std::string Usage();
// Text from outside (a mission name typed, a program's log) as a terminal
// should show it: control bytes and bytes that are no part of UTF-8 as \xNN,
// so that an escape sequence in it is shown, not obeyed.
std::string Printable(const std::string& text);
// What kn says after a status it has no meaning for: the program's error log
// (kestrin.err in bin), written during the run, holds its reason: its text as
// lines to print, or a pointer at the log when it holds nothing new.
std::string ErrorLogNote(const std::string& logPath, bool writtenDuringRun, const std::string& text);

// kn stays to the end of the run whatever becomes of its output: a write past
// the file-size limit fails with its reason, and an output closed under it
// ("| head", a pager quit) or a SIGPIPE sent to it alone does not end it.
void KeepRunningOnOutputSignals();
// The default actions again, for the program kn starts.
void RestoreOutputSignals();

}  // namespace kn
