#include "sound/sounddemo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    {"click", 9, 1, 0, 1, -1, 1, kU, 500},       {"chaff", 6, 0, 0, 1, -1, 1, kU, 1000},
    {"flare", 6, 0, 0, 1, -1, 1, kU, 1000},      {"ricochet", 8, 0, 1, 0, -1, 1, kNear, 500},
    {"impact", 5, 0, 1, 0, -1, 1, kNear, 500},   {"mslexpl", 3, 0, 1, 1, -1, 1, kFar, 1000},
    {"bigexpl", 3, 0, 1, 0, -1, 1, kFar, 1000},  {"gun", 2, 1, 0, 1, -1, 0, kU, 500},
    {"rocket", 4, 0, 0, 1, -1, 1, kU, 1000},     {"hfire", 4, 0, 0, 1, -1, 1, kU, 1000},
    {"stinger", 4, 0, 0, 1, -1, 1, kU, 1000},    {"aaagun", 6, 0, 1, 0, -1, 1, kFar, 500},
    {"zsugun", 6, 0, 1, 0, -1, 1, kFar, 500},    {"aihgun", 6, 0, 1, 0, -1, 1, kFar, 500},
    {"mgun", 7, 0, 1, 0, -1, 1, kNear, 500},     {"launch", 5, 0, 1, 0, -1, 1, kFar, 1000},
    {"hardtd", 3, 1, 0, 1, -1, 1, kU, 1000},     {"touchdn", 5, 1, 0, 1, -1, 1, kU, 1000},
    {"hfready", 4, 1, 0, 1, 4, 0, kU, 2000},     {"switch", 9, 1, 0, 1, -1, 1, kU, 500},
    {"beep", 8, 1, 0, 1, -1, 1, kU, 500},        {"alarm", 4, 1, 0, 0, -1, 1, kU, 2000},
    {"crash", 2, 1, 0, 0, -1, 1, kU, 2000},      {"splash", 7, 0, 1, 0, -1, 1, kNear, 1000},
    {"treehit", 7, 0, 1, 0, -1, 1, kNear, 500},  {"debris", 8, 0, 1, 0, -1, 1, kNear, 500},
    {"wind", 9, 1, 0, 0, -1, 1, kU, 2000},       {"stready", 4, 1, 0, 1, 4, 0, kU, 2000},
    {"stsearch", 4, 1, 0, 1, 4, 0, kU, 2000},    {"mslwarn", 2, 1, 0, 1, 5, 1, kU, 2000},
    {"locked", 3, 1, 0, 1, 5, 0, kU, 2000},      {"tracking", 3, 1, 0, 1, 5, 0, kU, 2000},
    {"rotor", 2, 1, 0, 1, 1, 0, kU, 5000},       {"rotorext", 6, 0, 1, 0, -1, 1, kFar, 1000},
    {"engstart", 4, 1, 0, 0, -1, 1, kU, 2000},   {"turbine", 2, 1, 0, 1, 2, 0, kU, 5000},
    {"engfail", 3, 1, 0, 0, -1, 1, kU, 2000},    {"rotorstp", 5, 1, 0, 0, -1, 1, kU, 2000},
    {"whine", 2, 1, 0, 1, 3, 0, kU, 5000},
};

// A fixed noise sequence, the same on every run.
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

class Synth {
public:
    explicit Synth(uint32_t rate, double seconds)
        : rate_(rate), samples_(static_cast<size_t>(rate * seconds), 0.0) {}
    // Each noise source of each effect gets its own sequence.
    static void Seed(uint32_t seed) { seed_ = seed; }

    size_t Size() const { return samples_.size(); }
    double Time(size_t i) const { return static_cast<double>(i) / rate_; }

    // A tone whose loudness follows env(t), with optional vibrato.
    template <typename Env>
    void Tone(double hz, double amp, Env env, double wobbleHz = 0, double wobble = 0) {
        double phase = 0;
        for (size_t i = 0; i < Size(); ++i) {
            double t = Time(i);
            double f = hz * (1.0 + wobble * std::sin(kTwoPi * wobbleHz * t));
            phase += kTwoPi * f / rate_;
            samples_[i] += amp * env(t) * std::sin(phase);
        }
    }
    // Noise through a one-pole low-pass (smaller `smooth` = darker).
    template <typename Env>
    void Rumble(double amp, double smooth, Env env) {
        Noise n(seed_++ * 2654435761u + 1);
        double y = 0;
        for (size_t i = 0; i < Size(); ++i) {
            y += smooth * (n.Next() - y);
            samples_[i] += amp * env(Time(i)) * y;
        }
    }
    // Scaled so that the loudest sample reaches `peak` of full scale.
    std::string Wav(double peak = 0.9) const {
        double top = 0;
        for (double v : samples_) top = std::max(top, std::fabs(v));
        double gain = top > 0 ? peak / top : 0;
        std::vector<uint8_t> pcm(Size());
        for (size_t i = 0; i < Size(); ++i) {
            double v = std::clamp(samples_[i] * gain, -1.0, 1.0);
            pcm[i] = static_cast<uint8_t>(std::lround(128.0 + 127.0 * v));
        }
        return host::audio::MakeWav(host::audio::Format{rate_, 8, 1}, pcm.data(), pcm.size());
    }

private:
    static inline uint32_t seed_ = 1;
    uint32_t rate_;
    std::vector<double> samples_;
};

