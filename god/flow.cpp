/*
 * Runs a mission's flow program, a stream of 16-bit words that tests group counters and turns the
 * outcome into score, completion, rank and the objective to pursue. MissionFlowKeep copies the
 * program out of the mission file, MissionFlowCheck tries it on copies of the control data, and
 * MissionFlowEvaluate runs it on the live counters. Both runs go through EvaluateMissionFlow,
 * which decodes one command after another from a cursor passed by value, so the kept program is
 * not consumed. A malformed word either stops with a report or, under gReportOnly, throws back to
 * EvaluateMissionFlowReported. The mode flags, file name and noted objectives are shared globals,
 * so evaluations must not overlap.
 */
#include "god/flow.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/utils.h"

// Owns the heap copy of the program. Its size counts eight header bytes that data does not hold,
// so the payload is size - 8 bytes long.
MissionFlowProgram gMissionFlow;
// Results of the latest MissionFlowEvaluate. MissionFlowCheck works on a local record and leaves
// this one alone.
ControlRecord gFlowBlock;
FlowObjectivesLeft gFlowObjectivesLeft;

namespace {

// Assertion reports name the module and the line of each check.
constexpr const char* kModule = "god\\mflow.c";
// Constants instead of __LINE__, so a report keeps its number when the code around a check moves.
// kLineGroupIndex serves two checks.
constexpr unsigned kLineUnknownCase = 61;
constexpr unsigned kLineFgId = 89;
constexpr unsigned kLineOpCheck = 97;
constexpr unsigned kLineTruncated = 112;
constexpr unsigned kLineSelection = 149;
constexpr unsigned kLineChunkType = 203;
constexpr unsigned kLineGroupIndex = 257;
constexpr unsigned kLineUpkeep = 288;

// Exactly eight characters with no terminating zero, so it must be copied by size and not handled
// as a C string.
constexpr char kSignature[8] = {'F', 'L', 'O', 'W', 'D', 'A', 'T', 'A'};

// Set while a finished mission's result is read back outside the game (the
// launcher): a malformed program then ends that reading, not the process.
bool gReportOnly = false;
struct Malformed {};

// The file the program being run came from, so that its report names it.
char gFlowFile[160] = "";

// Must not return: the default branches that end in FLOW_FAIL have no value to give back. Text
// beyond 399 characters is cut off.
[[noreturn]] __attribute__((format(printf, 2, 3))) void FlowFail(unsigned line, const char* format, ...) {
    char text[400];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The screen names the file, as every stop on a damaged file does.
    AssertFailedOn(gFlowFile[0] ? gFlowFile : nullptr, 0, kModule, line, "the mission flow of %s is damaged: %s",
                   gFlowFile[0] ? gFlowFile : "the mission", text);
}

// Control does not continue past this in either mode, so code after a failed check may rely on the
// check having held. The do/while makes it a single statement, usable under an unbraced if.
#define FLOW_FAIL(line, ...)                                \
    do {                                                    \
        if (gReportOnly) throw Malformed{};                 \
        FlowFail(line, __VA_ARGS__);                        \
    } while (0)

constexpr const char* kRankNames[8] = {"F+ ", "F  ", "S  ", "S+ ", "RFR", "REN", "CAP", "SDN"};

uint16_t Condition(uint16_t command) { return command & FLOW_CONDITION_MASK; }
uint16_t Operation(uint16_t command) { return (command & FLOW_OP_MASK) >> FLOW_OP_SHIFT; }

// Keeps the low 16 bits and reads them as signed: 40000 becomes -25536, and 65537 becomes 1.
int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// Adds through unsigned so that an overflow wraps; overflow of a signed sum would be undefined.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Every word is checked against both the chunk size and the bytes behind the
// cursor before it is read, so a short or lying chunk stops here.
uint16_t ReadWord(IffChunk* c, uint32_t* byteCount, int32_t commandsParsed) {
    // The sum is widened to 64 bits so that a count near the 32-bit limit cannot wrap and pass.
    // Both the count and c->size include the chunk's eight header bytes.
    const bool fitsChunk = static_cast<uint64_t>(*byteCount) + 2 <= c->size;
    const bool fitsBuffer = c->data != nullptr && c->end != nullptr && c->end - c->data >= 2;
    if (!fitsChunk || !fitsBuffer) {
        FLOW_FAIL(kLineTruncated,
                     "FLOW chunk ends inside a command -> position %u\nCommands Parsed: %d",
                     static_cast<unsigned>(*byteCount), static_cast<int>(commandsParsed));
    }
    // Assembled byte by byte, low byte first, so neither the host's byte order nor the alignment
    // of the data matters.
    const uint16_t w = static_cast<uint16_t>(c->data[0] | c->data[1] << 8);
    c->data += 2;
    *byteCount += 2;
    return w;
}

int16_t ReadShort(IffChunk* c, uint32_t* byteCount, int32_t commandsParsed) {
    return static_cast<int16_t>(ReadWord(c, byteCount, commandsParsed));
}

// Where an evaluation notes the unmet required objectives, while the
// mission's own frame step asks for them (static: a stopped evaluation
// leaves nothing pointing into a stack).
FlowObjectivesLeft gNotedObjectives;
bool gNoteObjectives = false;

// The kills still missing for an unmet objective's test on a value of x.
int32_t Shortfall(uint16_t cmd, int16_t val, int16_t x) {
    // A count is worked out only for the plain K + X selection with a _GE or _GT test. With x = 3
    // and val = 5, _GE lacks 2 and _GT lacks 3; other unmet tests report 1.
    const bool kills = (cmd & (FLOW_SELECT_KXM | FLOW_SELECT_M | FLOW_SELECT_S)) == 0;
    int32_t n = 1;
    if (kills && Condition(cmd) == _GE) n = val - x;
    else if (kills && Condition(cmd) == _GT) n = val + 1 - x;
    return n < 1 ? 1 : n;
}

// Slots 29 and 30 are totals derived from slots 0, 1 and 3. They are rebuilt at the start of an
// evaluation, so a value stored there lasts only until the next one, and an upkeep on slot 0 shows
// in them only from the next one.
void Recompute(int32_t* a) {
    a[29] = Add(a[0], a[1]);
    a[30] = Add(Add(a[0], a[1]), a[3]);
}

}  // namespace

