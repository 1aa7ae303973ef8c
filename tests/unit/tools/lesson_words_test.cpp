// The lessons' words as the data builder writes them (every TUTnn.IFF of the
// demo tree, read by the tutor's own reader in each language), read as a
// student reads them: a key the words quote ('Z', 'UP', '=', 'H', ...) is the
// key the key table binds to the command the sentence names, and a height
// given in metres and in feet is one height, within the band the step
// judges. No list of sentences: rules over whatever the lessons say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "god/tutorial.h"
#include "input/keytable.h"
#include "options/options.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "tests/support/demotree.h"

namespace {

constexpr int kLanguages = 3;
const char* const kLanguageNames[kLanguages] = {"English", "French", "German"};

// A text of a step: which one, and its words in one language.
struct Words {
    std::string where;   // "TUT02 step 14 nag 2"
    int step;
    std::string text;
    bool cut;            // as long as the reader keeps: the rest was lost
};

struct Lesson {
    std::string name;
    TutorialScript script[kLanguages];
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The '|'-separated parts of a text (one part for a text without '|').
std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(text.substr(from, bar - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A key quoted in the words: 'Z', 'UP', 'UMSCH.-A'. A quoted run with a
// blank or a small letter in it is no key (an apostrophe of "jusqu'au").
struct Quoted {
    size_t at;   // the opening quote
    std::string name;
};
std::vector<Quoted> QuotedKeys(const std::string& text) {
    std::vector<Quoted> keys;
    for (size_t open = text.find('\''); open != std::string::npos;) {
        const size_t close = text.find('\'', open + 1);
        if (close == std::string::npos) break;
        const std::string inside = text.substr(open + 1, close - open - 1);
        const bool key = !inside.empty() && inside.size() <= 16 &&
                         std::none_of(inside.begin(), inside.end(), [](char c) {
                             return c == ' ' || c == '^' || std::islower(static_cast<unsigned char>(c));
                         });
        if (!key) {
            open = close;
            continue;
        }
        keys.push_back({open, inside});
        open = text.find('\'', close + 1);
    }
    return keys;
}

class LessonWords : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        if (HasFatalFailure()) return;
        std::memcpy(savedKeyNames_, KeyNames, sizeof savedKeyNames_);
        input_ = DefaultInputContents();
        for (int n = 1;; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "TUT%02d.IFF", n);
            if (!std::filesystem::exists(std::filesystem::path("../data/iff") / name)) break;
            Lesson& l = lessons_.emplace_back();
            l.name = std::string(name).substr(0, 5);
            for (int language = 0; language < kLanguages; ++language) {
                SetLanguage(language);
                IffForm form = iffLoadForm((std::string("..\\data\\iff\\") + name).c_str());
                IffChunk chunk = iffFindChunk("TUTR", iffOpenForm(form), form);
                ASSERT_NE(chunk.data, nullptr) << name;
                ReadTutorialChunk(&chunk, &l.script[language]);
                iffCloseForm(&form);
            }
        }
        ASSERT_GE(lessons_.size(), 1u) << "no lesson in the demo tree";
        // The quoted name of every bound key in each language, as the
        // lessons' "$" shows it, and the commands each key is bound to.
        for (int language = 0; language < kLanguages; ++language) {
            SetLanguage(language);
            OptionsLoadKeyNames("..\\data\\iff\\keytrans.iff");
            for (int c = 0; c < kKeyCommandCount; ++c) {
                const uint16_t code = input_.keyCode[c];
                if (code == kNoKey) continue;
                for (const bool nag2 : {false, true}) {
                    const std::string name = QuotedName(code, language, nag2);
                    keysByName_[language][name] = code;
                }
                if (language == 0) commandsOfKey_[code].push_back(c);
                keyName_[language][c] = QuotedName(code, language, false);
            }
        }
        SetLanguage(0);
    }
    void TearDown() override {
        std::memcpy(KeyNames, savedKeyNames_, sizeof savedKeyNames_);
        SetLanguage(0);
        DemoTreeTest::TearDown();
    }

    // The key's name between the quotes of its placeholder text.
    static std::string QuotedName(uint16_t code, int language, bool nag2) {
        char out[64];
        KeyPlaceholderText(out, sizeof out, code, language, nag2);
        const char* open = std::strchr(out, '\'');
        const char* close = open ? std::strchr(open + 1, '\'') : nullptr;
        return open && close ? std::string(open + 1, close) : std::string();
    }

