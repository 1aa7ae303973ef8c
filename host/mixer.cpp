#include "host/mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace host::audio::detail {

namespace {

size_t FrameBytes(const Format& f) { return static_cast<size_t>(f.channels) * (f.bits / 8); }

int32_t SampleAt(const uint8_t* p, const Format& f, size_t frame, int channel) {
    size_t at = frame * FrameBytes(f) + static_cast<size_t>(channel) * (f.bits / 8);
    if (f.bits == 8) return (static_cast<int32_t>(p[at]) - 128) << 8;
    return static_cast<int16_t>(static_cast<uint16_t>(p[at] | (p[at + 1] << 8)));
}

// The kernel's taps per phase, in 1/32768: a sinc under a Kaiser window, cut
// off a little below the source's own Nyquist frequency (at kCutoff of it),
// so that its edge has fallen past -60 dB by the Nyquist frequency: what a
// voice holds just under its limit (speech at 11025 Hz has words up to 5.5
// kHz) makes no mirror image just above it. The price is the top sixth of
// the voice's band: flat to 0.35 of its rate (3.9 kHz for speech), -2 dB at
// 0.4. Each phase sums to exactly one, so no phase changes the level. A voice
// at the mix rate does not go through it (Resampler::Direct).
// One phase more than kPhases (a whole frame on, again a single tap), so that
// every point between two phases is interpolated from both: a slow voice,
// whose output frames fall at many points between the same two source
// frames, would otherwise hear the steps from phase to phase as images.
using Kernel = std::array<std::array<int32_t, Resampler::kTaps>, Resampler::kPhases + 1>;

double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

Kernel MakeKernel() {
    constexpr double kPi = 3.141592653589793, kBeta = 8.0, kHalf = Resampler::kTaps / 2, kCutoff = 0.85;
    Kernel k{};
    for (int p = 0; p <= Resampler::kPhases; ++p) {
        const double frac = static_cast<double>(p) / Resampler::kPhases;
        std::array<double, Resampler::kTaps> h{};
        double sum = 0;
        for (int j = 0; j < Resampler::kTaps; ++j) {
            const double d = frac + (kHalf - 1) - j;   // from the tap to the point heard
            const double r = d / kHalf;
            const double window = r * r >= 1 ? 0 : BesselI0(kBeta * std::sqrt(1 - r * r)) / BesselI0(kBeta);
            h[j] = (d == 0 ? 1.0 : std::sin(kPi * kCutoff * d) / (kPi * kCutoff * d)) * window;
            sum += h[j];
        }
        int32_t total = 0;
        for (int j = 0; j < Resampler::kTaps; ++j) total += k[p][j] = static_cast<int32_t>(std::lround(h[j] / sum * 32768));
        k[p][p == Resampler::kPhases ? Resampler::kTaps / 2 : Resampler::kTaps / 2 - 1] += 32768 - total;   // the rounding goes to the centre tap
    }
    return k;
}

const Kernel& TheKernel() {
    static const Kernel kernel = MakeKernel();
    return kernel;
}

// The gains volume and pan ask for, per ear, in 1/(127 * 64).
void TargetGains(const Voice& v, int32_t out[2]) {
    out[0] = v.volume * (v.pan <= 64 ? 64 : 127 - v.pan);
    out[1] = v.volume * (v.pan >= 64 ? 64 : v.pan);
}

// A sample times a gain of StepGains'.
int32_t Scaled(int32_t sample, int32_t gain) {
    return static_cast<int32_t>(static_cast<int64_t>(sample) * gain / (int64_t{127 * 64} << Voice::kGainBits));
}

void Push(History& h, int32_t left, int32_t right) {
    if (h.rampIn < Resampler::kRampFrames) {
        left = left * static_cast<int32_t>(h.rampIn) / static_cast<int32_t>(Resampler::kRampFrames);
        right = right * static_cast<int32_t>(h.rampIn) / static_cast<int32_t>(Resampler::kRampFrames);
        ++h.rampIn;
    }
    int32_t* f = h.frames[h.count % History::kFrames];
    f[0] = left;
    f[1] = right;
    ++h.count;
}

}  // namespace

int32_t Resampler::Direct(const History& h, int c) {
    return h.frames[(h.count + kTaps / 2 - 1) % History::kFrames][c];
}

