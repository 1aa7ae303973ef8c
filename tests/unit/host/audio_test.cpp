/*
 * Runs the host audio layer on the headless backend, where time is virtual, so sample lengths and
 * callback times can be checked within milliseconds. Most tests set up a voice or timer, step the
 * clock with RunUntil and then look at the status; idling is what moves the time on and lets
 * callbacks run. Two tests reach below that, taking the mixer's lock to mix or queue events as a
 * device thread would, and another compares two mixers with no clock involved. The WAV tests build
 * files as byte strings and hand them to the parser. The tests that record buffer ends share one
 * global list and clear it before use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/host.h"
#include "host/mixer.h"
#include "host/wav.h"
#include "tests/support/tempdir.h"

namespace {

using namespace host::audio;

// Nanoseconds in a millisecond. The 64-bit type matters: 10000 ms is already 10^10 ns, too much
// for 32 bits.
constexpr uint64_t kMs = 1000000ull;

// The target is a point on the clock, not a duration, and a time already past returns at once. A
// test that wants to wait from now adds NowNanos() itself.
void RunUntil(uint64_t nanos) {
    while (host::clock::NowNanos() < nanos) host::clock::Idle();
}

// A constant non-zero 8-bit mono signal of n bytes.
std::vector<uint8_t> Tone(size_t n) { return std::vector<uint8_t>(n, 200); }

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A KN_AUDIO left in the environment would send the mix to a file, as the AudioFile test
        // does on purpose.
        unsetenv("KN_AUDIO");
        // Choosing the backend also resets the clock, so the tests can give times counted from
        // zero.
        host::SelectBackend(host::Backend::Headless);
        ASSERT_TRUE(Startup());
    }
    void TearDown() override { Shutdown(); }
};

TEST_F(AudioTest, SampleEndsAfterItsRealLength) {
    auto data = Tone(11025);   // one second at 11025 Hz
    int v = AllocateVoice();
    ASSERT_GE(v, 0);
    // An allocated voice that has never been started already counts as done.
    EXPECT_EQ(Status(v), kStatusDone);
    SetVoiceData(v, data.data(), data.size(), Format{11025, 8, 1});
    Start(v);
    // 11025 one-byte frames at 11025 Hz last 1000 ms; the two checks sit 10 ms either side of
    // that.
    RunUntil(990 * kMs);
    EXPECT_EQ(Status(v), kStatusPlaying);
    RunUntil(1010 * kMs);
    EXPECT_EQ(Status(v), kStatusDone);
}

TEST_F(AudioTest, LoopsRateStopResumeAndEnd) {
    struct Case {
        const char* what;
        int loops;
        uint32_t rate;
        // A done of UINT64_MAX marks a case that has no end to wait for.
        uint64_t stillPlaying, done;   // ms
    };
    // The sample lasts 1000 ms at its own rate, so three loops end at 3000 ms and one pass at
    // double rate at 500 ms. A loop count of 0 repeats without end.
    const Case cases[] = {
        {"three loops", 3, 11025, 2990, 3010},
        {"double rate", 1, 22050, 490, 510},
        {"endless", 0, 11025, 10000, UINT64_MAX},
    };
    auto data = Tone(11025);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again at time zero with every voice free, since its times are absolute.
        // Without the reset the second case would start after its own deadline.
        host::clock::UseVirtual(true);
        Shutdown();
        Startup();
        int v = AllocateVoice();
        SetVoiceData(v, data.data(), data.size(), Format{11025, 8, 1});
        SetLoopCount(v, c.loops);
        // This replaces the 11025 Hz given in the format; the data itself stays the same, so only
        // the playing speed changes.
        SetRate(v, c.rate);
        Start(v);
        RunUntil(c.stillPlaying * kMs);
        EXPECT_EQ(Status(v), kStatusPlaying);
        if (c.done != UINT64_MAX) {
            RunUntil(c.done * kMs);
            EXPECT_EQ(Status(v), kStatusDone);
        }
    }

    // Stop keeps the position; resume plays the rest.
    host::clock::UseVirtual(true);
    Shutdown();
    Startup();
    int v = AllocateVoice();
    SetVoiceData(v, data.data(), data.size(), Format{11025, 8, 1});
    Start(v);
    // Half of the 1000 ms is played before the stop. The 2500 ms spent stopped use up none of the
    // rest, so a resume at 3000 ms ends at 3500 ms.
    RunUntil(500 * kMs);
    Stop(v);
    EXPECT_EQ(Status(v), kStatusStopped);
    RunUntil(3000 * kMs);
    EXPECT_EQ(Status(v), kStatusStopped);
    Resume(v);
    RunUntil(3490 * kMs);
    EXPECT_EQ(Status(v), kStatusPlaying);
    RunUntil(3510 * kMs);
    EXPECT_EQ(Status(v), kStatusDone);
    // No clock step lies between Start and End, so End itself has to set the status, without
    // waiting for the mixer.
    Start(v);
    End(v);
    EXPECT_EQ(Status(v), kStatusDone);
}

// Voices are handed out lowest index first, and -1 means none is left. After voice 5 is released
// it is the only free one, so it must be the next one given.
TEST_F(AudioTest, SixteenVoicesThenNone) {
    for (int i = 0; i < kVoices; ++i) EXPECT_EQ(AllocateVoice(), i);
    EXPECT_EQ(AllocateVoice(), -1);
    ReleaseVoice(5);
    EXPECT_EQ(Status(5), kStatusFree);
    EXPECT_EQ(AllocateVoice(), 5);
}

// Pairs of the voice and the clock time at which its callback ran, which is not the time its last
// frame was mixed.
std::vector<std::pair<int, uint64_t>> g_eobs;
void RecordEob(int voice) { g_eobs.push_back({voice, host::clock::NowNanos()}); }

TEST_F(AudioTest, StreamPlaysBuffersInTurnAndCallsBackOnTheMainThread) {
    g_eobs.clear();
    auto a = Tone(1103);   // about 0.1 s each at 11025 Hz
    auto b = Tone(2205);
    int v = AllocateVoice();
    InitVoice(v);
    SetVoiceFormat(v, Format{11025, 8, 1});
    SetEobCallback(v, RecordEob);
    // BufferReady names the buffer to fill next, or gives -1 while both are loaded. It goes back
    // to 0 below once the first buffer has played out.
    EXPECT_EQ(BufferReady(v), 0);
    LoadBuffer(v, 0, a.data(), a.size());
    EXPECT_EQ(BufferReady(v), 1);
    LoadBuffer(v, 1, b.data(), b.size());
    EXPECT_EQ(BufferReady(v), -1);
    Start(v);
    RunUntil(95 * kMs);
    EXPECT_TRUE(g_eobs.empty());
    RunUntil(105 * kMs);
    ASSERT_EQ(g_eobs.size(), 1u);
    // 1103 frames at 11025 Hz last 100.05 ms and the next 2205 last 200 ms, so the ends fall near
    // 100 and 300 ms. The 2 ms tolerance leaves room for the steps in which the clock and the
    // mixer advance.
    EXPECT_NEAR(static_cast<double>(g_eobs[0].second), 100e6, 2e6);
    EXPECT_EQ(BufferReady(v), 0);
    RunUntil(400 * kMs);
    ASSERT_EQ(g_eobs.size(), 2u);
    EXPECT_NEAR(static_cast<double>(g_eobs[1].second), 300e6, 2e6);
    // Starved: still playing (in silence) until the game stops it.
    EXPECT_EQ(Status(v), kStatusPlaying);
    // An empty buffer ends at once.
    LoadBuffer(v, 0, a.data(), 0);
    RunUntil(410 * kMs);
    EXPECT_EQ(g_eobs.size(), 3u);
}

TEST_F(AudioTest, InitVoiceDropsEventsOfWhatPlayedBefore) {
    g_eobs.clear();
    auto a = Tone(1103);
    int v = AllocateVoice();
    InitVoice(v);
    SetEobCallback(v, RecordEob);
    LoadBuffer(v, 0, a.data(), 0);   // ends in the first mixed frame
    Start(v);
    {
        // Mix without the pump delivering, as the sound card's thread does.
        std::lock_guard<std::mutex> hold(detail::Lock());
        // Mixing directly only queues the buffer end; the callback waits for the pump. The lock is
        // held just for this block, as a std::mutex must not be locked again by the thread that
        // holds it.
        detail::TheMixer().Mix(nullptr, 4, false);
        EXPECT_EQ(detail::TheMixer().events.size(), 1u);
    }
    InitVoice(v);
    SetEobCallback(v, RecordEob);   // a new stream, as speech sets one up
    // Long enough for a leftover event to reach the new callback, which is set on the same voice
    // and would record it.
    RunUntil(host::clock::NowNanos() + 10 * kMs);
    EXPECT_TRUE(g_eobs.empty());
}

// With no output the mixer passes the frames in which voices only move on in
// one step: every position, status, loop count and end-of-buffer event must
// come out as when each frame is mixed to be heard.
TEST(Mixer, UnheardMixKeepsEveryVoiceAsAHeardMix) {
    // The stereo data is 777 frames of four bytes. The byte values hardly matter, since the test
    // compares the voices' state and not the sound.
    std::vector<uint8_t> mono8(1000, 180), stereo16(4 * 777, 7), stream(1200, 90);
    detail::Mixer heard, unheard;
    for (detail::Mixer* m : {&heard, &unheard}) {
        // Sets the voice's fields directly, after InitVoice so that its reset cannot undo them,
        // and gives both mixers the same data pointers.
        auto play = [m](int i, const std::vector<uint8_t>& d, size_t length, Format f, uint32_t rate, int loops) {
            m->voices[i].allocated = true;
            m->InitVoice(i);
            m->voices[i].data = d.data();
            m->voices[i].length = length;
            m->voices[i].format = f;
            m->voices[i].rate = rate;
            m->voices[i].loops = loops;
            m->Start(i);
        };
        play(0, mono8, 1000, Format{11025, 8, 1}, 11025, 3);        // half a step per frame, three passes
        play(1, stereo16, 4 * 777, Format{22050, 16, 2}, 22050, 0);  // endless
        play(2, mono8, 101, Format{44100, 8, 1}, 44100, 1);          // two source frames a frame
        play(3, mono8, 1000, Format{11025, 8, 1}, 0, 1);             // never moves
        play(4, mono8, 0, Format{11025, 8, 1}, 11025, 1);            // no data: ends at once
        play(5, mono8, 1000, Format{11025, 8, 1}, 7919, 2);          // a rate that divides nothing
        m->voices[6].allocated = true;
        m->InitVoice(6);
        m->voices[6].format = Format{11025, 8, 1};
        m->voices[6].rate = 11025;
        m->LoadBuffer(6, 0, stream.data(), 500);
        // An empty second buffer makes the stream pass through a buffer that ends as soon as its
        // turn comes.
        m->LoadBuffer(6, 1, stream.data(), 0);
        m->Start(6);
    }
    std::vector<int16_t> out(2 * 3000);
    int refills = 0;
    for (int call = 0; call < 200; ++call) {
        // Block sizes jump between 1 and 3000 frames (1, 390, 779 and so on), so voice ends and
        // loop points fall at many places within a block. 3000 is also what the output buffer
        // holds in stereo.
        const size_t want = 1 + (call * 389) % 3000;
        const size_t a = heard.Mix(out.data(), want, true);
        // The null output is what selects the unheard path.
        const size_t b = unheard.Mix(nullptr, want, true);
        ASSERT_EQ(a, b) << call;
        // This compares the order of the events as well as their number.
        ASSERT_EQ(heard.events, unheard.events) << call;
        for (int i = 0; i < kVoices; ++i) {
            const detail::Voice &h = heard.voices[i], &u = unheard.voices[i];
            ASSERT_EQ(h.status, u.status) << call << " voice " << i;
            // Positions must be exactly equal: a rounding difference, however small, could add up
            // over the calls and shift a later end.
            ASSERT_EQ(h.pos, u.pos) << call << " voice " << i;
            ASSERT_EQ(h.loopsLeft, u.loopsLeft) << call << " voice " << i;
            ASSERT_EQ(h.playBuffer, u.playBuffer) << call << " voice " << i;
            ASSERT_EQ(h.buffers[0].loaded, u.buffers[0].loaded) << call << " voice " << i;
            ASSERT_EQ(h.buffers[1].loaded, u.buffers[1].loaded) << call << " voice " << i;
        }
        // The stream's owner hands over a buffer whenever one is free, but
        // every third time late, so the stream also waits.
        heard.events.clear();
        // No pump drains these two mixers, so the queues are emptied by hand and each comparison
        // covers one call only.
        unheard.events.clear();
        if (call % 3 != 0 && !heard.voices[6].buffers[heard.voices[6].loadBuffer].loaded) {
            ++refills;
            // Start and length change with the call but stay inside the 1200 bytes: at call 199
            // the buffer covers bytes 199 to 697.
            for (detail::Mixer* m : {&heard, &unheard})
                m->LoadBuffer(6, m->voices[6].loadBuffer, stream.data() + call, 300 + static_cast<size_t>(call));
        }
    }
    // Without this the test could pass with a stream that starved early and was never filled
    // again.
    EXPECT_GT(refills, 10);
    EXPECT_EQ(heard.voices[0].status, kStatusDone);
    EXPECT_EQ(heard.voices[1].status, kStatusPlaying);
}

int g_ticks[2];
// The user pointer is the counter itself, so one callback serves all the timers.
void CountTick(void* user) { ++*static_cast<int*>(user); }

TEST_F(AudioTest, TimersTickAtTheirRateOnTheVirtualClock) {
    g_ticks[0] = g_ticks[1] = 0;
    int frame = RegisterTimer(CountTick, &g_ticks[0]);
    int speedy = RegisterTimer(CountTick, &g_ticks[1]);
    ASSERT_GE(frame, 0);
    ASSERT_GE(speedy, 0);
    SetTimerFrequency(frame, 240);
    SetTimerFrequency(speedy, 2000);
    StartTimer(frame);
    StartTimer(speedy);
    RunUntil(2000 * kMs);
    // Two seconds at 240 Hz make 480 ticks and at 2000 Hz 4000. One more second adds 240 to the
    // first, while the stopped one stays where it was.
    EXPECT_EQ(g_ticks[0], 480);
    EXPECT_EQ(g_ticks[1], 4000);
    StopTimer(speedy);
    RunUntil(3000 * kMs);
    EXPECT_EQ(g_ticks[0], 720);
    EXPECT_EQ(g_ticks[1], 4000);
    // A stopped timer keeps its slot: these fourteen and the two above fill all sixteen, and the
    // next request gets -1.
    for (int t = 2; t < 16; ++t) EXPECT_GE(RegisterTimer(CountTick, &g_ticks[0]), 0);
    EXPECT_EQ(RegisterTimer(CountTick, &g_ticks[0]), -1);
}

// Reads one sample of a 16-bit stereo file behind a 44-byte header; channel 0 is left. Frame 1 on
// the right starts at byte 44 + 4 + 2 = 50. The casts to uint8_t keep a byte above 127 from being
// sign-extended into the other half. The caller keeps the frame within the file.
int16_t At(const std::string& wav, size_t frame, int ch) {
    size_t o = 44 + frame * 4 + ch * 2;
    return static_cast<int16_t>(static_cast<uint8_t>(wav[o]) | (static_cast<uint8_t>(wav[o + 1]) << 8));
}

// The range leaves out the frame at to, and an empty range counts as silent.
bool Silent(const std::string& wav, size_t from, size_t to, int ch) {
    for (size_t f = from; f < to; ++f)
        if (At(wav, f, ch) != 0) return false;
    return true;
}

TEST(AudioFile, HeadlessMixGoesToTheWavFile) {
    TempDir dir;
    setenv("KN_AUDIO", (dir / "mix.wav").c_str(), 1);
    host::SelectBackend(host::Backend::Headless);
    ASSERT_TRUE(Startup());
    auto data = Tone(5513);   // half a second
    int v = AllocateVoice();
    SetVoiceData(v, data.data(), data.size(), Format{11025, 8, 1});
    SetPan(v, 0);   // hard left
    // Nothing plays for the first half second, yet that time must still appear in the file as
    // silence.
    RunUntil(500 * kMs);
    Start(v);
    RunUntil(2000 * kMs);
    Shutdown();
    unsetenv("KN_AUDIO");

    std::string wav = dir.read("mix.wav");
    WavImage img;
    std::string why;
    ASSERT_TRUE(ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, &why)) << why;
    EXPECT_EQ(img.format.rate, kMixRate);
    EXPECT_EQ(img.format.channels, 2);
    // Two seconds of four-byte frames: the file follows the clock, not just the time a voice was
    // playing.
    EXPECT_EQ(img.length, 2u * kMixRate * 4);
    const size_t half = kMixRate / 2;
    // Heard a few milliseconds late (the resampler reads ahead), and faded in.
    const size_t late = detail::Resampler::kLag * kMixRate / 11025;
    EXPECT_TRUE(Silent(wav, 0, half, 0));
    EXPECT_FALSE(Silent(wav, half, half + late + 100, 0));
    // Checked past the delay and the fade-in, when the level is steady. A byte of 200 lies 72
    // above the 8-bit midpoint, about 18400 in 16 bits, so 10000 leaves a wide margin.
    EXPECT_GT(At(wav, half + late + 2 * detail::Resampler::kRampFrames + 10, 0), 10000);
    EXPECT_TRUE(Silent(wav, half, 2 * half + 2 * late, 1));   // panned away from the right
    EXPECT_TRUE(Silent(wav, 2 * half + 2 * late + 5, 4 * half, 0));
}

struct WavCase {
    const char* what;
    std::string bytes;
    bool ok;
};

// Lowest byte first, as RIFF stores numbers: 16 becomes 10 00 00 00 in hex.
std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The values go in as given, without being checked against each other, so a case can describe a
// format that contradicts itself.
std::string Fmt(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t align, uint16_t bits) {
    std::string s = "fmt " + Le32(16);
    auto p16 = [&](uint16_t v) { s.push_back(static_cast<char>(v & 0xFF)); s.push_back(static_cast<char>(v >> 8)); };
    p16(tag); p16(ch); s += Le32(rate); s += Le32(rate * align); p16(align); p16(bits);
    return s;
}

// The RIFF size counts the four letters of WAVE and the body, but not the eight bytes before them.
std::string Riff(const std::string& body) { return "RIFF" + Le32(static_cast<uint32_t>(body.size() + 4)) + "WAVE" + body; }

TEST(WavReader, ChecksEverySize) {
    std::string good = Fmt(1, 1, 11025, 1, 8);
    // Each refused case breaks one rule. A size of 0xFFFFFFFF would wrap round if added to an
    // offset in 32 bits, and the bad alignment claims one byte for a frame of two 16-bit channels,
    // which takes four.
    const WavCase cases[] = {
        {"plain", Riff(good + "data" + Le32(4) + "abcd"), true},
        {"other chunk first, odd size padded", Riff("LIST" + Le32(3) + "xyz" + std::string(1, '\0') + good + "data" + Le32(2) + "ab"), true},
        {"empty file", "", false},
        {"short", "RIFF", false},
        {"not RIFF", "RIFX" + Le32(4) + "WAVE", false},
        {"no chunks", Riff(""), false},
        {"RIFF size ends before the first chunk", "RIFF" + Le32(0) + "WAVE" + good + "data" + Le32(2) + "ab", false},
        {"data before fmt", Riff("data" + Le32(2) + "ab" + good), false},
        {"data runs past end", Riff(good + "data" + Le32(100) + "ab"), false},
        {"data size near 4G", Riff(good + "data" + Le32(0xFFFFFFFF) + "ab"), false},
        {"fmt too short", Riff("fmt " + Le32(8) + std::string(8, '\1') + "data" + Le32(2) + "ab"), false},
        {"compressed", Riff(Fmt(2, 1, 11025, 1, 8) + "data" + Le32(2) + "ab"), false},
        {"three channels", Riff(Fmt(1, 3, 11025, 3, 8) + "data" + Le32(3) + "abc"), false},
        {"12-bit", Riff(Fmt(1, 1, 11025, 2, 12) + "data" + Le32(2) + "ab"), false},
        {"zero rate", Riff(Fmt(1, 1, 0, 1, 8) + "data" + Le32(2) + "ab"), false},
        {"bad alignment", Riff(Fmt(1, 2, 11025, 1, 16) + "data" + Le32(4) + "abcd"), false},
        {"no data chunk", Riff(good), false},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.what);
        WavImage img;
        std::string why;
        EXPECT_EQ(ParseWav(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &img, &why), c.ok);
        // A refusal must also give its reason.
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(WavReader, DropsAPartialFrameAndRoundTrips) {
    // Six data bytes hold one whole four-byte frame and half of another, so the length comes out
    // as 4. Passing no string for the reason is allowed.
    std::string s = Riff(Fmt(1, 2, 22050, 4, 16) + "data" + Le32(6) + "abcdef");
    WavImage img;
    ASSERT_TRUE(ParseWav(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &img, nullptr));
    EXPECT_EQ(img.length, 4u);
    EXPECT_EQ(img.format.bits, 16);
    EXPECT_EQ(img.format.channels, 2);

    // An odd number of bytes: the length read back must be 3, without counting any padding.
    const uint8_t pcm[3] = {1, 2, 3};
    std::string made = MakeWav(Format{8000, 8, 1}, pcm, 3);
    ASSERT_TRUE(ParseWav(reinterpret_cast<const uint8_t*>(made.data()), made.size(), &img, nullptr));
    EXPECT_EQ(img.length, 3u);
    EXPECT_EQ(img.format.rate, 8000u);
    EXPECT_EQ(img.data[2], 3);
}

TEST_F(AudioTest, BadWavLeavesTheVoiceWithoutData) {
    int v = AllocateVoice();
    // The remaining 16 bytes are zero, so the file starts like a RIFF but has no WAVE mark.
    const uint8_t junk[20] = {'R', 'I', 'F', 'F'};
    std::string why;
    EXPECT_FALSE(SetVoiceFile(v, junk, sizeof junk, &why));
    // Starting a voice without data is allowed; one idle step is enough for it to end.
    Start(v);
    host::clock::Idle();
    EXPECT_EQ(Status(v), kStatusDone);
}

void ShutdownAtExit() { Shutdown(); }

// The programs register their shutdown with atexit before sound starts, so it
// runs after the exit has already destroyed anything made later. A buffer end
// still queued then must be delivered from live memory, not from freed memory.
TEST(AudioExit, ShutdownFromAnExitHandlerAfterSoundStarted) {
    // The statement runs in a child process. Exit code 3 means the set-up failed, and _Exit leaves
    // without running the handlers; only the exit at the end reaches ShutdownAtExit with an event
    // still queued.
    EXPECT_EXIT(
        {
            std::atexit(ShutdownAtExit);
            unsetenv("KN_AUDIO");
            host::SelectBackend(host::Backend::Headless);
            if (!Startup()) std::_Exit(3);
            g_eobs.clear();
            auto a = Tone(1103);
            int v = AllocateVoice();
            InitVoice(v);
            SetVoiceFormat(v, Format{11025, 8, 1});
            SetEobCallback(v, RecordEob);
            LoadBuffer(v, 0, a.data(), a.size());
            Start(v);
            RunUntil(105 * kMs);
            if (g_eobs.size() != 1) std::_Exit(3);
            {
                // A buffer end the sound card's thread mixed just before the exit.
                std::lock_guard<std::mutex> hold(detail::Lock());
                detail::TheMixer().events.push_back(v);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
