// What the weapon-control components share: the aim routines (ballistic
// elevation, lead on a moving target, dispersion by skill), the mount
// limits, a ground object's gun burst and missile launch, the AI skill under
// the EnemyQuality setting, and the loadout codes.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;
struct GroundWeaponControl;

constexpr int kLoadoutCount = 10;

// The wdat.iff keys of loadout numbers 0..9 (filled by wcon_Init).
extern char LoadoutCodes[kLoadoutCount][5];

void wcon_Init();

// AI skill 0 (best) .. 3 (worst) as the [GAMEPLAY] EnemyQuality setting
// lowers it.
int32_t wcon_EnemyQualitySkill(int32_t skill);
// The aim from `shooter` that drops a projectile of `speed` world units per
// second onto the target's box centre; unchanged for a speed of 0 or less.
FixAngles wcon_BallisticAim(FixAngles aim, FixVector shooter, const WorldObject* target, int32_t speed);
// The aim moved ahead of the target's motion.
FixAngles wcon_LeadTarget(FixAngles aim, const WorldObject* target, int32_t speed);
// Random spread that narrows over the first second of a burst and grows with
// skill (wider without the spread flag), and a rise of half a degree per
// skill step.
FixAngles wcon_Disperse(FixAngles aim, int32_t spreadFlag, Fixed burstTime, int32_t skill);
// A pitch (negative up) held within a mount's upward reach `elevation` and its
// downward limit `depression` (a negative depression: the least upward aim).
Angle wcon_MountClamp(Angle pitch, Angle elevation, Angle depression);

// A ground object's gun burst of `shots` from station 0 (nothing without
// ammunition); without a target it fires 45 degrees up.
void wcon_GroundGunFire(GroundWeaponControl* slot, WorldObject* owner, WorldObject* target, int32_t lead,
                        Fixed burstTime, int32_t skill, int32_t shots);
// Launches the current station's missile at the aim; true while the station
// still holds a missile afterwards (false when it was or is now empty).
bool wcon_GroundMissileLaunch(GroundWeaponControl* slot, FixAngles aim, WorldObject* owner, WorldObject* target,
                              WorldObject* spotter);
