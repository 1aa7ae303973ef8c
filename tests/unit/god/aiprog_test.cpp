// The AI program interpreter on small programs: a table of program -> effect,
// the object commands on a small world, and every fault ending only that run.
#include "god/aiprog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "god/mission.h"
#include "god/progasm.h"
#include "tests/unit/god/world_fixture.h"

namespace {

// At file scope because Collect is a plain function and has no fixture to write to.
std::vector<std::string> g_faults;
void Collect(const char* text) { g_faults.emplace_back(text); }

// A bank built byte by byte, for programs the assembler refuses to write.
struct RawBank {
    std::vector<uint8_t> bytes;
    // A name fills exactly 16 bytes: shorter ones are padded with zeros, longer ones cut.
    RawBank& Name(const std::string& n) {
        for (size_t i = 0; i < 16; ++i) bytes.push_back(i < n.size() ? static_cast<uint8_t>(n[i]) : 0);
        return *this;
    }
    // An instruction is eight bytes, opcode then operand, each with its low byte first. Op(0x1002,
    // 26) gives 02 10 00 00 1A 00 00 00.
    RawBank& Op(uint32_t opcode, int32_t operand = 0) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(opcode >> (8 * i)));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(operand) >> (8 * i)));
        return *this;
    }
};

// Packs four characters with the first in the lowest byte. The string must have at least four,
// since all are read without a check.
int32_t Label(const char* s) {
    return static_cast<int32_t>(static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 |
                                static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[3]) << 24);
}

// Fixture that puts a bank of programs in place and runs them for one ground object. Load fills
// bank_, Keep hands it to the interpreter, Run executes from an offset, and Fault gives the last
// report.
class AIProgram : public World {
protected:
    void SetUp() override {
        World::SetUp();
        g_faults.clear();
        AILogSink = Collect;
        self_ = Place(KIND_MGOB, NewMgob(), At(10000, 20000, 0), 7);
    }
    void TearDown() override {
        // The sink and the bank are global, while the chunk and its bytes belong to this fixture,
        // so both are taken away before the members are destroyed.
        AILogSink = nullptr;
        LoadAIPrograms(nullptr);
        World::TearDown();
    }

    // Assembles and loads the source; returns the offsets by name.
    std::map<std::string, int32_t> Load(const std::string& source) {
        std::string error;
        bank_.clear();
        std::map<std::string, int32_t> offsets;
        // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ProgAssemble(source, &bank_, &offsets, &error)) << error;
        Keep();
        return offsets;
    }
    void Load(const RawBank& raw) {
        bank_ = raw.bytes;
        Keep();
    }
    void Keep() {
        // The size counts eight bytes more than the program data. The chunk points into bank_, so
        // any change to the vector needs another call of this method before the next run.
        chunk_.size = static_cast<uint32_t>(bank_.size() + 8);
        chunk_.data = bank_.data();
        LoadAIPrograms(&chunk_);
    }
    // Offset 0 is the first program in the bank; others need the offset that Load returned for
    // their name.
    int32_t Run(int32_t offset = 0) { return RunAIProgram(offset, self_); }
    std::string Fault() const { return g_faults.empty() ? std::string() : g_faults.back(); }

    std::vector<uint8_t> bank_;
    MissionProgChunk chunk_{};
    WorldObject* self_ = nullptr;
};

TEST_F(AIProgram, ArithmeticBranchesAndVariables) {
    struct Case {
        const char* body;
        int32_t expected;  // of variable A
    } cases[] = {
        {"load 7\n add 5\n mul -3\n storevar A\n", -36},
        {"load 100\n div -7\n storevar A\n", -14},
        {"load 0x7FFFFFFF\n add 1\n storevar A\n", INT32_MIN},
        {"load 1\n shl 33\n storevar A\n", 2},
        {"load -16\n shr 2\n storevar A\n", -4},
        {"load 0xF0\n and 0x3C\n or 1\n xor 0xFF\n storevar A\n", 0xCE},
        {"load 5\n not\n storevar A\n", -6},
        {"load 9\n storevar B\n load 3\n mulvar B\n subvar B\n storevar A\n", 18},
        {"load 3\n cmp 3\n beq YESS\n load 0\n storevar A\n stop\n label YESS\n load 1\n storevar A\n", 1},
        {"load 2\n cmp 3\n bge NONO\n load 11\n storevar A\n stop\n label NONO\n load 12\n storevar A\n", 11},
        {"load 'JUMP'\n braacc\n load 1\n storevar A\n stop\n label JUMP\n load 2\n storevar A\n", 2},
        {"load 4\n storepos z\n load 0\n loadpos 2\n storevar A\n", 4},
    };
    // The less obvious results: 100 / -7 is cut towards zero to -14, adding past the maximum
    // wraps, a shift by 33 acts as one by 1, and shifting -16 right by 2 keeps the sign. With B =
    // 9 the variable case computes 3 x 9 - 9 = 18.
    for (const Case& c : cases) {
        Load(std::string("program P\n") + c.body);
        // A value that no case expects, so a program that never reaches its store fails.
        AIVariables[0] = 12345;
        EXPECT_EQ(Run(), 1) << c.body << Fault();
        EXPECT_EQ(AIVariables[0], c.expected) << c.body;
    }
}

