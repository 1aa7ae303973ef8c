/*
 * Drives speech requests through the sound layer: a test writes raw sample files, queues their
 * names, runs sound frames, and then looks at the request queue, the speech slots and channel 0.
 * The queue, the channels, the stream and the option flags are globals, so loops call SoundStopAll
 * between rounds to keep one round out of the next. Frames come 20 to the second and samples 11025
 * to the second, which is how file sizes turn into expected frame counts. The timers and repeating
 * voice warnings are tested after that, and the last test judges the mixed WAV output instead of
 * the globals.
 */
#include "tests/unit/sound/sound_fixture.h"

namespace soundtest {
namespace {

class SpeechTest : public SoundTest {
protected:
    // A speech file of n bytes of 16-bit samples.
    void Speech(const std::string& name, size_t bytes, const std::string& folder = "speech") {
        std::string data(bytes, '\0');
        // Setting the high byte of each little-endian sample gives 0x3000. With an odd size the
        // last byte stays 0, and a size of 0 or 1 skips the loop.
        for (size_t i = 0; i + 1 < bytes; i += 2) data[i + 1] = 0x30;   // a loud constant
        dir.write(folder + "/" + name + ".raw", data);
    }
    std::vector<std::string> QueuedNames() const {
        std::vector<std::string> out;
        // Entries without an effect are free. The names come out in queue order, so comparing the
        // result also checks priority order.
        for (const SoundRequest& r : RequestQueue)
            if (r.effect) out.push_back(r.effect->name);
        return out;
    }
    // Frames until channel 0 is free again (at most `limit`).
    int FramesUntilSilent(int limit) {
        // The count starts at 1 for the first frame run here. A timeout gives -1, which fails a
        // caller's lower bound.
        for (int f = 1; f <= limit; ++f) {
            Frame();
            if (!SoundChannels[0].effect) return f;
        }
        return -1;
    }
};

TEST_F(SpeechTest, PlaysInOrderOneAtATime) {
    Speech("cpgone", 11025);    // half a second each
    Speech("cpgtwo", 11025);
    SpeechPlay("cpgone", 60);
    SpeechPlay("cpgtwo", 60);
    EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"cpgone", "cpgtwo"}));
    // The first request leaves the queue when it starts on channel 0, so from here on the queue
    // holds the waiting ones.
    Frame();
    EXPECT_STREQ(Channel0Name(), "cpgone");
    EXPECT_EQ(QueuedNames(), std::vector<std::string>{"cpgtwo"});
    EXPECT_EQ(SpeechQueueHolds("cpgtwo", 6), 1);
    // The number limits the comparison to that many leading characters: "cpgo" is enough to match
    // "cpgone".
    EXPECT_EQ(SpeechQueueHolds("cpgon", 4), 1);   // the one playing counts too
    EXPECT_EQ(SpeechQueueHolds("cpgthree", 6), 0);
    // The second follows the first in the same sound step that ends it.
    int second = 0;
    for (int f = 1; f <= 40 && !second; ++f) {
        Frame();
        if (std::string(Channel0Name()) == "cpgtwo") second = f;
    }
    // 11025 bytes are 5512 whole samples, just under 0.5 s or 10 frames. If the second never
    // starts, `second` stays 0 and fails here.
    EXPECT_GE(second, 10);
    EXPECT_LE(second, 11);
    int f = FramesUntilSilent(40);
    EXPECT_GE(f, 9);
    EXPECT_LE(f, 11);
}

TEST_F(SpeechTest, EffectsAheadOfSpeechAndSpeechAheadOfEffects) {
    Define(3, Effect("boom", 5, 9));
    SFXVolume = 0;                 // the effect waits in the queue
    SoundPlay(3, nullptr, 0, 0, 0);
    SpeechPlay("cpgone", 60);      // priority 1 goes before the effect
    // No speech files are written, because no frame runs: this test looks at nothing but the order
    // of the queue.
    SpeechPlayDefault("wmnhelp");  // priority 0 before both
    EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"wmnhelp", "cpgone", "boom"}));
}