int16_t FlowScoreBase(const ControlRecord* block) {
    if (block->baseIndex < 0 || block->baseIndex >= kScoreBaseCount) return 0;
    return block->scoreBases[block->baseIndex];
}

const char* FlowRankName(int32_t rank) {
    if (rank < 0 || rank >= 8) return "???";
    return kRankNames[rank];
}

// Reads one test: a command word, then no operand for _END, otherwise one or two. Without a second
// operand hi repeats val, so _IN with a single operand amounts to equality. The cursor and
// byteCount advance together past what was read.
void FlowReadCommand(IffChunk* cursor, uint32_t* byteCount, uint16_t* command, int16_t* val,
                     int16_t* hi, int32_t commandsParsed) {
    const uint16_t cmd = ReadWord(cursor, byteCount, commandsParsed);
    if ((cmd & FG_ID_MASK) != FG_ID) {
        FLOW_FAIL(kLineFgId, "illegal command (FG_ID check failed) -> cmd = 0x%04X\nCommands Parsed: %d",
                     static_cast<unsigned>(cmd), static_cast<int>(commandsParsed));
    }
    if (Operation(cmd) > OP_GROUPSCORE) {
        FLOW_FAIL(kLineOpCheck,
                     "illegal command (OP_GROUPSCORE check failed) -> cmd = 0x%04X\nCommands Parsed: %d",
                     static_cast<unsigned>(cmd), static_cast<int>(commandsParsed));
    }
    *command = cmd;
    *val = 0;
    *hi = 0;
    if (Condition(cmd) == _END) return;
    *val = ReadShort(cursor, byteCount, commandsParsed);
    *hi = (cmd & FLOW_SECOND_OPERAND) ? ReadShort(cursor, byteCount, commandsParsed) : *val;
}

