// The mix bus's headroom: however many voices play at full scale, no output
// sample reaches full scale; a voice alone is not touched; after a loud
// moment the level comes back smoothly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/audio.h"
#include "host/mixer.h"

namespace {

using namespace host::audio;

constexpr double kTwoPi = 6.283185307179586;

// One second of a 16-bit mono wave at the given rate: a sine, or a square when
// `square` (the worst case: full scale all the time); `phase` in radians.
std::vector<uint8_t> Wave(double hz, double amplitude, bool square, uint32_t rate = kMixRate, double phase = 0) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < rate; ++i) {
        double s = std::sin(kTwoPi * hz * i / rate + phase);
        if (square) s = s >= 0 ? 1.0 : -1.0;
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s * amplitude, -32768.0, 32767.0)));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return bytes;
}

void Play(detail::Mixer& m, int voice, const std::vector<uint8_t>& data, int pan, int loops, uint32_t rate = kMixRate) {
    m.voices[voice].allocated = true;
    m.InitVoice(voice);
    m.voices[voice].data = data.data();
    m.voices[voice].length = data.size();
    m.voices[voice].format = Format{rate, 16, 1};
    m.voices[voice].rate = rate;
    m.voices[voice].pan = pan;
    m.voices[voice].loops = loops;
    m.Start(voice);
}

std::vector<int16_t> Mix(detail::Mixer& m, size_t frames) {
    std::vector<int16_t> out(2 * frames);
    size_t done = 0;
    while (done < frames) done += m.Mix(out.data() + 2 * done, frames - done, false);
    return out;
}

struct Level {
    int peak = 0;
    int clipped = 0;   // samples at full scale
    double rms = 0;    // of full scale
};

Level Measure(const std::vector<int16_t>& out, int channel) {
    Level l;
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < out.size(); i += 2, ++n) {
        const int v = std::abs(static_cast<int>(out[i]));
        l.peak = std::max(l.peak, v);
        if (v >= 32767) ++l.clipped;
        sum += static_cast<double>(out[i]) * out[i];
    }
    l.rms = n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : 0;
    return l;
}

struct HeadroomCase {
    const char* what;
    int voices;
    double amplitude;
    bool square;
    int pan;            // all voices
    double minRms;      // of the louder channel: limited, not crushed
};

TEST(MixerHeadroom, ManyFullScaleVoicesNeverClip) {
    const HeadroomCase cases[] = {
        {"16 full-scale sines, centred", 16, 32767, false, 64, 0.15},
        {"16 full-scale squares, centred", 16, 32767, true, 64, 0.15},
        {"16 full-scale sines, hard left", 16, 32767, false, 0, 0.15},
        {"2 full-scale squares", 2, 32767, true, 64, 0.5},   // their sum is 0 half the time
        {"one full-scale square", 1, 32767, true, 64, 0.8},
    };
    for (const HeadroomCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> waves;
        for (int v = 0; v < c.voices; ++v) waves.push_back(Wave(110.0 * (v + 1) + 7 * v, c.amplitude, c.square));
        detail::Mixer m;
        for (int v = 0; v < c.voices; ++v) Play(m, v, waves[v], c.pan, 0);
        const std::vector<int16_t> out = Mix(m, kMixRate);
        const Level left = Measure(out, 0), right = Measure(out, 1);
        EXPECT_EQ(left.clipped + right.clipped, 0);
        EXPECT_LT(std::max(left.peak, right.peak), 32767 * 95 / 100);
        EXPECT_GT(std::max(left.rms, right.rms), c.minRms);
        if (c.pan == 0) {
            EXPECT_EQ(right.peak, 0);
        }
    }
}