TEST_F(SpeechTest, NinthRequestIsDroppedAndDefaultTakesAQueuedSlot) {
    // Fills the slots with cpg0 to cpg7. No frame runs, so none of them starts and gives up its
    // place in the queue.
    for (int i = 0; i < kSpeechSlots; ++i) SpeechPlay(("cpg" + std::to_string(i)).c_str(), 60);
    SpeechPlay("cpgninth", 60);
    EXPECT_EQ(QueuedNames().size(), 8u);
    EXPECT_EQ(SpeechQueueHolds("cpgninth", 8), 0);
    // A priority-0 request takes the slot of the last queued priority-1 one.
    SpeechPlayDefault("wmnhelp");
    std::vector<std::string> names = QueuedNames();
    // An assertion that ends the test, because front() on an empty vector is undefined.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.front(), "wmnhelp");
    EXPECT_EQ(SpeechQueueHolds("cpg7", 4), 0);
    EXPECT_EQ(SpeechQueueHolds("cpg6", 4), 1);
    // No slot is queued twice.
    for (int i = 0; i < kSoundRequests; ++i)
        for (int j = i + 1; j < kSoundRequests; ++j)
            if (RequestQueue[i].effect) {
                // Testing entry i for null is enough: a null entry j can't equal a non-null one.
                EXPECT_NE(RequestQueue[i].effect, RequestQueue[j].effect);
            }
}

TEST_F(SpeechTest, DefaultPreemptsPriorityOneButNotPriorityZero) {
    // 0x18000 bytes last about 4.5 s, so this speech can't have ended by itself when the next one
    // takes the channel.
    Speech("cpglong", 0x18000);
    Speech("airone", 11025);
    Speech("airtwo", 11025);
    SpeechPlay("cpglong", 60);
    Frame();
    EXPECT_STREQ(Channel0Name(), "cpglong");
    SpeechPlayDefault("airone");
    Frame();
    EXPECT_STREQ(Channel0Name(), "airone");
    EXPECT_EQ(SpeechQueueHolds("cpglong", 7), 0);   // its slot went with it
    // Equal priority doesn't preempt: this one waits behind airone.
    SpeechPlayDefault("airtwo");
    Frame();
    EXPECT_STREQ(Channel0Name(), "airone");
    EXPECT_EQ(QueuedNames(), std::vector<std::string>{"airtwo"});
}

