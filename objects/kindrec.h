// What every kind's builder reads of its mission record before the kind's
// components: the head, the component keys and the movement mission data;
// and the slot-table pattern of the mission kinds.
#pragma once

#include <cstdint>

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kMissionRoutePoints = 16;

// The head: type byte, position, orientation (16.16 degrees). The placement
// holds the values as read; every other field is zero.
ObjectPlacement ReadRecordHead(IffChunk* cursor);
// A component's entry key (at most 4 characters), passed over.
void SkipEntryKey(IffChunk* cursor);
// The helicopters' and mobile ground objects' movement mission data: a byte,
// two ints, a waypoint count and the waypoints. A count below 0 is taken as
// none and waypoints beyond 16 are passed over, each with a log line.
void SkipRouteData(IffChunk* cursor, const char* tag);
// x and y into [far clip, world size - far clip]; z -1 is the ground, and z
// is taken as a height above the ground there.
void PlaceOnMap(ObjectPlacement* placement);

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

// Queues the object whose record tail stands at the cursor; a record the
// object manager rejects gives its slot back.
template <typename Slot>
WorldObject* QueueKindObject(Slot* slot, IffChunk* cursor, ObjectPlacement placement, uint8_t kind) {
    WorldObject* o = CreateObjectFromMission(&slot->head, cursor, placement, kind);
    if (!o) FreeKindSlots(slot, 1);
    return o;
}
