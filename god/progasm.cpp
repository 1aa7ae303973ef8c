/*
 * Turns unit-program source text into the bytes of a program bank in two passes. The first goes
 * line by line, splits each line into words and appends checked instructions to the program opened
 * last. The second lays the programs out back to back and writes them, replacing program names by
 * byte offsets and checking branch labels. The second pass has to wait for the whole text, because
 * a call may name a program, and a branch a label, that appears further down. The first failure is
 * kept with its line number, ends the work and leaves the bank and offsets as they were.
 */
#include "god/progasm.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <optional>

#include "god/asmnumber.h"

namespace {

constexpr uint32_t kOpEnd = 0x0001;
constexpr uint32_t kOpLabel = 0x0003;
constexpr size_t kNameBytes = 16;
constexpr size_t kInstructionBytes = 8;
// 500 slots of 8 bytes, two of them taken by the name.
constexpr size_t kMaxInstructions = 498;

// Chooses how Command reads the word after an opcode. Id is read like Value but refuses 0, and
// Program leaves the operand for Link to fill in.
enum class Operand { None, Value, Id, Variable, PosIndex, Label, Program };

struct OpcodeInfo {
    const char* name;
    uint32_t code;
    Operand operand;
};

// Names stay in upper case because Command compares them with the upper-cased word. A branch to a
// label must have a code in 0x4001..0x4007, the range Command tests to mark it; BRAACC at 0x4008
// takes no label and lies outside.
constexpr OpcodeInfo kOpcodes[] = {
    {"END", 0x0001, Operand::None},          {"STOP", 0x0002, Operand::None},
    {"LABEL", 0x0003, Operand::Label},       {"CHAIN", 0x0004, Operand::Program},
    {"CALL", 0x0005, Operand::Program},      {"RETURN", 0x0006, Operand::None},
    {"LOAD", 0x1001, Operand::Value},        {"LOADVAR", 0x1002, Operand::Variable},
    {"STOREVAR", 0x1003, Operand::Variable}, {"LOADPOS", 0x1004, Operand::PosIndex},
    {"STOREPOS", 0x1005, Operand::PosIndex}, {"ADD", 0x2001, Operand::Value},
    {"SUB", 0x2002, Operand::Value},         {"MUL", 0x2003, Operand::Value},
    {"DIV", 0x2004, Operand::Value},         {"SHL", 0x2005, Operand::Value},
    {"SHR", 0x2006, Operand::Value},         {"NOT", 0x2007, Operand::None},
    {"AND", 0x2008, Operand::Value},         {"OR", 0x2009, Operand::Value},
    {"XOR", 0x200A, Operand::Value},         {"ADDVAR", 0x200B, Operand::Variable},
    {"SUBVAR", 0x200C, Operand::Variable},   {"MULVAR", 0x200D, Operand::Variable},
    {"DIVVAR", 0x200E, Operand::Variable},   {"SHLVAR", 0x200F, Operand::Variable},
    {"SHRVAR", 0x2010, Operand::Variable},   {"ANDVAR", 0x2011, Operand::Variable},
    {"ORVAR", 0x2012, Operand::Variable},    {"XORVAR", 0x2013, Operand::Variable},
    {"CMP", 0x3001, Operand::Value},         {"CMPVAR", 0x3002, Operand::Variable},
    {"BEQ", 0x4001, Operand::Label},         {"BNE", 0x4002, Operand::Label},
    {"BLT", 0x4003, Operand::Label},         {"BGT", 0x4004, Operand::Label},
    {"BLE", 0x4005, Operand::Label},         {"BGE", 0x4006, Operand::Label},
    {"BRA", 0x4007, Operand::Label},         {"BRAACC", 0x4008, Operand::None},
    {"GOTOWAYPOINT", 0x5001, Operand::Value}, {"GETWAYPOINT", 0x5002, Operand::None},
    {"GETDEST", 0x5003, Operand::None},      {"SETDEST", 0x5004, Operand::None},
    {"MOVETO", 0x5005, Operand::None},       {"HOLD", 0x5006, Operand::None},
    {"FOLLOW", 0x5007, Operand::Id},         {"APPROACH", 0x5008, Operand::None},
    {"GOTOOBJECT", 0x500A, Operand::Id},     {"TARGET", 0x500B, Operand::Id},
    {"SPEED", 0x500D, Operand::Value},       {"ACTIVATE", 0x500E, Operand::Id},
    {"REMOVE", 0x500F, Operand::Id},         {"HOLDFIRE", 0x5010, Operand::None},
    {"AIRSTRIKE", 0x5011, Operand::Id},      {"ARTILLERY", 0x5012, Operand::Id},
    {"OBJECTPOS", 0x6001, Operand::Id},      {"MYPOS", 0x6002, Operand::None},
    {"DISTANCE", 0x6003, Operand::None},     {"ISALIVE", 0x6004, Operand::Id},
    {"ISACTIVE", 0x6005, Operand::Id},       {"PRESSKEY", 0x7001, Operand::None},
    {"DUMP", 0x7002, Operand::None},         {"MESSAGE", 0x7003, Operand::Label},
    {"TIME", 0x7004, Operand::None},         {"RANDOM", 0x7005, Operand::None},
    {"SPEECH", 0x7007, Operand::Value},      {"EFFECT", 0x7008, Operand::None},
    {"GROUNDHEIGHT", 0x7009, Operand::None}, {"MISSION", 0x700A, Operand::None},
    {"WHITEOUT", 0x700B, Operand::None},
};

// The cast to unsigned char matters: toupper is undefined for negative values, which a signed char
// gives for bytes above 0x7F.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7E; }

// Decimal or 0x hexadecimal, signed; a value above INT32_MAX up to
// 0xFFFFFFFF is taken as its 32-bit pattern.
bool ParseNumber(const std::string& s, int32_t* value) {
    int64_t v = 0;
    // The value passes through uint32_t, so 0xFFFFFFFF is stored as -1. Anything below INT32_MIN
    // is refused, since the cast would wrap it: -2147483649 would become 0x7FFFFFFF.
    if (!ParseAsmNumber(s, 0xFFFFFFFFLL, &v) || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// Four characters, bare or between single quotes, first one lowest.
std::optional<int32_t> ParseLabel(const std::string& s) {
    std::string chars = s;
    // Quotes are dropped only as an enclosing pair, and the size test keeps a lone quote from
    // counting as both ends. A word with a quote but no such pair is refused.
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') chars = s.substr(1, s.size() - 2);
    else if (s.find('\'') != std::string::npos) return std::nullopt;
    if (chars.size() != 4) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!IsPrintable(chars[i])) return std::nullopt;
        // LOOP becomes 0x504F4F4C: L (0x4C) in the lowest byte, P (0x50) in the highest.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(chars[i])) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

// Undoes ParseLabel for error messages, lowest byte first, so 0x504F4F4C reads LOOP again.
std::string LabelText(int32_t label) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(static_cast<uint32_t>(label) >> (8 * i));
    return s;
}

// The first character may not be a digit, which keeps constant names apart from numbers; Value
// tries a number first.
bool IsConstantName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    return true;
}

struct Instruction {
    uint32_t opcode = 0;
    int32_t operand = 0;
    // Needed by Link, which finds missing programs and labels after the last line has been read,
    // when line_ no longer points at the instruction.
    int line = 0;
    bool programRef = false;   // operand is the program named by `target`
    bool branch = false;       // operand is a label of the same program
    std::string target;
};

struct Program {
    std::string name;
    int line = 0;
    std::vector<Instruction> code;
    // Each program has its own map, so two programs may use the same label. The label instruction
    // also stays in the code and takes up a slot.
    std::map<int32_t, int> labels;   // label -> line of its definition
    int endLine = 0;                 // line of its end instruction, 0 while none
};

// Holds the state of a single assembly. Run does not reset the programs, constants or error, so
// every source needs a fresh object, as ProgAssemble makes.
class Assembler {
public:
    bool Run(const std::string& source, std::vector<uint8_t>* bank,
             std::map<std::string, int32_t>* offsets, std::string* error) {
        size_t start = 0;
        int line = 1;
        // The <= lets a last line without a newline, or an empty source, go through once; start
        // then becomes size + 1 and the loop ends.
        while (ok_ && start <= source.size()) {
            size_t stop = source.find('\n', start);
            if (stop == std::string::npos) stop = source.size();
            line_ = line;
            Statement(source.substr(start, stop - start));
            start = stop + 1;
            ++line;
        }
        // The last program has no following header to close it, and Link needs its end instruction
        // in place to compute the offsets.
        if (ok_) Close();
        if (ok_) Link(bank, offsets);
        if (!ok_ && error) *error = error_;
        return ok_;
    }

private:
    // Only the first failure is kept; later calls return at once. A line of 0 means the line being
    // read, while Close and Link pass the line of the instruction concerned.
    void Fail(const std::string& what, int line = 0) {
        if (!ok_) return;
        ok_ = false;
        error_ = "line " + std::to_string(line ? line : line_) + ": " + what;
    }

