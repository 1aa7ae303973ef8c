/*
 * Plays voices through one shared mixer and hands out periodic timers. The voice calls change
 * mixer state under a lock, while Sync(), run as a clock pump hook, turns elapsed clock time into
 * frames, has the mixer produce them and appends them to the optional WAV file. It then runs
 * queued end-of-buffer callbacks with the lock free. With a sound card the device thread mixes
 * instead and Sync() just delivers callbacks. Startup() must come before Sync() has any effect,
 * and Shutdown() does a last Sync() before it takes things down.
 */
#include "host/audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/host.h"
#include "host/mixer.h"
#include "host/outfile.h"
#include "host/wav.h"

namespace host::audio {

namespace detail {

// Never destroyed: the programs shut sound down from an exit handler, and a
// function-local static made after that handler was registered would already
// be gone when it runs.
std::mutex& Lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Kept alive to the end like the lock, as Shutdown() still assigns to it. Hold Lock() while using
// it: the device thread may be mixing from the same voices.
Mixer& TheMixer() {
    static Mixer* m = new Mixer;
    return *m;
}

}  // namespace detail

namespace {

using detail::Lock;
using detail::TheMixer;
using detail::Voice;

constexpr uint64_t kNanosPerSecond = 1000000000ull;
// Frames per mixing pass. It also sizes the stack buffers in Sync() and WriteOutput(): 512 stereo
// frames take 2048 bytes.
constexpr size_t kChunk = 512;
constexpr int kTimers = 16;

bool g_started = false;
bool g_device = false;          // a sound card mixes on its own thread
uint64_t g_baseNanos = 0;       // clock time of frame 0
uint64_t g_mixed = 0;           // frames mixed since then
// Set while Sync() runs, because a callback it delivers may call Sync() again.
bool g_inSync = false;
OutputFile g_out;               // KN_AUDIO mix file
constexpr uint64_t kWavHeaderBytes = 44;
// Stays set across Shutdown() and a new Startup(), so the exit handler is registered once.
bool g_atexit = false;

// Ties a timer handle of this API to the id that host::clock gave for it.
struct TimerSlot {
    bool used = false;
    int clockId = -1;
};
TimerSlot g_timers[kTimers];

bool ValidVoice(int v) { return v >= 0 && v < kVoices; }

// Null for a bad or unallocated handle, which is how the setters come to ignore one. Call it with
// the lock held and drop the pointer before letting go.
Voice* Allocated(int v) {
    if (!ValidVoice(v)) return nullptr;
    Voice& voice = TheMixer().voices[v];
    return voice.allocated ? &voice : nullptr;
}

// The header counts what reached the file, also after the disk refused
// more: the mix so far stays playable.
void PatchWavHeader() {
    if (!g_out.IsOpen()) return;
    const uint64_t data = g_out.Written() > kWavHeaderBytes ? g_out.Written() - kWavHeaderBytes : 0;
    // A WAV size field has 32 bits and the outer one also counts 36 header bytes. The cap leaves
    // room for them and is a whole number of 4-byte frames.
    uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(data, 0xFFFFFFD0ull));
    std::string header = WavHeader(Format{kMixRate, 16, 2}, bytes);
    g_out.Overwrite(0, header.data(), header.size());
}

// Reached from Shutdown() and from the exit handler; whichever comes second finds the file closed
// and returns.
void CloseOutput() {
    if (!g_out.IsOpen()) return;
    PatchWavHeader();
    g_out.Close();
}

void OpenOutput() {
    const char* path = std::getenv("KN_AUDIO");
    if (!path || !*path) return;
    if (!g_out.Open("KN_AUDIO", path, false)) return;
    // The length is not known yet, so this header says 0 and just reserves the first 44 bytes;
    // PatchWavHeader() overwrites it at the end.
    std::string header = WavHeader(Format{kMixRate, 16, 2}, 0);
    g_out.Write(header.data(), header.size());
    if (!g_atexit) {
        g_atexit = true;
        std::atexit(CloseOutput);
    }
}

// Takes at most kChunk frames. Samples go out low byte first whatever the machine's byte order: -2
// is 0xFFFE and is written as FE FF.
void WriteOutput(const int16_t* frames, size_t count) {
    if (!g_out.IsOpen()) return;
    uint8_t bytes[kChunk * 4];
    for (size_t i = 0; i < count * 2; ++i) {
        auto s = static_cast<uint16_t>(frames[i]);
        bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    g_out.Write(bytes, count * 4);
}

// Runs the end-of-buffer callbacks that are due, outside the lock (they call
// back into this API).
bool DeliverOne() {
    int voice;
    EobFn fn;
    {
        std::lock_guard<std::mutex> hold(Lock());
        auto& ev = TheMixer().events;
        if (ev.empty()) return false;
        voice = ev.front();
        // The event leaves the queue before its callback runs, and the callback pointer is copied
        // under the lock, so the callback is free to change voices or its own registration.
        ev.erase(ev.begin());
        fn = TheMixer().voices[voice].eob;
    }
    if (fn) fn(voice);
    // True even when the voice has no callback: an event was used up, and the caller's loop must
    // go on to the next.
    return true;
}

// Counts from the base each time, so rounding down never adds up: 1 ms gives 22 frames, 1 s gives
// 22050. In 64 bits the product would overflow after about 9.7 days.
uint64_t FramesAt(uint64_t nanos) {
    unsigned __int128 n = nanos - g_baseNanos;
    return static_cast<uint64_t>(n * kMixRate / kNanosPerSecond);
}

void PumpHook() { Sync(); }

}  // namespace

bool Startup() {
    if (g_started) return true;
    {
        std::lock_guard<std::mutex> hold(Lock());
        TheMixer() = detail::Mixer{};
    }
    g_device = false;
#ifdef KN_HAVE_SDL
    if (CurrentBackend() == Backend::Sdl) g_device = detail::SdlOpen();
#endif
    // Read after the backend choice above, since the first CurrentBackend() call resets the clock.
    g_baseNanos = clock::NowNanos();
    g_mixed = 0;
    if (!g_device) OpenOutput();
    clock::AddPumpHook(PumpHook);
    g_started = true;
    return true;
}

void Shutdown() {
    if (!g_started) return;
    // Needs g_started still set, and must precede RemovePumpHook() because it adds the hook again.
    // The file is closed later, so these last frames get in.
    Sync();
    for (int t = 0; t < kTimers; ++t) ReleaseTimer(t);
#ifdef KN_HAVE_SDL
    if (g_device) detail::SdlClose();
#endif
    g_device = false;
    clock::RemovePumpHook(PumpHook);
    CloseOutput();
    std::lock_guard<std::mutex> hold(Lock());
    TheMixer() = detail::Mixer{};
    g_started = false;
}

bool Started() { return g_started; }

void Sync() {
    if (!g_started || g_inSync) return;
    g_inSync = true;
    clock::AddPumpHook(PumpHook);   // a clock reset drops hooks
    if (!g_device) {
        uint64_t now = clock::NowNanos();
        // For example, with base 0 and 22050 frames mixed, a clock that now reads 0.5 s gives
        // 11025, which is less than what was already mixed.
        if (now < g_baseNanos || FramesAt(now) < g_mixed) {
            // The clock was reset under us: start counting again from here.
            g_baseNanos = now;
            g_mixed = 0;
        }
        uint64_t target = FramesAt(now);
        int16_t buffer[kChunk * 2];
        while (g_mixed < target) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(target - g_mixed, kChunk));
            size_t got;
            {
                std::lock_guard<std::mutex> hold(Lock());
                // Without an output file the mixer gets no buffer but voices still advance, and
                // WriteOutput() then returns before reading the buffer.
                got = TheMixer().Mix(g_out.IsOpen() ? buffer : nullptr, want, true);
            }
            WriteOutput(buffer, got);
            // The mixer may return fewer frames than asked, so count what it returned. Delivering
            // events before the next pass lets a callback refill its stream in time for the
            // following frames.
            g_mixed += got;
            while (DeliverOne()) {}
        }
    }
    while (DeliverOne()) {}
    g_inSync = false;
}

