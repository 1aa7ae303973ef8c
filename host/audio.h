// Host audio: the sound library the game was written against, as a small API
// of our own. 16 voices play sample images from memory (the caller keeps the
// memory alive while a voice uses it); one of them may instead stream from two
// buffers that the game refills from an end-of-buffer callback. Periodic
// timers ride on host::clock.
//
// Everything here is called from the main thread, and every callback (end of
// buffer, timers) is delivered from host::clock::Pump() on the main thread.
// The headless backend mixes on the virtual clock as time passes, so a sample
// ends after its real length; with KN_AUDIO=file it also writes the mix to a
// WAV file. The SDL2 backend mixes in the device's callback and queues the
// end-of-buffer events for the next pump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::audio {

constexpr int kVoices = 16;
constexpr uint32_t kMixRate = 22050;   // output: 16-bit stereo at this rate

// Voice status values, as the game tests them.
constexpr int kStatusFree = 1;      // handle not allocated
constexpr int kStatusDone = 2;      // initialised, ended or played out
constexpr int kStatusPlaying = 4;
constexpr int kStatusStopped = 8;   // stopped, can be resumed

// PCM layout of a voice's data.
struct Format {
    uint32_t rate = 11025;
    uint8_t bits = 8;       // 8: unsigned bytes; 16: signed little-endian words
    uint8_t channels = 1;   // 1 or 2 (interleaved)
};

// ---------------------------------------------------------------- device
// Opens the digital output. With dig.ini present the game calls this once;
// false means no driver could be installed. The SDL2 backend falls back to
// the clock-driven mixer when no audio device can be opened, so a machine
// without a sound card still plays (silently) with real timing.
bool Startup();
void Shutdown();
bool Started();

// ---------------------------------------------------------------- voices
int  AllocateVoice();            // 0..15, or -1 when all are taken
void ReleaseVoice(int voice);
// Back to defaults: no data, status done, volume 127, pan 64, one loop,
// 11025 Hz 8-bit mono, no callback, both stream buffers empty.
void InitVoice(int voice);

// Points the voice at a .wav image. False (with the reason) when the image is
// not a usable .wav; the voice is then left without data.
bool SetVoiceFile(int voice, const uint8_t* image, size_t length, std::string* why);
// Raw PCM data for a plain (not streamed) voice.
void SetVoiceData(int voice, const uint8_t* data, size_t length, Format format);
// The format of raw buffers (used by streaming).
void SetVoiceFormat(int voice, Format format);

void SetRate(int voice, uint32_t hz);         // playback rate; the pitch follows
void SetVolume(int voice, int volume);        // 0..127, clamped
void SetPan(int voice, int pan);              // 0 left .. 64 centre .. 127 right, clamped
void SetLoopCount(int voice, int loops);      // 0 = endless, n = n times
uint32_t Rate(int voice);
int Volume(int voice);
int Pan(int voice);
int LoopCount(int voice);

void Start(int voice);    // from the beginning
void Stop(int voice);     // status 8, keeps the position
void Resume(int voice);   // from where it stopped
void End(int voice);      // status 2
// As of the last pump: callbacks never run from inside another call.
int  Status(int voice);

// ---------------------------------------------------------------- streaming
// The stream plays buffer 0, 1, 0, ... When a buffer has played out the voice
// goes on with the other one if it is loaded (else it waits in silence, still
// playing) and the end-of-buffer callback follows on the next pump.
using EobFn = void (*)(int voice);
void SetEobCallback(int voice, EobFn fn);
// The buffer that may be loaded next (0 or 1), or -1 when both are loaded.
int  BufferReady(int voice);
void LoadBuffer(int voice, int buffer, const uint8_t* data, size_t length);

// ---------------------------------------------------------------- timers
// Up to 16 periodic timers; -1 when none is free.
using TimerFn = void (*)(void* user);
int  RegisterTimer(TimerFn fn, void* user);
void SetTimerFrequency(int timer, uint32_t hz);
void StartTimer(int timer);
void StopTimer(int timer);
void ReleaseTimer(int timer);

// ---------------------------------------------------------------- testing
// Brings the mix up to the clock's present (the pump does this too).
void Sync();
// True when a sound card (SDL2) mixes on its own thread.
bool UsingDevice();
// Frames mixed since Startup (by the clock-driven mixer).
uint64_t FramesMixed();

}  // namespace host::audio
