#include "sound/sounddemo.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/wav.h"

const DemoSpeech DemoWarningSpeech[kDemoWarningSpeech] = {
    {"btchaprp", "A P U power."},         {"btchself", "Self test complete."},
    {"btchapro", "A P U on."},            {"btchaprf", "A P U fire."},
    {"btchrpml", "Rotor R P M low."},     {"btchrpmh", "Rotor R P M high."},
    {"btcheg1o", "Engine one out."},      {"btcheg2o", "Engine two out."},
    {"btcheg1f", "Engine one fire."},     {"btcheg2f", "Engine two fire."},
    {"btchapuf", "A P U failure."},       {"btchaftf", "Aft deck fire."},
    {"btchbucf", "Backup control failure."},
};

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Def {
    const char* name;
    uint8_t priority;
    int8_t single, positional, resident;
    int16_t kind;
    int8_t loops;
    int32_t range;
    int32_t lifetimeMs;
};

// Ranges in world units (128 to the metre).
constexpr int32_t kNear = 128 * 1500;
constexpr int32_t kFar = 128 * 4000;
constexpr int32_t kU = kSoundUnlimitedRange;

constexpr Def kDefs[kSoundEffects] = {
    {"crunch", 7, 0, 1, 0, -1, 1, kNear, 500},   {"chaff", 6, 0, 1, 1, -1, 1, kNear, 1000},
    {"flare", 6, 0, 1, 1, -1, 1, kNear, 1000},   {"vehexpl", 3, 0, 1, 0, -1, 1, kFar, 1000},
    {"blast", 3, 0, 1, 0, -1, 1, kFar, 1000},    {"mslexpl", 3, 0, 1, 1, -1, 1, kFar, 1000},
    {"bigexpl", 3, 0, 1, 0, -1, 1, kFar, 1000},  {"gun", 2, 1, 0, 1, -1, 0, kU, 500},
    {"rocket", 4, 0, 1, 1, -1, 1, kFar, 1000},   {"hfire", 4, 0, 1, 1, -1, 1, kFar, 1000},
    {"stinger", 4, 0, 1, 1, -1, 1, kFar, 1000},  {"aaagun", 6, 0, 1, 0, -1, 1, kFar, 500},
    {"zsugun", 6, 0, 1, 0, -1, 1, kFar, 500},    {"aihgun", 6, 0, 1, 0, -1, 1, kFar, 500},
    {"mgun", 7, 0, 1, 0, -1, 1, kNear, 500},     {"launch", 5, 0, 1, 0, -1, 1, kFar, 1000},
    {"hardtd", 3, 1, 0, 1, -1, 1, kU, 1000},     {"touchdn", 5, 1, 0, 1, -1, 1, kU, 1000},
    {"hfready", 4, 1, 0, 1, 4, 0, kU, 2000},     {"msslhit", 2, 1, 0, 1, -1, 1, kU, 1000},
    {"bullhit", 5, 1, 0, 1, -1, 1, kU, 500},     {"airmhit", 3, 0, 1, 0, -1, 1, kFar, 1000},
    {"airbhit", 7, 0, 1, 0, -1, 1, kNear, 500},  {"armmhit", 3, 0, 1, 0, -1, 1, kFar, 1000},
    {"ricochet", 8, 0, 1, 0, -1, 1, kNear, 500}, {"gndmhit", 3, 0, 1, 0, -1, 1, kFar, 1000},
    {"impact", 8, 0, 1, 0, -1, 1, kNear, 500},   {"stready", 4, 1, 0, 1, 4, 0, kU, 2000},
    {"stsearch", 4, 1, 0, 1, 4, 0, kU, 2000},    {"mslwarn", 2, 1, 0, 1, 5, 1, kU, 2000},
    {"locked", 3, 1, 0, 1, 5, 0, kU, 2000},      {"tracking", 3, 1, 0, 1, 5, 0, kU, 2000},
    {"rotor", 2, 1, 0, 1, 1, 0, kU, 5000},       {"eng1out", 3, 1, 0, 0, -1, 1, kU, 2000},
    {"eng1dmg", 4, 1, 0, 0, -1, 1, kU, 2000},    {"turbine", 2, 1, 0, 1, 2, 0, kU, 5000},
    {"eng2out", 3, 1, 0, 0, -1, 1, kU, 2000},    {"eng2dmg", 4, 1, 0, 0, -1, 1, kU, 2000},
    {"whine", 2, 1, 0, 1, 3, 0, kU, 5000},
};