// Returns a pointer so that the caller can write as well as test. M, S and the score group's
// special cases point at live storage; sums are built in scratch, so a store through them changes
// no counter.
int32_t* FlowSelectCounter(ControlRecord* block, ControlBlock* control, uint16_t command, int32_t group,
                           int32_t* scratch, int32_t commandsParsed) {
    if (group < 0 || group >= kGroupCount) {
        FLOW_FAIL(kLineGroupIndex,
                     "index into Groups array is invalid -> idx = %d (0x%04X)\nCommands Parsed: %d",
                     static_cast<int>(group), static_cast<unsigned>(group) & 0xFFFFu, static_cast<int>(commandsParsed));
    }
    GroupCounters& g = control->counters;
    switch (command & (FLOW_SELECT_KXM | FLOW_SELECT_M | FLOW_SELECT_S)) {
    case 0:
        if (group == kScoreGroup) {
            if (Operation(command) == OP_GROUPSCORE) return &block->GS;
            if (Condition(command) == _EQ_ENDFLAG) return &control->resultFlag;
            if (Condition(command) == _EQ_CTRLWORD) return &control->controlWord;
        }
        *scratch = Low16(Add(g.K[group], g.X[group]));
        return scratch;
    case FLOW_SELECT_KXM:
        *scratch = Low16(Add(Add(g.K[group], g.X[group]), g.M[group]));
        return scratch;
    case FLOW_SELECT_M:
        return &g.M[group];
    case FLOW_SELECT_S:
        return &g.S[group];
    default:
        FLOW_FAIL(kLineSelection,
                     "illegal command (counter selection) -> cmd = 0x%04X\nCommands Parsed: %d",
                     static_cast<unsigned>(command), static_cast<int>(commandsParsed));
    }
}

// Compares only the low 16 bits, as signed numbers, so a counter beyond 32767 tests as negative.
// The _IN bounds are inclusive: 3 and 5 accept 3, 4 and 5.
int32_t FlowTestCondition(uint16_t command, int16_t val, int16_t hi, const int32_t* value, int32_t commandsParsed) {
    const int16_t x = Low16(*value);
    switch (Condition(command)) {
    case _EQ: return x == val;
    case _NE: return x != val;
    case _LT: return x < val;
    case _GT: return x > val;
    case _LE: return x <= val;
    case _GE: return x >= val;
    case _IN: return val <= x && x <= hi;
    case _OUT: return x < val || x > hi;
    case _ANY: return (x & val) != 0;
    case _END: return 1;
    case _EQ_ENDFLAG: return x == val;
    case _EQ_CTRLWORD: return x == val;
    default:
        FLOW_FAIL(kLineUnknownCase,
                     "illegal command (Unknown Case) -> cmd = 0x%04X\nCommands Parsed: %d",
                     static_cast<unsigned>(command), static_cast<int>(commandsParsed));
    }
}