auto Decay(double tau) {
    return [tau](double t) { return std::exp(-t / tau); };
}
auto Steady() {
    return [](double) { return 1.0; };
}
auto Pulses(double hz, double duty) {
    return [hz, duty](double t) { return std::fmod(t * hz, 1.0) < duty ? 1.0 : 0.0; };
}
auto Burst(double hz, double tau) {
    return [hz, tau](double t) { return std::exp(-std::fmod(t * hz, 1.0) / (hz * tau)); };
}

}  // namespace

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
    Synth::Seed(static_cast<uint32_t>(n) * 16 + 1);
    switch (n) {
    case 0: case 19: { Synth s(11025, 0.04); s.Rumble(0.8, 0.9, Decay(0.006)); return s.Wav(0.6); }
    case 1: { Synth s(11025, 0.6); s.Rumble(0.7, 0.5, Decay(0.2)); return s.Wav(); }
    case 2: { Synth s(11025, 0.8); s.Rumble(0.9, 0.8, Decay(0.02)); s.Rumble(0.4, 0.6, Decay(0.4)); return s.Wav(); }
    case 3: { Synth s(11025, 0.5); s.Tone(2200, 0.6, Decay(0.15), 3, -0.5); return s.Wav(); }
    case 4: case 24: case 25: { Synth s(11025, 0.3); s.Rumble(0.9, 0.3, Decay(0.06)); return s.Wav(); }
    case 5: { Synth s(11025, 1.5); s.Rumble(1.0, 0.08, Decay(0.45)); s.Rumble(0.5, 0.7, Decay(0.05)); return s.Wav(); }
    case 6: case 22: { Synth s(11025, 2.5); s.Rumble(1.0, 0.05, Decay(0.8)); s.Rumble(0.6, 0.6, Decay(0.1)); return s.Wav(); }
    case 7: { Synth s(11025, 0.5); s.Rumble(0.9, 0.35, Burst(10, 0.02)); return s.Wav(); }   // loops
    case 8: case 9: case 10: case 15: {
        Synth s(11025, 1.2);
        s.Rumble(0.9, 0.25, [](double t) { return std::min(1.0, t * 20) * std::exp(-t / 0.5); });
        return s.Wav();
    }
    case 11: case 12: case 13: case 14: { Synth s(11025, 0.6); s.Rumble(0.9, 0.3, Burst(n == 12 ? 16 : 8, 0.015)); return s.Wav(); }
    case 16: { Synth s(11025, 0.6); s.Rumble(1.0, 0.04, Decay(0.15)); s.Tone(60, 0.5, Decay(0.1)); return s.Wav(); }
    case 17: { Synth s(11025, 0.4); s.Rumble(0.6, 0.05, Decay(0.08)); return s.Wav(0.6); }
    case 18: { Synth s(11025, 0.5); s.Tone(1000, 0.5, Steady()); return s.Wav(0.5); }   // loops
    case 20: { Synth s(11025, 0.15); s.Tone(1500, 0.5, Steady()); return s.Wav(0.5); }
    case 21: { Synth s(11025, 1.0); s.Tone(800, 0.5, Steady(), 4, 0.25); return s.Wav(0.5); }
    case 23: { Synth s(11025, 1.0); s.Rumble(0.7, 0.6, Decay(0.3)); return s.Wav(); }
    case 26: { Synth s(11025, 2.0); s.Rumble(0.4, 0.05, [](double t) { return 0.6 + 0.4 * std::sin(t * 3); }); return s.Wav(0.4); }
    case 27: { Synth s(11025, 0.5); s.Tone(1600, 0.5, Steady()); return s.Wav(0.5); }
    case 28: { Synth s(11025, 1.0); s.Tone(1200, 0.5, Steady(), 2, 0.15); return s.Wav(0.5); }
    case 29: { Synth s(11025, 1.0); s.Tone(2000, 0.6, Pulses(8, 0.5)); return s.Wav(0.5); }
    case 30: { Synth s(11025, 0.5); s.Tone(1800, 0.6, Pulses(10, 0.6)); return s.Wav(0.5); }
    case 31: { Synth s(11025, 1.0); s.Tone(1400, 0.6, Pulses(3, 0.5)); return s.Wav(0.5); }
    case 32: {
        // Blade slap at 100 % rotor speed; the rate follows the rotor.
        Synth s(9100, 1.0);
        s.Rumble(0.8, 0.1, [](double t) { return 0.25 + 0.75 * std::pow(std::fabs(std::sin(t * kTwoPi * 4.5)), 6); });
        return s.Wav(0.7);
    }
    case 33: { Synth s(11025, 1.0); s.Rumble(0.7, 0.1, [](double t) { return 0.3 + 0.7 * std::pow(std::fabs(std::sin(t * kTwoPi * 4.5)), 6); }); return s.Wav(0.6); }
    case 34: { Synth s(11025, 3.0); s.Tone(400, 0.4, [](double t) { return std::min(1.0, t / 2); }, 0.2, 0.5); s.Rumble(0.3, 0.2, Steady()); return s.Wav(); }
    case 35: { Synth s(11025, 1.0); s.Tone(3000, 0.2, Steady()); s.Rumble(0.3, 0.4, Steady()); return s.Wav(0.6); }
    case 36: { Synth s(11025, 2.0); s.Tone(3000, 0.4, Decay(0.7), 0.3, -0.6); return s.Wav(); }
    case 37: { Synth s(11025, 3.0); s.Rumble(0.7, 0.1, [](double t) { return std::exp(-t) * std::pow(std::fabs(std::sin(t * kTwoPi * (4.5 - t))), 6); }); return s.Wav(0.7); }
    case 38: { Synth s(11025, 1.0); s.Tone(880, 0.25, Steady()); s.Tone(1320, 0.1, Steady()); return s.Wav(0.5); }
    default: return {};
    }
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