// ---------------------------------------------------------------- synthesis
// Effects are built from layers: filtered noise, tones with harmonics and
// pitch sweeps, each shaped by an envelope and placed in time. Every noise
// sequence is fixed, so the files come out the same on every run.
using Signal = std::vector<double>;

class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<double>((state_ >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }

private:
    uint32_t state_;
};

using Pass = DemoPass;
Signal Filter(Signal x, double rate, Pass pass, double hz, double q = 0.707) {
    DemoFilter(&x, rate, pass, hz, q);
    return x;
}

class Synth {
public:
    Synth(uint32_t rate, double seconds) : rate_(rate), out_(static_cast<size_t>(rate * seconds), 0.0) {}

    uint32_t Rate() const { return rate_; }
    size_t Size() const { return out_.size(); }
    size_t Frames(double seconds) const { return static_cast<size_t>(std::max(0.0, seconds) * rate_); }

    // White noise of the given length (its own sequence per call).
    Signal White(double seconds) {
        Noise n(++seed_ * 2654435761u + salt_);
        Signal s(Frames(seconds));
        for (double& v : s) v = n.Next();
        return s;
    }
    Signal Shaped(double seconds, Pass pass, double hz, double q = 0.707) {
        return Filter(White(seconds), rate_, pass, hz, q);
    }
    // A tone whose frequency follows hz(t), with partials 1, 2, 3, ... at the
    // given relative amplitudes.
    template <typename Hz>
        requires std::invocable<Hz, double>
    Signal Tone(double seconds, Hz hz, std::initializer_list<double> partials = {1.0}) const {
        Signal s(Frames(seconds));
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            phase += kTwoPi * hz(static_cast<double>(i) / rate_) / rate_;
            int k = 1;
            for (double a : partials) s[i] += a * std::sin(phase * k++);
        }
        return s;
    }
    Signal Tone(double seconds, double hz, std::initializer_list<double> partials = {1.0}) const {
        return Tone(seconds, [hz](double) { return hz; }, partials);
    }
    // Adds the layer at `at` seconds, times amp and the envelope env(t) of
    // the layer's own time. In a loop the layer wraps round to the start.
    template <typename Env>
    void Add(const Signal& layer, double at, double amp, Env env) {
        const size_t from = Frames(at);
        for (size_t i = 0; i < layer.size(); ++i) {
            size_t j = from + i;
            if (looped_) j %= out_.size();
            else if (j >= out_.size()) break;
            out_[j] += amp * env(static_cast<double>(i) / rate_) * layer[i];
        }
    }
    void Add(const Signal& layer, double at, double amp) {
        Add(layer, at, amp, [](double) { return 1.0; });
    }
    // Layers added from now on wrap round: the effect loops without a seam.
    void Loop() { looped_ = true; }
    // A steady bed for a loop: noise whose end runs into its start.
    Signal LoopBed(Pass pass, double hz, double q = 0.707) {
        const double seconds = static_cast<double>(out_.size()) / rate_;
        const size_t n = out_.size(), fade = n / 8;
        Signal x = Shaped(seconds + 0.4, pass, hz, q);
        x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(Frames(0.1)));   // past the filter's start
        Signal s(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        for (size_t i = 0; i < fade; ++i) {
            const double w = static_cast<double>(i) / fade;
            s[i] = x[i] * w + x[n + i] * (1 - w);
        }
        return s;
    }
    Signal& Out() { return out_; }

    // 16-bit mono, scaled so that the loudest sample reaches `peak`.
    std::string Wav(double peak) const {
        double top = 0;
        for (double v : out_) top = std::max(top, std::fabs(v));
        const double gain = top > 0 ? peak / top : 0;
        std::string pcm;
        pcm.reserve(out_.size() * 2);
        for (double v : out_) {
            const auto q = static_cast<int16_t>(std::lround(std::clamp(v * gain, -1.0, 1.0) * 32767.0));
            pcm.push_back(static_cast<char>(static_cast<uint16_t>(q) & 0xFF));
            pcm.push_back(static_cast<char>(static_cast<uint16_t>(q) >> 8));
        }
        return host::audio::MakeWav(host::audio::Format{rate_, 16, 1}, pcm.data(), pcm.size());
    }
    static void Salt(uint32_t salt) {
        salt_ = salt;
        seed_ = 0;
    }

private:
    static inline uint32_t salt_ = 1;
    static inline uint32_t seed_ = 0;
    uint32_t rate_;
    Signal out_;
    bool looped_ = false;
};