int32_t EvaluateMissionFlow(ControlRecord* block, ControlBlock* control, IffChunk cursor) {
    // Copied before the first check can fail, so that the report names the right file. The
    // cursor's name may lie in gKeptFlowFile, which is why that buffer is separate from this one.
    std::snprintf(gFlowFile, sizeof gFlowFile, "%s", cursor.file ? cursor.file : "");
    if (std::memcmp(cursor.id, "FLOW", 4) != 0) FLOW_FAIL(kLineChunkType, "Illegal Chunk Type");

    // The objective position handed in marks an objective to pass over. If no other unmet
    // objective qualifies, this position stays in the record with an objectiveValue of 0.
    const int32_t excluded = Low16(block->objectivePosition);
    std::memcpy(block->signature, kSignature, sizeof kSignature);
    std::memcpy(block->trailer, kSignature, sizeof kSignature);
    block->objectivePosition = excluded;
    block->Complete = 1;
    block->objectiveValue = 0;
    block->GS = 0;
    // Rank commands can only lower this, since they take the minimum.
    block->SuccessRank = RANK_SPLUS;
    int16_t bestPriority = 0;
    bool groupScoreMatched = false;

    GroupCounters& counters = control->counters;
    Recompute(counters.K);
    Recompute(counters.S);
    Recompute(counters.M);

    // Starts at 8 because the chunk size includes the header while the cursor already points
    // behind it. A size of 8 is therefore an empty program, and a single leftover byte fails in
    // ReadWord.
    uint32_t count = 8;
    int32_t parsed = 0;
    while (count < cursor.size) {
        const uint16_t group = ReadWord(&cursor, &count, parsed);
        ++parsed;
        if (group >= kGroupCount) {
            FLOW_FAIL(kLineGroupIndex,
                         "index into Groups array is invalid -> idx = %d (0x%04X)\nCommands Parsed: %d",
                         static_cast<int>(group), static_cast<unsigned>(group), static_cast<int>(parsed));
        }

        uint16_t cmd;
        int16_t val, hi;
        FlowReadCommand(&cursor, &count, &cmd, &val, &hi, parsed);
        const uint16_t op = Operation(cmd);

        int32_t scratch = 0;
        int32_t* tested;
        // A group score tests the GS total so far plus the score base, whatever the group word
        // says. Rank commands must come earlier in the program for their points to count here.
        if (op == OP_GROUPSCORE) {
            scratch = Low16(Add(block->GS, FlowScoreBase(block)));
            tested = &scratch;
        } else {
            tested = FlowSelectCounter(block, control, cmd, group, &scratch, parsed);
        }
        bool holds = FlowTestCondition(cmd, val, hi, tested, parsed) != 0;

        switch (op) {
        case OP_SCORE: {
            // Operands are read even when the test fails; otherwise the next command would be
            // decoded from the middle of this one.
            const uint16_t n = ReadWord(&cursor, &count, parsed);
            if (holds) {
                int32_t score = block->scoreWord;
                // An amount with any of its low 11 bits set changes just that field and drops the
                // carry: 0x17FF plus 1 gives 0x1000, and 5 plus 0xFFFF gives 4. An amount with
                // those bits clear is added to the whole word as signed, so 0x0800 adds 2048.
                if (n & 0x7FF) {
                    const uint32_t low = (static_cast<uint32_t>(score) + n) & 0x7FFu;
                    score = static_cast<int32_t>((static_cast<uint32_t>(score) & ~0x7FFu) | low);
                } else {
                    score = Add(score, static_cast<int16_t>(n));
                }
                block->scoreWord = score;
                // Mirrored into the counters so that later commands in this same run test the new
                // score.
                counters.K[kScoreGroup] = score;
            }
            break;
        }
        case OP_UPKEEP: {
            uint16_t setCmd;
            int16_t setVal, setHi;
            FlowReadCommand(&cursor, &count, &setCmd, &setVal, &setHi, parsed);
            if (Condition(setCmd) != _SET) {
                FLOW_FAIL(kLineUpkeep, "UPKEEP Command is not a _SET operation\nCommands Parsed: %d",
                             static_cast<int>(parsed));
            }
            // The second command's own operation bits do not count.
            const uint16_t asUpkeep = static_cast<uint16_t>((setCmd & ~FLOW_OP_MASK) | (OP_UPKEEP << FLOW_OP_SHIFT));
            int32_t setScratch = 0;
            int32_t* target = FlowSelectCounter(block, control, asUpkeep, group, &setScratch, parsed);
            if (holds) {
                // Replaces the low half only: 0x00012345 set to 7 becomes 0x00010007.
                const uint32_t high = static_cast<uint32_t>(*target) & 0xFFFF0000u;
                *target = static_cast<int32_t>(high | static_cast<uint16_t>(setVal));
            }
            break;
        }
        case OP_OBJECTIVE: {
            const int16_t priority = ReadShort(&cursor, &count, parsed);
            const int16_t required = ReadShort(&cursor, &count, parsed);
            const int16_t value = ReadShort(&cursor, &count, parsed);
            // The byte count just after the operands differs for each objective in the program, so
            // it serves as the objective's identity.
            const int32_t position = static_cast<int32_t>(count);
            if (required != 0 && gNoteObjectives && group < kScoreGroup) gNotedObjectives.required |= 1u << group;
            if (!holds) {
                // An unmet optional objective leaves the mission complete but can still be chosen
                // as the current one below.
                if (required != 0) block->Complete = 0;
                if (required != 0 && gNoteObjectives && group < kScoreGroup) {
                    gNotedObjectives.groups |= 1u << group;
                    const int32_t n = Shortfall(cmd, val, Low16(*tested));
                    // With several unmet objectives on one group the largest shortfall stands: 2
                    // and 5 report 5.
                    if (n > gNotedObjectives.shortfall[group]) gNotedObjectives.shortfall[group] = n;
                }
                // Among equal priorities the later command wins, so priorities 2, 5, 5 choose the
                // third. Negative priorities are not chosen, because bestPriority starts at 0.
                if (position != excluded && priority >= bestPriority) {
                    bestPriority = priority;
                    block->objectivePosition = position;
                    block->objectiveValue = value;
                }
            }
            break;
        }
        case OP_RANK:
        case OP_GROUPSCORE: {
            // Further tests follow up to a bare _END, and must all hold on the same value: _GE 3,
            // _LE 5, _END accepts 3 to 5. A command that is itself _END holds unconditionally and
            // has no list.
            if (Condition(cmd) != _END) {
                for (;;) {
                    uint16_t more;
                    int16_t moreVal, moreHi;
                    FlowReadCommand(&cursor, &count, &more, &moreVal, &moreHi, parsed);
                    if (Condition(more) == _END) break;
                    // Every test is made, so a bad code stops the program
                    // whatever the counters say.
                    if (!FlowTestCondition(more, moreVal, moreHi, tested, parsed)) holds = false;
                }
            }
            if (op == OP_RANK) {
                const int16_t rank = ReadShort(&cursor, &count, parsed);
                const int16_t points = ReadShort(&cursor, &count, parsed);
                if (holds) {
                    block->GS = Add(block->GS, points);
                    block->SuccessRank = std::min<int32_t>(block->SuccessRank, rank);
                }
            } else {
                const uint16_t first = ReadWord(&cursor, &count, parsed);
                int16_t special = -1;
                int16_t n;
                // A first word of 0xFFFF or 0x4000 to 0x4FFF is a special result with the value in
                // the next word; otherwise it is the value itself. So 0x4012, 0x0064 gives special
                // 0x4012 and value 100, while 0x0064 alone gives -1 and 100. A value of -1 needs
                // two words.
                if (first == 0xFFFF || (first & 0xF000) == 0x4000) {
                    special = static_cast<int16_t>(first);
                    n = ReadShort(&cursor, &count, parsed);
                } else {
                    n = static_cast<int16_t>(first);
                }
                // The first matching group score wins; later ones are still decoded. With no
                // match, the result fields keep what the caller passed in.
                if (holds && !groupScoreMatched) {
                    groupScoreMatched = true;
                    block->groupScoreResult = special;
                    block->groupScoreValue = n;
                }
            }
            break;
        }
        case OP_TEST:
        default:
            break;
        }
    }
    return 1;
}

