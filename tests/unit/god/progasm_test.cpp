// The AI program assembler: source text to the exact bytes of a PROG chunk.
#include "god/progasm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the expected bytes by hand, independently of the assembler. Name and Op return the object
// itself, so a bank reads as one chain in program order, and the bytes member at its end yields
// the result.
struct Expect {
    Bytes bytes;
    // A name always takes 16 bytes, padded with zeros. One of exactly 16 characters fills the
    // field and has no zero after it.
    Expect& Name(const std::string& n) {
        for (size_t i = 0; i < 16; ++i) bytes.push_back(i < n.size() ? static_cast<uint8_t>(n[i]) : 0);
        return *this;
    }
    // An instruction is eight bytes: the opcode, then the operand, both lowest byte first. The
    // operand is made unsigned before shifting so that a negative one gives its two's complement
    // bytes: -2 becomes FE FF FF FF.
    Expect& Op(uint32_t opcode, int32_t operand = 0) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(opcode >> (8 * i)));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(operand) >> (8 * i)));
        return *this;
    }
};

// For sources that must assemble. A failure is reported with the assembler's own message, but the
// test carries on with whatever bank it got. The program offsets are handed over only when the
// caller asks for them.
Bytes Assemble(const std::string& source, std::map<std::string, int32_t>* offsets = nullptr) {
    Bytes bank;
    std::map<std::string, int32_t> where;
    std::string error;
    EXPECT_TRUE(ProgAssemble(source, &bank, &where, &error)) << error;
    if (offsets) *offsets = where;
    return bank;
}

std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

// Opcode names are matched without regard to case, as LoadVar shows. Variables become 0 to 25, so
// z is 25, and the position letter y is index 1. Inside quotes a space and a # are ordinary
// characters, while outside them # begins a comment. The define line emits no bytes; TANK only
// turns into 20 where it is used.
TEST(ProgAssembler, EncodesEachOperandKind) {
    const Bytes got = Assemble(
        "define TANK 0x14      # a constant\n"
        "program SIXTEEN_CHARS_AB\n"
        "  load -2\n"
        "  LoadVar z\n"
        "  storevar A\n"
        "  loadpos y\n"
        "  storepos 2\n"
        "  and 0xFFFF0000\n"
        "  load 'AB C'\n"
        "  label LOOP\n"
        "  message 'Hi #'\n"
        "  isalive TANK\n"
        "  beq LOOP\n"
        "  raw 0x5009\n"
        "  raw 0xE001 -7\n"
        "  whiteout\n"
        "  end\n");
    // Labels are built with the first character in the lowest byte, which Op writes first.
    // 0xFFFF0000 does not fit a positive int32_t, so it is cast to the same 32 bits, and a raw
    // opcode without a value gets the operand 0.
    const Bytes want = Expect()
                           .Name("SIXTEEN_CHARS_AB")   // all 16 bytes used: no terminator
                           .Op(0x1001, -2)
                           .Op(0x1002, 25)
                           .Op(0x1003, 0)
                           .Op(0x1004, 1)
                           .Op(0x1005, 2)
                           .Op(0x2008, static_cast<int32_t>(0xFFFF0000u))
                           .Op(0x1001, 'A' | 'B' << 8 | ' ' << 16 | 'C' << 24)
                           .Op(0x0003, 'L' | 'O' << 8 | 'O' << 16 | 'P' << 24)
                           .Op(0x7003, 'H' | 'i' << 8 | ' ' << 16 | '#' << 24)
                           .Op(0x6004, 20)
                           .Op(0x4001, 'L' | 'O' << 8 | 'O' << 16 | 'P' << 24)
                           .Op(0x5009, 0)
                           .Op(0xE001, -7)
                           .Op(0x700B)
                           .Op(0x0001)
                           .bytes;
    EXPECT_EQ(got, want);
}

