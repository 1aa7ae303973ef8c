// Sound effects and speech as the simulation asks for them.
#pragma once

#include <cstdint>

struct WorldObject;

// 3-D effect 0..38 at the object or the position.
void SoundPlay(int effect, WorldObject* source, int32_t x, int32_t y, int32_t z);
void SpeechMute();

// [SOUND] SpeechOn.
extern int32_t SpeechOn;