TEST(MixerHeadroom, AVoiceWithinFullScalePassesUnchanged) {
    for (const double amplitude : {1000.0, 12000.0, 24000.0}) {
        const std::vector<uint8_t> wave = Wave(440, amplitude, false);
        detail::Mixer m;
        Play(m, 3, wave, 64, 1);
        const std::vector<int16_t> out = Mix(m, kMixRate);
        // Heard a few frames late (the resampler's look-ahead), past its fade-in.
        constexpr size_t kLag = detail::Resampler::kLag;
        for (size_t i = detail::Resampler::kRampFrames; i + kLag < kMixRate; i += 97) {
            const auto expected = static_cast<int16_t>(wave[2 * i] | (wave[2 * i + 1] << 8));
            ASSERT_EQ(out[2 * (i + kLag)], expected) << amplitude << " frame " << i;
            ASSERT_EQ(out[2 * (i + kLag) + 1], expected) << amplitude << " frame " << i;
        }
    }
}

// A burst of 16 full-scale voices over a quiet tone: the tone is turned down
// with the burst and comes back to its own level smoothly, without a jump,
// in the second after the burst ends.
TEST(MixerHeadroom, LevelComesBackSmoothlyAfterABurst) {
    const std::vector<uint8_t> quiet = Wave(50, 8000, true);   // square: its level is its peak
    std::vector<std::vector<uint8_t>> loud;
    for (int v = 0; v < 15; ++v) loud.push_back(Wave(300.0 + 37 * v, 32767, true));
    detail::Mixer m;
    Play(m, 0, quiet, 64, 0);
    for (int v = 0; v < 15; ++v) {
        Play(m, v + 1, loud[v], 64, 1);
        m.voices[v + 1].length = kMixRate / 10 * 2;   // 0.1 s
    }
    const std::vector<int16_t> out = Mix(m, kMixRate);
    EXPECT_EQ(Measure(out, 0).clipped, 0);
    // The tone's level in each 10 ms after the burst: 441 frames hold whole
    // half periods of the 50 Hz square.
    const size_t after = kMixRate / 10 + detail::Resampler::kLag + 10;   // heard late
    std::vector<int> levels;
    for (size_t from = after; from + 220 < kMixRate; from += 220) {
        int peak = 0;
        for (size_t f = from; f < from + 220; ++f) peak = std::max(peak, std::abs(static_cast<int>(out[2 * f])));
        levels.push_back(peak);
    }
    EXPECT_LT(levels.front(), 8000 * 3 / 4);   // still turned down
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GE(levels[i], levels[i - 1]) << i;            // only rising
        EXPECT_LE(levels[i] - levels[i - 1], 800) << i;      // in small steps
    }
    EXPECT_GE(levels[40], 8000 * 85 / 100);   // 0.4 s later: nearly back
    EXPECT_GE(levels.back(), 8000 * 99 / 100);
    EXPECT_LE(levels.back(), 8000);
}

TEST(MixerHeadroom, AVoiceThatDoesNotMoveIsSilent) {
    const std::vector<uint8_t> wave = Wave(440, 20000, true);
    detail::Mixer m;
    Play(m, 0, wave, 64, 0);
    m.voices[0].rate = 0;
    m.voices[0].pos = 10 << 16;   // on a sample far from 0
    const std::vector<int16_t> out = Mix(m, 1000);
    EXPECT_EQ(Measure(out, 0).peak, 0);
    EXPECT_EQ(m.voices[0].status, kStatusPlaying);
}

// ---------------------------------------------------------------- resampling

// The level, relative to full scale, of frequency hz in the left channel of
// out[from, from + n), under a Hann window (a tone's own skirt stays far
// below -100 dB an octave away).
double LevelDb(const std::vector<int16_t>& out, size_t from, size_t n, double hz) {
    double re = 0, im = 0, wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * i / n);
        const double x = out[2 * (from + i)] / 32768.0 * w;
        re += x * std::cos(kTwoPi * hz * i / kMixRate);
        im -= x * std::sin(kTwoPi * hz * i / kMixRate);
        wsum += w;
    }
    return 20 * std::log10(std::max(1e-12, 2 * std::hypot(re, im) / wsum));
}

