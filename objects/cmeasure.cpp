/*
 * Drops countermeasures into the world and moves them. CreateCountermeasure takes a slot, works
 * out the release point from the dropper's attitude and registers the updater, which then runs the
 * movement component until KillCountermeasure frees it and gives the slot back.
 */
#include "objects/cmeasure.h"

#include "legos/mcontrol/cmsrmcon.h"
#include "objects/kindrec.h"

CountermeasureSlot CountermeasureSlots[kCountermeasureKindSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearCountermeasures(), true);
}  // namespace

int32_t CreateCountermeasure(WorldObject* dropper, uint8_t kind, FixVector offset, int32_t pattern) {
    // A null dropper takes no slot and ends in the same message and -1 as a full table.
    CountermeasureSlot* slot = dropper ? TakeKindSlot(CountermeasureSlots, kCountermeasureKindSlots) : nullptr;
    if (!slot) {
        MissionLog("Too many countermeasures.");
        return -1;
    }
    ObjectPlacement p{};
    p.typeIndex = kind;
    p.orientation = dropper->orientation;
    const FixVector d = VecBodyToWorld(offset, dropper->orientation);
    p.position = FixVector{dropper->position.x + d.x, dropper->position.y + d.y, dropper->position.z + d.z};
    // Equal positions mean the new object starts with no apparent travel from an earlier place.
    p.previousPosition = p.position;
    AddUpdateRecord(&slot->head, UpdateCountermeasure);
    slot->movement = cmsrmcon_Create(slot->slotIndex, dropper, &slot->object, &p, pattern);
    // The record gets only zero or non-zero, while p.typeIndex keeps the exact kind.
    CreateCountermeasureRecord(&slot->head, p, kind != 0);
    return slot->slotIndex;
}

void UpdateCountermeasure(KindSlot* k) {
    CountermeasureSlot* s = reinterpret_cast<CountermeasureSlot*>(k);
    if (s->movement) cmsrmcon_Update(s->movement);
}

int KillCountermeasure(CountermeasureSlot* s) {
    cmsrmcon_Free(s->movement);
    ReleaseKindSlot(s);
    return 0;
}

void ClearCountermeasures() { FreeKindSlots(CountermeasureSlots, kCountermeasureKindSlots); }