TEST_F(SpeechTest, CategoryFiltersKeepRequestsWaitingUntilTheyExpire) {
    struct Case {
        const char* what;
        const char* name;
        int32_t tutor, cpg, betty, radio;
        bool plays;
    };
    const Case cases[] = {
        {"crew on", "cpgok", 0, 1, 1, 1, true},
        {"crew off", "cpgok", 0, 0, 1, 1, false},
        {"warning in flight", "btchrpml", 0, 1, 1, 1, true},
        {"warning with its voice off", "btchrpml", 0, 1, 0, 1, false},
        {"warning in the tutorial", "btchrpml", 1, 1, 1, 1, false},
        {"radar warning, voice off", "rwrsam", 0, 1, 0, 1, false},
        {"radio off", "frpcall", 0, 1, 1, 0, false},
        {"mission radio off", "msnbrief", 0, 1, 1, 0, false},
        {"other names always", "misc", 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous case left playing or queued, so that each row starts from an
        // empty queue.
        SoundStopAll();
        std::string folder = std::strncmp(c.name, "msn", 3) == 0 ? "data/speechms" : "speech";
        Speech(c.name, 2000, folder);
        SoundTutorBuild = c.tutor;
        CPGSpeechOn = c.cpg;
        BettySpeechOn = c.betty;
        RadioSpeechOn = c.radio;
        // The short lifetime of 2 lets a filtered request run out within the 40 extra frames
        // below, which make 2 s.
        SpeechPlay(c.name, 2);
        Frame();
        EXPECT_EQ(std::string(Channel0Name()) == c.name, c.plays);
        if (!c.plays) {
            // A filtered request isn't refused: it stays in the queue and keeps its slot, so it
            // could still play if the setting changed in time.
            EXPECT_EQ(SpeechQueueHolds(c.name, 8), 1);
            for (int f = 0; f < 40; ++f) Frame();
            EXPECT_EQ(SpeechQueueHolds(c.name, 8), 0);   // expired, slot free
            EXPECT_TRUE(QueuedNames().empty());
        }
    }
}

TEST_F(SpeechTest, DirectoriesByPrefixAndMissingFiles) {
    // Run from bin/ so that the fixed ..\data directories resolve.
    dir.mkdir("bin");
    // The working directory belongs to the whole process, so it is changed back at the end of the
    // test.
    ASSERT_EQ(chdir("bin"), 0);
    std::strcpy(SoundSpeechPath, "..\\speech\\");
    std::strcpy(SoundTutorialPath, "..\\tut\\");
    // Each file exists in one folder alone, so a name looked up in the wrong folder would not
    // reach channel 0. 100 bytes are 50 samples, under 5 ms.
    Speech("tutstep1", 100, "tut");
    Speech("keyhelp", 100, "data/tutorial/other");
    Speech("msnstart", 100, "data/speechms");
    Speech("cpghere", 100, "speech");
    for (const char* name : {"tutstep1", "keyhelp", "msnstart", "cpghere"}) {
        SCOPED_TRACE(name);
        SpeechPlay(name, 30);
        Frame();
        EXPECT_STREQ(Channel0Name(), name);
        // Frees channel 0 before the next name is tried. The result isn't needed, as the next
        // check would show a channel still in use.
        FramesUntilSilent(5);
    }
    // A file that cannot be opened is dropped; the slot is freed next frame.
    SpeechPlay("cpgnone", 30);
    Frame();
    EXPECT_TRUE(QueuedNames().empty());
    Frame();
    EXPECT_EQ(SoundChannels[0].effect, nullptr);
    EXPECT_EQ(SpeechQueueHolds("cpgnone", 7), 0);
    ASSERT_EQ(chdir(".."), 0);
}

TEST_F(SpeechTest, CancelStopsThePlayingOneOrFreesQueuedOnes) {
    // 20000 bytes last about 0.9 s, or 18 frames, so cpgone is still playing when it is cancelled.
    Speech("cpgone", 20000);
    Speech("cpgtwo", 20000);
    SpeechPlay("cpgone", 60);
    SpeechPlay("cpgtwo", 60);
    SpeechCancel("cpgtwo");   // nothing plays yet: no effect
    EXPECT_EQ(QueuedNames().size(), 2u);
    Frame();
    // With cpgone now playing, the same call that did nothing above removes the queued request and
    // frees its slot.
    SpeechCancel("cpgtwo");
    EXPECT_TRUE(QueuedNames().empty());
    EXPECT_EQ(SpeechQueueHolds("cpgtwo", 6), 0);
    EXPECT_STREQ(Channel0Name(), "cpgone");
    SpeechCancel("cpgone");
    EXPECT_EQ(SoundChannels[0].effect, nullptr);
    // The handle is still read after the effect pointer is cleared, to show that the host's voice
    // ended too and not just the channel's record of it.
    EXPECT_EQ(host::audio::Status(SoundChannels[0].handle), host::audio::kStatusDone);
    EXPECT_EQ(SpeechQueueHolds("cpg", 3), 0);
}

TEST_F(SpeechTest, SpeechOffAndMute) {
    Speech("cpgone", 20000);
    SpeechOn = 0;
    // With speech off the request is refused at once, unlike one held back by a category setting,
    // which waits in the queue.
    SpeechPlay("cpgone", 60);
    EXPECT_TRUE(QueuedNames().empty());
    SpeechOn = 1;
    SpeechPlay("cpgone", 60);
    Frame();
    // Keeps the handle so that the volume before and after the mute is read from the same voice.
    int h = SoundChannels[0].handle;
    EXPECT_EQ(host::audio::Volume(h), 127);
    SpeechMute();
    EXPECT_EQ(host::audio::Volume(h), 0);
}

// Files of 0, 1, 0xC000, 0xC000 + 1 and 3 x 0xC000 bytes: each plays for its
// real length through the two buffers, and the channel and slot are free after.
TEST_F(SpeechTest, StreamHandsOverBlockByBlock) {
    // The sizes sit on the edges of a 0xC000-byte block: nothing, half a sample, one full block,
    // one byte into a second, and three full blocks.
    const size_t sizes[] = {0, 1, 0xC000, 0xC001, 3 * 0xC000};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        SoundStopAll();
        Speech("cpgfile", bytes);
        SpeechPlay("cpgfile", 60);
        Frame();
        ASSERT_STREQ(Channel0Name(), "cpgfile");
        // Even the empty file opens the stream and holds the channel until the next frame.
        EXPECT_EQ(SpeechStream.active, 1);
        // The integer division drops an odd last byte. For 0xC000 bytes: 24576 samples, 2.23 s,
        // 44.6 frames, so 45 or 46 are accepted.
        double seconds = static_cast<double>(bytes / 2) / 11025.0;
        int expected = static_cast<int>(seconds * 20.0) + 1;
        int f = FramesUntilSilent(200);
        EXPECT_GE(f, expected);
        EXPECT_LE(f, expected + 1);
        EXPECT_EQ(SpeechStream.active, 0);
        EXPECT_EQ(SpeechStream.stream.open, 0);
        EXPECT_EQ(SpeechQueueHolds("cpgfile", 7), 0);
    }
}