TEST_F(AIProgram, VariablesSurviveRunsAndTheNoProgramOffset) {
    Load("program COUNT\n loadvar F\n add 1\n storevar F\n");
    for (int i = 0; i < 3; ++i) Run();
    EXPECT_EQ(AIVariables[5], 3);
    // -1 stands for no program: the call returns -1 and the counter stays at 3.
    EXPECT_EQ(RunAIProgram(-1, self_), -1);
    EXPECT_EQ(AIVariables[5], 3);
}

TEST_F(AIProgram, LabelsAfterTheFirstEndAreNeverFound) {
    // STOP does not end the program text; END does.
    RawBank raw;
    raw.Name("L").Op(CMD_BRA, Label("AFT1")).Op(CMD_STOP).Op(CMD_LABEL, Label("AFT1")).Op(CMD_LOAD, 1)
        .Op(CMD_STOREVAR, 0).Op(CMD_END);
    Load(raw);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(AIVariables[0], 1);

    RawBank past;
    // The label exists but lies behind END, where the search has already stopped, so the branch is
    // a fault.
    past.Name("M").Op(CMD_BRA, Label("GONE")).Op(CMD_END).Op(CMD_LABEL, Label("GONE")).Op(CMD_END);
    Load(past);
    EXPECT_EQ(Run(), kAIProgramFault);
    EXPECT_NE(Fault().find("Invalid branch label 'GONE'"), std::string::npos) << Fault();
    EXPECT_NE(Fault().find("Program: M"), std::string::npos);
}

TEST_F(AIProgram, SubroutinesBranchIntoTheCallersLabels) {
    std::map<std::string, int32_t> at = Load(
        "program MAIN\n call SUB\n load 5\n storevar B\n stop\n label BACK\n load 9\n storevar B\n"
        "program SUB\n load 1\n storevar A\n raw 0x4007 'BACK'\n");
    EXPECT_EQ(Run(at["MAIN"]), 1) << Fault();
    EXPECT_EQ(AIVariables[0], 1);
    // 9 and not 5: the branch out of SUB lands on MAIN's label, and the instructions after the
    // call are skipped. In the second program a plain return resumes there instead.
    EXPECT_EQ(AIVariables[1], 9);

    at = Load("program MAIN\n call SUB\n load 3\n storevar B\n program SUB\n load 2\n storevar A\n return\n");
    EXPECT_EQ(Run(at["MAIN"]), 1) << Fault();
    EXPECT_EQ(AIVariables[0], 2);
    EXPECT_EQ(AIVariables[1], 3);
}

TEST_F(AIProgram, ChainContinuesInAnotherProgram) {
    std::map<std::string, int32_t> at =
        Load("program FIRST\n load 4\n chain SECOND\n program SECOND\n add 6\n storevar C\n");
    EXPECT_EQ(Run(at["FIRST"]), 1) << Fault();
    // 4 + 6: the accumulator is carried over into the chained program.
    EXPECT_EQ(AIVariables[2], 10);
}

TEST_F(AIProgram, FaultsEndOnlyTheRunWithTheirText) {
    struct Case {
        std::string source;
        // Part of the expected report. Variable index 26 and position index 3 are the first values
        // past A to Z and x to z.
        const char* text;
    } cases[] = {
        {"program P\n raw 0x9999\n", "Invalid opcode 0x9999"},
        {"program P\n load 1\n div 0\n", "Division by zero"},
        {"program P\n raw 0x1002 26\n", "Invalid variable index 26"},
        {"program P\n raw 0x1004 3\n", "Invalid pos index 3"},
        {"program P\n return\n", "CMD_RETURN without CMD_CALL"},
        {"program P\n label LOOP\n bra LOOP\n", "Possible infinite loop"},
        {"program P\n raw 0x0005 100000\n", "Program has strayed out of bounds"},
        {"program P\n call Q\n program Q\n call Q\n", "Can't nest CMD_CALL's"},
    };
    for (const Case& c : cases) {
        // Otherwise a case that reports nothing could pass on the text of the one before.
        g_faults.clear();
        Load(c.source);
        EXPECT_EQ(Run(), kAIProgramFault) << c.source;
        EXPECT_NE(Fault().find(c.text), std::string::npos) << c.source << " gave " << Fault();
    }
    // Inside a subroutine the report names it.
    std::map<std::string, int32_t> at = Load("program P\n call Q\n program Q\n raw 0x8888\n");
    EXPECT_EQ(Run(at["P"]), kAIProgramFault);
    EXPECT_NE(Fault().find("Subroutine: Q"), std::string::npos) << Fault();
    // An offset outside the bank, and a run without any bank.
    EXPECT_EQ(Run(4000), kAIProgramFault);
    LoadAIPrograms(nullptr);
    EXPECT_EQ(Run(0), kAIProgramFault);
}