// The bank is a 16-byte name, the label instruction and the added end, 8 bytes each, so 32 in all.
// The label's operand follows its 4-byte opcode at 16 + 4 = 20.
TEST(ProgAssembler, LabelCharactersLieInReadingOrder) {
    const Bytes got = Assemble("program P\nlabel WXYZ\n");
    ASSERT_EQ(got.size(), 16u + 16u);
    EXPECT_EQ(std::string(got.begin() + 20, got.begin() + 24), "WXYZ");
    EXPECT_EQ(got[0], 'P');
    EXPECT_EQ(got[1], 0);
}

// A program's text ends at the next program line or at the end of the source, and both must add
// the missing end: E is closed by the line that opens F, G by the end of the source. A stop does
// not count as an end, so G still gets one.
TEST(ProgAssembler, ClosingEndIsAddedOnce) {
    // An empty program is its name and an end; a closed one gets no second end.
    const Bytes got = Assemble("program E\nprogram F\n  stop\n  end\nprogram G\n  stop\n");
    const Bytes want = Expect()
                           .Name("E").Op(1)
                           .Name("F").Op(2).Op(1)
                           .Name("G").Op(2).Op(1)
                           .bytes;
    EXPECT_EQ(got, want);
}

// A reference is stored as the byte offset of the target's name within the bank. SUB is not yet
// known when MAIN calls it, so its offset has to be filled in later.
TEST(ProgAssembler, ProgramReferencesResolveForwardAndBackward) {
    std::map<std::string, int32_t> offsets;
    const Bytes got = Assemble(
        "program MAIN\n"
        "  call SUB\n"       // forward
        "  chain MAIN\n"     // itself
        "program SUB\n"
        "  return\n"
        "program LAST\n"
        "  chain SUB\n",     // backward
        &offsets);
    // MAIN is a 16-byte name and three instructions, the added end among them, which puts SUB at
    // 16 + 24 = 40. SUB has a name and two instructions, which puts LAST at 40 + 16 + 16 = 72.
    const int32_t sub = 16 + 3 * 8, last = sub + 16 + 2 * 8;
    // The 0 in MAIN's chain is a real offset, that of MAIN itself at the start of the bank.
    const Bytes want = Expect()
                           .Name("MAIN").Op(0x0005, sub).Op(0x0004, 0).Op(1)
                           .Name("SUB").Op(0x0006).Op(1)
                           .Name("LAST").Op(0x0004, sub).Op(1)
                           .bytes;
    EXPECT_EQ(got, want);
    EXPECT_EQ(offsets, (std::map<std::string, int32_t>{{"MAIN", 0}, {"SUB", sub}, {"LAST", last}}));
}

// A slot is 8 bytes and the 16-byte name counts as two, so 498 remain for instructions. 497
// written ones and the end fill the program exactly, whether the end is written or added; 498 and
// the end are one too many.
TEST(ProgAssembler, FiveHundredSlotsAtMost) {
    // 498 instructions with the end fill the 500 slots; one more does not fit.
    const struct {
        std::string source;
        bool ok;
        std::string message;
    } cases[] = {
        {"program P\n" + Repeat("not\n", 497), true, ""},
        {"program P\n" + Repeat("not\n", 497) + "end\n", true, ""},
        {"program P\n" + Repeat("not\n", 498), false, "line 499: program P is over 500 slots"},
        {"program P\n" + Repeat("not\n", 498) + "end\n", false, "line 500: program P is over 500 slots"},
        {"program P\n" + Repeat("not\n", 498) + "program Q\n", false, "line 499: program P is over 500 slots"},
    };
    for (const auto& c : cases) {
        Bytes bank;
        std::map<std::string, int32_t> offsets;
        std::string error;
        EXPECT_EQ(ProgAssemble(c.source, &bank, &offsets, &error), c.ok) << error;
        if (c.ok) {
            ASSERT_EQ(bank.size(), 500u * 8u);
            // The low byte of the last slot's opcode, which is 1 for end.
            EXPECT_EQ(bank[bank.size() - 8], 1);
        } else {
            // A search that may match only at position 0, so this tests that the error begins with
            // the expected text.
            EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        }
    }
}