// Returns false on a malformed program. Commands before the bad word have already taken effect on
// block and control by then, so pass copies if the originals matter.
bool EvaluateMissionFlowReported(ControlRecord* block, ControlBlock* control, IffChunk cursor) {
    gNoteObjectives = false;
    gReportOnly = true;
    bool ok = true;
    try {
        EvaluateMissionFlow(block, control, cursor);
    } catch (const Malformed&) {
        ok = false;
    }
    // Reached on both outcomes, so later evaluations stop with a report again.
    gReportOnly = false;
    return ok;
}

void FlowDebugRankPrint(const ControlRecord* block) {
    constexpr int32_t kAttribute = 0x07;
    constexpr int32_t kColumn = 57;
    MonoPrintf(kAttribute, kColumn, 8, "|Complete: %d        ", static_cast<int>(block->Complete));
    MonoPrintf(kAttribute, kColumn, 9, "|SuccessRank: %s   ", FlowRankName(block->SuccessRank));
    // The number in parentheses is GS plus the score base, which group scores test after cutting
    // it to 16 bits; the one after @ is the base index.
    MonoPrintf(kAttribute, kColumn, 10, "|GS: %4d-(%4d)@%02d ", static_cast<int>(block->GS),
               static_cast<int>(Add(block->GS, FlowScoreBase(block))), static_cast<int>(block->baseIndex));
    MonoPrintf(kAttribute, kColumn, 11, "|-------------------");
}

