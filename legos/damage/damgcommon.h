// What the three damage modules share: the rolls, the smoke of a burning
// object, the kill's end of the lock warning.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;

// A draw 0..n-1 (the raw value for n <= 0) and a roll 0..127 against a
// chance out of 128; both from the simulation's one sequence.
int32_t DamageRandom(int32_t n);
int32_t DamageRoll();
// Every second while burning a smoke puff rises from the object.
void DamageBurnStep(int32_t* burning, Fixed* burnTimer, const WorldObject* owner);
// A ground site that dies while it holds a lock on the player's helicopter
// ends the lock warning.
void DamageStopLockWarning(const WorldObject* dying);
// The wingman's last words, also the name its kill routine cancels.
constexpr const char* kWingmanDeathCry = "wmn1arg";