uint64_t FramesMixed() { return g_mixed; }

bool UsingDevice() { return g_device; }

int AllocateVoice() {
    std::lock_guard<std::mutex> hold(Lock());
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = TheMixer().voices[v];
        if (!voice.allocated) {
            voice = Voice{};
            voice.allocated = true;
            voice.status = kStatusDone;
            return v;
        }
    }
    return -1;
}

// The mixer lets go of the voice before the slot is wiped, callback included.
void ReleaseVoice(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    if (!ValidVoice(v)) return;
    TheMixer().Release(v);
    TheMixer().voices[v] = Voice{};
}

void InitVoice(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Allocated(v)) TheMixer().InitVoice(v);
}

bool SetVoiceFile(int v, const uint8_t* image, size_t length, std::string* why) {
    WavImage wav;
    // Parsing needs no voice state, so it runs before the lock is taken and does not hold up the
    // device thread.
    bool ok = ParseWav(image, length, &wav, why);
    std::lock_guard<std::mutex> hold(Lock());
    Voice* voice = Allocated(v);
    if (!voice) {
        if (why) *why = "no such voice";
        return false;
    }
    // Playback ends before the data pointer changes, even when the new image turned out to be
    // unusable.
    TheMixer().Release(v);
    voice->status = kStatusDone;
    voice->streaming = false;
    voice->pos = 0;
    if (!ok) {
        voice->data = nullptr;
        voice->length = 0;
        return false;
    }
    voice->data = wav.data;
    voice->length = wav.length;
    voice->format = wav.format;
    voice->rate = wav.format.rate;
    return true;
}