// Envelopes of a layer's own time t.
auto Decay(double tau, double attack = 0.001) {
    return [tau, attack](double t) { return std::min(1.0, t / attack) * std::exp(-t / tau); };
}
auto Hold(double attack, double hold, double release) {
    return [=](double t) {
        if (t < attack) return t / attack;
        if (t < attack + hold) return 1.0;
        return std::exp(-(t - attack - hold) / release);
    };
}
// On for `duty` of each period, with 3 ms edges so the beeps do not click.
auto Beeps(double hz, double duty) {
    return [hz, duty](double t) {
        const double in = std::fmod(t * hz, 1.0) / hz, on = duty / hz;
        if (in >= on) return 0.0;
        return std::min(1.0, std::min(in, on - in) / 0.003);
    };
}
auto Sweep(double from, double to, double seconds) {
    return [=](double t) { return from * std::pow(to / from, std::min(t, seconds) / seconds); };
}

constexpr uint32_t kRate = 22050;

// An explosion: the crack of the blast front, the body of the fireball, a
// boom below it, and what falls back. `bright` is how much of the crack
// arrives (a far blast is dark); `size` stretches it.
void Explosion(Synth& s, double at, double size, double bright) {
    s.Add(s.Shaped(0.08, Pass::High, 1500), at, 0.7 * bright, Decay(0.012));
    s.Add(s.Shaped(1.5 * size, Pass::Low, 700 + 900 * bright), at, 1.0, Decay(0.25 * size, 0.004));
    s.Add(s.Shaped(2.0 * size, Pass::Low, 160), at, 1.4, Decay(0.5 * size, 0.01));
    s.Add(s.Tone(1.2 * size, Sweep(55, 28, 1.0 * size)), at, 0.8, Decay(0.35 * size, 0.006));
}

// One round of a gun: the muzzle's thump, its crack and the mechanism.
void Shot(Synth& s, double at, double boom, double crackHz, double weight) {
    s.Add(s.Tone(0.09, Sweep(boom, boom * 0.5, 0.06)), at, 0.9 * weight, Decay(0.03, 0.0005));
    s.Add(s.Shaped(0.06, Pass::Band, crackHz, 0.9), at, 1.2, Decay(0.012, 0.0003));
    s.Add(s.Shaped(0.02, Pass::High, 3500), at + 0.012, 0.25, Decay(0.004));
}

// A struck piece of metal ringing.
void Clang(Synth& s, double at, double hz, double amp, double ring) {
    s.Add(s.Shaped(0.02, Pass::High, 2000), at, amp, Decay(0.003));
    s.Add(s.Tone(ring * 5, hz, {1.0, 0.0, 0.5, 0.0, 0.3}), at, amp * 0.5, Decay(ring));
    s.Add(s.Tone(ring * 5, hz * 1.47), at, amp * 0.3, Decay(ring * 0.6));
}

// A rocket motor: ignition bang, then its roar, falling in pitch as it leaves.
void Motor(Synth& s, double at, double burn, double roarHz, double amp) {
    s.Add(s.Shaped(0.1, Pass::Low, 900), at, amp, Decay(0.03, 0.001));
    const Signal roar = s.Shaped(burn + 0.8, Pass::Low, roarHz);
    Signal hiss = s.Shaped(burn + 0.8, Pass::Band, roarHz * 2.5, 0.8);
    for (size_t i = 0; i < hiss.size(); ++i) hiss[i] += roar[i];
    s.Add(hiss, at + 0.02, amp, Hold(0.05, burn * 0.4, burn * 0.25));   // burnt out well before the file ends
}

