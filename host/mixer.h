// The software mixer behind host/audio.h, shared by both backends. Not
// thread-safe by itself: the caller holds the audio lock around every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio.h"

namespace host::audio::detail {

struct StreamBuffer {
    const uint8_t* data = nullptr;
    size_t length = 0;
    bool loaded = false;
};

// What a voice has passed through its resampler: the last source frames,
// oldest first from `count`, and how far into its current data it has read.
struct History {
    static constexpr int kFrames = 128;
    int32_t frames[kFrames][2] = {};
    uint64_t count = 0;   // frames pushed since the voice started
    size_t next = 0;      // the current data's next frame to push
    uint32_t rampIn = 0;  // frames pushed since the start or resume, for the fade-in
};

struct Voice {
    bool allocated = false;
    int status = kStatusFree;
    const uint8_t* data = nullptr;   // plain sample
    size_t length = 0;
    Format format;
    uint32_t rate = 11025;
    int volume = 127;
    int pan = 64;
    int loops = 1;                   // as set; 0 = endless
    int loopsLeft = 1;
    uint64_t pos = 0;                // source frame position, 16 fraction bits
    bool streaming = false;          // a buffer was loaded since InitVoice
    StreamBuffer buffers[2];
    int playBuffer = 0;
    int loadBuffer = 0;
    EobFn eob = nullptr;
    History history;
    // The gain each ear hears now, in 1/(127 * 64) with kGainBits more bits.
    // A change of volume or pan is heard as a straight ramp over kGainRamp
    // frames from where the gain stands, not as a step (the sound layer sets
    // them once a game frame: stepped, a rising rotor would crackle).
    static constexpr int kGainBits = 8;
    static constexpr uint32_t kGainRamp = 128;   // 5.8 ms at the mix rate
    int32_t gain[2] = {};
    int32_t gainStep[2] = {};
    int32_t gainTarget[2] = {-1, -1};            // -1: not heard yet, the first gain is taken as it is
    uint32_t gainLeft = 0;                       // frames of the ramp still to go
};

// The band-limited resampler: a windowed-sinc kernel in 1024 phases that
// reads a voice's History. A voice is heard kLag source frames late, so the
// frames it has read ahead let a stopped voice fade out instead of clicking.
struct Resampler {
    static constexpr int kTaps = 32;
    static constexpr int kPhases = 1024;
    static constexpr int kLag = History::kFrames - kTaps / 2;   // source frames
    // A released voice fades out over the frames read ahead, ending before
    // the kernel reaches what was never read.
    static constexpr int kFadeFrames = kLag - kTaps / 2;
    static constexpr uint32_t kRampFrames = 32;                 // source frames of the fade-in
    // The voice's output at its current fraction, channel c (history only).
    static int32_t At(const History& h, uint32_t fraction16, int c);
    // The same for a voice at the mix rate, whose frames pass as they are.
    static int32_t Direct(const History& h, int c);
};

// The mix bus keeps the sum of many voices inside full scale: a voice alone
// passes unchanged, a sum that would pass the ceiling is turned down at once
// and the gain comes back smoothly, so nothing is clipped and nothing pumps.
class Limiter {
public:
    static constexpr int32_t kCeiling = 29491;        // 90 % of full scale
    static constexpr int kUnityShift = 20;            // gain 1.0
    static constexpr int kReleaseShift = 12;          // about 0.19 s at the mix rate
    // One stereo frame of the raw sum, turned into output samples.
    void Apply(int32_t left, int32_t right, int16_t* outLeft, int16_t* outRight);
    void Reset() { gain_ = int64_t{1} << kUnityShift; }

private:
    int64_t gain_ = int64_t{1} << kUnityShift;
};

class Mixer {
public:
    Voice voices[kVoices];
    Limiter limiter;
    // Voices whose stream buffer played out, in order, waiting for delivery.
    std::vector<int> events;

    void InitVoice(int v);
    void Start(int v);
    // The voice stops being heard now (stopped, ended, given other data): what
    // it still had to say fades out over a few milliseconds instead of
    // breaking off. Call before the voice's status or data change. It reads
    // no sample data (the caller may have freed it); `silentFrames` have
    // passed the end of the data.
    void Release(int v, uint64_t silentFrames = 0);
    // A stopped voice goes on: it comes back in with a short fade.
    void Resume(int v);
    void LoadBuffer(int v, int buffer, const uint8_t* data, size_t length);

    // Mixes up to `frames` stereo frames into out (which may be null when only
    // time is to pass). With stopAtEvent it returns right after the frame in
    // which a buffer ended, so that the callback runs at its proper time.
    size_t Mix(int16_t* out, size_t frames, bool stopAtEvent);

private:
    // Frames of voices that were released, still to be heard.
    static constexpr size_t kTail = 512;
    int32_t tail_[kTail][2] = {};
    size_t tailAt_ = 0;
    size_t tailPending_ = 0;   // frames from tailAt_ that may hold sound
    bool listening_ = false;   // someone hears the mix: resampling and tails are worth doing

    // Reads the voice's data up to and including source frame `last` into its history.
    void Feed(Voice& v, size_t last);
    // Source frames of what the voice plays now.
    size_t CurrentFrames(const Voice& v) const;
    const uint8_t* CurrentData(const Voice& v) const;
    // Handles the end of the current data; false when the voice falls silent.
    bool Wrap(int index, Voice& v);
    // One output frame of every voice: its samples summed into the pair when
    // asked for, its position stepped and the end of its data handled.
    void MixFrame(int32_t* left, int32_t* right);
    static uint64_t Step(const Voice& v);
    // What a voice stepping `step` source frames an output frame (16.16)
    // says from its history at this fraction, channel c.
    static int32_t Heard(const History& h, uint64_t step, uint32_t fraction16, int c);
    // Moves the voice's gains one frame towards its volume and pan.
    static void StepGains(Voice& v);
    // Frames from now in which no voice would do more than step its position:
    // none of them ends data, loops, or reaches a waiting stream's end.
    uint64_t QuietFrames() const;
};

// The one mixer and the lock that guards it (the SDL2 device mixes from its
// own thread).
std::mutex& Lock();
Mixer& TheMixer();

#ifdef KN_HAVE_SDL
// Opens the sound card with a callback that mixes TheMixer(); false when no
// device can be had.
bool SdlOpen();
void SdlClose();
#endif

}  // namespace host::audio::detail