int32_t Resampler::At(const History& h, uint32_t fraction16, int c) {
    constexpr int kShift = 16 - 10;   // fraction bits below a phase
    static_assert(kPhases == 1 << 10);
    const uint32_t f = fraction16 & 0xFFFF;
    const std::array<int32_t, kTaps>& a = TheKernel()[f >> kShift];
    const std::array<int32_t, kTaps>& b = TheKernel()[(f >> kShift) + 1];
    const int64_t wb = f & ((1 << kShift) - 1), wa = (1 << kShift) - wb;
    int64_t sum = 0;
    for (int j = 0; j < kTaps; ++j)
        sum += (a[j] * wa + b[j] * wb) * h.frames[(h.count + j) % History::kFrames][c];
    return static_cast<int32_t>((sum + (int64_t{1} << (14 + kShift))) >> (15 + kShift));
}

void Limiter::Apply(int32_t left, int32_t right, int16_t* outLeft, int16_t* outRight) {
    constexpr int64_t kUnity = int64_t{1} << kUnityShift;
    const int64_t peak = std::max(std::abs(static_cast<int64_t>(left)), std::abs(static_cast<int64_t>(right)));
    if ((peak * gain_) >> kUnityShift > kCeiling) gain_ = (static_cast<int64_t>(kCeiling) << kUnityShift) / peak;
    auto scale = [this](int32_t v) {
        const int64_t s = (static_cast<int64_t>(v) * gain_) / kUnity;
        return static_cast<int16_t>(std::clamp<int64_t>(s, -kCeiling, kCeiling));
    };
    *outLeft = scale(left);
    *outRight = scale(right);
    if (gain_ < kUnity) gain_ += std::max<int64_t>(1, (kUnity - gain_) >> kReleaseShift);
}

void Mixer::InitVoice(int index) {
    // An end-of-buffer event still waiting for the pump belongs to what the
    // voice played before; it must not reach the next stream.
    events.erase(std::remove(events.begin(), events.end(), index), events.end());
    Release(index);
    Voice& v = voices[index];
    bool allocated = v.allocated;
    v = Voice{};
    v.allocated = allocated;
    v.status = allocated ? kStatusDone : kStatusFree;
}

size_t Mixer::CurrentFrames(const Voice& v) const {
    size_t fb = FrameBytes(v.format);
    if (fb == 0) return 0;
    if (v.streaming) {
        const StreamBuffer& b = v.buffers[v.playBuffer];
        return b.loaded ? b.length / fb : 0;
    }
    return v.data ? v.length / fb : 0;
}

const uint8_t* Mixer::CurrentData(const Voice& v) const {
    return v.streaming ? v.buffers[v.playBuffer].data : v.data;
}

void Mixer::Start(int index) {
    Release(index);
    Voice& v = voices[index];
    v.history = History{};
    v.pos = 0;
    v.gainTarget[0] = v.gainTarget[1] = -1;   // it fades in from silence at the gain set now
    v.loopsLeft = v.loops;
    v.status = kStatusPlaying;
}

void Mixer::LoadBuffer(int index, int buffer, const uint8_t* data, size_t length) {
    Voice& v = voices[index];
    if (buffer < 0 || buffer > 1) return;
    if (!v.streaming) {
        v.streaming = true;
        v.playBuffer = buffer;
        v.pos = 0;
        v.history.next = 0;
    }
    StreamBuffer& b = v.buffers[buffer];
    b.data = data;
    b.length = data ? length : 0;
    b.loaded = true;
    v.loadBuffer = buffer ^ 1;
}

void Mixer::Feed(Voice& v, size_t last) {
    History& h = v.history;
    if (h.next > last) return;
    // Only the newest frames can still be heard.
    if (last - h.next >= History::kFrames) h.next = last - (History::kFrames - 1);
    const uint8_t* data = CurrentData(v);
    for (; h.next <= last; ++h.next) {
        const int32_t l = SampleAt(data, v.format, h.next, 0);
        Push(h, l, v.format.channels == 2 ? SampleAt(data, v.format, h.next, 1) : l);
    }
}

