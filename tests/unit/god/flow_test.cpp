/*
 * Runs small mission flow programs against a control record and a block of counters and compares
 * what they leave behind. Programs are written as text, assembled into 16-bit words and wrapped in
 * a chunk cursor; "K2=3 score=100" strings set up the state before a run and describe it
 * afterwards. A second group works on the global copy that is kept from a mission file and
 * evaluated each frame, so it has to be kept before it is evaluated and freed at the end.
 * Malformed programs are fed in as raw words and must stop with a report, and the last test reads
 * the debug display.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "god/cntrl.h"
#include "god/flow.h"
#include "god/flowasm.h"
#include "host/mono.h"
#include "platform/iffpc.h"
#include "platform/utils.h"
#include "tests/support/monopage.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"

namespace {

// A source that does not assemble marks the test as failed but does not stop it: the caller goes
// on with an empty program, and the assembler's own message appears in the output.
std::vector<uint8_t> Assemble(const std::string& source) {
    std::vector<uint8_t> data;
    std::string error;
    EXPECT_TRUE(FlowAssemble(source, &data, &error)) << error;
    return data;
}

// The program's bytes in a block of exactly their size, so that the sanitizer
// sees any read past them.
struct Program {
    // An empty program still gets an allocation of one byte, while size stays 0 and the cursor's
    // end equals its start. The copy is skipped then, since an empty vector may hand out a null
    // pointer.
    explicit Program(const std::vector<uint8_t>& bytes, const char* id = "FLOW")
        : size(bytes.size()), data(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
        if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
        // Four characters without a terminator, so the id passed in must have at least that many.
        std::memcpy(chunkId, id, 4);
    }
    // The cursor points into this object's memory, so the Program must outlive it. A declared size
    // of 0 means the true one.
    IffChunk Cursor(uint32_t declared = 0) const {
        IffChunk c{};
        std::memcpy(c.id, chunkId, 4);
        // The chunk size counts the 8 bytes of the chunk header as well: a program of 20 bytes is
        // declared as 28.
        c.size = declared ? declared : static_cast<uint32_t>(size + 8);
        c.data = data.get();
        // Set from the real bytes even when a larger size is declared, which lets a test claim
        // more than there is.
        c.end = data.get() + size;
        c.next = c.end;
        c.file = "test.iff";
        return c;
    }
    size_t size;
    std::unique_ptr<uint8_t[]> data;
    char chunkId[4];
};

// "K2=3 X2=1 score=100 ..." into the record and the counters.
void Apply(const std::string& spec, ControlRecord* r, ControlBlock* c) {
    std::istringstream in(spec);
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        // Leaves this function only; a caller goes on with the items applied so far, and the test
        // is marked as failed.
        ASSERT_NE(eq, std::string::npos) << item;
        const std::string key = item.substr(0, eq);
        // Base 0 takes decimal, negative and 0x numbers. Parsing in 64 bits and narrowing
        // afterwards lets a full 32-bit pattern be written in hex.
        const int32_t v = static_cast<int32_t>(std::strtoll(item.c_str() + eq + 1, nullptr, 0));
        const char a = key[0];
        // A capital letter followed by a digit is a counter of that group, as in K31. Requiring
        // the digit keeps such keys apart from the named ones.
        if ((a == 'K' || a == 'S' || a == 'M' || a == 'X') && key.size() > 1 && std::isdigit(key[1])) {
            const int g = std::atoi(key.c_str() + 1);
            int32_t* arr = a == 'K' ? c->counters.K : a == 'S' ? c->counters.S : a == 'M' ? c->counters.M : c->counters.X;
            arr[g] = v;
        } else if (key.rfind("base", 0) == 0) {
            // The digits behind the four letters are the index, so "base2=40" sets the third score
            // base.
            r->scoreBases[std::atoi(key.c_str() + 4)] = static_cast<int16_t>(v);
        } else if (key == "index") {
            r->baseIndex = v;
        } else if (key == "score") {
            r->scoreWord = v;
        } else if (key == "flag") {
            c->resultFlag = v;
        } else if (key == "ctrl") {
            c->controlWord = v;
        } else if (key == "pos") {
            r->objectivePosition = v;
        } else if (key == "gsr") {
            r->groupScoreResult = v;
        } else if (key == "gsv") {
            r->groupScoreValue = v;
        } else {
            FAIL() << "unknown key " << key;
        }
    }
}

// The same keys read back (plus "value", the objective value).
void Check(const std::string& spec, const ControlRecord& r, const ControlBlock& c) {
    std::istringstream in(spec);
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const int32_t want = static_cast<int32_t>(std::strtoll(item.c_str() + eq + 1, nullptr, 0));
        int32_t got = 0;
        const char a = key[0];
        // The same rule as in Apply, so that one spelling serves for both setting and checking.
        if ((a == 'K' || a == 'S' || a == 'M' || a == 'X') && key.size() > 1 && std::isdigit(key[1])) {
            const int g = std::atoi(key.c_str() + 1);
            got = (a == 'K' ? c.counters.K : a == 'S' ? c.counters.S : a == 'M' ? c.counters.M : c.counters.X)[g];
        } else if (key == "score") {
            got = r.scoreWord;
        } else if (key == "pos") {
            got = r.objectivePosition;
        } else if (key == "value") {
            // Read back only: the evaluation resets this value itself, so a starting value would
            // have no effect.
            got = r.objectiveValue;
        } else if (key == "gsr") {
            got = r.groupScoreResult;
        } else if (key == "gsv") {
            got = r.groupScoreValue;
        } else {
            // Does not return, unlike the unknown key in Apply, so the remaining items are still
            // compared. An empty specification checks nothing.
            ADD_FAILURE() << "unknown key " << key;
            continue;
        }
        EXPECT_EQ(got, want) << key;
    }
}

// The record and the counters as they stand after a run, held together so that a table row can
// look at both.
struct Outcome {
    ControlRecord block;
    ControlBlock control;
};

// Assembles a source, applies the starting values to zeroed structures and runs the program once.
// The record starts with rank 0 and Complete 0, so the 3 and 1 seen in many results are set by the
// evaluation itself.
std::unique_ptr<Outcome> Evaluate(const std::string& source, const std::string& before) {
    auto o = std::make_unique<Outcome>();
    o->block = ControlRecord{};
    o->control = ControlBlock{};
    Apply(before, &o->block, &o->control);
    Program p(Assemble(source));
    // The call reports success with 1. A malformed program does not come back with another value
    // but stops with a report, as the last part shows.
    EXPECT_EQ(EvaluateMissionFlow(&o->block, &o->control, p.Cursor()), 1);
    return o;
}

// ---------------------------------------------------------------- conditions

struct ConditionCase {
    const char* test;     // the test of "rank G when TEST rank 1 points 10"
    const char* before;
    bool holds;
};

// Each test is seen through an OP_RANK command: rank 1 and 10 points when it
// holds, the starting rank 3 and GS 0 when not.
const ConditionCase kConditionCases[] = {
    {"EQ 3", "K2=3", true},
    {"EQ 3", "K2=4", false},
    {"NE 3", "K2=4", true},
    {"NE 3", "K2=3", false},
    {"LT 3", "K2=2", true},
    {"LT 3", "K2=3", false},
    {"GT 3", "K2=4", true},
    {"GT 3", "K2=3", false},
    {"LE 3", "K2=3", true},
    {"LE 3", "K2=4", false},
    {"GE 3", "K2=3", true},
    {"GE 3", "K2=2", false},
    {"IN 2 5", "K2=2", true},
    {"IN 2 5", "K2=5", true},
    {"IN 2 5", "K2=1", false},
    {"IN 2 5", "K2=6", false},
    {"IN 4", "K2=4", true},        // one operand: the range is that value
    {"IN 4", "K2=5", false},
    {"IN 5 2", "K2=2", false},     // an empty range holds nothing
    {"IN 5 2", "K2=3", false},
    {"IN 5 2", "K2=5", false},
    {"OUT 2 5", "K2=1", true},
    {"OUT 2 5", "K2=6", true},
    {"OUT 2 5", "K2=2", false},
    {"OUT 2 5", "K2=5", false},
    {"OUT 5 2", "K2=3", true},     // and its outside is everything
    {"OUT 5 2", "K2=5", true},
    {"ANY 6", "K2=2", true},
    {"ANY 6", "K2=9", false},
    {"END", "K2=0", true},
    {"ENDFLAG 3", "K2=3", true},   // on other groups these test K + X
    {"CTRLWORD 3", "K2=2 X2=1", true},
    {"LT 0", "K2=-1", true},       // signed
    {"EQ 3", "K2=0x10003", true},  // only the low 16 bits count
    {"EQ 3", "K2=2 X2=1", true},   // K + X
    {"LT 0", "K2=0x7FFF X2=1", true},  // the sum is a 16-bit value
    {"EQ 1", "K2=1 M2=5", true},   // M is not in the default selection
    {"M EQ 2", "M2=2", true},
    {"M EQ 2", "K2=2", false},
    {"S EQ 1", "S2=1", true},
    {"S EQ 1", "K2=1", false},
    {"KXM EQ 3", "K2=1 X2=1 M2=1", true},
    {"KXM EQ 2", "K2=1 X2=1 M2=1", false},
};

// Each test is written into a rank command on group 2. Example: "LT 0" with K2=0x7FFF and X2=1
// sums to 0x8000, which as a signed 16-bit value is -32768, so the test holds and gives rank 1
// with 10 points.
TEST(MissionFlow, ConditionsAndSelections) {
    for (const ConditionCase& c : kConditionCases) {
        SCOPED_TRACE(std::string(c.test) + " with " + c.before);
        auto o = Evaluate(std::string("rank 2 when ") + c.test + " rank 1 points 10", c.before);
        EXPECT_EQ(o->block.SuccessRank, c.holds ? 1 : 3);
        EXPECT_EQ(o->block.GS, c.holds ? 10 : 0);
        // No condition touches Complete; only a required objective that fails can clear it.
        EXPECT_EQ(o->block.Complete, 1);
    }
}

// ---------------------------------------------------------------- operations

struct OperationCase {
    // One row: the source, the state before and the expected state after. Rank, Complete, GS and
    // the mission score are compared in each row, and anything else is named in the last field.
    const char* name;
    const char* source;
    const char* before;
    // 3 is the starting rank and the highest number in these rows; a rank command can only lower
    // it.
    int32_t rank;
    int32_t complete;
    int32_t gs;
    int32_t k31;          // the mission score after
    const char* after;    // further values after
};

// Worked example for the wrapping score: 0x107FE plus 5 works on the low 11 bits, where 0x7FE + 5
// = 0x803 keeps only 3, and the upper part stays, giving 0x10003. Adding 0x0800 instead moves the
// upper part, so 100 becomes 2148. Objective positions are byte offsets with the header included:
// one objective is 6 words, so the first ends at 8 + 12 = 20 and the second at 32.
const OperationCase kOperationCases[] = {
    // OP_SCORE
    {"score adds", "score 2 when GE 1 add 5", "K2=1 score=100 K31=77", 3, 1, 0, 105, "score=105"},
    {"score test fails", "score 2 when GE 1 add 5", "score=100 K31=77", 3, 1, 0, 77, "score=100"},
    {"score low bits wrap", "score 2 when END add 5", "score=0x107FE", 3, 1, 0, 0x10003, "score=0x10003"},
    {"score adds 2048", "score 2 when END add 0x0800", "score=100", 3, 1, 0, 2148, "score=2148"},
    {"score takes 2048", "score 2 when END add 0xF800", "score=100", 3, 1, 0, -1948, "score=-1948"},
    {"scores add up", "score 2 when END add 5\nscore 3 when END add 7", "score=100", 3, 1, 0, 112, "score=112"},
    {"score replaces kills", "score 2 when END add 0", "score=100 K31=500", 3, 1, 0, 100, "score=100"},
    {"score on group 31 tests the score", "score 31 when GE 40 add 1", "score=100 K31=50", 3, 1, 0, 101, ""},
    // OP_UPKEEP
    {"upkeep sets M", "upkeep 4 when S GE 1 set M 9", "S4=1 M4=0x50002", 3, 1, 0, 0, "M4=0x50009"},
    {"upkeep sets S", "upkeep 4 when M EQ 2 set S -1", "S4=3 M4=2", 3, 1, 0, 0, "S4=0xFFFF"},
    {"upkeep test fails", "upkeep 4 when S GE 1 set M 9", "M4=2", 3, 1, 0, 0, "M4=2"},
    {"upkeep of a sum writes nothing", "upkeep 4 when END set K 9", "K4=2 X4=1", 3, 1, 0, 0, "K4=2 X4=1"},
    {"upkeep of group 30 is recomputed", "upkeep 30 when END set M 9\nrank 30 when M EQ 9 rank 0 points 1",
     "M0=1 M1=2", 0, 1, 1, 0, "M30=9"},
    // OP_OBJECTIVE: the first group ends at position 8 + 6 words = 20
    {"objective holds", "objective 2 when EQ 0 priority 1 required 1 value 9", "pos=0x12340005", 3, 1, 0, 0,
     "pos=5 value=0"},
    {"objective fails, not required", "objective 2 when EQ 1 priority 1 required 0 value 9", "", 3, 1, 0, 0,
     "pos=20 value=9"},
    {"objective fails, required", "objective 2 when EQ 1 priority 1 required 1 value 9", "", 3, 0, 0, 0,
     "pos=20 value=9"},
    {"later objective wins a tie",
     "objective 2 when EQ 1 priority 3 required 0 value 9\nobjective 2 when EQ 1 priority 3 required 0 value 8", "",
     3, 1, 0, 0, "pos=32 value=8"},
    {"higher priority stays",
     "objective 2 when EQ 1 priority 4 required 0 value 9\nobjective 2 when EQ 1 priority 3 required 0 value 8", "",
     3, 1, 0, 0, "pos=20 value=9"},
    {"priority 0 is chosen", "objective 2 when EQ 1 priority 0 required 0 value 9", "", 3, 1, 0, 0,
     "pos=20 value=9"},
    {"negative priority never", "objective 2 when EQ 1 priority -1 required 0 value 9", "pos=0xFFFF", 3, 1, 0, 0,
     "pos=-1 value=0"},
    {"excluded position is skipped",
     "objective 2 when EQ 1 priority 5 required 0 value 9\nobjective 2 when EQ 1 priority 1 required 0 value 8",
     "pos=20", 3, 1, 0, 0, "pos=32 value=8"},
    {"excluded position still clears Complete", "objective 2 when EQ 1 priority 5 required 1 value 9", "pos=20", 3, 0,
     0, 0, "pos=20 value=0"},
    // OP_RANK
    {"rank list holds", "rank 2 when GE 1 and LE 5 and NE 4 rank 1 points 10", "K2=3", 1, 1, 10, 0, ""},
    {"rank list fails on a later test", "rank 2 when GE 1 and LE 5 rank 1 points 10", "K2=6", 3, 1, 0, 0, ""},
    {"rank list fails on the first test", "rank 2 when GE 4 and LE 5 rank 1 points 10", "K2=3", 3, 1, 0, 0, ""},
    {"rank list tests the first selection", "rank 2 when S GE 1 and LE 1 rank 2 points 3", "S2=1 K2=9", 2, 1, 3, 0,
     ""},
    {"rank only lowers", "rank 2 when END rank 1 points 5\nrank 2 when END rank 2 points 7", "", 1, 1, 12, 0, ""},
    {"rank 3 changes nothing but GS", "rank 2 when END rank 3 points -4", "", 3, 1, -4, 0, ""},
    // OP_TEST
    {"test does nothing", "test 2 when EQ 0", "K2=0 score=9 K31=4", 3, 1, 0, 4, "score=9"},
    // OP_GROUPSCORE
    {"groupscore special", "rank 0 when END rank 2 points 10\ngroupscore 31 when GE 10 special 0x4001 value 3",
     "gsr=55 gsv=66", 2, 1, 10, 0, "gsr=0x4001 gsv=3"},
    {"groupscore special -1", "groupscore 31 when EQ 0 special -1 value 7", "gsr=55 gsv=66", 3, 1, 0, 0,
     "gsr=-1 gsv=7"},
    {"groupscore plain value", "groupscore 31 when EQ 0 value 7", "gsr=55 gsv=66", 3, 1, 0, 0, "gsr=-1 gsv=7"},
    {"groupscore adds the base", "rank 0 when END rank 2 points 10\ngroupscore 31 when EQ 50 value 4",
     "base2=40 index=2", 2, 1, 10, 0, "gsr=-1 gsv=4"},
    {"groupscore base index out of range", "groupscore 31 when EQ 0 value 4", "base0=40 index=40 gsr=55 gsv=66", 3,
     1, 0, 0, "gsr=-1 gsv=4"},
    {"groupscore before the rank sees GS 0",
     "groupscore 31 when GE 10 value 1\nrank 0 when END rank 2 points 10", "gsr=55 gsv=66", 2, 1, 10, 0,
     "gsr=55 gsv=66"},
    {"first matching groupscore counts",
     "groupscore 31 when GE 1 value 1\ngroupscore 31 when GE 0 value 2\ngroupscore 31 when GE 0 value 3", "", 3, 1,
     0, 0, "gsr=-1 gsv=2"},
    {"groupscore list", "groupscore 31 when GE 0 and LE 0 and EQ 0 value 5", "", 3, 1, 0, 0, "gsr=-1 gsv=5"},
    {"groupscore list fails", "groupscore 31 when GE 0 and GT 0 value 5", "gsr=55 gsv=66", 3, 1, 0, 0,
     "gsr=55 gsv=66"},
    {"groupscore on another group tests GS too", "groupscore 3 when EQ 0 value 5", "K3=9", 3, 1, 0, 0,
     "gsr=-1 gsv=5"},
    // group 31's own words
    {"end flag", "rank 31 when ENDFLAG 1 rank 2 points 1", "flag=1 K31=5", 2, 1, 1, 5, ""},
    {"end flag clear", "rank 31 when ENDFLAG 1 rank 2 points 1", "flag=0 K31=1", 3, 1, 0, 1, ""},
    {"control word", "rank 31 when CTRLWORD 7 rank 2 points 1", "ctrl=7", 2, 1, 1, 0, ""},
    {"score group adds X", "rank 31 when EQ 7 rank 2 points 1", "K31=5 X31=2", 2, 1, 1, 5, ""},
    // groups 29 and 30
    {"group 29", "rank 29 when EQ 3 rank 2 points 1", "K0=1 K1=2 K29=99", 2, 1, 1, 0, "K29=3"},
    {"group 30", "rank 30 when S EQ 7 rank 2 points 1", "S0=1 S1=2 S3=4 S30=99", 2, 1, 1, 0, "S30=7 S29=3"},
    {"X is not summed", "rank 29 when EQ 8 rank 2 points 1", "K0=1 K1=2 X29=5 X0=1", 2, 1, 1, 0, "X29=5"},
};

TEST(MissionFlow, Operations) {
    for (const OperationCase& c : kOperationCases) {
        SCOPED_TRACE(c.name);
        auto o = Evaluate(c.source, c.before);
        EXPECT_EQ(o->block.SuccessRank, c.rank);
        EXPECT_EQ(o->block.Complete, c.complete);
        EXPECT_EQ(o->block.GS, c.gs);
        // Only a score command writes this counter. It is replaced by the new score, not added to,
        // so rows without a successful one expect the value they started with.
        EXPECT_EQ(o->control.counters.K[31], c.k31);
        Check(c.after, o->block, o->control);
    }
}

TEST(MissionFlow, HeaderOnlyChunkResetsTheBlock) {
    ControlRecord r{};
    ControlBlock c{};
    // The results start with values a run must not leave standing, so each default below is seen
    // to be written.
    r.Complete = 0;
    r.SuccessRank = 0;
    r.GS = 44;
    r.objectiveValue = 3;
    r.objectivePosition = 0x7FFF0010;
    r.scoreWord = 12;
    c.counters.K[31] = 321;
    // No commands at all, only the 8 header bytes in the declared size.
    Program p({});
    EvaluateMissionFlow(&r, &c, p.Cursor());
    EXPECT_EQ(r.Complete, 1);
    EXPECT_EQ(r.SuccessRank, 3);
    EXPECT_EQ(r.GS, 0);
    EXPECT_EQ(r.objectiveValue, 0);
    // Only the low 16 bits of the position survive, as a signed value: 0x7FFF0010 becomes 0x10,
    // and in the operations table 0xFFFF becomes -1.
    EXPECT_EQ(r.objectivePosition, 0x10);
    EXPECT_EQ(r.scoreWord, 12);
    // Without a score command neither the score word nor the kills counter changes.
    EXPECT_EQ(c.counters.K[31], 321);
    // Read with an explicit length of 8, so no terminator is needed behind the signature.
    EXPECT_EQ(std::string(r.signature, 8), "FLOWDATA");
    EXPECT_EQ(std::string(r.trailer, 8), "FLOWDATA");
}

TEST(MissionFlow, AssembledWords) {
    // The encoding the mission files hold.
    const std::vector<uint8_t> got = Assemble(
        "rank 5 when S IN 2 4 and ANY 1 rank 1 points -2\n"
        "upkeep 1 when M EQ 3 set S 0   # comment\n"
        "groupscore 31 when END special 0x4002 value 9\n"
        "words 0x0102 -1");
    // How 0x53F6 is built: the last digit is the test (6 for IN), the F before it the mark that
    // damaged programs lack, the 3 the operation (rank), and the 5 combines S (4) with a second
    // operand (1). The list then closes with 0x03F9, the END that the source never writes, before
    // the rank and the points.
    const uint16_t want[] = {5,      0x53F6, 2,      4,      0x03F8, 1, 0x03F9, 1, 0xFFFE,
                             1,      0x21F0, 3,      0x41FA, 0,      31, 0x05F9, 0x4002, 9,
                             0x0102, 0xFFFF};
    // An ASSERT, because the loop indexes the bytes by the expected length. Both sides count
    // bytes: 20 words make 40.
    ASSERT_EQ(got.size(), sizeof want);
    for (size_t i = 0; i < std::size(want); ++i) {
        // Words are stored low byte first, so the second byte is shifted up before the two are
        // joined.
        EXPECT_EQ(got[2 * i] | got[2 * i + 1] << 8, want[i]) << "word " << i;
    }
}

TEST(MissionFlow, AssemblerErrors) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"rank 32 when EQ 1 rank 1 points 1", "line 1: group 32 is not 0..31"},
        {"\nscore 1 when EQ 1", "line 2: expected add at the end of the source"},
        {"score 1 when EQ 70000 add 1", "line 1: expected an operand (a 16-bit number), found \"70000\""},
        {"score 1 when XX 1 add 1", "line 1: unknown condition \"XX\""},
        {"jump 1", "line 1: unknown operation \"jump\""},
        {"score 1 when EQ 1 and EQ 2 add 1", "line 1: only rank and groupscore take more than one test"},
        {"rank 1 when EQ 1 and END rank 1 points 1", "line 1: END closes the list by itself; leave it out"},
        {"groupscore 1 when EQ 1 value 0x4001", "line 1: this value would read as a special value"},
        {"groupscore 1 when EQ 1 special 5 value 1", "line 1: a special value is -1 or 0x4000..0x4FFF"},
        {"objective 1 when EQ 1 priority 1 value 1", "line 1: expected \"required\", found \"value\""},
        {"words", "line 1: words needs at least one number"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data;
        std::string error;
        EXPECT_FALSE(FlowAssemble(c.source, &data, &error)) << c.source;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix check; the message may go on with more detail.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        // On an error no part of the program is handed out, not even the commands before the
        // faulty one.
        EXPECT_TRUE(data.empty());
    }
}

// ---------------------------------------------------------------- the kept program

class KeptFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets up the file of error texts, so that a fatal stop can be matched by its report. The
        // temporary directory is a member and exists before this runs.
        fatal_capture::WriteErrorIff();
        gControlBlock = ControlBlock{};
    }
    void TearDown() override {
        // The kept program is global, so it is released after each test along with the control
        // block.
        MissionFlowFree();
        gControlBlock = ControlBlock{};
    }
    // Keeps the FLOW chunk of a one-chunk form (found by stepping).
    void Keep(const std::string& source) {
        // A closing chunk follows the program, so the search for FLOW works on a form with more
        // than one chunk, like a real file.
        const std::string image = IffWriter().chunk("FLOW", Bytes(source)).chunk("END ", std::string()).image();
        image_.assign(image.begin(), image.end());
        // The form reads from image_, so the bytes are put into a member and not a local: they
        // must be there for as long as the form and its chunk are in use.
        IffForm f = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "m.iff");
        IffChunk c = iffOpenForm(f);
        MissionFlowKeep(&c);
    }
    // The chunk writer takes strings; building one from iterators keeps the zero bytes that words
    // contain.
    static std::string Bytes(const std::string& source) {
        const std::vector<uint8_t> d = Assemble(source);
        return std::string(d.begin(), d.end());
    }
    TempDir dir_;
    std::vector<uint8_t> image_;
};

TEST_F(KeptFlow, EachFrameStartsFromTheLaunchersRecord) {
    Keep("score 2 when GE 1 add 5\nrank 2 when GE 1 rank 2 points 4");
    image_.assign(image_.size(), 0);   // the kept copy does not depend on the file image
    EXPECT_EQ(std::string(gMissionFlow.id, 4), "FLOW");
    // The header's 8 bytes, 4 words for the score command and 6 for the rank command, whose list
    // has a closing END: 8 + 8 + 12 = 28.
    EXPECT_EQ(gMissionFlow.size, 8u + 20u);
    gControlBlock.control.scoreWord = 100;
    gControlBlock.counters.K[2] = 1;
    gControlBlock.counters.K[31] = 130;   // kills scored since the last frame
    // Two frames with the same input must give the same result. If the second started from the
    // first one's output, the score would read 110 and GS would read 8.
    for (int frame = 0; frame < 2; ++frame) {
        MissionFlowEvaluate();
        EXPECT_EQ(gFlowBlock.scoreWord, 105);
        // The kills counted so far (130) are replaced by the score of the flow, 100 + 5.
        EXPECT_EQ(gControlBlock.counters.K[31], 105);
        EXPECT_EQ(gFlowBlock.GS, 4);
        EXPECT_EQ(gFlowBlock.SuccessRank, 2);
    }
    // The launcher's record itself is not written.
    EXPECT_EQ(gControlBlock.control.scoreWord, 100);
    EXPECT_EQ(gControlBlock.control.SuccessRank, 0);
}

// A damaged program kept from a mission file stops with a report that names
// the file, not only the module's line.
TEST_F(KeptFlow, ADamagedProgramNamesItsMissionFile) {
    fatal_capture::WriteErrorIff();
    // The length is given because the bytes contain zeros, at which a plain string would end. Read
    // low byte first they are 2, 0x04E1 and 0; an intact command would have an F where the E
    // stands.
    const std::string bad("\x02\x00\xE1\x04\x00\x00", 6);   // group 2, a command without the flow's mark
    const std::string image = IffWriter().chunk("FLOW", bad).chunk("END ", std::string()).image();
    image_.assign(image.begin(), image.end());
    IffForm f = iffFormFromMemory(image_.data(), static_cast<uint32_t>(image_.size()), "..\\data\\iff\\CAMP002.IFF");
    // The name given here travels with the chunk and is what the report must show.
    IffChunk c = iffOpenForm(f);
    MissionFlowKeep(&c);
    EXPECT_FATAL(MissionFlowEvaluate(), 108,
                 "the mission flow of \\.\\.\\\\data\\\\iff\\\\CAMP002\\.IFF is damaged: illegal command \\(FG_ID check "
                 "failed\\) -> cmd = 0x04E1");
}

TEST_F(KeptFlow, HeaderOnlyChunkIsKept) {
    Keep("");
    // A chunk without commands still counts as a program: its size is the header alone.
    EXPECT_EQ(gMissionFlow.size, 8u);
    MissionFlowEvaluate();
    EXPECT_EQ(gFlowBlock.SuccessRank, 3);
    EXPECT_EQ(gFlowBlock.Complete, 1);
}

TEST_F(KeptFlow, WithoutAProgramNothingIsRequired) {
    MissionFlowFree();
    // Starts at 0, so the 1 expected below has to come from the evaluation and not from the
    // launcher's record.
    gControlBlock.control.Complete = 0;
    MissionFlowEvaluate();
    EXPECT_EQ(gFlowBlock.SuccessRank, 3);
    EXPECT_EQ(gFlowBlock.Complete, 1);
}

// What the helmet reads of the mission's objectives: every group with a
// required objective, those still unmet, and the kills each still needs.
TEST_F(KeptFlow, UnmetRequiredObjectivesAndTheKillsTheyNeed) {
    struct Case {
        const char* source;
        const char* counters;
        // One bit per group, so group 7 is 1u << 7. A met objective stays in the first set and
        // leaves only the second.
        uint32_t required, unmet;
        // The group whose need is looked at, and how many kills it lacks.
        int group, shortfall;
    };
    // How the need follows from the test: GE 2 with one kill lacks 1, and GT 1 without kills lacks
    // 2, because the smallest count that passes is 2. With GE 1 and GE 3 on the same group, the 3
    // stands.
    const Case cases[] = {
        {"objective 7 when GE 2 priority 10 required 1 value 7", "", 1u << 7, 1u << 7, 7, 2},
        {"objective 7 when GE 2 priority 10 required 1 value 7", "K7=1", 1u << 7, 1u << 7, 7, 1},
        {"objective 7 when GE 2 priority 10 required 1 value 7", "K7=1 X7=1", 1u << 7, 0, 7, 0},
        {"objective 7 when GE 2 priority 10 required 1 value 7", "K7=5", 1u << 7, 0, 7, 0},
        {"objective 5 when GT 1 priority 10 required 1 value 5", "", 1u << 5, 1u << 5, 5, 2},
        // A test of what is not a kill count, or not a lower bound, needs one thing done.
        {"objective 5 when S GE 3 priority 10 required 1 value 5", "", 1u << 5, 1u << 5, 5, 1},
        {"objective 5 when EQ 0 priority 10 required 1 value 5", "K5=2", 1u << 5, 1u << 5, 5, 1},
        // Not required: the mission is won without it.
        {"objective 4 when GE 3 priority 5 required 0 value 4", "", 0, 0, 4, 0},
        // Two objectives on one group: the larger need stands.
        {"objective 6 when GE 1 priority 10 required 1 value 6\nobjective 6 when GE 3 priority 1 required 1 value 6",
         "", 1u << 6, 1u << 6, 6, 3},
        {"objective 5 when GE 1 priority 10 required 1 value 5\nobjective 6 when GE 1 priority 9 required 1 value 6",
         "K5=1", (1u << 5) | (1u << 6), 1u << 6, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " with " + c.counters);
        // The counters are global and would otherwise carry over from the row before.
        gControlBlock = ControlBlock{};
        // Apply wants a record as well, but these rows name only counters, so it stays untouched.
        ControlRecord ignored{};
        Apply(c.counters, &ignored, &gControlBlock);
        // Keeping a new program takes the place of the previous one, so no free is needed between
        // rows. It must come before the evaluation, which reads the kept copy.
        Keep(c.source);
        MissionFlowEvaluate();
        EXPECT_EQ(gFlowObjectivesLeft.required, c.required);
        EXPECT_EQ(gFlowObjectivesLeft.groups, c.unmet);
        // Indexed by group number, not by the order of the objectives in the source.
        EXPECT_EQ(gFlowObjectivesLeft.shortfall[c.group], c.shortfall);
    }
    // The next mission starts with nothing noted.
    MissionFlowFree();
    // Freeing the program clears the noted objectives as well, so nothing is shown for a mission
    // that has ended.
    EXPECT_EQ(gFlowObjectivesLeft.required, 0u);
    EXPECT_EQ(gFlowObjectivesLeft.groups, 0u);
}

// ---------------------------------------------------------------- malformed programs

class BadFlow : public ::testing::Test {
protected:
    void SetUp() override { fatal_capture::WriteErrorIff(); }
    // Evaluates raw bytes on zeroed structures. With counters at 0, a test such as EQ 0 holds and
    // EQ 1 fails, which some of the programs below rely on.
    static void Run(const std::vector<uint8_t>& bytes, uint32_t declared = 0, const char* id = "FLOW") {
        Program p(bytes, id);
        ControlRecord r{};
        ControlBlock c{};
        EvaluateMissionFlow(&r, &c, p.Cursor(declared));
    }
    // Writes each word low byte first, the layout the evaluation reads, without passing through
    // the assembler, which would reject such programs.
    static std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
        std::vector<uint8_t> b;
        for (uint16_t w : words) {
            b.push_back(static_cast<uint8_t>(w));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
        return b;
    }
    TempDir dir_;
};

// Each program is broken in one place, and the pattern names the check that has to catch it. The
// count of parsed commands in some reports shows how far the evaluation came.
TEST_F(BadFlow, FormatErrorsAreTheModulesAssertions) {
    EXPECT_FATAL(Run({}, 0, "PROG"), 108, "god.mflow\\.c : 203.*Illegal Chunk Type");
    EXPECT_FATAL(Run(Words({32, 0x04F0, 0})), 108,
                 "god.mflow\\.c : 257.*idx = 32 \\(0x0020\\)\nCommands Parsed: 1");
    // The group word is read as unsigned: 0xFFFF is reported as 65535 and falls outside 0..31 at
    // the upper end.
    EXPECT_FATAL(Run(Words({0xFFFF, 0x04F0, 0})), 108, "idx = 65535 \\(0xFFFF\\)");
    // The first command, group 2 with END, is complete and needs no operand, so the fault lies in
    // the second and the report counts 2.
    EXPECT_FATAL(Run(Words({2, 0x04F9, 3, 0x04E0, 0})), 108,
                 "god.mflow\\.c : 89.*FG_ID check failed\\) -> cmd = 0x04E0\nCommands Parsed: 2");
    // The digit before the mark is the operation, and 5, the groupscore, is the highest.
    EXPECT_FATAL(Run(Words({2, 0x06F0, 0})), 108, "god.mflow\\.c : 97.*OP_GROUPSCORE check failed\\) -> cmd = 0x06F0");
    // A further command of a list passes the same checks.
    EXPECT_FATAL(Run(Words({2, 0x03F0, 0, 0x07F9, 1, 1})), 108, "OP_GROUPSCORE check failed\\) -> cmd = 0x07F9");
    EXPECT_FATAL(Run(Words({2, 0x04FB, 0})), 108, "god.mflow\\.c : 61.*Unknown Case\\) -> cmd = 0x04FB");
    // A is the code for set. It is valid only as the second command of an upkeep, so as a test it
    // is unknown.
    EXPECT_FATAL(Run(Words({2, 0x04FA, 0})), 108, "Unknown Case\\) -> cmd = 0x04FA");
    EXPECT_FATAL(Run(Words({2, 0x04FF, 0})), 108, "Unknown Case\\) -> cmd = 0x04FF");
    // A bad code later in a list stops even when an earlier test failed.
    EXPECT_FATAL(Run(Words({2, 0x03F0, 1, 0x03FE, 0, 0x03F9, 1, 1})), 108, "Unknown Case\\) -> cmd = 0x03FE");
    // The second command has the upkeep operation and a valid mark, but its code is EQ and not
    // set.
    EXPECT_FATAL(Run(Words({2, 0x01F9, 0x01F0, 4})), 108,
                 "god.mflow\\.c : 288.*UPKEEP Command is not a _SET operation\nCommands Parsed: 1");
    // The leading 6 would be M (2) and S (4) together, which is not one of the permitted
    // selections.
    EXPECT_FATAL(Run(Words({2, 0x64F0, 0})), 108, "counter selection\\) -> cmd = 0x64F0");
}

TEST_F(BadFlow, TruncatedProgramsStopBeforeReadingPastTheChunk) {
    // The same report for all cases: whichever word is missing, the stop comes from one check on
    // reading.
    const char* text = "god.mflow\\.c : 112.*FLOW chunk ends inside a command";
    // Each program ends one step too early, at a different kind of word. The blocks are allocated
    // at exactly their size, so a read past the end would also be seen by the sanitizer.
    const std::vector<std::vector<uint8_t>> cases = {
        {0x02},                                  // half a group word
        Words({2}),                              // a group alone
        Words({2, 0x04F0}),                      // no operand
        Words({2, 0x14F6, 1}),                   // no high operand
        Words({2, 0x00F9}),                      // OP_SCORE without its score
        Words({2, 0x01F9}),                      // OP_UPKEEP without its _SET
        Words({2, 0x01F9, 0x01FA}),              // the _SET without its value
        Words({2, 0x02F9, 1, 0}),                // OP_OBJECTIVE short of its value
        Words({2, 0x03F0, 0, 0x03F1, 4}),        // a list that never ends
        Words({2, 0x03F9, 1}),                   // OP_RANK without its points
        Words({2, 0x05F9}),                      // OP_GROUPSCORE without its value
        Words({2, 0x05F9, 0x4001}),              // a special value without the value
    };
    for (const auto& bytes : cases) EXPECT_FATAL(Run(bytes), 108, text);
    // A chunk size that claims more than the bytes there.
    EXPECT_FATAL(Run(Words({2, 0x04F9}), 8 + 100), 108, text);
}

// ---------------------------------------------------------------- debug view

class FlowDebug : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable sends the monochrome page to a file in the temporary directory. It is set
        // before the two resets, so that the output is set up afresh with it in place.
        setenv("KN_MONO", (dir_ / "mono.txt").c_str(), 1);
        host::mono::Reset();
        MonoForgetAdapter();
        SetDebugSwitch(1);
    }
    void TearDown() override {
        // Undone in the same order as in SetUp: first the variable, then the resets, so that later
        // tests do not find the old file.
        unsetenv("KN_MONO");
        host::mono::Reset();
        MonoForgetAdapter();
        SetDebugSwitch(0);
    }
    static std::string Row(int row) { return MonoPageRow(row); }
    TempDir dir_;
};

TEST_F(FlowDebug, RankRows) {
    ControlRecord r{};
    r.Complete = 1;
    r.SuccessRank = 2;
    r.GS = 15;
    // GS 15 and the base picked by index 3 (100) make the 115 in brackets on the third row, and
    // the index follows as @03.
    r.baseIndex = 3;
    r.scoreBases[3] = 100;
    FlowDebugRankPrint(&r);
    // The panel starts at column 57 and is 20 characters wide. substr throws if the row is shorter
    // than 57, so a missing page shows up as an exception and not as a difference.
    EXPECT_EQ(Row(8).substr(57, 20), "|Complete: 1        ");
    EXPECT_EQ(Row(9).substr(57, 20), "|SuccessRank: S     ");
    EXPECT_EQ(Row(10).substr(57, 20), "|GS:   15-( 115)@03 ");
    EXPECT_EQ(Row(11).substr(57, 20), "|-------------------");
    EXPECT_STREQ(FlowRankName(0), "F+ ");
    EXPECT_STREQ(FlowRankName(7), "SDN");
    // 7 is the last rank with a name. The numbers just outside, 8 and -1, give a placeholder
    // instead of reading beyond the table.
    EXPECT_STREQ(FlowRankName(8), "???");
    EXPECT_STREQ(FlowRankName(-1), "???");
}

}  // namespace