// A tone of hz played at a voice's rate (16000, -6 dB), mixed until
// PlayedTone::kLength samples from `from`, where the voice is heard in full:
// after its lag and fade-in.
struct PlayedTone {
    static constexpr size_t kLength = 16384;
    std::vector<int16_t> out;
    size_t from;
};
PlayedTone PlayTone(uint32_t rate, double hz) {
    const std::vector<uint8_t> wave = Wave(hz, 16000, false, rate);
    detail::Mixer m;
    Play(m, 0, wave, 64, 0, rate);
    PlayedTone t;
    t.from = 2000 + (detail::Resampler::kLag + detail::Resampler::kRampFrames) * kMixRate / rate;
    t.out = Mix(m, t.from + PlayedTone::kLength);
    return t;
}

// The mirror images of a tone of hz at a voice's rate below the mix rate's limit.
std::vector<double> Images(uint32_t rate, double hz) {
    std::vector<double> images;
    for (int k = 1; k * static_cast<double>(rate) - hz < kMixRate / 2.0; ++k)
        for (const double image : {k * static_cast<double>(rate) - hz, k * static_cast<double>(rate) + hz})
            if (image < kMixRate / 2.0) images.push_back(image);
    return images;
}

// A pure tone played at a voice's own rate comes out of the mix as that tone
// alone: the mirror images a slower voice makes up to the mix rate's limit
// (rate - hz, rate + hz, 2 rate - hz, ...) stay 60 dB below it. The low rates
// are the rotor's as it spins up (9100 Hz at full speed, 455 Hz at 5 %): there
// every image up to the mix rate's limit is heard.
TEST(MixerResampling, APureToneHasNoImages) {
    const struct {
        uint32_t rate;
        double hz;
    } cases[] = {{11025, 1000}, {11025, 3000}, {9100, 700},  {9950, 2500}, {16000, 5000}, {91, 10},
                 {182, 40},     {273, 60},     {455, 50},    {455, 150},   {910, 110},   {910, 300},
                 {1365, 450},   {2275, 700},   {4550, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate << " Hz");
        const PlayedTone t = PlayTone(c.rate, c.hz);
        const double tone = LevelDb(t.out, t.from, PlayedTone::kLength, c.hz);
        EXPECT_GT(tone, -8);   // 16000 is -6 dB: the tone passes whole
        for (const double image : Images(c.rate, c.hz))
            EXPECT_LT(LevelDb(t.out, t.from, PlayedTone::kLength, image) - tone, -60) << "image at " << image << " Hz";
    }
}

// What a voice holds just under its own limit makes no mirror image just
// above it: speech at 11025 Hz with sound at 5 kHz and more must not be heard
// again between 5.5 and 6.5 kHz. The tone itself is given up (the kernel's
// edge lies below the limit); what is left above the limit stays 60 dB under
// the level the tone was played at (-6 dB).
TEST(MixerResampling, NothingJustAboveAVoicesLimit) {
    const struct {
        uint32_t rate;
        double hz;
    } cases[] = {{11025, 5000}, {11025, 5300}, {11025, 5450}, {9100, 4400}, {455, 220}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rate << " Hz");
        const PlayedTone t = PlayTone(c.rate, c.hz);
        for (const double image : Images(c.rate, c.hz))
            EXPECT_LT(LevelDb(t.out, t.from, PlayedTone::kLength, image), -66) << "image at " << image << " Hz";
    }
}

// A steady level stays steady: whatever point between two source frames an
// output frame falls on, the kernel passes a constant at exactly its level,
// so no ripple at the phase rate rides on a held note (each phase's taps sum
// to exactly one).
TEST(MixerResampling, ASteadyLevelStaysSteadyAtEveryRate) {
    for (const uint32_t rate : {91u, 455u, 8000u, 9100u, 11025u, 16000u, 30000u}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        std::vector<uint8_t> held;
        for (uint32_t i = 0; i < rate; ++i) {
            const auto v = static_cast<uint16_t>(12000);
            held.push_back(static_cast<uint8_t>(v & 0xFF));
            held.push_back(static_cast<uint8_t>(v >> 8));
        }
        detail::Mixer m;
        Play(m, 0, held, 64, 0, rate);
        const size_t from = 2000 + (detail::Resampler::kLag + detail::Resampler::kRampFrames + 64) * kMixRate / rate;
        const std::vector<int16_t> out = Mix(m, from + 8192);
        for (int c = 0; c < 2; ++c) {
            int lo = 32767, hi = -32768;
            for (size_t i = 2 * from + static_cast<size_t>(c); i < out.size(); i += 2) {
                lo = std::min<int>(lo, out[i]);
                hi = std::max<int>(hi, out[i]);
            }
            EXPECT_GT(lo, 0) << "channel " << c;
            EXPECT_EQ(hi, lo) << "channel " << c << " ripples from " << lo << " to " << hi;
        }
    }
}

