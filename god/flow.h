// The mission flow: every frame the mission's FLOW program is run over the
// group counters. It decides whether the mission is complete, its success
// rank and the points of this evaluation (GS), adds to the mission score and
// keeps counters up to date.
//
// A FLOW chunk is a run of command groups of little-endian 16-bit words:
//   group (0..31), first command word [val [hi]], further commands, tail.
// Command word: bits 0..3 condition, 4..7 always 0xF, 8..10 operation,
// 11 selects K + X + M, 12 a second operand follows, 13 selects M, 14 S.
// Positions count bytes from the chunk header, so the first group is at 8.
//
// A malformed program stops the program with an assertion (fatal 108) naming
// "god\mflow.c"; nothing is read beyond the chunk and no counter outside the
// 32 groups is touched.
#pragma once

#include <cstdint>

#include "god/cntrl.h"
#include "platform/iffpc.h"

// ---------------------------------------------------------------- command word
constexpr uint16_t FLOW_CONDITION_MASK = 0x000F;
constexpr uint16_t FG_ID_MASK = 0x00F0;
constexpr uint16_t FG_ID = 0x00F0;
constexpr uint16_t FLOW_OP_MASK = 0x0700;
constexpr int FLOW_OP_SHIFT = 8;
constexpr uint16_t FLOW_SELECT_KXM = 0x0800;
constexpr uint16_t FLOW_SECOND_OPERAND = 0x1000;
constexpr uint16_t FLOW_SELECT_M = 0x2000;
constexpr uint16_t FLOW_SELECT_S = 0x4000;

// Condition codes.
enum : uint16_t {
    _EQ = 0,
    _NE = 1,
    _LT = 2,
    _GT = 3,
    _LE = 4,
    _GE = 5,
    _IN = 6,
    _OUT = 7,
    _ANY = 8,
    _END = 9,
    _SET = 10,
    _EQ_ENDFLAG = 12,
    _EQ_CTRLWORD = 13,
};

// Operations.
enum : uint16_t {
    OP_SCORE = 0,
    OP_UPKEEP = 1,
    OP_OBJECTIVE = 2,
    OP_RANK = 3,
    OP_TEST = 4,
    OP_GROUPSCORE = 5,
};

// Success ranks; the evaluation starts at RANK_SPLUS and can only lower it.
enum : int32_t { RANK_FPLUS = 0, RANK_F = 1, RANK_S = 2, RANK_SPLUS = 3 };

// ---------------------------------------------------------------- evaluation
// Runs the whole program under the cursor (passed by value, read from its
// data pointer) over the FLOWDAT block and the counters of the control block
// (K, S, M, X and the words at 0xEC0 and 0xEC4). Returns 1.
int32_t EvaluateMissionFlow(ControlRecord* block, ControlBlock* control, IffChunk cursor);

// The same evaluation for a reader outside the game (the launcher reading a
// finished mission's result): a malformed program gives false instead of
// stopping the process.
bool EvaluateMissionFlowReported(ControlRecord* block, ControlBlock* control, IffChunk cursor);

// Reads one command word and its operands at the cursor, counting the bytes
// into byteCount; checks the FG_ID and operation bits. val and hi are 0 for
// an _END command.
void FlowReadCommand(IffChunk* cursor, uint32_t* byteCount, uint16_t* command, int16_t* val,
                     int16_t* hi, int32_t commandsParsed);

// The location of the value that the command tests on the group. Sums are
// formed into *scratch (a 16-bit value) and its address returned; M, S, GS and
// the control words are returned themselves, so that an upkeep can write
// them. More than one selection bit is an assertion.
int32_t* FlowSelectCounter(ControlRecord* block, ControlBlock* control, uint16_t command,
                           int32_t group, int32_t* scratch, int32_t commandsParsed);

// 1 when the command's condition holds for the low 16 bits of *value.
int32_t FlowTestCondition(uint16_t command, int16_t val, int16_t hi, const int32_t* value,
                          int32_t commandsParsed);

// The score base that OP_GROUPSCORE adds to GS: scoreBases[baseIndex], or 0
// when the launcher's index lies outside the 32 bases.
int16_t FlowScoreBase(const ControlRecord* block);

// Debug name of a rank or end value 0..7 ("F+ ", "F  ", "S  ", "S+ ", "RFR",
// "REN", "CAP", "SDN"); "???" for anything else.
const char* FlowRankName(int32_t rank);

// Rows 8 to 11 of the debug console: Complete, SuccessRank, GS with its base.
void FlowDebugRankPrint(const ControlRecord* block);

// ---------------------------------------------------------------- the mission's program
// The kept copy of the mission's FLOW chunk: its identifier, its size with the
// 8-byte header, and the data (size - 8 bytes, allocation "flowchunk.data").
struct MissionFlowProgram {
    char id[4];
    uint32_t size;
    uint8_t* data;
};
extern MissionFlowProgram gMissionFlow;

// The FLOWDAT working block, rebuilt from the control record every frame;
// its Complete and SuccessRank are read by the player's navigation call-outs.
extern ControlRecord gFlowBlock;

// What the mission still asks of the player, as the last frame's evaluation
// of the kept program found it: bit g of required is set for every group with
// a required objective, of groups while that objective is unmet, and
// shortfall[g] says how many more kills of that group it needs (what a GE or
// GT test on the kills asks less what they hold; 1 for any other test). The
// helmet names objectives with it.
struct FlowObjectivesLeft {
    uint32_t required;
    uint32_t groups;
    int32_t shortfall[kGroupCount];
};
extern FlowObjectivesLeft gFlowObjectivesLeft;

// Mission set-up: keep the chunk under the cursor (from its start). When the
// allocation fails no program is kept. A second call replaces the first.
void MissionFlowKeep(const IffChunk* chunk);
// Mission set-up: runs the kept program once on copies of the launcher's
// record, so that a damaged one stops the start with its report (naming the
// file) rather than a flight at its first evaluation.
void MissionFlowCheck();
void MissionFlowFree();
// A cursor at the start of the kept program. Without one its identifier is
// not "FLOW".
IffChunk MissionFlowCursor();
// One frame of the mission timing's flow step: copy the control record into
// gFlowBlock and evaluate the kept program over the control block; without a
// kept program, an empty one.
void MissionFlowEvaluate();
