#include "sound/sounddemo.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/sound/sound_fixture.h"

namespace soundtest {
namespace {

using DemoSoundTest = SoundTest;

TEST_F(DemoSoundTest, EveryEffectLoadsAndPlays) {
    std::strcpy(SoundCampaignPath, "iff\\");
    dir.write("iff/sound.iff", DemoSoundIff());
    for (int n = 0; n < kSoundEffects; ++n) {
        SCOPED_TRACE(n);
        std::string wav = DemoEffectWav(n);
        host::audio::WavImage img;
        std::string why;
        ASSERT_TRUE(host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, &why)) << why;
        EXPECT_GT(img.length, 100u);
        dir.write(std::string("sfx/") + DemoEffectRecord(n).name + ".wav", wav);
    }
    SoundLoadEffects();
    for (int n = 0; n < kSoundEffects; ++n) {
        SCOPED_TRACE(n);
        EXPECT_STREQ(EffectTable[n].name, DemoEffectRecord(n).name);
        EXPECT_GE(EffectTable[n].priority, 2);
    }
    EXPECT_EQ(EffectTable[32].kind, 1);
    EXPECT_EQ(EffectTable[35].kind, 2);
    EXPECT_EQ(EffectTable[38].kind, 3);
    for (int n : {18, 27, 28}) EXPECT_EQ(EffectTable[n].kind, 4);
    for (int n : {29, 30, 31}) EXPECT_EQ(EffectTable[n].kind, 5);

    SoundWorld.rotorSpeed = 100 << 16;
    StartEngineSounds();
    SoundPlay(5, nullptr, 1000, 0, 0);
    SoundPlay(18, nullptr, 0, 0, 0);
    Frame();
    for (int c : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(c);
        ASSERT_NE(SoundChannels[c].effect, nullptr);
        EXPECT_EQ(host::audio::Status(SoundChannels[c].handle), host::audio::kStatusPlaying);
    }
    EXPECT_EQ(host::audio::Rate(SoundChannels[1].handle), 9100u);
}

// The looping effects (the engines, the gun, the tones) run round without a
// click: the step from the last sample to the first is about as small as most
// steps inside the file.
TEST(DemoEffects, LoopsHaveNoSeam) {
    for (int n : {7, 18, 27, 28, 30, 31, 32, 35, 38}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(DemoEffectRecord(n).loopCount, 0);
        const std::string wav = DemoEffectWav(n);
        host::audio::WavImage img;
        ASSERT_TRUE(host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, nullptr));
        ASSERT_EQ(img.format.bits, 16);
        const size_t frames = img.length / 2;
        auto at = [&img](size_t i) { return static_cast<int16_t>(img.data[2 * i] | (img.data[2 * i + 1] << 8)); };
        std::vector<int> steps;
        for (size_t i = 1; i < frames; ++i) steps.push_back(std::abs(at(i) - at(i - 1)));
        std::sort(steps.begin(), steps.end());
        const int most = steps[steps.size() * 95 / 100];
        EXPECT_LE(std::abs(at(0) - at(frames - 1)), most * 3 / 2);
        EXPECT_GT(most, 0);
    }
}

// Every effect is heard: it has a clear peak, and the one-shot effects fall
// silent by their end rather than stopping short.
TEST(DemoEffects, OneShotsFadeOut) {
    for (int n = 0; n < kSoundEffects; ++n) {
        if (DemoEffectRecord(n).loopCount == 0) continue;
        SCOPED_TRACE(n);
        const std::string wav = DemoEffectWav(n);
        host::audio::WavImage img;
        ASSERT_TRUE(host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, nullptr));
        const size_t frames = img.length / 2;
        int peak = 0, tail = 0;
        for (size_t i = 0; i < frames; ++i) {
            const int v = std::abs(static_cast<int16_t>(img.data[2 * i] | (img.data[2 * i + 1] << 8)));
            peak = std::max(peak, v);
            if (i + frames / 50 >= frames) tail = std::max(tail, v);
        }
        EXPECT_GT(peak, 32767 / 10);
        EXPECT_LT(tail, peak / 4);
    }
}

// A stand-in call: 0.6 s of 16-bit mono at 11025 Hz, a tone of one pitch for
// 0.3 s then one of another, pitches of 300..699 Hz taken from the name's
// FNV-1a hash (h % 400 and (h >> 10) % 400 above 300), so that two calls
// that differ by a letter sound different; faded in and out.
TEST(DemoSpeech, WarningNamesMatchTheVoiceWarningsAndTonesDiffer) {
    InitVoiceWarnings();
    for (int n = 0; n < kVoiceWarnings; ++n) EXPECT_STREQ(DemoWarningSpeech[n].name, VoiceWarnings[n].name);
    const struct {
        const char* name;
        double first, second;   // Hz
    } calls[] = {{"btchrpml", 519, 624}, {"btchrpmh", 595, 562}, {"rwr6dt", 682, 433}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        const std::string tone = DemoSpeechTone(c.name);
        ASSERT_EQ(tone.size(), 6615u * 2);
        auto sample = [&](size_t i) {
            return static_cast<int16_t>(static_cast<uint8_t>(tone[2 * i]) | static_cast<uint8_t>(tone[2 * i + 1]) << 8);
        };
        // The pitch from the sign changes within each half, away from its ends.
        auto pitch = [&](size_t from, size_t to) {
            int changes = 0;
            for (size_t i = from + 1; i < to; ++i) changes += (sample(i - 1) < 0) != (sample(i) < 0);
            return changes / 2.0 / (static_cast<double>(to - from) / 11025);
        };
        EXPECT_NEAR(pitch(220, 3087), c.first, 5);
        EXPECT_NEAR(pitch(3528, 6395), c.second, 5);
        int peak = 0;
        for (size_t i = 0; i < 6615; ++i) peak = std::max(peak, std::abs(int{sample(i)}));
        EXPECT_GT(peak, 8900);
        EXPECT_LE(peak, 9000);
        EXPECT_EQ(sample(0), 0);
        EXPECT_LT(std::abs(int{sample(6614)}), 200);
    }
}

TEST(DemoSpeech, RecordingsBecomeTheSpeechFormat) {
    // 22050 Hz 16-bit stereo, left 1000 and right 3000: mono 2000 at half the frames.
    std::string pcm;
    for (int i = 0; i < 2205; ++i)
        for (int16_t v : {int16_t{1000}, int16_t{3000}}) {
            pcm.push_back(static_cast<char>(v & 0xFF));
            pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    std::string raw = DemoSpeechFromWav(host::audio::MakeWav(host::audio::Format{22050, 16, 2}, pcm.data(), pcm.size()));
    ASSERT_EQ(raw.size(), 1102u * 2);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(raw[100]) | (static_cast<uint8_t>(raw[101]) << 8)), 2000);
    EXPECT_TRUE(DemoSpeechFromWav("not a wav").empty());
}

}  // namespace
}  // namespace soundtest
