/*
 * Exercises sound effects from request to output. SoundPlay only puts a request into RequestQueue;
 * a following Frame starts it on an entry of SoundChannels, loading its WAV if need be, and then
 * keeps volume, pan and rate up to date, which the tests read back through host::audio. Frames
 * pass at 20 to the second, so lengths and lifetimes are counted in calls of Frame. The switches,
 * volumes, SoundWorld and the tables are globals, so a test must set those it depends on. The
 * later tests cover reading sound.iff, fatal errors and start-up from the ini files.
 */
#include <cmath>

#include "tests/unit/sound/sound_fixture.h"

namespace soundtest {
namespace {

using EffectsTest = SoundTest;

// Requests are queued by priority value; equal values put the newest first.
TEST_F(EffectsTest, QueueOrderByPriority) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint8_t>> effects;   // effect number, priority, played in order
        std::vector<int> expected;
    };
    // The smaller value stands nearer the front. In "between", effect 3 with value 5 goes in front
    // of effect 2 with 8 but behind effect 1 with 2, which gives 1, 3, 2.
    const Case cases[] = {
        {"ascending", {{1, 2}, {2, 3}, {3, 4}}, {1, 2, 3}},
        {"descending", {{1, 9}, {2, 5}, {3, 2}}, {3, 2, 1}},
        {"equal priorities: the later first", {{1, 5}, {2, 5}, {3, 5}}, {3, 2, 1}},
        {"between", {{1, 2}, {2, 8}, {3, 5}}, {1, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests of the previous case would otherwise still be queued, since no Frame runs here
        // to start them.
        for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
        for (auto [n, p] : c.effects) Define(n, Effect(("fx" + std::to_string(n)).c_str(), p, -1));
        for (auto [n, p] : c.effects) SoundPlay(n, nullptr, 0, 0, 0);
        EXPECT_EQ(QueueOrder(), c.expected);
    }
}

// The queue holds 16 requests. A new one is placed by its priority value first, and only then does
// the overflow fall off the end: value 12 would come after sixteen 9s and finds no room, while
// value 3 goes to the front and pushes the last 9 out.
TEST_F(EffectsTest, FullQueueLosesTheLastOrDropsTheNew) {
    Define(1, Effect("low", 9, -1));
    Define(2, Effect("high", 3, -1));
    Define(3, Effect("lower", 12, -1));
    for (int i = 0; i < kSoundRequests; ++i) SoundPlay(1, nullptr, 0, 0, 0);
    SoundPlay(3, nullptr, 0, 0, 0);   // all 16 have smaller values: dropped
    EXPECT_EQ(QueueOrder(), std::vector<int>(16, 1));
    SoundPlay(2, nullptr, 0, 0, 0);   // goes first, the 16th is lost
    std::vector<int> expected(16, 1);
    expected[0] = 2;
    EXPECT_EQ(QueueOrder(), expected);
}

TEST_F(EffectsTest, RangeAndSwitchesDecideWhatIsQueued) {
    SoundEffect near = Effect("near", 5, -1);
    near.positional = 1;
    near.range = 1000;
    Define(1, near);
    SoundEffect unlimited = Effect("unlim", 5, -1);
    unlimited.positional = 1;
    Define(2, unlimited);
    Define(33, Effect("engine", 5, 1));
    Define(4, Effect("plain", 5, -1));
    // The first member tells whether the object exists: 0 is an empty one. Both stand at x 5000,
    // beyond the 1000 range of effect 1, so the outcome shows whether the object's place or the
    // point passed to SoundPlay was used.
    FakeObject far{6, {5000, 0, 0}};
    FakeObject dead{0, {5000, 0, 0}};

    struct Case {
        const char* what;
        int n;
        WorldObject* object;
        int32_t x;
        int32_t sfxOn, engineOn;
        bool queued;
    };
    // Each row changes one condition. With the far object the point is 0, which is in range, yet
    // the request is refused because the object's own place counts; with the empty one the point
    // at 10 counts and the request is taken. Number 39 is one past the table, whose entries run
    // from 0 to 38, and 20 is inside it but never defined.
    const Case cases[] = {
        {"point in range", 1, nullptr, 900, 1, 1, true},
        {"point out of range", 1, nullptr, 1200, 1, 1, false},
        {"object out of range", 1, AsObject(&far), 0, 1, 1, false},
        {"empty object: its point counts", 1, AsObject(&dead), 10, 1, 1, true},
        {"positional with unlimited range", 2, nullptr, 0, 1, 1, false},
        {"SFXOn 0 refuses effects below 32", 4, nullptr, 0, 0, 1, false},
        {"SFXOn 0 takes engine effects", 33, nullptr, 0, 0, 1, true},
        {"... only while EngineSFXOn", 33, nullptr, 0, 0, 0, false},
        {"effect number out of range", 39, nullptr, 0, 1, 1, false},
        {"effect not in sound.iff", 20, nullptr, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
        SFXOn = c.sfxOn;
        EngineSFXOn = c.engineOn;
        SoundPlay(c.n, c.object, c.x, 0, 0);
        // The queue was cleared just before, so an accepted request can only be in slot 0.
        EXPECT_EQ(RequestQueue[0].effect != nullptr, c.queued);
    }
}

// The last argument of Effect picks the class: -1 takes a general channel from 6 up, 1 to 3 are
// the engine's, 4 is the weapon's and 9 is simply a fixed channel. The 110250 byte WAVs last ten
// seconds, so none ends by itself during the checks.
TEST_F(EffectsTest, ChannelClasses) {
    SoundEffect single = Effect("single", 5, -1);
    single.single = 1;
    Define(1, single, 110250);
    Define(2, Effect("engine", 5, 2), 110250);
    Define(3, Effect("weapon", 5, 4), 110250);
    Define(9, Effect("fixed", 5, 9), 110250);

    // A single effect playing on channel 7 with channel 6 free: the second
    // request starts on channel 6.
    SoundPlay(1, nullptr, 0, 0, 0);
    Frame();
    ASSERT_EQ(SoundChannels[6].effect, &EffectTable[1]);
    // Stages the state by hand: the playing entry is copied to channel 7 with a handle of its own,
    // and channel 6 is freed by clearing its effect. The search goes upwards from 6 and stops at
    // the first free channel, so it never sees the copy on 7.
    SoundChannels[7] = SoundChannels[6];
    SoundChannels[7].handle = 7;
    SoundChannels[6].effect = nullptr;
    SoundPlay(1, nullptr, 0, 0, 0);
    Frame();
    EXPECT_EQ(SoundChannels[6].effect, &EffectTable[1]);
    // With channel 6 busy too (another effect), it is dropped at channel 7.
    Define(5, Effect("other", 5, -1), 110250);
    // Now the search passes 6, meets the same single effect on 7 and drops the request. It must
    // not go on to channel 8, though that one is free.
    SoundChannels[6].effect = &EffectTable[5];
    SoundPlay(1, nullptr, 0, 0, 0);
    Frame();
    EXPECT_TRUE(QueueOrder().empty());
    EXPECT_EQ(SoundChannels[8].effect, nullptr);

    // SFXVolume 0: general and fixed-channel requests wait, engine and weapon play.
    SoundStopAll();
    SFXVolume = 0;
    SoundPlay(5, nullptr, 0, 0, 0);
    SoundPlay(9, nullptr, 0, 0, 0);
    SoundPlay(2, nullptr, 0, 0, 0);
    SoundPlay(3, nullptr, 0, 0, 0);
    Frame();
    EXPECT_EQ(SoundChannels[2].effect, &EffectTable[2]);
    EXPECT_EQ(SoundChannels[4].effect, &EffectTable[3]);
    EXPECT_EQ(SoundChannels[9].effect, nullptr);
    // Both have priority 5, so the later request, 9, stands first.
    EXPECT_EQ(QueueOrder(), (std::vector<int>{9, 5}));
    // ... until they expire (lifetime 5 s).
    for (int f = 0; f < 101; ++f) Frame();
    // Five seconds are 100 frames, and a request goes only once its age is past its lifetime,
    // hence the 101 passes.
    EXPECT_TRUE(QueueOrder().empty());

    // Switched-off classes drop their requests.
    SoundStopAll();
    // The volume is back at full, so that only the two switches can be the cause of what follows.
    // Unlike a volume of 0, a switched-off class does not leave its requests waiting.
    SFXVolume = 127;
    EngineSFXOn = 0;
    WeaponSFXOn = 0;
    SoundPlay(2, nullptr, 0, 0, 0);
    SoundPlay(3, nullptr, 0, 0, 0);
    Frame();
    EXPECT_TRUE(QueueOrder().empty());
    EXPECT_EQ(SoundChannels[2].effect, nullptr);
    EXPECT_EQ(SoundChannels[4].effect, nullptr);
}

TEST_F(EffectsTest, FixedChannelWaitsForAOneShotButTakesOverALoop) {
    SoundEffect tone = Effect("tone", 5, 4);
    Define(1, tone, 5513);   // half a second
    SoundEffect looped = Effect("loop", 5, 4);
    // Any effect that repeats counts as a loop here, not just an endless one with a count of 0.
    looped.loopCount = 3;
    Define(2, looped, 5513);
    SoundPlay(1, nullptr, 0, 0, 0);
    Frame();
    ASSERT_EQ(SoundChannels[4].effect, &EffectTable[1]);
    SoundPlay(1, nullptr, 0, 0, 0);
    Frame();
    EXPECT_EQ(QueueOrder(), std::vector<int>{1});   // waits for the one-shot
    // Two frames have passed already, so this makes 14, or 0.7 s. The first run ends after about
    // 10 frames and the second starts right after it, so it is still sounding when checked.
    for (int f = 0; f < 12; ++f) Frame();
    EXPECT_TRUE(QueueOrder().empty());              // started once it ended
    // Both runs use the same table entry, so this alone would not show a restart; the empty queue
    // above does.
    EXPECT_EQ(SoundChannels[4].effect, &EffectTable[1]);

    SoundStopAll();
    SoundPlay(2, nullptr, 0, 0, 0);
    Frame();
    SoundPlay(1, nullptr, 0, 0, 0);
    Frame();
    // Only one frame lies between the loop's start and this request, far less than its half
    // second, so the channel cannot have come free by itself.
    EXPECT_EQ(SoundChannels[4].effect, &EffectTable[1]);   // the loop gave way
}

TEST_F(EffectsTest, EffectPlaysForItsLengthThenTheChannelIsFree) {
    // 5513 bytes are half a second, or ten frames, at 11025 bytes a second.
    Define(3, Effect("short", 5, -1), 5513);
    SoundPlay(3, nullptr, 0, 0, 0);
    Frame();
    int handle = SoundChannels[6].handle;
    ASSERT_EQ(SoundChannels[6].effect, &EffectTable[3]);
    EXPECT_EQ(host::audio::Status(handle), host::audio::kStatusPlaying);
    // With the frame that started it this makes ten, and the channel is still held. The two
    // further frames below let the sample end and the update notice it and clear the entry.
    for (int f = 0; f < 9; ++f) Frame();
    EXPECT_EQ(SoundChannels[6].effect, &EffectTable[3]);
    Frame();
    Frame();
    EXPECT_EQ(SoundChannels[6].effect, nullptr);
    EXPECT_EQ(host::audio::Status(handle), host::audio::kStatusDone);
    // Loaded on demand, the data stays cached.
    EXPECT_NE(EffectTable[3].data, nullptr);
}

TEST_F(EffectsTest, MissingWavWaitsUntilTheRequestExpires) {
    SoundEffect e = Effect("absent", 5, -1);
    e.index = 3;
    // The entry is written straight into the table and no sfx/absent.wav is created. A failed load
    // is not an error: the request stays queued and is aged like any other, so it survives 100
    // frames, its 5 s, and goes in the next.
    EffectTable[3] = e;
    SoundPlay(3, nullptr, 0, 0, 0);
    for (int f = 0; f < 100; ++f) Frame();
    EXPECT_EQ(QueueOrder(), std::vector<int>{3});
    Frame();
    EXPECT_TRUE(QueueOrder().empty());
}

// Calls SoundAgeRequests directly, since a whole Frame would do more than age the queue. The first
// pass brings "brief" to its lifetime but not past it, the second clears its slot and leaves a
// gap, which QueueOrder shows as -1, and the third moves "long" up. Code that walks the queue must
// therefore accept an empty slot before a filled one.
TEST_F(EffectsTest, AgeingClosesGapsOnlyInTheNextPass) {
    SoundEffect brief = Effect("brief", 5, 9);
    brief.lifetime = kFrame;   // expires on its second ageing
    Define(1, brief);
    Define(2, Effect("long", 6, 9));
    SFXVolume = 0;              // fixed channels wait
    SoundPlay(1, nullptr, 0, 0, 0);
    SoundPlay(2, nullptr, 0, 0, 0);
    SoundAgeRequests();
    EXPECT_EQ(QueueOrder(), (std::vector<int>{1, 2}));
    SoundAgeRequests();
    EXPECT_EQ(QueueOrder(), (std::vector<int>{-1, 2}));
    SoundAgeRequests();
    EXPECT_EQ(QueueOrder(), std::vector<int>{2});
}

TEST_F(EffectsTest, VolumeFollowsDistanceAndView) {
    SoundEffect e = Effect("pos", 5, -1);
    e.index = 3;
    e.range = 1000;
    EffectTable[3] = e;
    SoundEffect engine = Effect("eng", 5, 1);
    engine.index = 34;
    EffectTable[34] = engine;
    // A channel outside the table is enough, because SoundChannelVolume works from the channel it
    // is given and the globals.
    SoundChannel ch{};

    struct Case {
        const char* what;
        SoundEffect* effect;
        int32_t x;
        uint8_t view;
        int32_t sfx, eng;
        int volume;
    };
    // The level falls in a straight line to 0 at the range: at 500 of 1000 it is 127 x 500 / 1000
    // = 63.5, cut to 63. Effect 34 has no range, so its distance of 9000 does not matter, only
    // whether the view is the cockpit (5 here) or outside (6), and its master is EngineVolume, not
    // SFXVolume.
    const Case cases[] = {
        {"at the listener", &EffectTable[3], 0, 1, 127, 127, 127},
        {"half the range", &EffectTable[3], 500, 1, 127, 127, 63},
        {"at the range", &EffectTable[3], 1000, 1, 127, 127, 0},
        {"beyond: 0, not negative", &EffectTable[3], 3000, 1, 127, 127, 0},
        {"SFXVolume is the master below 32", &EffectTable[3], 0, 1, 64, 127, 64},
        {"unlimited in the cockpit", &EffectTable[34], 9000, 5, 127, 100, 100},
        {"unlimited outside: silent", &EffectTable[34], 0, 6, 127, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ch.effect = c.effect;
        ch.x = c.x;
        SoundWorld.viewMode = c.view;
        SFXVolume = c.sfx;
        EngineVolume = c.eng;
        EXPECT_EQ(SoundChannelVolume(&ch), c.volume);
    }
}

TEST_F(EffectsTest, PanFollowsTheBearing) {
    SoundEffect e = Effect("pos", 5, -1);
    e.positional = 1;
    SoundChannel ch{};
    ch.effect = &e;
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t heading;
        int pan;
    };
    // 0 is full left, 64 the centre and about 126 full right. The pan is linear in the bearing: 45
    // degrees to the left gives 32, halfway, where a sine would give about 19. Behind the listener
    // it folds back to the centre. The heading is a full circle in 32 bits, so 0x40000000 is a
    // quarter turn to the right and brings an object at +x straight ahead.
    const Case cases[] = {
        {"ahead", 0, 1000, 0, 64},
        {"right", 1000, 0, 0, 126},
        {"just right of behind", 10, -1000, 0, 66},
        {"behind", 0, -1000, 0, 64},
        {"left", -1000, 0, 0, 0},
        {"ahead-left", -1000, 1000, 0, 32},
        {"at the listener", 0, 0, 0, 64},
        {"ahead once turned right", 1000, 0, 0x40000000u, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ch.x = c.x;
        ch.y = c.y;
        SoundWorld.listenerAngles.heading = c.heading;
        EXPECT_NEAR(SoundChannelPan(&ch), c.pan, 1);
    }
}

TEST_F(EffectsTest, PlayingEffectFollowsTheMovingListenerAndSource) {
    SoundEffect e = Effect("jet", 5, -1);
    e.positional = 1;
    e.range = 10000;
    // A count of 0 loops without end, so the sample outlasts the frames in which the source and
    // the listener move.
    e.loopCount = 0;
    Define(3, e);
    FakeObject source{8, {0, 5000, 0}};
    SoundPlay(3, AsObject(&source), 0, 0, 0);
    Frame();
    int h = SoundChannels[6].handle;
    ASSERT_EQ(SoundChannels[6].effect, &EffectTable[3]);
    // At 5000 of a range of 10000 the level is 127 / 2, cut to 63; after the move to 2500 it is
    // 127 x 3 / 4, cut to 95.
    EXPECT_EQ(host::audio::Volume(h), 63);
    EXPECT_EQ(host::audio::Pan(h), 64);
    // The object is changed in place after the sound has started: the channel must go on reading
    // its position each frame instead of keeping the one from the request.
    source.pos[1] = 0;
    source.pos[0] = 2500;   // now to the right and nearer
    Frame();
    EXPECT_EQ(host::audio::Volume(h), 95);
    EXPECT_EQ(host::audio::Pan(h), 126);
    SoundWorld.listener = FixVector{0, 20000, 0};   // the camera moves away: out of range
    Frame();
    EXPECT_EQ(host::audio::Volume(h), 0);
}

// What is heard of the rotor loop: its pitch follows the rotor's speed (half
// the speed is an octave lower, 21 % overspeed three semitones and a third
// higher); its level rises with the rotor up to full speed, where a hover
// sounds at the engine volume chosen, quieter with the collective down,
// clearly louder pulling full collective, never past full scale.
TEST_F(EffectsTest, EngineChannelFollowsTheRotor) {
    SoundEffect engine = Effect("rotor", 5, 1);
    engine.loopCount = 0;
    Define(32, engine);
    // Well below 127, so that full collective has room to sound louder than the hover.
    EngineVolume = 60;
    // The rotor's speed is a percentage in 16.16 fixed point. Full speed with collective 10 is the
    // hover that the cases below are measured against.
    SoundWorld.rotorSpeed = 100 << 16;
    SoundWorld.collective = 10;
    SoundPlay(32, nullptr, 0, 0, 0);
    Frame();
    const int h = SoundChannels[1].handle;
    ASSERT_EQ(SoundChannels[1].effect, &EffectTable[32]);
    const double hoverRate = host::audio::Rate(h);
    const double hoverLevel = host::audio::Volume(h);
    ASSERT_GT(hoverRate, 0);
    EXPECT_EQ(hoverLevel, 60) << "a hover sounds at the chosen engine volume";
    // Twelve semitones are a doubling of the rate: half the speed gives 12 x log2(0.5) = -12 and
    // 121 % gives 12 x log2(1.21) = 3.3.
    const auto semitones = [&](double rate) { return 12 * std::log2(rate / hoverRate); };
    const auto decibels = [&](double level) { return 20 * std::log10(level / hoverLevel); };
    const struct {
        int32_t rotorPercent, collective;
        double semitonesUp;
        // A level of 0 has no finite value in decibels, so silence is flagged and checked apart
        // from the dB limits.
        bool silent;
        double lowestDb, highestDb;
    } cases[] = {
        {50, 10, -12, true, 0, 0},
        {90, 10, 12 * std::log2(0.9), false, -4, -1},
        {121, 10, 12 * std::log2(1.21), false, 0, 0},
        {100, 0, 0, false, -6, -1},   // collective down
        {100, 40, 0, false, 3, 7},    // full collective
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotorPercent << " % rotor, collective " << c.collective);
        SoundWorld.rotorSpeed = c.rotorPercent << 16;
        SoundWorld.collective = c.collective;
        Frame();
        EXPECT_NEAR(semitones(host::audio::Rate(h)), c.semitonesUp, 0.05);
        if (c.silent) {
            EXPECT_EQ(host::audio::Volume(h), 0);
            continue;
        }
        const double db = decibels(host::audio::Volume(h));
        // Volumes are whole numbers, and near 60 one step is about 0.14 dB; the margin allows for
        // one such step.
        EXPECT_GE(db, c.lowestDb - 0.15);
        EXPECT_LE(db, c.highestDb + 0.15);
    }
    // The hover already sounds at 127 here, so the rise for full collective has to be cut off at
    // the top of the scale.
    EngineVolume = 127;
    SoundWorld.collective = 40;
    Frame();
    EXPECT_EQ(host::audio::Volume(h), 127) << "full collective at full volume stays at full scale";
    EXPECT_EQ(host::audio::LoopCount(h), 0);
    EXPECT_EQ(host::audio::Status(h), host::audio::kStatusPlaying);
}

// The three engine loops run from the start; what is heard of them follows
// the rotor and the engines: nothing on a cold pad, the rotor's share as it
// spins up, the turbines only while the engines run.
TEST_F(EffectsTest, EngineChannelsAreAsLoudAsTheRotorTurns) {
    // Effects 32, 35 and 38 go to channels 1, 2 and 3, one loop each.
    for (int n : {32, 35, 38}) {
        SoundEffect e = Effect(n == 32 ? "rotor" : n == 35 ? "turbine" : "whine", 2, n == 32 ? 1 : n == 35 ? 2 : 3);
        e.loopCount = 0;
        Define(n, e);
    }
    EngineVolume = 120;
    StartEngineSounds();
    struct Case {
        const char* what;
        int32_t rotorPercent;
        int32_t collective;
        int32_t engineRunning;
        int rotorVolume, turbineVolume;
        uint32_t rotorRate;
    };
    // The rotor's rate is proportional to its speed, 91 for each percent: 25 gives 2275 and 115
    // gives 10465, with no cap. Its volume does stop rising at full speed. The turbines' volume is
    // EngineVolume times the speed, also capped at 100 %: 120 x 25 / 100 = 30. It comes out a unit
    // low in places, such as 77 where 65 % of 120 is 78.
    const Case cases[] = {
        {"cold pad", 0, 0, 0, 0, 0, 0},
        {"engines just started", 0, 0, 1, 0, 0, 0},
        // The rotor: 120 * 20 / 30 = 80 at full speed, times the cube of its
        // share, and silent at half speed and below.
        {"spinning up", 25, 0, 1, 0, 30, 2275},
        {"half speed", 50, 0, 1, 0, 60, 4550},
        {"two thirds up", 65, 0, 1, 10, 77, 5915},
        {"four fifths up", 80, 0, 1, 39, 95, 7280},
        {"full speed on the pad", 100, 0, 1, 80, 120, 9100},
        {"full speed, collective up", 100, 10, 1, 120, 120, 9100},
        {"overspeed counts as full", 115, 10, 1, 120, 120, 10465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundWorld.rotorSpeed = c.rotorPercent << 16;
        SoundWorld.collective = c.collective;
        SoundWorld.engineRunning = c.engineRunning;
        Frame();
        for (int ch = 1; ch <= 3; ++ch) {
            ASSERT_NE(SoundChannels[ch].effect, nullptr) << ch;
            // Silent loops have to go on playing. If a volume of 0 ended them, nothing would be
            // left to become audible as the rotor spins up.
            EXPECT_EQ(host::audio::Status(SoundChannels[ch].handle), host::audio::kStatusPlaying) << ch;
        }
        EXPECT_EQ(host::audio::Volume(SoundChannels[1].handle), c.rotorVolume);
        EXPECT_EQ(host::audio::Rate(SoundChannels[1].handle), c.rotorRate);
        EXPECT_EQ(host::audio::Volume(SoundChannels[2].handle), c.turbineVolume);
        EXPECT_EQ(host::audio::Volume(SoundChannels[3].handle), c.turbineVolume);
    }
    // Engines off in flight: the rotor turns on in autorotation; the
    // turbines wind down, quieter and lower every pass, silent in seconds.
    SoundWorld.rotorSpeed = 100 << 16;
    SoundWorld.engineRunning = 0;
    // A twentieth of a second in 16.16 fixed point, the step by which the wind-down advances in
    // each pass.
    SoundWorld.frameTime = 65536 / 20;
    // Upper bounds for the first pass, replaced by each pass's own readings, so that neither level
    // nor rate may ever rise again.
    int volume = 120;
    uint32_t rate = host::audio::Rate(SoundChannels[2].handle);
    for (int pass = 1; pass <= 400; ++pass) {
        SCOPED_TRACE(pass);
        Frame();
        EXPECT_EQ(host::audio::Volume(SoundChannels[1].handle), 120);
        const int v = host::audio::Volume(SoundChannels[2].handle);
        const uint32_t r = host::audio::Rate(SoundChannels[2].handle);
        // Equal is allowed: a slow fall in whole numbers can stay on one value for several passes.
        EXPECT_LE(v, volume);
        EXPECT_LE(r, rate);
        // The first pass may take only a little off, which rules out a jump to silence; pass 400,
        // 20 s in, must have reached it.
        if (pass == 1) { EXPECT_GE(v, 115); }
        if (pass == 60) { EXPECT_LT(v, 50); }  // 3 s
        if (pass == 400) { EXPECT_EQ(v, 0); }
        volume = v;
        rate = r;
    }
}

TEST_F(EffectsTest, GunLoopEndsWhenTheGunStops) {
    SoundEffect gun = Effect("gun", 5, -1);
    gun.loopCount = 0;
    Define(7, gun);
    SoundWorld.gunAmmo[0] = 100;
    // The flag says that the gun fired since the last update. The update sets it back to 0, so it
    // is raised again before each further frame to keep the loop alive.
    SoundGunFire = 1;
    SoundPlay(7, nullptr, 0, 0, 0);
    Frame();
    ASSERT_EQ(SoundChannels[6].effect, &EffectTable[7]);
    EXPECT_EQ(SoundGunFire, 0);
    SoundGunFire = 1;
    Frame();
    EXPECT_EQ(host::audio::Status(SoundChannels[6].handle), host::audio::kStatusPlaying);
    SoundGunFire = 1;
    // The flag is still raised here, so it is the empty ammunition alone that ends the loop.
    SoundWorld.gunAmmo[0] = 0;   // both counters empty: the gun cannot fire
    Frame();
    EXPECT_EQ(host::audio::Status(SoundChannels[6].handle), host::audio::kStatusDone);
    // The sample is stopped in one frame and its channel entry cleared in the next.
    Frame();
    EXPECT_EQ(SoundChannels[6].effect, nullptr);
}

TEST_F(EffectsTest, PauseResumeStopAllAndPreload) {
    SoundEffect res = Effect("resid", 5, -1);
    res.resident = 1;
    Define(3, res, 110250);
    SoundEffect engine = Effect("engine", 5, 1);
    engine.loopCount = 0;
    Define(32, engine);
    Define(35, Effect("turbine", 5, 2));
    Define(38, Effect("whine", 5, 3));
    SoundPreloadEffects();
    EXPECT_NE(EffectTable[3].data, nullptr);
    // Preloading also requests the three engine loops. All have priority 5 and the newest goes
    // first, so this order means that they were played as 32, 35, 38.
    EXPECT_EQ(QueueOrder(), (std::vector<int>{38, 35, 32}));
    Frame();
    EXPECT_EQ(SoundChannels[1].effect, &EffectTable[32]);
    SoundPlay(3, nullptr, 0, 0, 0);
    Frame();
    int h = SoundChannels[6].handle;
    ASSERT_EQ(SoundChannels[6].effect, &EffectTable[3]);
    SoundPauseAll();
    EXPECT_EQ(host::audio::Status(h), host::audio::kStatusStopped);
    // A request made during the pause is still accepted into the queue; Frame just does not start
    // it.
    SoundPlay(3, nullptr, 0, 0, 0);
    Frame();
    EXPECT_EQ(QueueOrder(), std::vector<int>{3});   // nothing moves while paused
    SoundResumeAll();
    EXPECT_EQ(host::audio::Status(h), host::audio::kStatusPlaying);
    EXPECT_EQ(SoundIsPlaying(), 1);

    SoundStopAll();
    EXPECT_EQ(host::audio::Status(h), host::audio::kStatusDone);
    EXPECT_EQ(SoundIsPlaying(), 0);
    // Stopping frees the WAV data of the resident effects as well, so after it they are in memory
    // again only once something loads them.
    for (const SoundEffect& e : EffectTable) EXPECT_EQ(e.data, nullptr);
    for (int c = 0; c < kSoundChannels; ++c) EXPECT_EQ(SoundChannels[c].effect, nullptr);
    EXPECT_TRUE(QueueOrder().empty());
}

TEST_F(EffectsTest, SoundOffDoesNothing) {
    Define(3, Effect("fx", 5, -1));
    SoundShutdown();
    SoundInitOff();
    // A channel count of -1 is the mark for sound being off. Speech falls back to text, and both
    // play calls and the update must then return without touching their queues.
    EXPECT_EQ(NumberChannels, -1);
    EXPECT_EQ(TextSpeechOn, 1);
    SoundPlay(3, nullptr, 0, 0, 0);
    SpeechPlay("cpgok", 30);
    SoundUpdate();
    EXPECT_TRUE(QueueOrder().empty());
    EXPECT_EQ(SpeechQueueHolds("cpg", 3), 0);
}

TEST_F(EffectsTest, RefusedWavIsFatal50) {
    SoundEffect e = Effect("broken", 5, -1);
    e.index = 3;
    EffectTable[3] = e;
    dir.write("sfx/broken.wav", "RIFF\x04\0\0\0WAVE junk");
    SoundPlay(3, nullptr, 0, 0, 0);
    // The WAV is opened when the request is started, so the error comes from Frame and not from
    // SoundPlay. EXPECT_EXIT runs the statement in a child process; the parent goes on and can
    // read the error file the child left on disk.
    EXPECT_EXIT(Frame(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.read("kestrin.err").find("sfx\\broken.wav: "), std::string::npos);
    EXPECT_NE(dir.read("kestrin.err").find("Error Number:  101"), std::string::npos);
}

TEST_F(EffectsTest, UnreadableDigIniIsFatal54) {
    SoundShutdown();
    // The existing file has to go first, or no directory could be made under its name. The
    // directory is removed again at the end, since std::remove or a new dig.ini would otherwise
    // meet it.
    std::remove("dig.ini");
    dir.mkdir("dig.ini");   // there, but no driver can read it
    EXPECT_EXIT(SoundInitDevice(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.read("kestrin.err").find("Error Number:  54"), std::string::npos);
    rmdir("dig.ini");
}

// Uses the program's own record writer, so the reader is tested against the same layout. The
// string is built with an explicit length because a record may contain zero bytes.
std::string Record(const SoundEffect& e) {
    uint8_t buf[64];
    uint32_t used = 0;
    SoundWriteEffectRecord(e, buf, &used, sizeof buf);
    return std::string(reinterpret_cast<char*>(buf), used);
}

std::string IffChunk(const std::string& id, const std::string& body) {
    // The size is big-endian and, unlike in standard IFF, counts the 8 bytes of the chunk's
    // header. The padding to a multiple of 4 is not counted: the body "xyz" gives a size of 11 and
    // a chunk of 12 bytes.
    uint32_t size = static_cast<uint32_t>(body.size() + 8);
    std::string c = id + std::string{static_cast<char>(size >> 24), static_cast<char>((size >> 16) & 0xFF),
                                     static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)} + body;
    while (c.size() % 4) c.push_back('\0');
    return c;
}

// A chunk of 39 records: the given ones first, then plain ones for effect 38.
std::string SfxChunk(const std::vector<std::string>& first) {
    std::string body;
    for (const std::string& r : first) body += r;
    // The reader expects a full set of records in each chunk. The fillers all carry index 38, so
    // they overwrite one another there and leave the other entries alone.
    for (size_t n = first.size(); n < kSoundEffects; ++n) {
        SoundEffect e = Effect("filler", 5, -1);
        e.index = 38;
        body += Record(e);
    }
    return IffChunk("SFX ", body);
}

// Returns the number of records accepted. The caller keeps the image, which has to stay alive and
// unchanged while the form is read.
int ReadForm(std::string& image) {
    IffForm form = iffFormFromMemory(image.data(), static_cast<uint32_t>(image.size()), "sound.iff");
    return SoundReadEffectForm(form);
}

TEST_F(EffectsTest, EffectRecordsAreCheckedAsTheyAreRead) {
    SoundEffect a = Effect("rotor", 9, 1);
    a.index = 32;
    a.loopCount = 0;
    a.range = 128000;
    a.lifetime = 3 << 16;
    a.positional = 1;
    SoundEffect badIndex = Effect("x", 5, -1);
    badIndex.index = 200;   // -56 as a signed byte
    SoundEffect speechy = Effect("spk", 1, -1);
    speechy.index = 4;
    SoundEffect path = Effect("..", 5, -1);
    path.index = 5;
    // Written out byte by byte: index 6, a name of nine characters with its closing zero, then 16
    // bytes for the remaining fields. The name is too long, so the record is refused.
    std::string longName = std::string(1, '\x06') + "ninechars" + std::string(1, '\0') + std::string(16, '\x05');
    std::string image = SfxChunk({Record(a), Record(badIndex), Record(speechy), Record(path), longName}) +
                        IffChunk("END ", "");
    // Five records are given, and 39 - 5 = 34 fillers follow. Of the five only "rotor" and "spk"
    // are accepted; the bad index, the name ".." and the overlong name are refused without ending
    // the read.
    EXPECT_EQ(ReadForm(image), 2 + 34);
    const SoundEffect& r = EffectTable[32];
    EXPECT_STREQ(r.name, "rotor");
    EXPECT_EQ(r.priority, 9);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.loopCount, 0);
    EXPECT_EQ(r.range, 128000);
    EXPECT_EQ(r.lifetime, 3 << 16);
    EXPECT_EQ(r.positional, 1);
    EXPECT_EQ(r.index, 32);
    // The record says 1, and the reader raises it to 2 instead of refusing it.
    EXPECT_EQ(EffectTable[4].priority, 2);   // 0 and 1 belong to speech
    EXPECT_EQ(EffectTable[5].name[0], '\0');
    EXPECT_EQ(EffectTable[6].name[0], '\0');
    EXPECT_STREQ(EffectTable[38].name, "filler");
}

TEST_F(EffectsTest, ShortSfxChunkEndsInTheReadersFatalError) {
    SoundEffect e = Effect("boom", 5, -1);
    e.index = 3;
    // One record where 39 are expected: the reader runs out of data inside the chunk, which is
    // fatal, unlike a single bad record.
    std::string image = IffChunk("SFX ", Record(e)) + IffChunk("END ", "");
    EXPECT_EXIT(ReadForm(image), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.read("kestrin.err").find("Error Number:  101"), std::string::npos);
}

TEST_F(EffectsTest, LoadEffectsReadsEverySfxChunkAndTheResidentWavs) {
    std::strcpy(SoundCampaignPath, "iff\\");
    SoundEffect chaff = Effect("chaff", 5, -1), flare = Effect("flare", 5, -1), gun = Effect("gun", 5, -1);
    chaff.index = 1;
    chaff.resident = 1;
    flare.index = 2;
    gun.index = 7;
    gun.resident = 1;
    // The unknown MISC chunk between the two SFX chunks must be skipped, and the second SFX chunk
    // adds to the table without clearing what the first one set.
    std::string file = SfxChunk({Record(chaff), Record(flare)}) + IffChunk("MISC", "xyz") +
                       SfxChunk({Record(gun)}) + IffChunk("END ", "");
    dir.write("iff/sound.iff", file);
    dir.write("sfx/chaff.wav", ToneWav(100));
    dir.write("sfx/flare.wav", ToneWav(100));
    // gun.wav is missing: loaded on demand later
    SoundLoadEffects();
    EXPECT_STREQ(EffectTable[1].name, "chaff");
    EXPECT_STREQ(EffectTable[2].name, "flare");
    EXPECT_STREQ(EffectTable[7].name, "gun");
    EXPECT_NE(EffectTable[1].data, nullptr);
    // The length is that of the whole WAV file, header included.
    EXPECT_EQ(EffectTable[1].length, static_cast<int32_t>(ToneWav(100).size()));
    // The file is there but the effect is not resident, so it is left to be loaded when first
    // played. A resident effect whose WAV is missing, like gun, is no error at this point either.
    EXPECT_EQ(EffectTable[2].data, nullptr);
    EXPECT_EQ(EffectTable[7].data, nullptr);
}

TEST_F(EffectsTest, MissingSoundIffIsFatal50) {
    std::strcpy(SoundCampaignPath, "iff\\");
    // The message goes to stdout, while EXPECT_EXIT only matches stderr, so the child redirects
    // stdout to a file for the parent to read. The exit code 99 keeps a failed redirection from
    // passing as the expected 1.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            if (!std::freopen("stdout.txt", "w", stdout)) std::_Exit(99);
            SoundLoadEffects();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.read("stdout.txt").find("File not found - iff\\sound.iff"), std::string::npos);
}

}  // namespace
}  // namespace soundtest

namespace soundtest {
namespace {

TEST_F(EffectsTest, InitWithoutDigIniTurnsSoundOffAndSpeechToText) {
    SoundShutdown();
    std::remove("dig.ini");
    // Without dig.ini the settings are still read, and TextSpeechOn=1 is written to both ini
    // files.
    dir.write("zq.ini", "[Init]\r\nCacheInMemLimit=1234\r\n");
    SoundInit("dig");
    EXPECT_EQ(NumberChannels, -1);
    EXPECT_EQ(CacheInMemLimit, 1234);
    EXPECT_NE(dir.read("zq.ini").find("TextSpeechOn=1"), std::string::npos);
    EXPECT_NE(dir.read("tut.ini").find("TextSpeechOn=1"), std::string::npos);
    // The count is a global, and -1 would leave the sound off for tests that run later in the same
    // process.
    NumberChannels = 16;
}

TEST_F(EffectsTest, InitWithDigIniStartsTheDevice) {
    SoundShutdown();
    NumberChannels = 3;   // below the minimum
    SoundInit("dig");
    EXPECT_EQ(NumberChannels, 6);
    // No zq.ini is written in this test, so this is the default limit.
    EXPECT_EQ(CacheInMemLimit, 3500000);
    EXPECT_FALSE(dir.exists("tut.ini"));
    // Every entry of the table gets a handle, even those past the six channels in use.
    for (const SoundChannel& ch : SoundChannels) EXPECT_GE(ch.handle, 0);
    // Only six channels: a fixed channel beyond them does not exist.
    Define(3, Effect("fx", 5, 9));
    SoundPlay(3, nullptr, 0, 0, 0);
    Frame();
    // Dropped at once: a request waiting for a channel that does not exist could never start.
    EXPECT_TRUE(QueueOrder().empty());
    EXPECT_EQ(SoundChannels[9].effect, nullptr);
}

TEST_F(EffectsTest, SpeedyTimerOnlyWhenAsked) {
    SpeedyTickCount = 0;
    SpeedyTimerStart();
    uint64_t until = host::clock::NowNanos() + 100 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    // Without the setting, starting the timer is a call with no effect.
    EXPECT_EQ(SpeedyTickCount, 0);
    dir.write("zq.ini", "[Init]\r\nUseSpeedyTimer=1\r\n");
    SpeedyTimerStart();
    until += 100 * kMs;
    while (host::clock::NowNanos() < until) host::clock::Idle();
    // 200 ticks in 100 ms is one every half millisecond.
    EXPECT_EQ(SpeedyTickCount, 200);
    // The timer would otherwise go on counting after the test.
    AudioReleaseTimers();
}

}  // namespace
}  // namespace soundtest