TEST_F(AIProgram, ProgramLengthAndStepLimits) {
    // Builds a program of exactly the given number of instructions: labels that do nothing, then
    // END.
    auto program = [](int instructions) {
        RawBank raw;
        raw.Name("LONG");
        for (int i = 0; i < instructions - 1; ++i) raw.Op(CMD_LABEL, i);
        raw.Op(CMD_END);
        return raw;
    };
    // 498 instructions of 8 bytes and the 16-byte name make 4000 bytes, as much as 500
    // instructions. One more is refused.
    Load(program(498));
    EXPECT_EQ(Run(), 1) << Fault();
    Load(program(499));
    EXPECT_EQ(Run(), kAIProgramFault);
    EXPECT_NE(Fault().find("greater than 500 lines"), std::string::npos) << Fault();

    // load, label, 332 x (sub, cmp, bne), load, end: 1000 steps; one more
    // pass of the loop is too many.
    auto loop = [](int count) {
        return "program L\n load " + std::to_string(count) +
               "\n label LOOP\n sub 1\n cmp 0\n bne LOOP\n load 0\n";
    };
    Load(loop(332));
    EXPECT_EQ(Run(), 1) << Fault();
    // One more pass adds three steps, which makes 1003.
    Load(loop(333));
    EXPECT_EQ(Run(), kAIProgramFault);
}

TEST_F(AIProgram, ObjectCommands) {
    HeliSlot* h = NewHeli();
    WorldObject* heli = Place(KIND_HELI, h, At(40000, 20000, 3000), 21);
    // Each result goes into its own variable, A to F, so one run checks them all. The raw
    // instruction is target with ID 0, and distance measures from the object to the stored
    // position.
    Load("program P\n isalive 21\n storevar A\n isactive 21\n storevar B\n objectpos 21\n"
         " loadpos x\n storevar C\n target 99\n storevar D\n raw 0x6004 0\n storevar E\n"
         " mypos\n load 50000\n storepos x\n distance\n storevar F\n");
    EXPECT_EQ(Run(), 1) << Fault();
    EXPECT_EQ(AIVariables[0], 1);
    EXPECT_EQ(AIVariables[1], heli->state == STATE_ACTIVE ? 1 : 0);
    EXPECT_EQ(AIVariables[2], 40000);
    EXPECT_EQ(AIVariables[3], -1) << "no object 99";
    EXPECT_EQ(AIVariables[4], -1) << "ID 0 finds nothing";
    // The position differs from the object's own in x alone: 50000 - 10000.
    EXPECT_EQ(AIVariables[5], 40000);

    heli->state = STATE_DEAD;
    Load("program P\n isalive 21\n storevar A\n target 21\n storevar B\n");
    Run();
    EXPECT_EQ(AIVariables[0], 0);
    EXPECT_EQ(AIVariables[1], -1);
}

TEST_F(AIProgram, ActivateOnlyOnceAndRemoveQuietly) {
    HeliSlot* h = NewHeli();
    WorldObject* heli = Place(KIND_HELI, h, At(40000, 20000, 3000), 22);
    // A creation time far in the future keeps the helicopter waiting. Activating it moves that
    // time to the present, so the second attempt finds nothing to do and gives -1.
    heli->creationTime = 0x7FFF0000;
    Load("program P\n activate 22\n storevar A\n activate 22\n storevar B\n remove 22\n storevar C\n");
    GameTime = 0x50000;
    Run();
    EXPECT_EQ(AIVariables[0], 1);
    EXPECT_EQ(AIVariables[1], -1);
    EXPECT_EQ(heli->creationTime, 0x50000);
    EXPECT_EQ(AIVariables[2], 1);
    EXPECT_EQ(heli->quietRemoval, 1);
    // Removal sets the deletion time to now and marks it quiet; the object itself is not yet gone
    // here.
    EXPECT_EQ(heli->deletionTime, GameTime);
}

TEST_F(AIProgram, RandomStaysWithinAHundred) {
    Load("program P\n random\n storevar A\n");
    for (int i = 0; i < 300; ++i) {
        Run();
        // Both ends, 0 and 100, are allowed. ASSERT stops at the first value outside instead of
        // repeating the failure.
        ASSERT_GE(AIVariables[0], 0);
        ASSERT_LE(AIVariables[0], 100);
    }
}

TEST_F(AIProgram, WhiteoutEndsTheMission) {
    MissionEndFlag = 0;
    Load("program P\n time\n cmp 20\n blt WAIT\n whiteout\n label WAIT\n");
    // Game time has 16 fraction bits and the time command gives whole seconds: 10 is below 20 and
    // branches past the whiteout, 21 does not.
    GameTime = 10 << 16;
    Run();
    EXPECT_EQ(MissionEndFlag, 0);
    GameTime = 21 << 16;
    Run();
    EXPECT_EQ(MissionEndFlag, 1);
    // The flag is global, so it is cleared again for the tests that follow.
    MissionEndFlag = 0;
}

}  // namespace