    // Every text of every step in the language, with where it stands.
    std::vector<Words> TextsOf(const Lesson& l, int language) const {
        std::vector<Words> out;
        const TutorialScript& s = l.script[language];
        for (int i = 0; i < s.stepCount; ++i) {
            const TutorialStep& st = s.steps[i];
            const std::string at = l.name + " step " + std::to_string(i) + " ";
            out.push_back(Kept(at + "instruction", i, st.messageText, sizeof st.messageText));
            out.push_back(Kept(at + "completion", i, st.completionText, sizeof st.completionText));
            out.push_back(Kept(at + "nag 1", i, st.nag1Text, sizeof st.nag1Text));
            out.push_back(Kept(at + "nag 2", i, st.nag2Text, sizeof st.nag2Text));
        }
        out.push_back(Kept(l.name + " closing words", -1, s.endText, sizeof s.endText));
        return out;
    }
    static Words Kept(const std::string& where, int step, const char* text, size_t size) {
        return {where, step, text, std::strlen(text) + 1 >= size};
    }

    // The phrases that name command c in English words: its name in the key
    // table, and for a switch ("Autopilot on/off", "Engines start/stop") the
    // thing switched.
    std::vector<std::string> PhrasesOf(int c) const {
        std::string name = Lower(input_.commandName[c]);
        if (name.empty() || name == "(unused)") return {};
        std::vector<std::string> phrases = {name};
        for (const char* tail : {" on/off", " start/stop"}) {
            const size_t at = name.find(tail);
            if (at != std::string::npos && at > 0) phrases.push_back(name.substr(0, at));
        }
        return phrases;
    }
    // Where the phrase stands in the text as whole words, from `from`.
    static size_t FindWords(const std::string& text, const std::string& phrase, size_t from) {
        for (size_t at = text.find(phrase, from); at != std::string::npos; at = text.find(phrase, at + 1)) {
            const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
            const size_t end = at + phrase.size();
            const bool endOk = end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
            if (startOk && endOk) return at;
        }
        return std::string::npos;
    }
    // The command a key quoted at `at` is said for: the command named
    // nearest before it in its clause ("hold the left pedal key ('Z')"), else
    // the first named after it in its sentence ("press 'H' key: the hover
    // hold stops her"); -1 when its words name none.
    int CommandSaidFor(const std::string& text, size_t at) const {
        const std::string lower = Lower(text);
        size_t clause = lower.find_last_of(".;:|!?", at);
        clause = clause == std::string::npos ? 0 : clause + 1;
        size_t sentence = lower.find_first_of(".|!?", at);
        if (sentence == std::string::npos) sentence = lower.size();
        int best = -1;
        size_t bestEnd = 0, bestLength = 0;
        for (int c = 0; c < kKeyCommandCount; ++c)
            for (const std::string& p : PhrasesOf(c))
                for (size_t f = FindWords(lower, p, clause); f != std::string::npos && f + p.size() <= at;
                     f = FindWords(lower, p, f + 1)) {
                    const size_t end = f + p.size();
                    if (best < 0 || end > bestEnd || (end == bestEnd && p.size() > bestLength))
                        best = c, bestEnd = end, bestLength = p.size();
                }
        if (best >= 0) return best;
        size_t bestStart = sentence;
        for (int c = 0; c < kKeyCommandCount; ++c)
            for (const std::string& p : PhrasesOf(c)) {
                const size_t f = FindWords(lower, p, at);
                if (f != std::string::npos && f + p.size() <= sentence && (f < bestStart || (f == bestStart && p.size() > bestLength)))
                    best = c, bestStart = f, bestLength = p.size();
            }
        return best;
    }
    // Whether the step's English words name command c anywhere.
    bool StepNames(const Lesson& l, int step, int c) const {
        if (step < 0) return false;
        const TutorialStep& st = l.script[0].steps[step];
        for (const char* t : {st.messageText, st.completionText, st.nag1Text, st.nag2Text})
            for (const std::string& p : PhrasesOf(c))
                if (FindWords(Lower(t), p, 0) != std::string::npos) return true;
        return false;
    }