TEST_F(SpeechTest, LateDataStopsTheChannelUntilTheNextBlock) {
    Speech("cpgslow", 3 * 0xC000);
    SpeechPlay("cpgslow", 60);
    Frame();
    int h = SoundChannels[0].handle;
    // No sound step for 5 s: the second block is read, the third never.
    Frame();
    // Two blocks last about 4.46 s, so a 5 s wait outruns the data that has been read.
    uint64_t until = host::clock::NowNanos() + 5000 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    EXPECT_EQ(host::audio::Status(h), host::audio::kStatusStopped);
    // A stream that ran dry keeps its channel, so nothing else can take its place before it
    // resumes.
    EXPECT_STREQ(Channel0Name(), "cpgslow");
    // The next frame reads on and the stream resumes, then plays out.
    Frame();
    EXPECT_EQ(host::audio::Status(h), host::audio::kStatusPlaying);
    int f = FramesUntilSilent(100);
    // The one block left lasts 2.23 s, about 44.6 frames.
    EXPECT_GE(f, 40);
    EXPECT_LE(f, 46);
}

TEST_F(SpeechTest, FrameAndSpeedyTimers) {
    AudioStartup();
    SpeedyTimerInstall();
    uint64_t until = host::clock::NowNanos() + 1000 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    // 240 ticks in 1000 ms, so a 50 ms wait adds 12. Taking the ticks also sets the counter back
    // to 0.
    EXPECT_EQ(TakeFrameTicks(), 240);
    EXPECT_EQ(FrameTickCount, 0);
    EXPECT_EQ(SpeedyTickCount, 2000);
    // Each deadline is built on the last one and not on the current time, so a late return from a
    // wait doesn't add up.
    until += 50 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    // Throws away the 12 ticks of the wait just ended, which is why the next take finds none.
    ResetFrameTicks();
    EXPECT_EQ(TakeFrameTicks(), 0);
    until += 50 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    EXPECT_EQ(TakeFrameTicks(), 12);
    AudioReleaseTimers();
    until += 50 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    EXPECT_EQ(TakeFrameTicks(), 0);
}