void Mixer::Release(int index, uint64_t silentFrames) {
    Voice& v = voices[index];
    if (!listening_ || !v.allocated || v.status != kStatusPlaying || v.rate == 0) return;
    const uint64_t step = Step(v);
    if (step == 0) return;
    // What is still to be heard: the frames read ahead, faded out.
    History h = v.history;
    h.rampIn = Resampler::kRampFrames;
    for (uint64_t k = 0; k < std::min<uint64_t>(silentFrames, History::kFrames); ++k) Push(h, 0, 0);
    const uint64_t ahead = static_cast<uint64_t>(Resampler::kFadeFrames) << 16;
    const size_t frames = static_cast<size_t>(std::min<uint64_t>(kTail, (ahead + step - 1) / step));
    // It goes out from the gain it is heard at.
    int32_t g[2];
    TargetGains(v, g);
    if (v.gainTarget[0] >= 0)
        for (int c = 0; c < 2; ++c) g[c] = v.gain[c] >> Voice::kGainBits;
    uint64_t frac = v.pos & 0xFFFF;
    for (size_t i = 0; i < frames; ++i) {
        const double fade = 0.5 * (1 + std::cos(3.141592653589793 * static_cast<double>(i) / static_cast<double>(frames)));
        const auto gain = static_cast<int64_t>(std::lround(fade * 32768));
        int32_t* t = tail_[(tailAt_ + i) % kTail];
        for (int c = 0; c < 2; ++c) {
            const int64_t heard = Heard(h, step, static_cast<uint32_t>(frac), c);
            t[c] += static_cast<int32_t>(heard * g[c] / (127 * 64) * gain >> 15);
        }
        for (frac += step; frac >= 0x10000; frac -= 0x10000) Push(h, 0, 0);
    }
    tailPending_ = std::max(tailPending_, frames);
}

void Mixer::Resume(int index) {
    Voice& v = voices[index];
    v.gainTarget[0] = v.gainTarget[1] = -1;   // it fades in from silence at the gain set now
    // Heard from where it stopped, coming in again from silence.
    v.history = History{};
    v.history.next = static_cast<size_t>(v.pos >> 16);
}

bool Mixer::Wrap(int index, Voice& v) {
    // Zero-length data ends at once; a stream may pass several such buffers in
    // one frame, each with its own event.
    for (int guard = 0; guard < 1024; ++guard) {
        size_t frames = CurrentFrames(v);
        uint64_t whole = v.pos >> 16;
        if (whole < frames) return true;
        if (v.streaming) {
            StreamBuffer& b = v.buffers[v.playBuffer];
            if (!b.loaded) return false;   // waiting for data: silence, still playing
            if (listening_ && frames > 0) Feed(v, frames - 1);
            v.history.next = 0;
            b.loaded = false;
            b.data = nullptr;
            b.length = 0;
            events.push_back(index);
            v.pos -= static_cast<uint64_t>(frames) << 16;
            v.playBuffer ^= 1;
            if (!v.buffers[v.playBuffer].loaded) {
                v.pos &= 0xFFFF;
                return false;
            }
            continue;
        }
        if (frames == 0) {
            v.status = kStatusDone;
            return false;
        }
        if (listening_) Feed(v, frames - 1);
        if (v.loops == 0 || --v.loopsLeft > 0) {
            v.pos -= static_cast<uint64_t>(frames) << 16;
            v.history.next = 0;
            continue;
        }
        Release(index, whole - (frames - 1));   // its last frames, still to be heard
        v.status = kStatusDone;
        return false;
    }
    return true;
}

uint64_t Mixer::Step(const Voice& v) { return (static_cast<uint64_t>(v.rate) << 16) / kMixRate; }

int32_t Mixer::Heard(const History& h, uint64_t step, uint32_t fraction16, int c) {
    return step == 0x10000 ? Resampler::Direct(h, c) : Resampler::At(h, fraction16, c);
}

void Mixer::StepGains(Voice& v) {
    int32_t target[2];
    TargetGains(v, target);
    if (v.gainTarget[0] < 0) {
        for (int c = 0; c < 2; ++c) {
            v.gainTarget[c] = target[c];
            v.gain[c] = target[c] << Voice::kGainBits;
        }
        v.gainLeft = 0;
    } else if (target[0] != v.gainTarget[0] || target[1] != v.gainTarget[1]) {
        for (int c = 0; c < 2; ++c) {
            v.gainTarget[c] = target[c];
            v.gainStep[c] = ((target[c] << Voice::kGainBits) - v.gain[c]) / static_cast<int32_t>(Voice::kGainRamp);
        }
        v.gainLeft = Voice::kGainRamp;
    }
    if (v.gainLeft == 0) return;
    if (--v.gainLeft == 0) {
        for (int c = 0; c < 2; ++c) v.gain[c] = v.gainTarget[c] << Voice::kGainBits;
    } else {
        for (int c = 0; c < 2; ++c) v.gain[c] += v.gainStep[c];
    }
}