Signal Effect(int n) {
    Synth::Salt(static_cast<uint32_t>(n) * 16 + 1);
    switch (n) {
    case 0: {   // a light vehicle crushed: metal folding
        Synth s(kRate, 0.5);
        for (double at : {0.0, 0.05, 0.13}) s.Add(s.Shaped(0.12, Pass::Band, 1400, 2.0), at, 1.0, Decay(0.025));
        s.Add(s.Tone(0.2, Sweep(120, 60, 0.15)), 0, 0.6, Decay(0.06));
        Clang(s, 0.02, 640, 0.4, 0.05);
        return s.Out();
    }
    case 1:   // chaff: a small charge and the cloud scattering
    case 2: {   // flare: the same charge, then a burning hiss with crackle
        Synth s(kRate, n == 1 ? 0.9 : 1.6);
        s.Add(s.Shaped(0.05, Pass::High, 1000), 0, 1.0, Decay(0.008));
        s.Add(s.Tone(0.12, Sweep(160, 80, 0.1)), 0, 0.6, Decay(0.03));
        if (n == 1) {
            s.Add(s.Shaped(0.8, Pass::Band, 4500, 0.7), 0.03, 0.35, Decay(0.25, 0.05));
        } else {
            s.Add(s.Shaped(1.5, Pass::High, 2500), 0.05, 0.4, Hold(0.05, 0.5, 0.4));
            Noise pops(77);
            for (double at = 0.1; at < 1.2; at += 0.04 + 0.05 * (pops.Next() + 1))
                s.Add(s.Shaped(0.01, Pass::High, 3000), at, 0.4, Decay(0.002));
        }
        return s.Out();
    }
    case 3: {   // an armoured vehicle blows up: the blast, then metal raining down
        Synth s(kRate, 2.2);
        Explosion(s, 0, 1.0, 0.8);
        Clang(s, 0.35, 930, 0.25, 0.06);
        Clang(s, 0.6, 1270, 0.2, 0.05);
        Clang(s, 0.95, 780, 0.15, 0.05);
        return s.Out();
    }
    case 4:    // a building or soft target goes up
    case 25: {   // a missile strikes the ground
        Synth s(kRate, 2.0);
        Explosion(s, 0, n == 4 ? 1.1 : 0.9, 0.7);
        s.Add(s.Shaped(1.2, Pass::Low, 1200), 0.25, 0.25, Hold(0.2, 0.3, 0.3));   // dirt falling
        return s.Out();
    }
    case 5:    // a missile's warhead
    case 21: {   // a missile strikes an aircraft
        Synth s(kRate, 1.6);
        Explosion(s, 0, 0.8, 1.0);
        if (n == 21) s.Add(s.Shaped(0.6, Pass::Band, 2200, 1.5), 0.05, 0.3, Decay(0.15));   // the airframe tearing
        return s.Out();
    }
    case 6: {   // a big explosion heard from afar: dark, long and rolling
        Synth s(kRate, 3.2);
        Explosion(s, 0, 2.0, 0.25);
        s.Add(s.Shaped(3.0, Pass::Low, 90), 0.3, 1.0, Hold(0.4, 0.3, 0.8));
        return s.Out();
    }
    case 7: {   // the 30 mm chain gun, ten rounds a second; it loops while the trigger is held.
                // Heard from the seat it is the crack and the clatter of the
                // mechanism more than the thump, so it cuts through the engine.
        Synth s(kRate, 0.5);
        s.Loop();
        s.Add(s.LoopBed(Pass::Band, 2200, 1.2), 0, 0.35);   // the feed and the drive
        for (int r = 0; r < 5; ++r) {
            const double at = r * 0.1;
            s.Add(s.Tone(0.12, Sweep(140, 70, 0.08)), at, 0.9, Decay(0.05, 0.0005));
            s.Add(s.Shaped(0.12, Pass::Low, 400), at, 0.6, Decay(0.04, 0.001));   // the muzzle blast
            s.Add(s.Shaped(0.2, Pass::Band, 1300, 0.7), at, 1.2, Decay(0.07, 0.0003));
            s.Add(s.Shaped(0.04, Pass::High, 3000), at, 0.5, Decay(0.008));
            s.Add(s.Shaped(0.1, Pass::Band, 2700, 2.0), at + 0.04, 0.6, Decay(0.035));
        }
        // Each round's peak is brief; saturated a little, the burst keeps
        // its loudness between the rounds as a real burst does.
        double top = 0;
        for (double v : s.Out()) top = std::max(top, std::fabs(v));
        for (double& v : s.Out()) v = std::tanh(1.5 * v / top);
        return s.Out();
    }
    case 8: {   // a pair of rockets leaving their pod: each motor roars for its short
                // burn as it leaves, so the launch holds over the engine
        Synth s(kRate, 1.0);
        for (double at : {0.0, 0.07}) {
            s.Add(s.Shaped(0.05, Pass::High, 1200), at, 0.8, Decay(0.01));
            s.Add(s.Tone(0.6, Sweep(900, 300, 0.5)), at, 0.15, Decay(0.2));
            s.Add(s.Shaped(0.8, Pass::Band, 1800, 0.6), at, 0.8, Hold(0.01, 0.3, 0.15));
            s.Add(s.Shaped(0.8, Pass::Low, 600), at, 0.5, Hold(0.01, 0.25, 0.15));
        }
        return s.Out();
    }
    case 9: {   // a missile off the rail: bang and a long roar
        Synth s(kRate, 2.0);
        Motor(s, 0, 1.2, 700, 1.0);
        return s.Out();
    }
    case 10: {   // a shoulder-launched missile: eject pop, then the motor
        Synth s(kRate, 1.8);
        s.Add(s.Tone(0.1, Sweep(200, 90, 0.08)), 0, 0.5, Decay(0.03));
        s.Add(s.Shaped(0.04, Pass::Low, 1500), 0, 0.5, Decay(0.01));
        Motor(s, 0.22, 0.9, 1400, 1.0);
        return s.Out();
    }
    case 11:   // 23 mm flak
    case 12:   // radar flak, fast
    case 13:   // a gunship's cannon
    case 14: {   // a heavy machine gun
        const double rate = n == 12 ? 25 : n == 14 ? 15 : n == 11 ? 14 : 11;
        const double boom = n == 14 ? 220 : n == 13 ? 150 : 110;
        const double crack = n == 14 ? 2200 : n == 13 ? 1100 : 700;
        Synth s(kRate, 0.8);
        for (int r = 0; r < static_cast<int>(0.55 * rate); ++r) Shot(s, r / rate, boom, crack, n == 14 ? 0.6 : 1.0);
        return s.Out();
    }
    case 15: {   // a SAM launch: booster and a long rumbling roar
        Synth s(kRate, 2.6);
        Motor(s, 0, 1.8, 450, 1.0);
        s.Add(s.Shaped(2.4, Pass::Low, 120), 0, 0.8, Hold(0.1, 0.8, 0.6));
        return s.Out();
    }
    case 16: {   // a hard landing or a collision: thump, crunch and creak
        Synth s(kRate, 0.9);
        s.Add(s.Tone(0.4, Sweep(70, 40, 0.3)), 0, 1.0, Decay(0.12, 0.002));
        s.Add(s.Shaped(0.4, Pass::Band, 800, 1.2), 0, 0.9, Decay(0.08));
        s.Add(s.Tone(0.4, Sweep(320, 210, 0.35), {1.0, 0.5, 0.33, 0.25}), 0.12, 0.15, Hold(0.05, 0.1, 0.1));
        return s.Out();
    }
    case 17: {   // the skids settling
        Synth s(kRate, 0.45);
        s.Add(s.Tone(0.3, Sweep(95, 60, 0.2)), 0, 1.0, Decay(0.07, 0.003));
        s.Add(s.Shaped(0.3, Pass::Low, 500), 0, 0.5, Decay(0.05));
        return s.Out();
    }
    case 18: {   // a laser missile ready: a steady tone
        Synth s(kRate, 0.5);
        s.Loop();
        s.Add(s.Tone(0.5, 1000, {1.0, 0.15, 0.05}), 0, 1.0);
        return s.Out();
    }
    case 19: {   // a missile bursts on us: loud, bright, the airframe tearing
        Synth s(kRate, 2.2);
        Explosion(s, 0, 1.0, 1.2);
        s.Add(s.Shaped(0.9, Pass::Band, 2600, 1.2), 0.02, 0.5, Decay(0.2));
        Clang(s, 0.05, 1300, 0.4, 0.12);
        Noise rattle(91);
        for (double at = 0.15; at < 1.2; at += 0.03 + 0.06 * (rattle.Next() + 1))
            Clang(s, at, 2000 + 600 * rattle.Next(), 0.12, 0.015);
        return s.Out();
    }
    case 20:     // rounds striking our airframe
    case 22: {   // rounds striking another aircraft
        Synth s(kRate, 0.35);
        for (double at : {0.0, 0.06, 0.14}) Clang(s, at, n == 20 ? 1900 : 2400, n == 20 ? 1.0 : 0.6, 0.03);
        return s.Out();
    }
    case 23: {   // a missile strikes armour: the blast and a heavy clang
        Synth s(kRate, 1.8);
        Explosion(s, 0, 0.9, 0.9);
        Clang(s, 0.01, 700, 0.6, 0.15);
        return s.Out();
    }
    case 24: {   // rounds glancing off armour: a crack and the whistle of the ricochet
        Synth s(kRate, 0.5);
        s.Add(s.Shaped(0.03, Pass::High, 2500), 0, 0.8, Decay(0.005));
        s.Add(s.Tone(0.45, Sweep(2600, 900, 0.4)), 0.01, 0.5, Decay(0.14, 0.01));
        return s.Out();
    }
    case 26: {   // rounds striking the ground: dull thuds and flying dirt
        Synth s(kRate, 0.4);
        for (double at : {0.0, 0.07, 0.15}) {
            s.Add(s.Shaped(0.1, Pass::Low, 500), at, 1.0, Decay(0.02));
            s.Add(s.Shaped(0.15, Pass::Band, 3000, 0.7), at + 0.01, 0.25, Decay(0.04));
        }
        return s.Out();
    }
    case 27:     // the infrared seeker has the target: a high growl
    case 28: {   // the seeker searching: a low growl
        Synth s(kRate, 0.5);
        s.Loop();
        const double hz = n == 27 ? 1600 : 500, growl = n == 27 ? 30 : 18;
        s.Add(s.Tone(0.5, hz, {1.0, 0.3, 0.1}), 0, 1.0,
              [growl](double t) { return 0.6 + 0.4 * std::sin(kTwoPi * growl * t); });
        return s.Out();
    }
    case 29: {   // a missile launched at us: a fast two-tone warble in bursts (the gaps
                 // leave a call-out said over it clear)
        Synth s(kRate, 1.0);
        s.Add(s.Tone(1.0, [](double t) { return std::fmod(t * 8, 1.0) < 0.5 ? 1200.0 : 1600.0; }, {1.0, 0.2}), 0,
              1.0, [](double t) { return Hold(0.005, 0.9, 0.02)(t) * Beeps(4, 0.5)(t); });
        return s.Out();
    }
    case 30:     // a radar has locked on: rapid high beeps
    case 31: {   // a radar tracks us: slow beeps
                 // Neither pitch is one of the steady weapon tones' or their
                 // overtones' (18: 1000 Hz; 27: 1600; 28: 500), so a warning
                 // over a tone is heard as beeps of its own, not as the tone
                 // wavering.
        Synth s(kRate, n == 30 ? 0.5 : 1.0);
        s.Loop();
        const double seconds = n == 30 ? 0.5 : 1.0;
        s.Add(s.Tone(seconds, n == 30 ? 2400 : 800, {1.0, 0.1}), 0, 1.0, n == 30 ? Beeps(10, 0.5) : Beeps(3, 0.35));
        return s.Out();
    }
    case 32: {   // the rotor at full speed (played faster or slower as it turns): four
                 // blades slapping 19 times a second, the tail rotor's buzz and the
                 // gearbox and turbine whine the rotor drives
        Synth s(9100, 1.0);
        s.Loop();
        s.Add(s.LoopBed(Pass::Low, 250), 0, 0.35);
        for (int b = 0; b < 19; ++b) {
            const double at = b / 19.0;
            s.Add(s.Shaped(0.05, Pass::Low, 700), at, 1.0, Decay(0.012, 0.002));
            s.Add(s.Tone(0.06, 75), at, 0.6, Decay(0.018, 0.002));
        }
        s.Add(s.Tone(1.0, 95, {1.0, 0.6, 0.4, 0.3, 0.2}), 0, 0.12);
        s.Add(s.Tone(1.0, 1100, {1.0, 0.3}), 0, 0.05);
        return s.Out();
    }
    case 33:     // an engine destroyed: a bang, then it winds down grinding
    case 36: {
        Synth s(kRate, 3.0);
        Explosion(s, 0, 0.5, 0.8);
        s.Add(s.Tone(2.8, Sweep(3200, 300, 2.6), {1.0, 0.3}), 0.05, 0.35, Decay(1.0));
        s.Add(s.Shaped(2.5, Pass::Band, 900, 1.5), 0.1, 0.5, Decay(0.9, 0.05));
        return s.Out();
    }
    case 34:     // an engine hit: it coughs and stumbles
    case 37: {
        Synth s(kRate, 1.3);
        for (double at : {0.0, 0.23, 0.38, 0.7})
            s.Add(s.Shaped(0.2, Pass::Low, 400), at, at == 0 ? 1.0 : 0.6, Decay(0.05, 0.003));
        s.Add(s.Tone(1.2, [](double t) { return 3000 - 900 * std::exp(-t / 0.2) * std::sin(kTwoPi * t); }), 0, 0.12,
              Decay(0.5));
        return s.Out();
    }
    case 35: {   // the turbines: a broad roar with the compressor's tone in it
        Synth s(kRate, 1.0);
        s.Loop();
        s.Add(s.LoopBed(Pass::Band, 500, 0.6), 0, 1.0);
        s.Add(s.LoopBed(Pass::Band, 2400, 1.0), 0, 0.25);
        s.Add(s.Tone(1.0, 120, {1.0, 0.5, 0.3}), 0, 0.12);
        s.Add(s.Tone(1.0, 3150), 0, 0.05);
        return s.Out();
    }
    case 38: {   // the turbines' high whine, with a slow, shallow beat (a deep fast one tires the ear)
        Synth s(kRate, 1.0);
        s.Loop();
        s.Add(s.Tone(1.0, 6000), 0, 1.0);
        s.Add(s.Tone(1.0, 6001), 0, 0.15);
        s.Add(s.Tone(1.0, 4100), 0, 0.3);
        return s.Out();
    }
    default: return {};
    }
}