TEST_F(SpeechTest, NoTimerHandleIsFatal904) {
    // Uses up the timer handles first, so that AudioStartup can't get one.
    for (int t = 0; t < 16; ++t) host::audio::RegisterTimer([](void*) {}, nullptr);
    // The exit happens in a child process. Its error file stays on disk, where the parent reads it
    // on the next line.
    EXPECT_EXIT(AudioStartup(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.read("kestrin.err").find("Error Number:  904"), std::string::npos);
    for (int t = 0; t < 16; ++t) host::audio::ReleaseTimer(t);
}

using VoiceWarningTest = SpeechTest;

TEST_F(VoiceWarningTest, RepeatingWarningSpeaksAboutEveryMinute) {
    InitVoiceWarnings();
    SetVoiceWarning(4);
    std::vector<int> spoken;
    // A pass is one update and no sound frame runs. Emptying the queue after each pass means a hit
    // was spoken in that very pass. With a period of 1200, hits fall near passes 1, 1201 and 2401.
    for (int pass = 1; pass <= 2500; ++pass) {
        UpdateVoiceWarnings();
        if (SpeechQueueHolds("btchrpml", 8)) spoken.push_back(pass);
        SoundStopAll();
    }
    ASSERT_EQ(spoken.size(), 3u);
    EXPECT_EQ(spoken[0], 1);
    EXPECT_NEAR(spoken[1] - spoken[0], 1200, 2);
    EXPECT_NEAR(spoken[2] - spoken[1], 1200, 2);

    // At time compression 4 the timer runs four times slower.
    InitVoiceWarnings();
    SetVoiceWarning(4);
    // The factor is 16.16 fixed point. The period grows to 4 x 1200 = 4800 passes, so 5000 passes
    // hold two hits.
    SoundWorld.timeCompression = 4 << 16;
    spoken.clear();
    for (int pass = 1; pass <= 5000; ++pass) {
        UpdateVoiceWarnings();
        if (SpeechQueueHolds("btchrpml", 8)) spoken.push_back(pass);
        SoundStopAll();
    }
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_NEAR(spoken[1] - spoken[0], 4800, 8);
}

TEST_F(VoiceWarningTest, OnceEntriesSpeakOnce) {
    InitVoiceWarnings();
    EXPECT_STREQ(VoiceWarnings[12].name, "btchbucf");
    SetVoiceWarning(0);
    // Setting an entry that is already set must not make it speak again.
    SetVoiceWarning(0);
    SetVoiceWarning(13);   // no such entry
    int spoken = 0;
    // 3000 passes are more than two periods of a repeating warning, so a repeat would show up in
    // the sum.
    for (int pass = 0; pass < 3000; ++pass) {
        UpdateVoiceWarnings();
        spoken += SpeechQueueHolds("btchaprp", 8);
        SoundStopAll();
    }
    EXPECT_EQ(spoken, 1);
    // The entry stays set after it has spoken, until it is cleared explicitly.
    EXPECT_EQ(VoiceWarningIsSet(0), 1);
    ClearVoiceWarning(0);
    EXPECT_EQ(VoiceWarningIsSet(0), 0);
}

TEST_F(VoiceWarningTest, SilentWhileSpeechIsOff) {
    // The same warning with speech on (it speaks at once) and off.
    for (int on : {1, 0}) {
        SCOPED_TRACE(on ? "speech on" : "speech off");
        // Starts the warning afresh; otherwise the second round could be silent just because the
        // first had spoken.
        InitVoiceWarnings();
        SetVoiceWarning(4);
        SpeechOn = on;
        UpdateVoiceWarnings();
        SpeechOn = 1;
        EXPECT_EQ(QueuedNames(), on ? std::vector<std::string>{"btchrpml"} : std::vector<std::string>{});
        SoundStopAll();
    }
}

TEST(SoundMix, EffectsReachTheHeadlessMixAndNothingElseDoes) {
    TempDir dir;
    // Names the file that receives the mix, and is set before the backend and the device are
    // started.
    setenv("KN_AUDIO", (dir / "mix.wav").c_str(), 1);
    host::SelectBackend(host::Backend::Headless);
    dir.write("dig.ini", "");
    dir.write("sfx/bang.wav", ToneWav(5513));   // half a second
    std::strcpy(SoundSfxPath, "sfx\\");
    NumberChannels = 16;
    SFXOn = SpeechOn = EngineSFXOn = 1;
    SFXVolume = 127;
    // A mission's settings loaded before may have turned the gunner's
    // speech off or down.
    SpeechVolume = 127;
    CPGSpeechOn = 1;
    SoundTutorBuild = 0;
    SoundWorld.viewMode = 1;
    SoundInitDevice();
    EffectTable[3] = Effect("bang", 5, -1);
    EffectTable[3].index = 3;
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            uint64_t until = host::clock::NowNanos() + 50 * kMs;
            while (host::clock::NowNanos() < until) host::clock::Idle();
            SoundUpdate();
        }
    };
    frames(20);                       // 1 s of nothing
    SoundPlay(3, nullptr, 0, 0, 0);   // starts at the next sound step
    frames(40);
    ASSERT_TRUE(SpeechAllocBuffers());
    std::strcpy(SoundSpeechPath, "speech\\");
    dir.write("speech/cpgsay.raw", std::string(22050, '\x30'));   // 1 s
    SpeechPlay("cpgsay", 30);         // at 3 s
    frames(40);
    // Playback stops before the speech buffers it reads from are freed, and the device is shut
    // down before the WAV file is read back.
    SoundStopAll();
    SpeechFreeBuffers();
    SoundShutdown();
    unsetenv("KN_AUDIO");
    // The effect table is global, so the entry is cleared for the tests that follow.
    EffectTable[3] = SoundEffect{};

    std::string wav = dir.read("mix.wav");
    host::audio::WavImage img;
    ASSERT_TRUE(host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, nullptr));
    auto frameAt = [&](size_t f) {
        // A mixed frame is 4 bytes, two 16-bit channels, of which the first is read, low byte
        // first.
        size_t o = f * 4;
        return static_cast<int16_t>(img.data[o] | (img.data[o + 1] << 8));
    };
    auto loud = [&](double from, double to) {
        int n = 0;
        for (size_t f = static_cast<size_t>(from * 22050); f < static_cast<size_t>(to * 22050); ++f)
            n += frameAt(f) != 0;
        return n;
    };
    // The effect is asked for at 1 s and starts with the next step, at about 1.05 s. The windows
    // leave a small gap around each such edge.
    EXPECT_EQ(loud(0.0, 1.04), 0);
    // The window holds 0.44 s, about 9702 frames, and some 8732 must be non-zero. The slack allows
    // for zero samples in the tone itself.
    EXPECT_GT(loud(1.06, 1.5), 0.4 * 22050 * 0.99);
    EXPECT_EQ(loud(1.6, 3.04), 0);
    EXPECT_GT(loud(3.06, 4.0), 0.9 * 22050 * 0.99);
    // The runs of 20, 40 and 40 frames make 5 s in total, so this window reaches the end of the
    // recording.
    EXPECT_EQ(loud(4.1, 5.0), 0);
}

}  // namespace
}  // namespace soundtest