// The record is cleared after the free, so a second call has nothing to release.
void MissionFlowFree() {
    if (gMissionFlow.data) FreeNamed(gMissionFlow.data, "flowchunk.data");
    gMissionFlow = MissionFlowProgram{};
    gFlowObjectivesLeft = FlowObjectivesLeft{};
}

namespace {
// The mission file the kept program was read from.
char gKeptFlowFile[160] = "";
}  // namespace

// Replaces the kept program. The old copy is freed first, so chunk must not come from
// MissionFlowCursor, and a chunk without data or shorter than its header leaves no program.
void MissionFlowKeep(const IffChunk* chunk) {
    MissionFlowFree();
    if (chunk->data == nullptr || chunk->size < 8) return;
    // The reader's cursor never reaches past its chunk; a size that claims
    // more than is there keeps only what is there.
    const uint32_t available =
        (chunk->end && chunk->end > chunk->data) ? static_cast<uint32_t>(chunk->end - chunk->data) : 0;
    // A chunk claiming 108 bytes with only 60 present keeps 60, and its size is then recorded as
    // 68, so the later reads agree with the copy.
    const uint32_t n = std::min(chunk->size - 8, available);
    uint8_t* copy = nullptr;
    if (n > 0) {
        copy = static_cast<uint8_t*>(MallocNamed(n, "flowchunk.data"));
        if (!copy) return;
        std::memcpy(copy, chunk->data, n);
    }
    std::memcpy(gMissionFlow.id, chunk->id, 4);
    std::snprintf(gKeptFlowFile, sizeof gKeptFlowFile, "%s", chunk->file ? chunk->file : "");
    gMissionFlow.size = n + 8;
    gMissionFlow.data = copy;
}

// The cursor borrows the kept data and file name; it is valid until the next MissionFlowKeep or
// MissionFlowFree.
IffChunk MissionFlowCursor() {
    IffChunk c{};
    std::memcpy(c.id, gMissionFlow.id, 4);
    c.size = gMissionFlow.size;
    c.data = gMissionFlow.data;
    c.end = gMissionFlow.data ? gMissionFlow.data + (gMissionFlow.size - 8) : nullptr;
    c.next = c.end;
    c.file = gKeptFlowFile;
    return c;
}

// Which words are read and checked does not depend on the counters, so one pass covers the program
// for later counter values too. Working on copies keeps its scores and upkeeps out of the live
// mission.
void MissionFlowCheck() {
    ControlBlock control = gControlBlock;
    ControlRecord block = control.control;
    IffChunk cursor = MissionFlowCursor();
    if (!gMissionFlow.data) return;
    if (EvaluateMissionFlowReported(&block, &control, cursor)) return;
    // Again, to stop with its report.
    block = gControlBlock.control;
    control = gControlBlock;
    EvaluateMissionFlow(&block, &control, cursor);
}

// The record is copied into gFlowBlock and results land there, while score and upkeep commands
// write to the counters of gControlBlock itself.
void MissionFlowEvaluate() {
    gFlowBlock = gControlBlock.control;
    IffChunk cursor = MissionFlowCursor();
    // A mission without a FLOW chunk runs the empty program: nothing is
    // required, so it stays complete at the best rank.
    if (!gMissionFlow.data && std::memcmp(gMissionFlow.id, "FLOW", 4) != 0) {
        std::memcpy(cursor.id, "FLOW", 4);
        cursor.size = 8;
    }
    gNotedObjectives = FlowObjectivesLeft{};
    gNoteObjectives = true;
    EvaluateMissionFlow(&gFlowBlock, &gControlBlock, cursor);
    gNoteObjectives = false;
    // Published only after the whole program has run, so readers do not see a half-filled list.
    gFlowObjectivesLeft = gNotedObjectives;
}