// How loud each effect is against the others: the peak of its file. The
// engine is a bed under everything else: the speech stands clear of it, the
// weapons and blasts over it. The steady weapon tones stay well under the
// speech they would otherwise cover, and the radar warnings a little under
// it, so a call-out and the warning under it are both made out; each still
// stands out of the engine, being a tone. The engine loops play at the
// demo's engine volume (about half), the rotor above it as the collective
// rises, so they are made the louder; the rotor's blade slap carries most of
// the bed, so the bed follows the collective.
double Peak(int n) {
    switch (n) {
    case 6: case 19: case 3: case 4: case 5: case 21: case 23: case 25: return 0.95;
    case 7: case 8: case 9: case 10: case 15: case 33: case 36: case 16: return 0.95;
    // Other guns are heard from where they fire, hundreds of metres off at
    // the nearest: well under the player's own gun under his seat (7-8 dB),
    // and under the crew's calls of the fight they make.
    case 11: case 12: case 13: return 0.32;
    case 14: return 0.25;
    case 0: case 1: case 2: case 34: case 37: return 0.6;
    // Rounds striking our own airframe come in bursts of many hits, each a
    // clang in the middle of the voice's band: heard as one clatter (the
    // effect is single) a little under the crew's call that follows them.
    case 20: return 0.2;
    case 17: case 22: case 24: case 26: return 0.5;
    case 32: return 0.6;
    case 35: return 0.18;
    case 30: case 31: return 0.055;
    case 38: return 0.08;
    case 29: return 0.11;
    case 27: case 28: return 0.038;
    case 18: return 0.012;   // a warning over it is heard as beeps out of quiet (10 dB over it)
    default: return 0.5;
    }
}

