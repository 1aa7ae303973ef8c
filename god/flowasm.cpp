/*
 * Turns mission-flow source text into the bytes of a FLOW program in one pass. The text is first
 * cut into tokens that remember their line; the assembler then walks them with one position, a
 * statement at a time, and collects 16-bit words. An error flag shared by its methods keeps the
 * first message and ends the walk after the current statement. Only a source that assembles
 * completely has its words split into bytes and appended to the caller's vector, so a failure
 * leaves that vector as it was.
 */
#include "god/flowasm.h"

#include <cctype>
#include <utility>

#include "god/asmnumber.h"
#include "god/cntrl.h"
#include "god/flow.h"

namespace {

struct Token {
    std::string text;
    int line;
};

// Newlines are counted here and nowhere else, so the comment branch stops in front of one instead
// of consuming it. A '#' also ends a token without a space before it: "5#x" gives the token "5".
std::vector<Token> Tokenise(const std::string& source) {
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            while (i < source.size() && source[i] != '\n') ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            // The cast matters: the character functions are undefined for negative values, which a
            // plain char above 127 can have.
            ++i;
        } else {
            const size_t start = i;
            while (i < source.size() && !std::isspace(static_cast<unsigned char>(source[i])) && source[i] != '#') ++i;
            tokens.push_back(Token{source.substr(start, i - start), line});
        }
    }
    return tokens;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Condition {
    const char* name;
    uint16_t code;
    int operands;   // 2: one or two (a range)
};
constexpr Condition kConditions[] = {
    {"EQ", _EQ, 1},   {"NE", _NE, 1},   {"LT", _LT, 1},   {"GT", _GT, 1},
    {"LE", _LE, 1},   {"GE", _GE, 1},   {"IN", _IN, 2},   {"OUT", _OUT, 2},
    {"ANY", _ANY, 1}, {"END", _END, 0}, {"ENDFLAG", _EQ_ENDFLAG, 1}, {"CTRLWORD", _EQ_CTRLWORD, 1},
};

struct Selection {
    const char* name;
    uint16_t bits;
};
constexpr Selection kSelections[] = {
    {"K", 0}, {"KXM", FLOW_SELECT_KXM}, {"M", FLOW_SELECT_M}, {"S", FLOW_SELECT_S},
};