    // Words of one line, a quoted word kept whole with its quotes.
    bool Split(const std::string& text, std::vector<std::string>* words) {
        size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            // A # is seen here only outside quotes, because the quoted branch below jumps straight
            // to its closing quote.
            if (c == '#') break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '\'') {
                const size_t close = text.find('\'', i + 1);
                if (close == std::string::npos) {
                    Fail("unterminated quote");
                    return false;
                }
                words->push_back(text.substr(i, close + 1 - i));
                i = close + 1;
            } else {
                // A bare word also ends at a quote, so AB'CD' gives two words, AB and 'CD'.
                // Neither branch can push an empty word, which lets later code read a word's first
                // character.
                const size_t begin = i;
                while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#' &&
                       text[i] != '\'')
                    ++i;
                words->push_back(text.substr(begin, i - begin));
            }
        }
        return true;
    }

    void Statement(const std::string& text) {
        std::vector<std::string> words;
        // Blank and comment-only lines give no words and are skipped; an unterminated quote has
        // already set the error.
        if (!Split(text, &words) || words.empty()) return;
        const std::string head = Upper(words[0]);
        if (head == "PROGRAM") {
            Header(words);
        } else if (head == "DEFINE") {
            Define(words);
        } else if (head == "RAW") {
            Raw(words);
        } else {
            Command(words);
        }
    }

    void Header(const std::vector<std::string>& words) {
        if (words.size() != 2) {
            Fail(words.size() < 2 ? "program needs a name" : "a program name is one word");
            return;
        }
        const std::string& name = words[1];
        // A name of exactly 16 characters is allowed and fills its field with no terminating zero.
        if (name.size() > kNameBytes) {
            Fail("program name \"" + name + "\" is longer than 16 characters");
            return;
        }
        for (char c : name) {
            if (!IsPrintable(c) || c == '\'') {
                Fail("program name \"" + name + "\" holds a character a name cannot hold");
                return;
            }
        }
        // Names are compared with their case kept, so Alpha and ALPHA are two programs, and a call
        // must spell its target the same way.
        for (const Program& p : programs_) {
            if (p.name == name) {
                Fail("program " + name + " is already defined at line " + std::to_string(p.line));
                return;
            }
        }
        // Must come before the push, because Close works on the last program in the list.
        if (!programs_.empty()) Close();
        programs_.push_back(Program{name, line_, {}, {}, 0});
    }

    void Define(const std::vector<std::string>& words) {
        if (words.size() != 3) {
            Fail("define takes a name and a value");
            return;
        }
        const std::string& name = words[1];
        if (!IsConstantName(name)) {
            Fail("\"" + name + "\" is not a constant name (a letter or _, then letters, digits, _)");
            return;
        }
        if (constants_.count(name)) {
            Fail(name + " is already defined");
            return;
        }
        int32_t v = 0;
        // The value is resolved at once, so a constant may use one defined above it but not one
        // below: after "define A 5", "define B A" makes B 5. Constants hold for the whole source
        // from here on, across programs.
        if (Value(words[2], &v)) constants_[name] = v;
    }

    // Gives the program that takes the next instruction, or sets the error and returns null. The
    // pointer goes into programs_, so it must not be kept across a new header.
    Program* Current() {
        if (programs_.empty()) {
            Fail("instruction outside a program");
            return nullptr;
        }
        Program* p = &programs_.back();
        if (p->endLine) {
            Fail("end at line " + std::to_string(p->endLine) +
                 " closes the program text; only the last instruction may be end (leave early with stop)");
            return nullptr;
        }
        // Tested before the append: with 497 instructions there is room for one more, with 498
        // there is none.
        if (p->code.size() >= kMaxInstructions) {
            Fail("program " + p->name + " is over 500 slots: at most 498 instructions with its end");
            return nullptr;
        }
        return p;
    }

    void Append(Program* p, Instruction in) {
        in.line = line_;
        // Tests the code, not the name, so raw 0x0001 closes a program just as end does.
        if (in.opcode == kOpEnd) p->endLine = line_;
        p->code.push_back(std::move(in));
    }

    void Raw(const std::vector<std::string>& words) {
        if (words.size() < 2 || words.size() > 3) {
            Fail("raw takes an opcode and an optional value");
            return;
        }
        Program* p = Current();
        if (!p) return;
        int32_t op = 0;
        // The minus sign is looked for in the text because the parsed value cannot tell:
        // 0xFFFFFFFF also arrives as a negative number.
        if (!ParseNumber(words[1], &op) || words[1][0] == '-') {
            Fail("expected an opcode number 0..0xFFFFFFFF, found \"" + words[1] + "\"");
            return;
        }
        Instruction in;
        in.opcode = static_cast<uint32_t>(op);
        if (words.size() == 3 && !Value(words[2], &in.operand)) return;
        // A raw label is recorded like a named one, so branches can find it. A raw branch is not
        // marked as a branch, so Link leaves its label unchecked; that is how a subroutine reaches
        // its caller's labels.
        if (in.opcode == kOpLabel) DefineLabel(p, in.operand);
        if (ok_) Append(p, std::move(in));
    }

    void DefineLabel(Program* p, int32_t label) {
        const auto it = p->labels.find(label);
        if (it != p->labels.end()) {
            Fail("label '" + LabelText(label) + "' is already defined in program " + p->name + " at line " +
                 std::to_string(it->second));
            return;
        }
        p->labels[label] = line_;
    }

    // A number, a quoted label or a defined constant.
    bool Value(const std::string& word, int32_t* v) {
        // Order matters: number, then quoted label, then constant. Failure always sets the error,
        // so callers need only return.
        if (ParseNumber(word, v)) return true;
        if (word.front() == '\'') {
            const std::optional<int32_t> label = ParseLabel(word);
            if (!label) {
                Fail("a quoted label has four characters, found " + word);
                return false;
            }
            *v = *label;
            return true;
        }
        // Constant names are matched with their case kept, unlike opcodes and directives.
        const auto it = constants_.find(word);
        if (it != constants_.end()) {
            *v = it->second;
            return true;
        }
        if (IsConstantName(word)) Fail("no constant named " + word);
        else Fail("expected a number, a quoted label or a constant, found \"" + word + "\"");
        return false;
    }

    void Command(const std::vector<std::string>& words) {
        const std::string name = Upper(words[0]);
        const OpcodeInfo* op = nullptr;
        for (const OpcodeInfo& o : kOpcodes) {
            if (name == o.name) op = &o;
        }
        if (!op) {
            Fail("unknown opcode \"" + words[0] + "\"");
            return;
        }
        Program* p = Current();
        if (!p) return;
        const std::string lower = [&] {
            std::string s = name;
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        }();
        if (op->operand == Operand::None) {
            if (words.size() > 1) Fail(lower + " takes no operand");
        } else if (words.size() < 2) {
            Fail(lower + " needs an operand");
        } else if (words.size() > 2) {
            Fail("unexpected \"" + words[2] + "\" after the operand");
        }
        // Stops after a wrong word count. Without an operand, arg would be empty, and Value reads
        // the first character of its word.
        if (!ok_) return;
        Instruction in;
        in.opcode = op->code;
        const std::string arg = words.size() > 1 ? words[1] : std::string();
        switch (op->operand) {
        case Operand::None:
            break;
        case Operand::Value:
            Value(arg, &in.operand);
            break;
        case Operand::Id:
            // Zero is refused however it is written, through a constant too.
            if (Value(arg, &in.operand) && in.operand == 0) Fail("mission ID 0 names no object");
            break;
        case Operand::Variable: {
            const std::string u = Upper(arg);
            // The letter becomes an index from 0: A is 0, C is 2, Z is 25.
            if (u.size() == 1 && u[0] >= 'A' && u[0] <= 'Z') in.operand = u[0] - 'A';
            else Fail("expected a variable A..Z, found \"" + arg + "\"");
            break;
        }
        case Operand::PosIndex: {
            const std::string u = Upper(arg);
            if (u == "0" || u == "X") in.operand = 0;
            else if (u == "1" || u == "Y") in.operand = 1;
            else if (u == "2" || u == "Z") in.operand = 2;
            else Fail("expected a pos index 0..2 or x, y, z, found \"" + arg + "\"");
            break;
        }
        case Operand::Label: {
            const std::optional<int32_t> label = ParseLabel(arg);
            if (!label) {
                Fail("expected four characters, found \"" + arg + "\"");
                break;
            }
            in.operand = *label;
            // Only the marked branches are checked against the program's labels. MESSAGE also
            // takes four characters, but they are stored without a lookup.
            if (op->code == kOpLabel) DefineLabel(p, *label);
            else in.branch = op->code >= 0x4001 && op->code <= 0x4007;
            break;
        }
        case Operand::Program:
            // The name is kept as written and the operand stays 0 until Link knows every offset. A
            // number here is taken as a name too.
            in.programRef = true;
            in.target = arg;
            break;
        }
        if (ok_) Append(p, std::move(in));
    }

    // Gives the last program its closing end.
    void Close() {
        // With no program there is nothing to close, so a source of comments and defines alone
        // assembles to an empty bank.
        if (programs_.empty()) return;
        Program& p = programs_.back();
        if (p.endLine) return;
        // Reached when the 498th instruction is not an end: the one to be added would not fit. The
        // error names that instruction's line, since line_ may already be at the next header.
        if (p.code.size() >= kMaxInstructions) {
            Fail("program " + p.name + " is over 500 slots: at most 498 instructions with its end",
                 p.code.back().line);
            return;
        }
        Instruction end;
        end.opcode = kOpEnd;
        // An empty program takes its header's line, so endLine is never 0 after closing and the
        // program still holds one end instruction.
        end.line = p.code.empty() ? p.line : p.code.back().line;
        p.code.push_back(end);
        p.endLine = end.line;
    }

    // Both outputs must be non-null. Programs are written in source order.
    void Link(std::vector<uint8_t>* bank, std::map<std::string, int32_t>* offsets) {
        std::map<std::string, int32_t> where;
        size_t at = 0;
        for (const Program& p : programs_) {
            where[p.name] = static_cast<int32_t>(at);
            // A program with three instructions, its end included, takes 16 + 8 * 3 = 40 bytes, so
            // the one after it starts 40 bytes later.
            at += kNameBytes + kInstructionBytes * p.code.size();
        }
        // Built apart from *bank and moved there only after the last check, so a missing name or
        // label halfway leaves the caller's data unchanged.
        std::vector<uint8_t> out;
        out.reserve(at);
        // Writes the lowest byte first whatever the host's byte order, matching the way labels are
        // packed.
        auto put32 = [&out](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        for (const Program& p : programs_) {
            for (size_t i = 0; i < kNameBytes; ++i) out.push_back(i < p.name.size() ? static_cast<uint8_t>(p.name[i]) : 0);
            for (const Instruction& in : p.code) {
                int32_t operand = in.operand;
                if (in.programRef) {
                    const auto it = where.find(in.target);
                    if (it == where.end()) {
                        Fail("no program named \"" + in.target + "\"", in.line);
                        return;
                    }
                    operand = it->second;
                }
                if (in.branch && !p.labels.count(in.operand)) {
                    Fail("no label '" + LabelText(in.operand) + "' in program " + p.name, in.line);
                    return;
                }
                put32(in.opcode);
                put32(static_cast<uint32_t>(operand));
            }
        }
        *bank = std::move(out);
        *offsets = std::move(where);
    }

    std::vector<Program> programs_;
    // Filled by define as the text is read and consulted by Value on later lines.
    std::map<std::string, int32_t> constants_;
    int line_ = 1;
    bool ok_ = true;
    std::string error_;
};

}  // namespace

bool ProgAssemble(const std::string& source, std::vector<uint8_t>* bank,
                  std::map<std::string, int32_t>* offsets, std::string* error) {
    return Assembler().Run(source, bank, offsets, error);
}