// A sound that plays once dies away at its end rather than breaking off.
void FadeEnd(Signal* x, uint32_t rate) {
    const size_t n = std::min(x->size(), static_cast<size_t>(rate) * 8 / 100);
    for (size_t i = 0; i < n; ++i) (*x)[x->size() - 1 - i] *= 0.5 - 0.5 * std::cos(kTwoPi / 2 * static_cast<double>(i) / n);
}

uint32_t EffectRate(int n) { return n == 32 ? 9100 : kRate; }

}  // namespace

void DemoFilter(std::vector<double>* x, double rate, DemoPass pass, double hz, double q) {
    const double w = kTwoPi * std::min(hz, rate * 0.45) / rate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    double b0, b1, b2;
    switch (pass) {
    case DemoPass::Low: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
    case DemoPass::High: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
    default: b0 = alpha, b1 = 0, b2 = -alpha; break;
    }
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : *x) {
        const double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1, x1 = v, y2 = y1, y1 = y;
        v = y;
    }
}

SoundEffect DemoEffectRecord(int n) {
    SoundEffect e{};
    if (n < 0 || n >= kSoundEffects) return e;
    const Def& d = kDefs[n];
    std::strncpy(e.name, d.name, 8);
    e.index = static_cast<uint8_t>(n);
    e.priority = d.priority;
    e.single = d.single;
    e.positional = d.positional;
    e.pan = 64;
    e.resident = d.resident;
    e.kind = d.kind;
    e.loopCount = d.loops;
    e.range = d.range;
    e.lifetime = static_cast<int32_t>(static_cast<int64_t>(d.lifetimeMs) * 65536 / 1000);
    return e;
}

