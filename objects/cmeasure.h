// Countermeasures (kind 9): chaff and flares.
#pragma once

#include "objects/objects.h"

constexpr int kCountermeasureKindSlots = 25;
extern CountermeasureSlot CountermeasureSlots[kCountermeasureKindSlots];

// Drops chaff (kind 0) or a flare (any other kind) from `dropper`, at
// `offset` in its body frame, ejected by pattern 0..5. The slot number, or -1
// when all 25 are in use ("Too many countermeasures.").
int32_t CreateCountermeasure(WorldObject* dropper, uint8_t kind, FixVector offset, int32_t pattern);
void UpdateCountermeasure(KindSlot* slot);
// Frees the slot; the world object is the object manager's.
int KillCountermeasure(CountermeasureSlot* slot);
void ClearCountermeasures();
