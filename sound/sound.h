// Sound effects: numbered effects requested from objects or points, queued by
// priority and handed once a frame to a fixed pool of voices by channel class,
// with volume and pan following the listener (the camera). Speech shares the
// queue and channel 0 (sound/speech.h).
//
// The sound files:
// - dig.ini in the program directory: sound is on when it exists and can be
//   read; its contents are not used.
// - sound.iff (Campaign path): chunks; every "SFX " chunk holds up to 39
//   records {int8 index; NUL-terminated name; int8 priority, single,
//   positional, pan, resident; int16 kind; int8 loop count; int32 range;
//   int32 lifetime (16.16 s)}, little-endian. Records with an index outside
//   0..38 or a name that is not a plain file name of 1..8 characters are
//   skipped; priorities 0 and 1 (speech) become 2.
// - <Sfx>\<name>.wav: RIFF WAVE, PCM, mono or stereo, 8-bit unsigned or
//   16-bit signed little-endian, 1000..96000 Hz (host/wav.h); other forms
//   are refused, which is fatal error 50 when the effect is played.
// - speech <dir><name>.raw: no header, 16-bit signed little-endian mono at
//   11025 Hz (sound/speech.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gvector.h"
#include "platform/iffpc.h"

struct WorldObject;

constexpr int kSoundEffects = 39;
constexpr int kSoundRequests = 16;
constexpr int kSoundChannels = 16;
constexpr int32_t kSoundUnlimitedRange = -1;

struct SoundEffect {
    char name[9];         // .wav name without extension
    uint8_t* data;        // loaded .wav image or null
    int32_t length;
    int32_t useCount;
    uint8_t index;        // own number; for a speech slot 0..7, 39 when free
    uint8_t priority;     // smaller first; 0 and 1 are speech
    int32_t single;
    int32_t positional;
    int16_t pan;
    int32_t resident;
    int16_t kind;         // -1 general, 0 speech, 1..3 engine, 4..5 weapon, else fixed channel
    int16_t loopCount;    // 0 = endless
    int32_t range;        // world units, -1 unlimited
    int32_t lifetime;     // of a queued request, 16.16 seconds
};

struct SoundRequest {
    SoundEffect* effect;  // effect or speech slot; null = empty
    int32_t age;          // 16.16 seconds
    WorldObject* object;
    int32_t x, y, z;
};

struct SoundChannel {
    int handle;
    uint8_t* data;
    int32_t length;
    SoundEffect* effect;  // null = free
    WorldObject* object;
    int32_t x, y, z;
};

extern SoundEffect EffectTable[kSoundEffects];
extern SoundRequest RequestQueue[kSoundRequests];
extern SoundChannel SoundChannels[kSoundChannels];

// The channels the player's weapon tones (18, 27, 28) and the lock warning
// (30, 31) play on; callers end them with SoundEndChannel.
extern SoundChannel* const WeaponToneChannel;
extern SoundChannel* const LockWarningChannel;

// [SOUND] settings as the sound layer keeps them; the mission set-up stores
// what it reads from the build's settings file, the options pages change them.
extern int32_t NumberChannels;   // -1 while sound is off
extern int32_t EngineVolume;
extern int32_t SFXVolume;
extern int32_t SpeechVolume;
extern int32_t WeaponSFXOn;      // the weapon-sound switch that the player toggles
extern int32_t EngineSFXOn;
extern int32_t SFXOn;
extern int32_t SpeechOn;
extern int32_t CPGSpeechOn;
extern int32_t BettySpeechOn;
extern int32_t RadioSpeechOn;
extern int32_t TextSpeechOn;
extern int32_t CacheInMemLimit;  // [Init] of zq.ini, read by SoundInit

// Data directories of [Path], each with its trailing backslash.
extern char SoundCampaignPath[80];
extern char SoundSfxPath[80];
extern char SoundSpeechPath[80];
extern char SoundTutorialPath[80];

// Set by the fire-gun command for the current frame.
extern int32_t SoundGunFire;
// 1 in the tutorial build (its speech filter differs).
extern int32_t SoundTutorBuild;

// What the sound layer reads of the world each frame. The camera step and the
// player's components keep it current; the mission step sets the clock words.
struct SoundWorldState {
    FixVector listener;         // the camera
    FixAngles listenerAngles;
    uint8_t viewMode;
    Fixed frameTime;            // seconds
    Fixed timeCompression;      // its whole part divides the warning timer
    WorldObject* player;        // the player's helicopter
    Fixed rotorSpeed;           // percent, 100.0 = full speed
    int32_t collective;         // integer collective setting: lever steps 0..20
    int32_t engineRunning;
    int32_t gunHoldOff;         // 0 when the gun may fire
    int32_t weaponsFlag;        // the mission allows weapons
    int32_t gunAmmo[2];
};
extern SoundWorldState SoundWorld;

// The object manager's answer for a source object: its kind byte, and its
// position when the kind is not 0. Null until the object manager installs it;
// sources are then taken at their given points.
using SoundObjectFn = uint8_t (*)(const WorldObject* object, int32_t position[3]);
extern SoundObjectFn SoundObjectLocate;

// Called by the navigation map in its loops; points at SoundPollIdle.
extern void (*BGMusic_Updatep)();
void SoundPollIdle();

// Start-up. SoundInit reads the settings files and dig.ini, then calls one of
// the two below.
void SoundInit(const char* driverName);
void SoundInitDevice();    // dig.ini present: the driver, handles, queue, speech
void SoundInitOff();       // no dig.ini: sound stays off
void SoundLoadEffects();
void SoundShutdown();

void SoundPlay(int n, WorldObject* object, int32_t x, int32_t y, int32_t z);
void SoundUpdate();
void SoundPauseAll();
void SoundResumeAll();
void SoundEndEffects();
int  SoundIsPlaying();
void StartEngineSounds();
void StopEngineSounds();
void SoundStopAll();
void SoundPreloadEffects();
void SoundEndChannel(SoundChannel* channel);

// Reads the 39 records of the "SFX " chunk under the cursor into
// EffectTable; returns the number stored. Records with a bad index or name
// are skipped with a log line; a chunk too short for its records ends in the
// chunk reader's fatal error.
int SoundReadEffectRecords(IffChunk* chunk);
// Reads every "SFX " chunk of a sound.iff form.
int SoundReadEffectForm(IffForm form);
// Writes one record in the chunk's layout (for the data builder and tests).
void SoundWriteEffectRecord(const SoundEffect& e, uint8_t* out, uint32_t* used, uint32_t room);

// The pieces of the frame step, exposed for the speech layer and tests.
void SoundUpdateChannels();
void SoundAgeRequests();
int  SoundChannelVolume(const SoundChannel* channel);
int  SoundChannelPan(const SoundChannel* channel);
// Inserts a request before the first entry whose priority is at least
// `before` (SoundPlay) or greater than it (speech); false when it was dropped.
bool SoundQueueInsert(SoundEffect* record, uint8_t priorityFrom, bool strictlyGreater, WorldObject* object,
                      int32_t x, int32_t y, int32_t z);
void SoundClearRequest(int i);
// Frees a record's cached .wav (the program's own allocation).
void SoundFreeEffectData(SoundEffect* e);
// Loads <Sfx>\<name>.wav into the record; false when it cannot.
bool SoundLoadEffectData(SoundEffect* e);