std::string DemoSoundIff() {
    std::string body;
    for (int n = 0; n < kSoundEffects; ++n) {
        uint8_t buf[32];
        uint32_t used = 0;
        SoundWriteEffectRecord(DemoEffectRecord(n), buf, &used, sizeof buf);
        body.append(reinterpret_cast<const char*>(buf), used);
    }
    auto chunk = [](const char* id, const std::string& data) {
        uint32_t size = static_cast<uint32_t>(data.size() + 8);
        std::string c(id, 4);
        for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<char>((size >> s) & 0xFF));
        c += data;
        while (c.size() % 4) c.push_back('\0');
        return c;
    };
    return chunk("SFX ", body) + chunk("END ", "");
}

std::string DemoEffectWav(int n) {
    if (n < 0 || n >= kSoundEffects) return {};
    Signal out = Effect(n);
    if (kDefs[n].loops != 0) FadeEnd(&out, EffectRate(n));
    Synth s(EffectRate(n), static_cast<double>(out.size()) / EffectRate(n));
    s.Out() = out;
    return s.Wav(Peak(n));
}

std::vector<DemoSpeechLine> DemoCrewSpeech() {
    std::vector<DemoSpeechLine> lines;
    struct Emitter {
        const char* base;
        const char* what;
        bool launches;  // the gun radar only searches and tracks
    };
    const Emitter emitters[] = {{"rwr6", "SAM radar", true},
                                {"rwr8", "Tracking radar", true},
                                {"rwr11", "Long-range SAM", true},
                                {"rwr13", "Mobile SAM", true},
                                {"rwr3a", "Triple-A", false}};
    const struct {
        const char* suffix;
        const char* state;
    } states[] = {{"dt", "search"}, {"tr", "track"}, {"ln", "launch"}};
    for (const Emitter& e : emitters)
        for (const auto& st : states)
            if (e.launches || std::strcmp(st.suffix, "ln") != 0)
                lines.push_back({std::string(e.base) + st.suffix, std::string(e.what) + ", " + st.state + "."});
    for (int hour = 1; hour <= 12; ++hour)
        lines.push_back({"rwr" + std::to_string(hour) + "clk", std::to_string(hour) + " o'clock."});
    lines.push_back({"cpg2prim", "Primary target in sight."});
    lines.push_back({"cpg2scnd", "Secondary target in sight."});
    const struct {
        const char* code;
        const char* what;
    } categories[] = {{"frn", "Friendlies"}, {"chp", "Chopper"},  {"bog", "Bogey"},    {"sam", "SAM"},
                      {"aaa", "Triple-A"},   {"trg", "Target"},   {"trk", "Tracks"},   {"thr", "Threat"}};
    const struct {
        char code;
        const char* where;
    } directions[] = {{'f', "ahead"},          {'l', "left"},          {'r', "right"},
                      {'2', "twelve o'clock"}, {'9', "nine o'clock"}, {'3', "three o'clock"}};
    for (const auto& c : categories)
        for (const auto& d : directions)
            lines.push_back({std::string("cpg2") + c.code + d.code, std::string(c.what) + ", " + d.where + "."});
    return lines;
}

