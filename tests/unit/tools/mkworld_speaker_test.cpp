// The demo's spoken messages: the synthesiser's batch is split back into its
// messages, each fitted into the time its text takes to read, never cut; without the
// synthesiser, or when it answers with the wrong number of messages, the
// stand-in calls take their place in the same lengths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/wav.h"
#include "sound/sounddemo.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/speaker.h"

namespace {

using mkworld::SpeechFrames;
using mkworld::SpokenLine;

// A synthesiser's output at 22050 Hz: a burst of a tone for each length in
// seconds, with 1.5 s of quiet after each.
std::string Batch(const std::vector<double>& seconds) {
    std::string pcm;
    auto put = [&pcm](int16_t v) {
        pcm.push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
        pcm.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
    };
    for (double s : seconds) {
        const int n = static_cast<int>(s * 22050);
        for (int i = 0; i < n; ++i) put(static_cast<int16_t>(i % 50 < 25 ? 8000 : -8000));
        for (int i = 0; i < 33075; ++i) put(static_cast<int16_t>(i % 3 - 1));   // its quiet is not quite zero
    }
    return host::audio::MakeWav(host::audio::Format{22050, 16, 1}, pcm.data(), pcm.size());
}

// Puts a stand-in synthesiser on the PATH. Asked for n messages (its input
// holds n sentences), it answers with answers[n], or with nothing.
class FakeSynthesiser {
public:
    explicit FakeSynthesiser(const std::map<int, std::string>& answers) : dir_(false) {
        for (const auto& [n, wav] : answers) dir_.write("answer" + std::to_string(n) + ".wav", wav);
        dir_.write("espeak-ng", "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n"
                                "  case \"$1\" in -f) src=$2;; -w) dst=$2;; esac\n  shift\ndone\n"
                                "n=$(grep -o '<s>' \"$src\" | wc -l)\n"
                                "cp '" + dir_.path() + "'/answer$n.wav \"$dst\"\n");
        chmod((dir_ / "espeak-ng").c_str(), 0755);
        const char* old = std::getenv("PATH");
        old_ = old ? old : "";
        setenv("PATH", (dir_.path() + ":/bin:/usr/bin").c_str(), 1);
    }
    ~FakeSynthesiser() { setenv("PATH", old_.c_str(), 1); }

private:
    TempDir dir_;
    std::string old_;
};

int16_t At(const std::string& raw, size_t frame) {
    return static_cast<int16_t>(static_cast<uint8_t>(raw[2 * frame]) | (static_cast<uint8_t>(raw[2 * frame + 1]) << 8));
}
bool QuietFrom(const std::string& raw, size_t frame) {
    for (size_t f = frame; 2 * f < raw.size(); ++f)
        if (At(raw, f) != 0) return false;
    return true;
}

const std::vector<SpokenLine> kLines = {
    {"cpg2prim", "Primary target in sight.", 24},   // 2.0 s
    {"wmn1rogr", "Roger.", 6},                        // 0.6 s at least
    {"btchself", "Self test complete.", 19},          // 1.58 s
};

TEST(DemoSpeaker, EveryMessageLastsAsLongAsItsTextTakesToRead) {
    struct Case {
        size_t chars;
        size_t frames;
    };
    for (const Case& c : {Case{0, 6615}, Case{7, 6615}, Case{8, 7350}, Case{24, 22050}, Case{120, 110250}})
        EXPECT_EQ(SpeechFrames(c.chars), c.frames) << c.chars;
}

TEST(DemoSpeaker, TheBatchIsSplitIntoItsMessagesEachInItsTime) {
    FakeSynthesiser fake({{3, Batch({1.2, 0.3, 1.0})}});
    const std::vector<std::string> out = mkworld::Speak(mkworld::Voice::Crew, kLines);
    ASSERT_EQ(out.size(), kLines.size());
    const double said[] = {1.2, 0.3, 1.0};
    for (size_t i = 0; i < kLines.size(); ++i) {
        SCOPED_TRACE(kLines[i].file);
        ASSERT_EQ(out[i].size(), 2 * SpeechFrames(kLines[i].readingChars));
        // The message starts at once and is heard for its own length (at
        // half the rate), then quiet.
        const auto heard = static_cast<size_t>(said[i] * 11025);
        int loud = 0;
        for (size_t f = 0; f < 200; ++f) loud += std::abs(At(out[i], f)) > 2000;
        EXPECT_GT(loud, 100);
        EXPECT_GT(std::abs(At(out[i], heard - 40)) + std::abs(At(out[i], heard - 20)), 2000);
        EXPECT_TRUE(QuietFrom(out[i], heard + 10));
    }
}

TEST(DemoSpeaker, SpeechThatRunsOverItsTimeIsNeverCut) {
    // The stand-in synthesiser cannot speak faster: the message grows to hold
    // all of it, then 60 ms of quiet.
    FakeSynthesiser fake({{3, Batch({3.0, 0.3, 1.0})}, {1, Batch({3.0})}});
    const std::vector<std::string> out = mkworld::Speak(mkworld::Voice::Radio, kLines);
    const size_t said = 3 * 11025;
    ASSERT_GE(out[0].size(), 2 * (said + 661));
    ASSERT_LE(out[0].size(), 2 * (said + 661 + 20));
    int last = 0;
    for (size_t f = said - 60; f < said - 20; ++f) last = std::max(last, std::abs(static_cast<int>(At(out[0], f))));
    EXPECT_GT(last, 2000);   // its last sound is there
    EXPECT_TRUE(QuietFrom(out[0], said + 10));
}

TEST(DemoSpeaker, StandInCallsWhenTheSynthesiserFailsOrIsMissing) {
    const char* old = std::getenv("PATH");
    const std::string path = old ? old : "";
    struct Case {
        const char* what;
        std::string answer;   // empty: no synthesiser
    };
    for (const Case& c : {Case{"two messages for three", Batch({1.0, 1.0})}, Case{"not a wav", "nonsense"},
                          Case{"no synthesiser", ""}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> out;
        if (c.answer.empty()) {
            setenv("PATH", "/nonexistent", 1);
            out = mkworld::Speak(mkworld::Voice::Warning, kLines);
            setenv("PATH", path.c_str(), 1);
        } else {
            FakeSynthesiser fake({{3, c.answer}});
            out = mkworld::Speak(mkworld::Voice::Warning, kLines);
        }
        ASSERT_EQ(out.size(), kLines.size());
        for (size_t i = 0; i < kLines.size(); ++i) {
            const std::string call = DemoSpeechTone(kLines[i].file.c_str());
            ASSERT_EQ(out[i].size(), 2 * SpeechFrames(kLines[i].readingChars));
            EXPECT_EQ(out[i].substr(0, call.size()), call);
            EXPECT_TRUE(QuietFrom(out[i], call.size() / 2));
        }
    }
}

TEST(DemoSpeaker, AMessageWithoutWordsIsQuiet) {
    FakeSynthesiser fake({{1, Batch({1.0})}});
    const std::vector<SpokenLine> lines = {{"tut1xx", "$", 1}, {"tut1yy", "Press $", 7}};
    const std::vector<std::string> out = mkworld::Speak(mkworld::Voice::Tutor, lines);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], std::string(2 * 6615, '\0'));
    EXPECT_FALSE(QuietFrom(out[1], 0));
}

}  // namespace