void SetVoiceData(int v, const uint8_t* data, size_t length, Format format) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) {
        TheMixer().Release(v);
        voice->status = kStatusDone;
        voice->streaming = false;
        voice->pos = 0;
        voice->data = data;
        // Null data counts as empty, whatever length was passed.
        voice->length = data ? length : 0;
        voice->format = format;
        voice->rate = format.rate;
    }
}

void SetVoiceFormat(int v, Format format) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) {
        // Anything but 16 bits becomes 8 and anything but 2 channels becomes mono, so the mixer
        // sees just those layouts from here.
        if (format.bits != 16) format.bits = 8;
        if (format.channels != 2) format.channels = 1;
        voice->format = format;
        voice->rate = format.rate;
    }
}

void SetRate(int v, uint32_t hz) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) voice->rate = std::min<uint32_t>(hz, 1000000);
}

void SetVolume(int v, int volume) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) voice->volume = std::clamp(volume, 0, 127);
}

void SetPan(int v, int pan) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) voice->pan = std::clamp(pan, 0, 127);
}

void SetLoopCount(int v, int loops) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) {
        // A negative count becomes 0, which means endless. The remaining count restarts too, even
        // in the middle of playback.
        voice->loops = std::max(loops, 0);
        voice->loopsLeft = voice->loops;
    }
}

uint32_t Rate(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    Voice* voice = Allocated(v);
    return voice ? voice->rate : 0;
}

int Volume(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    Voice* voice = Allocated(v);
    return voice ? voice->volume : 0;
}

int Pan(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    Voice* voice = Allocated(v);
    return voice ? voice->pan : 64;
}

int LoopCount(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    Voice* voice = Allocated(v);
    return voice ? voice->loops : 0;
}

void Start(int v) {
    if (g_started) clock::AddPumpHook(PumpHook);   // a clock reset drops hooks
    std::lock_guard<std::mutex> hold(Lock());
    if (Allocated(v)) TheMixer().Start(v);
}

void Stop(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v))
        if (voice->status == kStatusPlaying) {
            TheMixer().Release(v);
            voice->status = kStatusStopped;
        }
}

void Resume(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v))
        if (voice->status == kStatusStopped) {
            TheMixer().Resume(v);
            voice->status = kStatusPlaying;
        }
}

void End(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) {
        TheMixer().Release(v);
        voice->status = kStatusDone;
    }
}

int Status(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    if (!ValidVoice(v)) return kStatusFree;
    return TheMixer().voices[v].status;
}

void SetEobCallback(int v, EobFn fn) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Voice* voice = Allocated(v)) voice->eob = fn;
}

int BufferReady(int v) {
    std::lock_guard<std::mutex> hold(Lock());
    Voice* voice = Allocated(v);
    // -1 stands for a bad handle as well as for full buffers. A voice that is not streaming yet is
    // told to begin with buffer 0.
    if (!voice) return -1;
    if (!voice->streaming) return 0;
    return voice->buffers[voice->loadBuffer].loaded ? -1 : voice->loadBuffer;
}

void LoadBuffer(int v, int buffer, const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> hold(Lock());
    if (Allocated(v)) TheMixer().LoadBuffer(v, buffer, data, length);
}

int RegisterTimer(TimerFn fn, void* user) {
    for (int t = 0; t < kTimers; ++t) {
        if (!g_timers[t].used) {
            g_timers[t].used = true;
            // At rate 0 the clock delivers no ticks, so the timer is silent until it has both a
            // frequency and a StartTimer().
            g_timers[t].clockId = clock::AddTimer(0, fn, user);
            return t;
        }
    }
    return -1;
}

static TimerSlot* FindTimer(int t) {
    if (t < 0 || t >= kTimers || !g_timers[t].used) return nullptr;
    return &g_timers[t];
}

void SetTimerFrequency(int t, uint32_t hz) {
    if (TimerSlot* s = FindTimer(t)) clock::SetTimerRate(s->clockId, hz);
}

void StartTimer(int t) {
    if (TimerSlot* s = FindTimer(t)) clock::StartTimer(s->clockId);
}

void StopTimer(int t) {
    if (TimerSlot* s = FindTimer(t)) clock::StopTimer(s->clockId);
}

void ReleaseTimer(int t) {
    if (TimerSlot* s = FindTimer(t)) {
        clock::RemoveTimer(s->clockId);
        *s = TimerSlot{};
    }
}

}  // namespace host::audio
