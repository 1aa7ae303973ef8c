// What every kind's builder shares: the record head, the placement on the
// map, the slot-table pattern of the mission kinds, and the falling
// aircraft's smoke and ground contact.
#pragma once

#include <cstdint>

#include "objects/objects.h"
#include "platform/iffpc.h"

// The head: type byte, position, orientation (16.16 degrees). The placement
// holds the values as read; every other field is zero.
ObjectPlacement ReadRecordHead(IffChunk* cursor);
// x and y into [far clip, world size - far clip]; z -1 is the ground, and z
// is taken as a height above the ground there, raised by `lift`. The
// previous position becomes the final one.
void PlaceOnMap(ObjectPlacement* placement, int32_t lift);
// Angles added component by component.
FixAngles AddAngles(FixAngles a, FixAngles b);
// `rate` degrees per second over this frame, as an Angle step.
Angle FrameTurn(int32_t degreesPerSecond);
// A falling aircraft's fire and smoke: two draws, and three more for each
// sprite made.
void FallingSprites(const WorldObject* o);
// A falling aircraft that has reached the ground levels out and is down
// (`mode` := 3).
void FallingGroundContact(WorldObject* o, uint8_t* mode);

#include "god/mission.h"
#include "god/objmgr.h"

// The first free slot of the first `usable` slots (index -1), taken; null
// when all are in use.
template <typename Slot>
Slot* TakeKindSlot(Slot* table, int usable) {
    for (int i = 0; i < usable; ++i) {
        if (table[i].slotIndex == -1) {
            table[i] = Slot{};
            table[i].head.updateIndex = -1;
            table[i].slotIndex = i;
            return &table[i];
        }
    }
    return nullptr;
}

template <typename Slot>
void FreeKindSlots(Slot* table, int count) {
    for (int i = 0; i < count; ++i) {
        table[i] = Slot{};
        table[i].head.updateIndex = -1;
        table[i].slotIndex = -1;
    }
}

// A slot whose object is gone: out of the update list, every field cleared.
template <typename Slot>
void ReleaseKindSlot(Slot* slot) {
    if (slot->head.updateIndex >= 0) RemoveUpdateRecord(slot->head.updateIndex);
    FreeKindSlots(slot, 1);
}
