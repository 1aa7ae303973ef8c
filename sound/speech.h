// Speech and the audio timers. Spoken messages are raw sample files streamed
// through channel 0 from two 0xC000-byte buffers; a request holds one of eight
// speech slots while it waits in the sound request queue.
//
// Speech files: <dir><name>.raw, no header, 16-bit signed little-endian mono
// samples at 11025 Hz (sample type 1 = 16-bit mono, flags 0 = the natural
// sign of that size). A trailing odd byte is not played.
#pragma once

#include <cstdint>
#include "platform/stream.h"
#include "sound/sound.h"

constexpr int kSpeechSlots = 8;
constexpr uint8_t kSpeechSlotFree = 39;
constexpr int32_t kSpeechBufferSize = 0xC000;

struct SpeechBuffer {
    int32_t full;
    int32_t count;
    uint8_t* address;
};

struct SpeechStreamState {
    CatStream stream;   // open while blocks remain to be read
    int32_t end;
    int32_t active;
    int32_t playIndex;
    int32_t fillIndex;
    SpeechBuffer buffers[2];
};

extern SoundEffect SpeechSlots[kSpeechSlots];
extern SpeechStreamState SpeechStream;

extern volatile int32_t FrameTickCount;    // 240 Hz
extern volatile int32_t SpeedyTickCount;   // 2000 Hz

void SpeechPlay(const char* name, int32_t seconds);
void SpeechPlayDefault(const char* name);
void SpeechCancel(const char* name);
int  SpeechQueueHolds(const char* name, int n);
void SpeechMute();
void SpeechStop();
void SpeechStart(int queueEntry);
void SpeechFillBuffer();
void SpeechBufferCallback(int handle);
// False when the speech switches hold back requests of this name's category.
bool SpeechCategoryAllows(const char* name);

// Channel 0's part of the per-frame channel update.
void SpeechUpdateChannel();
// Frees one slot (by number) / all eight, and resets the stream.
void SpeechFreeSlot(int slot);
void SpeechResetSlots();
void SpeechResetStream();

// The two buffers ("Speech Buffer"); the late start-up allocates them, the map
// screen gives them up and takes them back. False when memory runs out.
bool SpeechAllocBuffers();
void SpeechFreeBuffers();

void AudioStartup();
void SpeedyTimerStart();     // reads [Init] UseSpeedyTimer
void SpeedyTimerInstall();   // the 2000 Hz timer itself
void ResetFrameTicks();
int32_t TakeFrameTicks();
// Releases the frame timer (and the speedy one when running).
void AudioReleaseTimers();