class Assembler {
public:
    explicit Assembler(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // An empty source succeeds and appends nothing. The error pointer may be null. An object
    // serves for one run, since position and words are not reset.
    bool Run(std::vector<uint8_t>* out, std::string* error) {
        while (ok_ && pos_ < tokens_.size()) Statement();
        if (!ok_) {
            if (error) *error = error_;
            return false;
        }
        // Low byte first: the word 0x03F9 is stored as F9 03.
        for (uint16_t w : words_) {
            out->push_back(static_cast<uint8_t>(w));
            out->push_back(static_cast<uint8_t>(w >> 8));
        }
        return true;
    }

private:
    bool AtEnd() const { return pos_ >= tokens_.size(); }
    int Line() const {
        if (tokens_.empty()) return 1;
        return tokens_[AtEnd() ? tokens_.size() - 1 : pos_].line;
    }

    // Later failures are ignored, so callers may carry on with dummy values after an error without
    // hiding its cause.
    void Fail(const std::string& what) {
        if (!ok_) return;
        ok_ = false;
        error_ = "line " + std::to_string(Line()) + ": " + what;
    }

    // At the end of the source this records the error and returns an empty string, so callers test
    // ok_ before they judge the text.
    std::string Next(const char* expected) {
        if (AtEnd()) {
            Fail(std::string("expected ") + expected + " at the end of the source");
            return std::string();
        }
        return tokens_[pos_++].text;
    }

    // The word must be given in upper case, because only the token is converted.
    bool PeekIs(const char* word) const { return !AtEnd() && Upper(tokens_[pos_].text) == word; }

    bool PeekIsNumber() const {
        if (AtEnd()) return false;
        int32_t dummy;
        return ParseNumber(tokens_[pos_].text, &dummy);
    }

    // Signed and unsigned spellings are both accepted, so -1 and 65535 end up as the same word
    // 0xFFFF once emitted.
    static bool ParseNumber(const std::string& s, int32_t* value) {
        int64_t v = 0;
        if (!ParseAsmNumber(s, 0x10000, &v) || v < -32768 || v > 0xFFFF) return false;
        *value = static_cast<int32_t>(v);
        return true;
    }

    int32_t Number(const char* what) {
        const std::string t = Next(what);
        int32_t v = 0;
        if (ok_ && !ParseNumber(t, &v)) Fail(std::string("expected ") + what + " (a 16-bit number), found \"" + t + "\"");
        return v;
    }

    void Keyword(const char* word) {
        std::string lower(word);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string t = Next(lower.c_str());
        if (ok_ && Upper(t) != word) Fail("expected \"" + lower + "\", found \"" + t + "\"");
    }

    void Emit(int32_t w) { words_.push_back(static_cast<uint16_t>(w)); }

    // The selection is optional: a token that matches no name stays unread for the caller, and the
    // result 0 equals an explicit K.
    uint16_t SelectionBits() {
        if (AtEnd()) return 0;
        const std::string t = Upper(tokens_[pos_].text);
        for (const Selection& s : kSelections) {
            if (t == s.name) {
                ++pos_;
                return s.bits;
            }
        }
        return 0;
    }

    // Emits one command word of the operation with its operands; returns its
    // condition code.
    uint16_t Test(uint16_t op) {
        const uint16_t sel = SelectionBits();
        const std::string t = Next("a condition");
        if (!ok_) return _END;
        const Condition* cond = nullptr;
        for (const Condition& c : kConditions) {
            if (Upper(t) == c.name) cond = &c;
        }
        if (!cond) {
            Fail("unknown condition \"" + t + "\"");
            return _END;
        }
        // Example: "upkeep 3 when GE 2" gives 0x00F0 + 0x0100 + 5 = 0x01F5, followed by the
        // operand 2.
        uint16_t word = static_cast<uint16_t>(FG_ID | sel | (op << FLOW_OP_SHIFT) | cond->code);
        if (cond->operands == 0) {
            Emit(word);
            return cond->code;
        }
        const int32_t val = Number("an operand");
        // The second operand is recognised by the next token being a number, and its bit must be
        // set before the word is emitted. "score 3 when IN 2 5" gives 0x10F6, 2, 5; with "IN 2"
        // alone it is 0x00F6, 2.
        const bool range = cond->operands == 2 && PeekIsNumber();
        if (range) word |= FLOW_SECOND_OPERAND;
        Emit(word);
        Emit(val);
        if (range) Emit(Number("the high operand"));
        return cond->code;
    }

    // The first test and, for list operations, "and" tests closed by END.
    void Tests(uint16_t op, bool list) {
        Keyword("WHEN");
        const uint16_t first = Test(op);
        if (!list) {
            if (PeekIs("AND")) Fail("only rank and groupscore take more than one test");
            return;
        }
        // An END given as the first test is already the closing command, so none is added.
        if (first == _END) {
            if (PeekIs("AND")) Fail("a list whose first test is END takes no more tests");
            return;
        }
        while (ok_ && PeekIs("AND")) {
            ++pos_;
            // Test also returns _END after an error of its own; this call then changes nothing, as
            // the first message stands.
            if (Test(op) == _END) Fail("END closes the list by itself; leave it out");
        }
        // For a rank list the closing word is 0x03F9, for groupscore 0x05F9.
        Emit(FG_ID | (op << FLOW_OP_SHIFT) | _END);
    }

    void Group() {
        const int32_t g = Number("a group");
        if (ok_ && (g < 0 || g >= kGroupCount)) Fail("group " + std::to_string(g) + " is not 0..31");
        Emit(g);
    }

    // Compared as a 16-bit word, so 65535 counts as -1, and 16384 (0x4000) is special too.
    static bool LooksSpecial(int32_t v) {
        const uint16_t w = static_cast<uint16_t>(v);
        return w == 0xFFFF || (w & 0xF000) == 0x4000;
    }

    void Statement() {
        const std::string op = Upper(Next("an operation"));
        if (!ok_) return;
        if (op == "WORDS") {
            // The run ends at the first token that is not a number, normally the next operation's
            // name. Neither a group nor the command layout is checked here.
            if (!PeekIsNumber()) Fail("words needs at least one number");
            while (ok_ && PeekIsNumber()) Emit(Number("a word"));
            return;
        }
        if (op == "SCORE") {
            Group();
            Tests(OP_SCORE, false);
            Keyword("ADD");
            Emit(Number("the score"));
        } else if (op == "UPKEEP") {
            Group();
            Tests(OP_UPKEEP, false);
            Keyword("SET");
            const uint16_t sel = SelectionBits();
            // The tested and the written counter are selected separately: this second command word
            // carries only the target. "set M 4" gives 0x21FA, then 4.
            Emit(FG_ID | sel | (OP_UPKEEP << FLOW_OP_SHIFT) | _SET);
            Emit(Number("the value to set"));
        } else if (op == "OBJECTIVE") {
            Group();
            Tests(OP_OBJECTIVE, false);
            Keyword("PRIORITY");
            Emit(Number("the priority"));
            Keyword("REQUIRED");
            Emit(Number("the required flag"));
            Keyword("VALUE");
            Emit(Number("the objective value"));
        } else if (op == "RANK") {
            Group();
            Tests(OP_RANK, true);
            Keyword("RANK");
            Emit(Number("the rank"));
            Keyword("POINTS");
            Emit(Number("the points"));
        } else if (op == "GROUPSCORE") {
            Group();
            Tests(OP_GROUPSCORE, true);
            if (PeekIs("SPECIAL")) {
                ++pos_;
                const int32_t s = Number("the special value");
                if (ok_ && !LooksSpecial(s)) Fail("a special value is -1 or 0x4000..0x4FFF");
                Emit(s);
                Keyword("VALUE");
                Emit(Number("the value"));
            } else {
                Keyword("VALUE");
                const int32_t n = Number("the value");
                // Without this check the plain value would take the place of the optional special
                // word. After an explicit special, any 16-bit value is accepted.
                if (ok_ && LooksSpecial(n)) Fail("this value would read as a special value; give \"special -1\" first");
                Emit(n);
            }
        } else if (op == "TEST") {
            Group();
            Tests(OP_TEST, false);
        } else {
            // Next has already moved past the name; stepping back lets both the line number and
            // the message refer to it.
            --pos_;
            Fail("unknown operation \"" + tokens_[pos_].text + "\"");
        }
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::vector<uint16_t> words_;
    bool ok_ = true;
    std::string error_;
};

}  // namespace

bool FlowAssemble(const std::string& source, std::vector<uint8_t>* data, std::string* error) {
    return Assembler(Tokenise(source)).Run(data, error);
}