// Blank lines count in the reported line number, and labels belong to their own program, so Q
// cannot branch to P's LOOP. A raw opcode 1 closes the text just as end does. The number cases lie
// one step outside the 32-bit range: 0x100000000 is 2^32, and -2147483649 is one below the
// smallest int32_t.
TEST(ProgAssembler, Errors) {
    const struct {
        const char* source;
        // Only the start of the error has to match, so a case may leave out the tail of a long
        // message.
        const char* message;
    } cases[] = {
        {"load 1", "line 1: instruction outside a program"},
        {"program P\n  jump LOOP", "line 2: unknown opcode \"jump\""},
        {"program\n", "line 1: program needs a name"},
        {"program A B\n", "line 1: a program name is one word"},
        {"program SEVENTEEN_CHARS_A\n", "line 1: program name \"SEVENTEEN_CHARS_A\" is longer than 16 characters"},
        {"program P\nprogram Q\n\nprogram P\n", "line 4: program P is already defined at line 1"},
        {"program P\n  call NOPE\n", "line 2: no program named \"NOPE\""},
        {"program P\n  label LOOP\n  label LOOP\n", "line 3: label 'LOOP' is already defined in program P at line 2"},
        {"program P\n  label LOOP\nprogram Q\n  bra LOOP\n", "line 4: no label 'LOOP' in program Q"},
        {"program P\n  end\n  stop\n", "line 3: end at line 2 closes the program text"},
        {"program P\n  raw 1\n  stop\n", "line 3: end at line 2 closes the program text"},
        {"program P\n  hold 3\n", "line 2: hold takes no operand"},
        {"program P\n  load\n", "line 2: load needs an operand"},
        {"program P\n  load 1 2\n", "line 2: unexpected \"2\" after the operand"},
        {"program P\n  load 0x100000000\n", "line 2: expected a number, a quoted label or a constant, found \"0x100000000\""},
        {"program P\n  load -2147483649\n", "line 2: expected a number, a quoted label or a constant"},
        {"program P\n  load TANK\n", "line 2: no constant named TANK"},
        {"program P\n  load 'ABC'\n", "line 2: a quoted label has four characters, found 'ABC'"},
        {"program P\n  load 'ABCD\n", "line 2: unterminated quote"},
        {"program P\n  loadvar 3\n", "line 2: expected a variable A..Z, found \"3\""},
        {"program P\n  storevar AA\n", "line 2: expected a variable A..Z, found \"AA\""},
        {"program P\n  loadpos 3\n", "line 2: expected a pos index 0..2 or x, y, z, found \"3\""},
        {"program P\n  bra LOOPS\n", "line 2: expected four characters, found \"LOOPS\""},
        {"program P\n  target 0\n", "line 2: mission ID 0 names no object"},
        {"program P\n  raw -1\n", "line 2: expected an opcode number 0..0xFFFFFFFF, found \"-1\""},
        {"program P\n  raw\n", "line 2: raw takes an opcode and an optional value"},
        {"define 9X 1\n", "line 1: \"9X\" is not a constant name"},
        {"define X 1\ndefine X 2\n", "line 2: X is already defined"},
        {"define X\n", "line 1: define takes a name and a value"},
    };
    for (const auto& c : cases) {
        // Both outputs hold something beforehand, because a failed assembly must leave them as
        // they were. A bank that was cleared or partly written would show here.
        Bytes bank = {0xAA};
        std::map<std::string, int32_t> offsets = {{"KEPT", 8}};
        std::string error;
        EXPECT_FALSE(ProgAssemble(c.source, &bank, &offsets, &error)) << c.source;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(bank, Bytes{0xAA});
        EXPECT_EQ(offsets.size(), 1u);
    }
}

// An ordinary branch to a label missing from its own program is an error. The raw form skips that
// check and stores the four characters as given, here in a program that has no label at all.
TEST(ProgAssembler, RawBranchMayNameACallersLabel) {
    // A subroutine's branches look in the program that called it.
    const Bytes got = Assemble("program SUB\n  raw 0x4007 'BACK'\n");
    EXPECT_EQ(got, Expect().Name("SUB").Op(0x4007, 'B' | 'A' << 8 | 'C' << 16 | 'K' << 24).Op(1).bytes);
}

}  // namespace
