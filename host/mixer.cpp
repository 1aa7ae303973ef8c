#include "host/mixer.h"

#include <algorithm>
#include <cstdlib>

namespace host::audio::detail {

namespace {

size_t FrameBytes(const Format& f) { return static_cast<size_t>(f.channels) * (f.bits / 8); }

int32_t SampleAt(const uint8_t* p, const Format& f, size_t frame, int channel) {
    size_t at = frame * FrameBytes(f) + static_cast<size_t>(channel) * (f.bits / 8);
    if (f.bits == 8) return (static_cast<int32_t>(p[at]) - 128) << 8;
    return static_cast<int16_t>(static_cast<uint16_t>(p[at] | (p[at + 1] << 8)));
}

}  // namespace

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
    Voice& v = voices[index];
    v.pos = 0;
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
    }
    StreamBuffer& b = v.buffers[buffer];
    b.data = data;
    b.length = data ? length : 0;
    b.loaded = true;
    v.loadBuffer = buffer ^ 1;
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
        if (v.loops == 0 || --v.loopsLeft > 0) {
            v.pos -= static_cast<uint64_t>(frames) << 16;
            continue;
        }
        v.status = kStatusDone;
        return false;
    }
    return true;
}

uint64_t Mixer::Step(const Voice& v) { return (static_cast<uint64_t>(v.rate) << 16) / kMixRate; }

void Mixer::MixFrame(int32_t* left, int32_t* right) {
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices[i];
        if (!v.allocated || v.status != kStatusPlaying) continue;
        if (!Wrap(i, v)) continue;
        // A voice that does not move makes no sound, only an offset.
        if (left && v.rate > 0) {
            const uint8_t* data = CurrentData(v);
            size_t frame = static_cast<size_t>(v.pos >> 16);
            int32_t l = SampleAt(data, v.format, frame, 0);
            int32_t r = v.format.channels == 2 ? SampleAt(data, v.format, frame, 1) : l;
            int gl = v.volume * (v.pan <= 64 ? 64 : 127 - v.pan);
            int gr = v.volume * (v.pan >= 64 ? 64 : v.pan);
            *left += l * gl / (127 * 64);
            *right += r * gr / (127 * 64);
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
    bool any = false;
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
        const size_t eventsBefore = events.size();
        MixFrame(out ? &left : nullptr, out ? &right : nullptr);
        if (out) limiter.Apply(left, right, &out[2 * done], &out[2 * done + 1]);
        ++done;
        if (stopAtEvent && events.size() != eventsBefore) break;
    }
    return done;
}

}  // namespace host::audio::detail