    InputFileContents input_{};
    std::vector<Lesson> lessons_;
    std::map<std::string, uint16_t> keysByName_[kLanguages];
    std::map<uint16_t, std::vector<int>> commandsOfKey_;
    std::map<int, std::string> keyName_[kLanguages];
    char savedKeyNames_[128][25] = {};
};

// Each key the English words quote is the key table's key for the command
// the sentence names ("the left pedal key ('Z')"); a key quoted where no
// command stands beside it ("over them, press 'H' key") is the key of a
// command the step names. Each French and German part quotes the keys of its
// English part.
TEST_F(LessonWords, EveryQuotedKeyIsTheKeyOfTheCommandItIsSaidFor) {
    int checked = 0;
    for (const Lesson& l : lessons_) {
        const std::vector<Words> english = TextsOf(l, 0);
        for (const Words& w : english) {
            if (w.cut) continue;   // told by EveryTextIsKeptWhole
            for (const Quoted& q : QuotedKeys(w.text)) {
                const std::string at = w.where + ": '" + q.name + "' in \"" + w.text + "\"";
                const auto key = keysByName_[0].find(q.name);
                if (key == keysByName_[0].end()) {
                    ADD_FAILURE() << at << ": no key of the table is called so";
                    continue;
                }
                ++checked;
                const int said = CommandSaidFor(w.text, q.at);
                if (said >= 0) {
                    EXPECT_EQ(q.name, keyName_[0][said])
                        << at << ": the words give it for \"" << input_.commandName[said] << "\", whose key is '"
                        << keyName_[0][said] << "'";
                    continue;
                }
                bool named = false;
                for (int c : commandsOfKey_[key->second]) named = named || StepNames(l, w.step, c);
                EXPECT_TRUE(named) << at << ": its command (" << input_.commandName[commandsOfKey_[key->second][0]]
                                   << ") is named nowhere in the step";
            }
        }
        for (int language = 1; language < kLanguages; ++language) {
            const std::vector<Words> local = TextsOf(l, language);
            ASSERT_EQ(local.size(), english.size());
            for (size_t i = 0; i < local.size(); ++i) {
                if (english[i].cut || local[i].cut) continue;
                const std::vector<std::string> en = Parts(english[i].text), here = Parts(local[i].text);
                if (en.size() != here.size()) {
                    ADD_FAILURE() << local[i].where << " in " << kLanguageNames[language] << ": " << here.size()
                                  << " parts, the English has " << en.size();
                    continue;
                }
                for (size_t p = 0; p < en.size(); ++p) {
                    std::multiset<uint16_t> want, got;
                    for (const Quoted& q : QuotedKeys(en[p]))
                        if (keysByName_[0].count(q.name)) want.insert(keysByName_[0].at(q.name));
                    std::string unknown;
                    for (const Quoted& q : QuotedKeys(here[p])) {
                        const auto key = keysByName_[language].find(q.name);
                        if (key == keysByName_[language].end()) unknown += " '" + q.name + "'";
                        else got.insert(key->second);
                    }
                    EXPECT_EQ(unknown, "") << local[i].where << " in " << kLanguageNames[language]
                                           << ": quotes no key of the table: \"" << here[p] << "\"";
                    EXPECT_EQ(got, want) << local[i].where << " in " << kLanguageNames[language]
                                         << ": quotes other keys than the English \"" << en[p] << "\": \"" << here[p]
                                         << "\"";
                }
            }
        }
    }
    EXPECT_GT(checked, 0) << "the lessons quote no key: the rule read nothing";
}

// Every text reaches the tutor whole: none is as long as the reader keeps
// (511 characters of an instruction or a reminder, 159 of a confirmation
// or the closing words), where the rest of it would be lost: the last of
// a place's reminders, or a key's name after its "$".
TEST_F(LessonWords, EveryTextIsKeptWhole) {
    for (const Lesson& l : lessons_)
        for (int language = 0; language < kLanguages; ++language)
            for (const Words& w : TextsOf(l, language))
                EXPECT_FALSE(w.cut) << w.where << " in " << kLanguageNames[language] << " is cut at " << w.text.size()
                                    << " characters: \"" << w.text << "\"";
}

// A height in the words, with its unit.
struct Figure {
    size_t at;
    double value;
    bool feet;
};

// The numbers the lessons write out, in each language ("twenty", "vingt",
// "zwanzig"), compounds too ("twenty-five", "soixante-dix",
// "fuenfundzwanzig"), or in digits.
double NumberWord(std::string w) {
    w = Lower(w);
    if (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::atof(w.c_str());
    static const std::map<std::string, int> kWords = {
        {"one", 1}, {"two", 2}, {"three", 3}, {"four", 4}, {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8},
        {"nine", 9}, {"ten", 10}, {"eleven", 11}, {"twelve", 12}, {"fifteen", 15}, {"twenty", 20}, {"thirty", 30},
        {"forty", 40}, {"fifty", 50}, {"sixty", 60}, {"seventy", 70}, {"eighty", 80}, {"ninety", 90},
        {"hundred", 100}, {"un", 1}, {"une", 1}, {"deux", 2}, {"trois", 3}, {"quatre", 4}, {"cinq", 5},
        {"sept", 7}, {"huit", 8}, {"neuf", 9}, {"dix", 10}, {"onze", 11}, {"douze", 12}, {"quinze", 15},
        {"vingt", 20}, {"trente", 30}, {"quarante", 40}, {"cinquante", 50}, {"soixante", 60}, {"cent", 100},
        {"ein", 1}, {"eins", 1}, {"zwei", 2}, {"drei", 3}, {"vier", 4}, {"fuenf", 5}, {"sechs", 6},
        {"sieben", 7}, {"acht", 8}, {"neun", 9}, {"zehn", 10}, {"elf", 11}, {"zwoelf", 12}, {"zwanzig", 20},
        {"dreissig", 30}, {"vierzig", 40}, {"fuenfzig", 50}, {"sechzig", 60}, {"siebzig", 70}, {"achtzig", 80},
        {"neunzig", 90}, {"hundert", 100},
    };
    const std::map<std::string, int>::const_iterator whole = kWords.find(w);
    if (whole != kWords.end()) return whole->second;
    for (const char* joint : {"-", "und", "-et-"}) {
        const size_t at = w.find(joint);
        if (at == std::string::npos || at == 0) continue;
        const double a = NumberWord(w.substr(0, at)), b = NumberWord(w.substr(at + std::strlen(joint)));
        if (a > 0 && b > 0) return a + b;
    }
    return -1.0;
}

// The heights of a sentence: a number followed by a unit of length.
std::vector<Figure> Heights(const std::string& text) {
    static const std::set<std::string> kMetres = {"metres", "metre", "meters", "meter", "metern", "m",
                                                  "mètres", "mètre"};
    static const std::set<std::string> kFeet = {"feet", "foot", "ft", "pieds", "pied", "fuss", "fuß", "fuesse"};
    std::vector<std::pair<size_t, std::string>> words;
    for (size_t i = 0; i < text.size();) {
        const auto part = [&](size_t k) {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            return std::isalnum(c) || c == '-' || c >= 0x80;
        };
        if (!part(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && part(j)) ++j;
        words.emplace_back(i, text.substr(i, j - i));
        i = j;
    }
    std::vector<Figure> out;
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        const double v = NumberWord(words[k].second);
        const std::string unit = Lower(words[k + 1].second);
        if (v <= 0) continue;
        if (kMetres.count(unit)) out.push_back({words[k].first, v, false});
        if (kFeet.count(unit)) out.push_back({words[k].first, v, true});
    }
    return out;
}

// The sentences of a text: its parts cut at each full stop.
std::vector<std::string> Sentences(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& part : Parts(text)) {
        size_t from = 0;
        for (size_t stop; (stop = part.find_first_of(".!?", from)) != std::string::npos; from = stop + 1)
            out.push_back(part.substr(from, stop - from));
        out.push_back(part.substr(from));
    }
    return out;
}

constexpr double kFoot = 0.3048;

// A sentence that gives a height in metres and in feet gives one height
// ("at about twenty metres (sixty feet)": 18 to 22 m either way), and every
// height a step of the hover band names lies in the band it judges.
TEST_F(LessonWords, MetresAndFeetAgreeAndLieInTheBandTheStepJudges) {
    const double low = kTutorialHoverLow / 128.0, high = kTutorialHoverHigh / 128.0;
    int pairs = 0, banded = 0;
    for (const Lesson& l : lessons_)
        for (int language = 0; language < kLanguages; ++language)
            for (const Words& w : TextsOf(l, language)) {
                const std::string where = w.where + " in " + kLanguageNames[language] + ": \"" + w.text + "\"";
                for (const std::string& sentence : Sentences(w.text)) {
                    const std::vector<Figure> figures = Heights(sentence);
                    for (const Figure& m : figures) {
                        if (m.feet) continue;
                        // The feet nearest the metres.
                        const Figure* f = nullptr;
                        for (const Figure& g : figures)
                            if (g.feet && (!f || std::labs(static_cast<long>(g.at) - static_cast<long>(m.at)) <
                                                     std::labs(static_cast<long>(f->at) - static_cast<long>(m.at))))
                                f = &g;
                        if (!f) continue;
                        ++pairs;
                        EXPECT_NEAR(f->value * kFoot, m.value, 0.2 * m.value)
                            << where << ": " << m.value << " metres and " << f->value << " feet";
                    }
                }
                if (w.step < 0) continue;
                const TutorialStep& st = l.script[language].steps[w.step];
                const bool band = (st.type == TUT_STATE && st.y == kTutorialStateHoverBand) ||
                                  (st.type == TUT_KEEP && st.x == kTutorialStateHoverBand);
                if (!band) continue;
                for (const Figure& h : Heights(w.text)) {
                    ++banded;
                    const double metres = h.feet ? h.value * kFoot : h.value;
                    EXPECT_TRUE(metres >= low && metres <= high)
                        << where << ": " << h.value << (h.feet ? " feet" : " metres") << " lies outside the band of "
                        << low << " to " << high << " metres the step judges";
                }
            }
    EXPECT_GT(pairs, 0) << "no sentence gives a height in metres and feet: the rule read nothing";
    EXPECT_GT(banded, 0) << "no height in a step of the hover band: the rule read nothing";
}

}  // namespace