void Mixer::MixFrame(int32_t* left, int32_t* right) {
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices[i];
        if (!v.allocated || v.status != kStatusPlaying) continue;
        if (!Wrap(i, v)) continue;
        // A voice that does not move makes no sound, only an offset.
        if (left && v.rate > 0) {
            Feed(v, static_cast<size_t>(v.pos >> 16));
            const auto fraction = static_cast<uint32_t>(v.pos & 0xFFFF);
            const uint64_t step = Step(v);
            const int32_t l = Heard(v.history, step, fraction, 0);
            const int32_t r = v.format.channels == 2 ? Heard(v.history, step, fraction, 1) : l;
            StepGains(v);
            *left += Scaled(l, v.gain[0]);
            *right += Scaled(r, v.gain[1]);
        } else {
            v.gainTarget[0] = v.gainTarget[1] = -1;   // unheard: heard again at the gain of then
        }
        v.pos += Step(v);
        // Detect the end now, so a buffer that ends in this frame reports
        // in this frame rather than the next.
        Wrap(i, v);
    }
}

uint64_t Mixer::QuietFrames() const {
    uint64_t quiet = UINT64_MAX;
    for (const Voice& v : voices) {
        if (!v.allocated || v.status != kStatusPlaying) continue;
        const uint64_t frames = CurrentFrames(v);
        if ((v.pos >> 16) >= frames) {
            // A stream waiting for its next buffer stays as it is until the
            // buffer comes; anything else acts in the next frame.
            if (v.streaming && !v.buffers[v.playBuffer].loaded) continue;
            return 0;
        }
        const uint64_t step = Step(v);
        if (step == 0) continue;
        // The frame whose step reaches the end, less one.
        const uint64_t left = (frames << 16) - v.pos;
        quiet = std::min(quiet, (left + step - 1) / step - 1);
    }
    return quiet;
}

size_t Mixer::Mix(int16_t* out, size_t frames, bool stopAtEvent) {
    listening_ = out != nullptr;
    if (!out && tailPending_ > 0) {
        for (auto& t : tail_) t[0] = t[1] = 0;
        tailPending_ = 0;
    }
    bool any = tailPending_ > 0;
    for (const Voice& v : voices) any = any || (v.allocated && v.status == kStatusPlaying);
    if (!any) {
        // Silence costs nothing; a quiet headless run should not pay for it.
        if (out) std::fill(out, out + 2 * frames, int16_t{0});
        limiter.Reset();   // nothing left to turn down
        return frames;
    }
    size_t done = 0;
    while (done < frames) {
        if (!out) {
            // Nobody listens: frames in which every voice only moves on are
            // passed in one step, the others are run as they would be heard,
            // so positions, ends, loops and events come out the same.
            const uint64_t skip = std::min<uint64_t>(QuietFrames(), frames - done - 1);
            if (skip > 0) {
                for (Voice& v : voices)
                    if (v.allocated && v.status == kStatusPlaying && (v.pos >> 16) < CurrentFrames(v))
                        v.pos += skip * Step(v);
                done += static_cast<size_t>(skip);
            }
        }
        int32_t left = 0, right = 0;
        // What voices released before this frame still say; a voice that
        // ends in it is released from the next.
        if (tailPending_ > 0) {
            int32_t* t = tail_[tailAt_];
            left = t[0];
            right = t[1];
            t[0] = t[1] = 0;
            tailAt_ = (tailAt_ + 1) % kTail;
            --tailPending_;
        }
        const size_t eventsBefore = events.size();
        MixFrame(out ? &left : nullptr, out ? &right : nullptr);
        if (out) limiter.Apply(left, right, &out[2 * done], &out[2 * done + 1]);
        ++done;
        if (stopAtEvent && events.size() != eventsBefore) break;
    }
    return done;
}

}  // namespace host::audio::detail