std::string DemoSpeechTone(const char* name) {
    // The name picks the two pitches, so different calls sound different.
    uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    double f1 = 300 + (h % 400), f2 = 300 + ((h >> 10) % 400);
    constexpr uint32_t kRate = 11025;
    size_t n = kRate * 6 / 10;
    std::string out;
    out.reserve(n * 2);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        phase += kTwoPi * (t < 0.3 ? f1 : f2) / kRate;
        double env = std::min(1.0, std::min(t, 0.6 - t) * 50);
        auto v = static_cast<int16_t>(std::lround(9000.0 * env * std::sin(phase)));
        out.push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
        out.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
    }
    return out;
}

std::string DemoSpeechFromWav(const std::string& wav) {
    host::audio::WavImage img;
    if (!host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, nullptr)) return {};
    const host::audio::Format& f = img.format;
    size_t frameBytes = static_cast<size_t>(f.channels) * (f.bits / 8);
    size_t frames = img.length / frameBytes;
    auto sample = [&](size_t frame) {
        int32_t sum = 0;
        for (int c = 0; c < f.channels; ++c) {
            const uint8_t* p = img.data + frame * frameBytes + static_cast<size_t>(c) * (f.bits / 8);
            sum += f.bits == 8 ? (static_cast<int32_t>(p[0]) - 128) << 8
                               : static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
        }
        return sum / f.channels;
    };
    constexpr uint32_t kRate = 11025;
    size_t outFrames = frames == 0 ? 0 : static_cast<size_t>(static_cast<uint64_t>(frames) * kRate / f.rate);
    std::string out;
    out.reserve(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        // Linear interpolation between the two nearest source frames.
        uint64_t pos = static_cast<uint64_t>(i) * f.rate * 256 / kRate;
        size_t a = static_cast<size_t>(pos >> 8);
        size_t b = std::min(a + 1, frames - 1);
        auto w = static_cast<int32_t>(pos & 0xFF);
        int32_t v = (sample(a) * (256 - w) + sample(b) * w) / 256;
        auto u = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}
