// The AI program interpreter: the unit programs of the mission's PROG chunk,
// run by the movement components of helicopters, the player and the ground
// objects. A one-accumulator machine of 8-byte instructions (opcode, operand)
// with 26 variables A..Z shared by every program of the mission.
//
// A faulty program (unknown opcode, a jump or call outside the bank, no end,
// a runaway loop, ...) stops that run with a log line that names the program,
// the line and the subroutine; the run returns kAIProgramFault and the caller
// stops running that object's program. The game goes on.
#pragma once

#include <cstdint>

struct WorldObject;
struct MissionProgChunk;

enum AIOpcode : uint32_t {
    CMD_END = 0x0001,
    CMD_STOP = 0x0002,
    CMD_LABEL = 0x0003,
    CMD_CHAIN = 0x0004,
    CMD_CALL = 0x0005,
    CMD_RETURN = 0x0006,
    CMD_LOAD = 0x1001,
    CMD_LOADVAR = 0x1002,
    CMD_STOREVAR = 0x1003,
    CMD_LOADPOS = 0x1004,
    CMD_STOREPOS = 0x1005,
    CMD_ADD = 0x2001,
    CMD_SUB = 0x2002,
    CMD_MUL = 0x2003,
    CMD_DIV = 0x2004,
    CMD_SHL = 0x2005,
    CMD_SHR = 0x2006,
    CMD_NOT = 0x2007,
    CMD_AND = 0x2008,
    CMD_OR = 0x2009,
    CMD_XOR = 0x200A,
    CMD_ADDVAR = 0x200B,
    CMD_SUBVAR = 0x200C,
    CMD_MULVAR = 0x200D,
    CMD_DIVVAR = 0x200E,
    CMD_SHLVAR = 0x200F,
    CMD_SHRVAR = 0x2010,
    CMD_ANDVAR = 0x2011,
    CMD_ORVAR = 0x2012,
    CMD_XORVAR = 0x2013,
    CMD_CMP = 0x3001,
    CMD_CMPVAR = 0x3002,
    CMD_BEQ = 0x4001,
    CMD_BNE = 0x4002,
    CMD_BLT = 0x4003,
    CMD_BGT = 0x4004,
    CMD_BLE = 0x4005,
    CMD_BGE = 0x4006,
    CMD_BRA = 0x4007,
    CMD_BRAACC = 0x4008,
    CMD_GOTOWAYPOINT = 0x5001,
    CMD_GETWAYPOINT = 0x5002,
    CMD_GETDEST = 0x5003,
    CMD_SETDEST = 0x5004,
    CMD_MOVETO = 0x5005,
    CMD_HOLD = 0x5006,
    CMD_FOLLOW = 0x5007,
    CMD_APPROACH = 0x5008,
    CMD_GOTOOBJECT = 0x500A,
    CMD_TARGET = 0x500B,
    CMD_SPEED = 0x500D,
    CMD_ACTIVATE = 0x500E,
    CMD_REMOVE = 0x500F,
    CMD_HOLDFIRE = 0x5010,
    CMD_AIRSTRIKE = 0x5011,
    CMD_ARTILLERY = 0x5012,
    CMD_OBJECTPOS = 0x6001,
    CMD_MYPOS = 0x6002,
    CMD_DISTANCE = 0x6003,
    CMD_ISALIVE = 0x6004,
    CMD_ISACTIVE = 0x6005,
    CMD_PRESSKEY = 0x7001,
    CMD_DUMP = 0x7002,
    CMD_MESSAGE = 0x7003,
    CMD_TIME = 0x7004,
    CMD_RANDOM = 0x7005,
    CMD_SPEECH = 0x7007,
    CMD_EFFECT = 0x7008,
    CMD_GROUNDHEIGHT = 0x7009,
    CMD_MISSION = 0x700A,
    CMD_WHITEOUT = 0x700B,
};

constexpr int32_t kNoAIProgram = -1;
constexpr int32_t kAIProgramFault = -2;

// The 26 variables A..Z.
extern int32_t AIVariables[26];

// Mission set-up, at the PROG chunk: the bank is the chunk's data (kept by
// the set-up), the variables start at 0, the names are "NONE".
void LoadAIPrograms(const MissionProgChunk* chunk);

// Runs the program at the byte offset for the object: -1 at once for the
// offset -1, 1 when the run ended, kAIProgramFault when the program is faulty
// (logged; the caller should not run it again).
int32_t RunAIProgram(int32_t offset, WorldObject* self);

// Where AI faults are reported; MissionLog when none is set (tests).
using AILogSinkFn = void (*)(const char* text);
extern AILogSinkFn AILogSink;
