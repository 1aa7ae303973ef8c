// Interim entry points that the start-up and the frame loop call in modules
// not built yet (sound, the frame renderer and engine start-up, cockpit,
// mouse, pop-ups, the map, the mission set-up and load, tracers, sprite
// effects, the tutorial, the input step). Each does the least
// its caller relies on; god/startup_standins.cpp says which module replaces
// it. When a module lands, its declaration here goes and its own header is
// included instead.
#pragma once

#include <cstdint>

#include "platform/gvector.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"
#include "render/pnvs.h"

struct WorldObject;
struct VFX_OA_Ref;

// ---------------------------------------------------------------- cockpit, weapons
// Rearming: the player's stations reloaded; the result feeds the wingman's.
int32_t ReloadPlayerWeapons();
void ReloadWingmanWeapons(int32_t playerResult);

// ---------------------------------------------------------------- world steps
void InitTracers();
void UpdateTracers();
void InitBitmaps();
void UpdateBitmaps();
void appear_DebrisUpdate();
void appear_CacheModels();
void UpdateStrikeTimers();
void LoadTutorial(const char* argument);
void UpdateTutorial();

// ---------------------------------------------------------------- sprite effects and cockpit shake
// A sprite of a type 1..14 at a world point: replaced by the sprite effects.
// Null: no sprite was placed.
VFX_OA_Ref* SpawnBitmap(int32_t type, int32_t x, int32_t y, int32_t z, Fixed scale, int32_t loops, int32_t randomStart);
// Ends a sprite SpawnBitmap placed; null is ignored.
void RemoveBitmap(VFX_OA_Ref* sprite);

// ---------------------------------------------------------------- strikes and the cockpit's fire zones
void RequestAirStrike(WorldObject* target, int32_t side);
void RequestArtilleryStrike(WorldObject* target, int32_t side);
// The 16 references of a stored priority fire zone 0..9; null when none.
const WorldObject* const* Cockpit_PFZList(int32_t zone);
