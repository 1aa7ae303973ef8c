/*
 * Interprets small programs stored in a mission chunk, each run on behalf of one world object. A
 * program is a 16-byte name followed by 8-byte instructions, an opcode word and an operand word.
 * LoadAIPrograms must supply the chunk first; RunAIProgram then checks the program's extent and
 * fetches instructions one by one, while Execute carries them out on the registers of a Run. The
 * 26 variables outlive a run and are shared by all programs, whereas the registers start at zero
 * each time. The first fault is reported and ends the run.
 */
#include "god/aiprog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/rendpub.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/strikes.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "host/quit.h"
#include "input/keytable.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "objects/objects.h"
#include "platform/gvector.h"
#include "sound/sound.h"
#include "sound/speech.h"

// The variables A to Z, by index 0 to 25. A run does not clear them, so programs can pass values
// to later runs and to other objects; LoadAIPrograms sets them to zero.
int32_t AIVariables[26];
// Receives the text of a fault in place of MissionLog when set.
AILogSinkFn AILogSink = nullptr;

namespace {

constexpr int32_t kNameBytes = 16;
constexpr int32_t kInstructionBytes = 8;
// The name takes 4 words and each instruction 2, so 498 instructions, CMD_END included, are the
// most that fit.
constexpr int32_t kMaxProgramWords = 1000;  // name and instructions, in 4-byte words
constexpr int32_t kMaxSteps = 1000;
constexpr int32_t kCommandCount = 152;
constexpr uint8_t kEnterScanCode = 0x1C;
// A creationTime of this value marks an object that CMD_ACTIVATE can still bring in.
constexpr Fixed kNeverTime = 0x7FFF0000;
constexpr int32_t kApproachOrbitRange = 256000;

// The bank and the names survive from run to run; everything else is the
// run's own.
// The chunk the bank lives in, read afresh at every run: when the set-up
// frees or replaces its copy, no run reads the old one.
const MissionProgChunk* g_chunk = nullptr;
const uint8_t* g_bank = nullptr;
int64_t g_bankSize = 0;

void TakeBank() {
    // The usable size is the chunk's size less 8, so a size of 108 leaves 100 bytes. A missing
    // chunk, missing data or a size under 8 leaves 0, and InBank then refuses every instruction.
    g_bank = g_chunk ? g_chunk->data : nullptr;
    g_bankSize = g_bank && g_chunk->size >= 8 ? static_cast<int64_t>(g_chunk->size) - 8 : 0;
}
// The extra byte keeps a name that fills all 16 characters terminated.
char g_programName[kNameBytes + 1] = "NONE";
// Also the mark of being inside a subroutine: CMD_CALL fills it, CMD_RETURN empties it, and the
// main loop picks its bounds check by its first character.
char g_subroutineName[kNameBytes + 1] = "NONE";

// Registers and position of one run. The positions in the program are byte offsets into g_bank,
// not pointers.
struct Run {
    WorldObject* self;
    int64_t start;  // the program's name
    int64_t end;    // just past its CMD_END
    // The instruction being executed; the main loop moves it on only after Execute returns.
    int64_t ip;
    int64_t returnPoint;  // -1 none
    // Set while ip stands on the name of a chained program rather than on an instruction.
    bool chainPending;
    bool ended;
    bool fault;
    // cmp holds the signed difference left by the last compare, and the branches test it against
    // zero.
    int32_t acc, cmp;
    FixVector pos;
    int32_t steps;
    // 0 means nothing is cached, which works because Lookup turns the ID 0 away first.
    int32_t cachedId;
    WorldObject* cachedObject;
};

void CopyName(char (&to)[kNameBytes + 1], int64_t at) {
    // Clearing first leaves an empty name when the offset is outside the bank and terminates a
    // full one.
    std::memset(to, 0, sizeof to);
    if (at >= 0 && at + kNameBytes <= g_bankSize) std::memcpy(to, g_bank + at, kNameBytes);
}

// The sum is taken in 64 bits, so an offset near the top of the 32-bit range cannot wrap round and
// pass.
bool InBank(int64_t at, int64_t bytes) { return g_bank && at >= 0 && at + bytes <= g_bankSize; }

// Puts the word together from its bytes, lowest first, so neither the alignment of the offset nor
// the host's byte order matters. The caller must have checked the range with InBank.
uint32_t ReadU32(int64_t at) {
    const uint8_t* p = g_bank + at;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Fault(Run* r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Fault(Run* r, const char* format, ...) {
    // Only the first fault is reported; later ones in the same run are dropped.
    if (r->fault) return;
    r->fault = true;
    char what[96];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(what, sizeof what, format, ap);
    va_end(ap);
    char text[256];
    // Lines count from 1: the name fills two slots, so the first instruction, 16 bytes in, gives
    // 16 / 8 - 1 = 1. Inside a subroutine the count still runs from the start of the calling
    // program.
    const long line = static_cast<long>((r->ip - r->start) / kInstructionBytes - 1);
    int n = std::snprintf(text, sizeof text, "AI: %s\nProgram: %s\nLine: %ld\n", what, g_programName, line);
    // snprintf returns the length it wanted, so n may exceed the buffer; the test keeps the
    // remaining size from going negative.
    if (g_subroutineName[0] && n > 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, "Subroutine: %s\n", g_subroutineName);
    if (AILogSink) AILogSink(text);
    else MissionLog("%s", text);
}

// Steps over the program from its first instruction to just past its first
// CMD_END; -1 when that takes more than 500 slots or leaves the bank.
int64_t ProgramEnd(Run* r, int64_t start) {
    int64_t scan = start + kNameBytes;
    for (;;) {
        if (!InBank(scan, kInstructionBytes)) {
            Fault(r, "Program has strayed out of bounds");
            return -1;
        }
        const uint32_t opcode = ReadU32(scan);
        scan += kInstructionBytes;
        // Checked after the step, so the instruction just read counts: the 499th brings the total
        // to 1002 words and faults, even if it is CMD_END.
        if ((scan - start) / 4 > kMaxProgramWords) {
            Fault(r, "Program has no CMD_END or is greater than 500 lines");
            return -1;
        }
        if (opcode == CMD_END) return scan;
    }
}

// The instruction after the first CMD_LABEL of the label in the program the
// run is in; -1 when there is none before its first CMD_END.
int64_t FindAILabel(int64_t start, int32_t label) {
    // The search starts at the top of the program, so branches can go backwards as well as
    // forwards, and of two equal labels the first wins.
    for (int64_t at = start + kNameBytes; InBank(at, kInstructionBytes); at += kInstructionBytes) {
        const uint32_t opcode = ReadU32(at);
        if (opcode == CMD_LABEL && static_cast<int32_t>(ReadU32(at + 4)) == label) return at + kInstructionBytes;
        if (opcode == CMD_END) break;
    }
    return -1;
}

// On a bad index the fault is already raised; callers just skip the access and let the main loop
// end the run.
bool CheckVariable(Run* r, int32_t index) {
    if (index >= 0 && index < 26) return true;
    Fault(r, "Invalid variable index %d", index);
    return false;
}

// Gives a pointer into the run's own pos, so one helper serves both load and store; null means a
// fault was raised.
int32_t* PosComponent(Run* r, int32_t index) {
    switch (index) {
        case 0: return &r->pos.x;
        case 1: return &r->pos.y;
        case 2: return &r->pos.z;
        default:
            Fault(r, "Invalid pos index %d", index);
            return nullptr;
    }
}

WorldObject* Lookup(Run* r, int32_t id) {
    if (id == 0) return nullptr;  // no object carries the ID 0
    // Remembers the last ID for the length of the run, so repeated instructions on one object
    // search once. A search that found nothing is remembered too.
    if (id != r->cachedId) {
        r->cachedId = id;
        r->cachedObject = FindObjectById(id);
    }
    return r->cachedObject;
}

bool Usable(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

// Keeps the low 32 bits, so arithmetic done in 64 bits wraps without signed overflow: 2147483647 +
// 1 becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool Divide(Run* r, int32_t divisor) {
    if (divisor == 0) {
        Fault(r, "Division by zero");
        return false;
    }
    // The 64-bit division lets -2147483648 / -1 wrap back to -2147483648 instead of overflowing.
    // Quotients are cut toward zero: -7 / 2 is -3.
    r->acc = Wrap(static_cast<int64_t>(r->acc) / divisor);
    return true;
}

// Only the low five bits of the count are used, so a shift by 33 is a shift by 1. The left shift
// goes through unsigned, as the value may be negative; the right shift keeps the sign, so -8 by 1
// gives -4.
int32_t ShiftLeft(int32_t v, int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << (n & 31)); }
int32_t ShiftRight(int32_t v, int32_t n) { return v >> (n & 31); }

void SetDestination(WorldObject* self, FixVector p) { Object_SetDestination(self, p.x, p.y, p.z); }

// The register dump or a message, shown until the player presses Enter.
void ModalText(const char* text) {
    SoundPauseAll();
    GreyPalette();
    // Enter's press or release: a tap may be over before the wait looks.
    while ((ModalKeyMessage(0, text, 2) & 0x7F) != kEnterScanCode) {
        if (QuitFlag || host::QuitRequested()) break;  // a closed window ends the wait
    }
    // The quit case leaves the loop by break, so the palette and the sounds are restored on that
    // path too.
    RestorePalette();
    SoundResumeAll();
}

void Dump(const Run* r) {
    char text[1024];
    int n = std::snprintf(text, sizeof text, "acc= %d  pos= (%d,%d,%d)  cmp= %d^", r->acc, r->pos.x, r->pos.y,
                          r->pos.z, r->cmp);
    for (int i = 0; i < 26 && n > 0 && n < static_cast<int>(sizeof text); ++i) {
        n += std::snprintf(text + n, sizeof text - n, "%c= %d  ", 'A' + i, AIVariables[i]);
        // The break mark follows indices 5, 10, 15, 20 and 25, so the first group holds six
        // variables, A to F, and the others five.
        if (i % 5 == 0 && i != 0 && n < static_cast<int>(sizeof text)) n += std::snprintf(text + n, sizeof text - n, "^");
    }
    ModalText(text);
}

// Does not end the program: the run goes on with the next instruction after the fades, first to
// white and then to black.
void Whiteout() {
    MissionEndFlag = 1;
    WorldObject* player = &ObjectList[0];
    for (int effect : {6, 5, 4, 3}) {
        SoundPlay(effect, player, player->position.x, player->position.y, player->position.z);
        SoundUpdate();
    }
    uint8_t white[768], black[768];
    std::memset(white, 63, sizeof white);
    std::memset(black, 0, sizeof black);
    WindowFadeColours(Graphics.window, white, 100);
    WindowFadeColours(Graphics.window, black, 50);
}

// Executes one instruction; returns true when it asks for a branch to the
// operand's label.
bool Execute(Run* r, uint32_t opcode, int32_t operand) {
    WorldObject* self = r->self;
    // After an instruction that does not branch, the main loop adds 8 to ip. The cases that move
    // ip therefore aim 8 bytes short of where the run is to continue.
    switch (opcode) {
        case CMD_END:
        case CMD_STOP:
            // The main loop sees this before the next fetch. It ends the whole run, also from
            // within a subroutine. Only CMD_END closes the program for ProgramEnd, so CMD_STOP can
            // stand in the middle.
            r->ended = true;
            return false;
        case CMD_LABEL:
            return false;
        case CMD_CHAIN: {
            // The operand is a byte offset into the bank, cut to a multiple of 4: 1030 becomes
            // 1028.
            const int64_t to = operand / 4 * 4;
            if (!InBank(to, kNameBytes + kInstructionBytes)) {
                Fault(r, "Program has strayed out of bounds");
                return false;
            }
            // The chained program gets its own bounds and labels.
            const int64_t end = ProgramEnd(r, to);
            // ProgramEnd has raised the fault already. It runs before start changes, so the report
            // still names the program and line that asked for the chain.
            if (end < 0) return false;
            r->start = to;
            r->end = end;
            // The loop's step lands on the new name, where chainPending has it copied and skipped.
            // Registers and step count carry over, so programs that chain to each other in a
            // circle still reach the step limit.
            r->ip = to - kInstructionBytes;
            r->chainPending = true;
            return false;
        }
        case CMD_CALL: {
            // There is a single return slot, so a second call would overwrite the first one's way
            // back.
            if (r->returnPoint >= 0) {
                Fault(r, "Can't nest CMD_CALL's");
                return false;
            }
            const int64_t to = operand / 4 * 4;
            if (!InBank(to, kNameBytes + kInstructionBytes)) {
                Fault(r, "Program has strayed out of bounds");
                return false;
            }
            // Holds the CMD_CALL itself; after CMD_RETURN the loop's step moves on to the
            // instruction behind it.
            r->returnPoint = r->ip;
            CopyName(g_subroutineName, to);
            // For a subroutine at 400 this is 408, and the loop's step makes it 416, just past the
            // name. start is left alone, so labels are still looked up in the calling program.
            r->ip = to + kNameBytes - kInstructionBytes;
            return false;
        }
        case CMD_RETURN:
            if (r->returnPoint < 0) {
                Fault(r, "CMD_RETURN without CMD_CALL");
                return false;
            }
            r->ip = r->returnPoint;
            r->returnPoint = -1;
            // Emptying the name puts the run back under the bounds of its own program.
            g_subroutineName[0] = 0;
            return false;

        case CMD_LOAD: r->acc = operand; return false;
        case CMD_LOADVAR: if (CheckVariable(r, operand)) r->acc = AIVariables[operand]; return false;
        case CMD_STOREVAR: if (CheckVariable(r, operand)) AIVariables[operand] = r->acc; return false;
        case CMD_LOADPOS: if (int32_t* c = PosComponent(r, operand)) r->acc = *c; return false;
        case CMD_STOREPOS: if (int32_t* c = PosComponent(r, operand)) *c = r->acc; return false;

        case CMD_ADD: r->acc = Wrap(static_cast<int64_t>(r->acc) + operand); return false;
        case CMD_SUB: r->acc = Wrap(static_cast<int64_t>(r->acc) - operand); return false;
        case CMD_MUL: r->acc = Wrap(static_cast<int64_t>(r->acc) * operand); return false;
        case CMD_DIV: Divide(r, operand); return false;
        case CMD_SHL: r->acc = ShiftLeft(r->acc, operand); return false;
        case CMD_SHR: r->acc = ShiftRight(r->acc, operand); return false;
        case CMD_NOT: r->acc = ~r->acc; return false;
        case CMD_AND: r->acc &= operand; return false;
        case CMD_OR: r->acc |= operand; return false;
        case CMD_XOR: r->acc ^= operand; return false;
        case CMD_ADDVAR: case CMD_SUBVAR: case CMD_MULVAR: case CMD_DIVVAR: case CMD_SHLVAR:
        case CMD_SHRVAR: case CMD_ANDVAR: case CMD_ORVAR: case CMD_XORVAR: {
            // One check serves all nine operations; a bad index leaves acc as it was.
            if (!CheckVariable(r, operand)) return false;
            const int32_t v = AIVariables[operand];
            switch (opcode) {
                case CMD_ADDVAR: r->acc = Wrap(static_cast<int64_t>(r->acc) + v); break;
                case CMD_SUBVAR: r->acc = Wrap(static_cast<int64_t>(r->acc) - v); break;
                case CMD_MULVAR: r->acc = Wrap(static_cast<int64_t>(r->acc) * v); break;
                case CMD_DIVVAR: Divide(r, v); break;
                case CMD_SHLVAR: r->acc = ShiftLeft(r->acc, v); break;
                case CMD_SHRVAR: r->acc = ShiftRight(r->acc, v); break;
                case CMD_ANDVAR: r->acc &= v; break;
                case CMD_ORVAR: r->acc |= v; break;
                default: r->acc ^= v; break;
            }
            return false;
        }
        // Branches after this read the wrapped difference: acc 5 against operand 7 leaves -2, so
        // CMD_BLT, CMD_BLE and CMD_BNE are taken.
        case CMD_CMP: r->cmp = Wrap(static_cast<int64_t>(r->acc) - operand); return false;
        case CMD_CMPVAR:
            if (CheckVariable(r, operand)) r->cmp = Wrap(static_cast<int64_t>(r->acc) - AIVariables[operand]);
            return false;

        case CMD_BEQ: return r->cmp == 0;
        case CMD_BNE: return r->cmp != 0;
        case CMD_BLT: return r->cmp < 0;
        case CMD_BGT: return r->cmp > 0;
        case CMD_BLE: return r->cmp <= 0;
        case CMD_BGE: return r->cmp >= 0;
        case CMD_BRA: return true;
        case CMD_BRAACC: return true;  // the label is acc's; the caller takes it

        case CMD_GOTOWAYPOINT: Object_GotoWaypoint(self, operand); return false;
        case CMD_GETWAYPOINT: r->acc = Object_GetWaypoint(self); return false;
        case CMD_GETDEST: r->pos = Object_GetDestination(self); return false;
        case CMD_SETDEST:
        case CMD_MOVETO:
            SetDestination(self, r->pos);
            Object_SetMoveMode(self, 0);
            r->acc = -1;
            return false;
        case CMD_HOLD: Object_SetMoveMode(self, 3); return false;
        case CMD_APPROACH:
            SetDestination(self, r->pos);
            // The distance ignores height, and the limit is exclusive: at exactly 256000 the mode
            // is 0.
            Object_SetMoveMode(self, VecDistance2D(self->position, r->pos) < kApproachOrbitRange ? 2 : 0);
            r->acc = -1;
            return false;
        case CMD_MYPOS: r->pos = self->position; return false;
        case CMD_DISTANCE: r->acc = VecDistance2D(self->position, r->pos); return false;
        case CMD_SPEED: Object_SetSpeed(self, operand); return false;
        case CMD_HOLDFIRE: Object_SetHoldFire(self); return false;
        case CMD_OBJECTPOS:
            // Lookup alone decides here, without Usable, so a dead object that is still found
            // gives its position.
            if (WorldObject* o = Lookup(r, operand)) {
                r->acc = 1;
                r->pos = o->position;
            } else {
                r->acc = -1;
            }
            return false;
        case CMD_ISALIVE: {
            const WorldObject* o = Lookup(r, operand);
            // Three answers: -1 for an ID that is not found, 1 for a dormant or active object, and
            // 0 for one that is found but free or in some other state.
            r->acc = !o ? -1
                        : (o->kind != KIND_FREE && (o->state == STATE_DORMANT || o->state == STATE_ACTIVE ||
                                                    o->state == STATE_ACTIVE_KIND))
                              ? 1
                              : 0;
            return false;
        }
        case CMD_ISACTIVE: {
            const WorldObject* o = Lookup(r, operand);
            // Narrower than CMD_ISALIVE: STATE_ACTIVE_KIND and STATE_DORMANT give 0 here.
            r->acc = !o ? -1 : o->state == STATE_ACTIVE ? 1 : 0;
            return false;
        }

        case CMD_FOLLOW: case CMD_GOTOOBJECT: case CMD_TARGET: case CMD_ACTIVATE:
        case CMD_REMOVE: case CMD_AIRSTRIKE: case CMD_ARTILLERY: {
            WorldObject* o = Lookup(r, operand);
            // These seven share one test of the target; on failure only acc changes. CMD_FOLLOW
            // and CMD_GOTOOBJECT leave -1 on success as well, so acc tells a program nothing about
            // them.
            if (!Usable(o)) {
                r->acc = -1;
                return false;
            }
            switch (opcode) {
                case CMD_FOLLOW: {
                    if (self->kind == KIND_HELI && o->kind == KIND_HELI) {
                        helimcon_JoinFormation(self, o);
                        Object_SetMoveMode(self, 1);
                    } else if (self->kind == KIND_MGOB && o->kind == KIND_MGOB) {
                        mgobmcon_SetLeader(self, o);
                        Object_SetMoveMode(self, 0);
                    } else {
                        Object_SetMoveMode(self, 0);
                    }
                    r->acc = -1;
                    // pos comes in as an offset relative to the leader's heading and goes out as
                    // the destination, so a program must load the offset again before the next
                    // CMD_FOLLOW.
                    r->pos = VecAdd(o->position, VecRotateXY(r->pos, o->orientation.heading));
                    // Turns z into height above the ground, which must be looked up at the final x
                    // and y: z 9000 over ground at 1000 gives 8000.
                    r->pos.z -= GetGroundHeight(r->pos.x, r->pos.y);
                    SetDestination(self, r->pos);
                    break;
                }
                case CMD_GOTOOBJECT:
                    r->pos = o->position;
                    r->pos.z -= GetGroundHeight(r->pos.x, r->pos.y);
                    SetDestination(self, r->pos);
                    Object_SetMoveMode(self, 0);
                    r->acc = -1;
                    break;
                case CMD_TARGET:
                    r->acc = 1;
                    Object_SetTarget(self, o);
                    break;
                case CMD_ACTIVATE:
                    // Works once per object: the time is then no longer kNeverTime, and a second
                    // CMD_ACTIVATE answers -1.
                    if (o->creationTime == kNeverTime) {
                        o->creationTime = GameTime;
                        r->acc = 1;
                    } else {
                        r->acc = -1;
                    }
                    break;
                case CMD_REMOVE:
                    r->acc = 1;
                    DeleteObject(o);
                    o->quietRemoval = 1;
                    break;
                case CMD_AIRSTRIKE:
                    r->acc = 1;
                    RequestAirStrike(o, o->side);
                    break;
                default:
                    r->acc = 1;
                    RequestArtilleryStrike(o, o->side);
                    break;
            }
            return false;
        }

        case CMD_PRESSKEY: {
            // The command comes from the low byte of acc, not from the operand: 0x198 becomes
            // 0x98, which is 152 and one too high. That is logged but does not stop the program.
            const int32_t command = r->acc & 0xFF;
            // The key table has 152 commands; a higher number presses nothing.
            if (command < kCommandCount) PressKeyCommand(command);
            else MissionLog("AI program %s pressed command %d, which does not exist", g_programName, command);
            return false;
        }
        case CMD_DUMP: Dump(r); return false;
        case CMD_MESSAGE: {
            char text[5];
            const uint32_t v = static_cast<uint32_t>(operand);
            // The operand carries up to four characters, lowest byte first: 0x4B4F shows "OK", as
            // the zero bytes above end the text.
            for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(v >> (8 * i));
            text[4] = 0;
            ModalText(text);
            ClearKeyBuffer();
            return false;
        }
        case CMD_TIME: r->acc = GameTime >> 16; return false;
        case CMD_RANDOM: {
            const int32_t raw = DebugRandom(0, __FILE__, __LINE__);
            // Scales to a percentage, rounded down: 16384 gives 50, 32766 gives 99, and 100 takes
            // the full 32767.
            r->acc = raw * 100 / 32767;
            return false;
        }
        case CMD_SPEECH: {
            char name[16];
            // Three digits with leading zeros: operand 7 asks for "msnsp007".
            std::snprintf(name, sizeof name, "msnsp%03d", operand);
            SpeechPlayDefault(name);
            return false;
        }
        case CMD_EFFECT: SpawnBitmap(r->acc & 0xFF, r->pos.x, r->pos.y, r->pos.z, 0x100000, 1, 0); return false;
        case CMD_GROUNDHEIGHT: r->acc = RendPub_GetTerrainHeight(r->pos.x, r->pos.y); return false;
        case CMD_MISSION:
            r->acc = (gControlBlock.altMissionSwitch ? gControlBlock.altMission : gControlBlock.missionId) & 0xFF;
            return false;
        case CMD_WHITEOUT: Whiteout(); return false;

        // Accepted without effect, like the range 0xE001 to 0xE032 below; they still count as
        // steps. Any other unknown opcode is a fault.
        case 0x5009: case 0x500C: case 0x7006:
            return false;
        default:
            if (opcode >= 0xE001 && opcode <= 0xE032) return false;
            Fault(r, "Invalid opcode 0x%X", opcode);
            return false;
    }
}

}  // namespace

void LoadAIPrograms(const MissionProgChunk* chunk) {
    std::memset(AIVariables, 0, sizeof AIVariables);
    // Keeps the pointer and copies nothing, so the chunk must stay valid until another call
    // replaces it. Null is accepted, and later runs then fault.
    g_chunk = chunk;
    TakeBank();
    std::snprintf(g_programName, sizeof g_programName, "NONE");
    std::snprintf(g_subroutineName, sizeof g_subroutineName, "NONE");
}

// Returns -1 when there is no program to run, 1 when it ran to its end and kAIProgramFault after a
// fault.
int32_t RunAIProgram(int32_t offset, WorldObject* self) {
    if (offset == kNoAIProgram) return -1;
    TakeBank();
    Run r{};
    r.self = self;
    r.start = offset;
    r.ip = offset + kNameBytes;
    // The zero left by the initialiser would be a valid offset, so "no return point" has to be set
    // by hand.
    r.returnPoint = -1;
    g_subroutineName[0] = 0;
    if (!self || !InBank(offset, kNameBytes + kInstructionBytes)) {
        // The name cannot be relied on here, so the report shows the offset in its place.
        std::snprintf(g_programName, sizeof g_programName, "%d", offset);
        Fault(&r, g_bank ? "Program has strayed out of bounds" : "No AI programs in this mission");
        return kAIProgramFault;
    }
    CopyName(g_programName, offset);
    r.end = ProgramEnd(&r, offset);
    if (r.fault) return kAIProgramFault;

    for (;;) {
        if (r.ended) return 1;
        if (r.chainPending) {
            // ip is on the chained program's name here. The name is not an instruction, so
            // skipping it costs no step.
            CopyName(g_programName, r.ip);
            r.chainPending = false;
            r.ip += kNameBytes;
        }
        // A subroutine is not held to the caller's extent, but nothing
        // leaves the bank.
        const bool outside = g_subroutineName[0] ? !InBank(r.ip, kInstructionBytes)
                                                 : r.ip < r.start + kNameBytes || r.ip >= r.end;
        // Tested before each fetch, which is what allows ReadU32 to go unchecked below.
        if (outside) {
            Fault(&r, "Program has strayed out of bounds");
            return kAIProgramFault;
        }
        const uint32_t opcode = ReadU32(r.ip);
        const int32_t operand = static_cast<int32_t>(ReadU32(r.ip + 4));
        const bool branch = Execute(&r, opcode, operand);
        if (r.fault) return kAIProgramFault;
        // The count comes before ended is looked at, so CMD_END or CMD_STOP must be among the
        // first 1000 instructions; as the 1001st it still gives a fault.
        if (++r.steps > kMaxSteps) {
            Fault(&r, "Possible infinite loop");
            return kAIProgramFault;
        }
        if (branch) {
            const int32_t label = opcode == CMD_BRAACC ? r.acc : operand;
            // A missing label is found only when the branch is taken; one that is never taken goes
            // unnoticed.
            const int64_t to = FindAILabel(r.start, label);
            if (to < 0) {
                char text[5];
                for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(static_cast<uint32_t>(label) >> (8 * i));
                text[4] = 0;
                Fault(&r, "Invalid branch label '%s'", text);
                return kAIProgramFault;
            }
            // FindAILabel has already stepped past the label, so nothing is added here.
            r.ip = to;
        } else {
            r.ip += kInstructionBytes;
        }
    }
}
