#include "sound/sounddemo.h"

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

TEST(DemoSpeech, WarningNamesMatchTheVoiceWarningsAndTonesDiffer) {
    InitVoiceWarnings();
    for (int n = 0; n < kVoiceWarnings; ++n) EXPECT_STREQ(DemoWarningSpeech[n].name, VoiceWarnings[n].name);
    std::string a = DemoSpeechTone("btchrpml"), b = DemoSpeechTone("btchrpmh");
    EXPECT_EQ(a.size(), 6615u * 2);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace soundtest