// ---------------------------------------------------------------- clicks

// The largest step between two output frames of the left channel.
int LargestStep(const std::vector<int16_t>& out) {
    int step = 0;
    for (size_t i = 2; i < out.size(); i += 2) step = std::max(step, std::abs(out[i] - out[i - 2]));
    return step;
}

// A tone that starts, stops or ends on a loud sample is heard to come in and
// go out: no step between two frames is much larger than the tone's own
// steepest one, whichever way the voice falls silent.
TEST(MixerClicks, StartsAndStopsRampInsteadOfStepping) {
    enum How { Stop, End, Restart, GiveOtherData, PlaysOut, StopAndResume, LouderAtOnce, PannedAcross };
    const struct {
        const char* what;
        How how;
        uint32_t rate;
    } cases[] = {
        {"stopped", Stop, kMixRate},           {"ended", End, 11025},
        {"started again", Restart, 11025},     {"given other data", GiveOtherData, kMixRate},
        {"played out mid-wave", PlaysOut, 11025}, {"stopped and resumed", StopAndResume, 9100},
        // Volume and pan set anew, as the sound layer does once a game
        // frame: heard as a ramp, not a step.
        {"turned from quiet to full", LouderAtOnce, 9100}, {"panned from left to right", PannedAcross, kMixRate},
    };
    constexpr double kHz = 150, kAmplitude = 20000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts on its peak; 0.2 s of it end on a loud sample too.
        std::vector<uint8_t> wave = Wave(kHz, kAmplitude, false, c.rate, kTwoPi / 4);
        const std::vector<uint8_t> other(2000, 0);
        detail::Mixer m;
        Play(m, 0, wave, c.how == PannedAcross ? 0 : 64, c.how == PlaysOut ? 1 : 0, c.rate);
        if (c.how == LouderAtOnce) m.voices[0].volume = 8;
        if (c.how == PlaysOut) m.voices[0].length = static_cast<size_t>(c.rate) / 5 * 2 + 2 * 7;
        std::vector<int16_t> out = Mix(m, kMixRate / 4);
        switch (c.how) {
        case Stop: m.Release(0); m.voices[0].status = kStatusStopped; break;
        case End: m.Release(0); m.voices[0].status = kStatusDone; break;
        case Restart: m.Start(0); break;
        case GiveOtherData:
            m.Release(0);
            m.voices[0].data = other.data();
            m.voices[0].length = other.size();
            break;
        case PlaysOut: break;
        case StopAndResume:
            m.Release(0);
            m.voices[0].status = kStatusStopped;
            break;
        case LouderAtOnce: m.voices[0].volume = 127; break;
        case PannedAcross: m.voices[0].pan = 127; break;
        }
        std::vector<int16_t> more = Mix(m, kMixRate / 4);
        out.insert(out.end(), more.begin(), more.end());
        if (c.how == StopAndResume) {
            m.Resume(0);
            m.voices[0].status = kStatusPlaying;
            more = Mix(m, kMixRate / 4);
            out.insert(out.end(), more.begin(), more.end());
        }
        const double ownStep = kTwoPi * kHz * kAmplitude / kMixRate;
        EXPECT_LT(LargestStep(out), 1.6 * ownStep);
        EXPECT_GT(Measure(out, 0).peak, kAmplitude * 9 / 10);   // it was heard
    }
}

}  // namespace
