#include "objects/gobject.h"

#include "objects/kindrec.h"

InanimateSlot InanimateSlots[kInanimateSlots];
StationarySlot StationarySlots[kStationarySlots];
MobileSlot MobileSlots[kMobileSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearInanimateObjects(), ClearStationaryObjects(), ClearMobileObjects(), true);
}  // namespace

// The three builders make the world object and its slot; the components and
// updates come with the ground kinds' own work.
void CreateInanimateObject(IffChunk* c) {
    InanimateSlot* slot = TakeKindSlot(InanimateSlots, kInanimateSlots);
    if (!slot) {
        MissionLog("Too many inanimate ground objects.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // damage
    PlaceOnMap(&p);
    QueueKindObject(slot, c, p, KIND_IGOB);
}

void CreateStationaryObject(IffChunk* c) {
    StationarySlot* slot = TakeKindSlot(StationarySlots, kStationarySlots);
    if (!slot) {
        MissionLog("Too many stationary ground objects.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // movement
    iffReadByte(c);
    iffReadLong(c);
    SkipEntryKey(c);           // weapons
    SkipEntryKey(c);           // damage
    SkipEntryKey(c);           // radio
    SkipEntryKey(c);           // detection
    PlaceOnMap(&p);
    QueueKindObject(slot, c, p, KIND_SGOB);
}

void CreateMobileObject(IffChunk* c) {
    MobileSlot* slot = TakeKindSlot(MobileSlots, kMobileSlots);
    if (!slot) {
        MissionLog("Too many mobile ground objects.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // movement
    SkipRouteData(c, "MGOB");
    SkipEntryKey(c);           // weapons
    SkipEntryKey(c);           // damage
    SkipEntryKey(c);           // radio
    SkipEntryKey(c);           // detection
    PlaceOnMap(&p);
    QueueKindObject(slot, c, p, KIND_MGOB);
}

void ClearInanimateObjects() { FreeKindSlots(InanimateSlots, kInanimateSlots); }
void ClearStationaryObjects() { FreeKindSlots(StationarySlots, kStationarySlots); }
void ClearMobileObjects() { FreeKindSlots(MobileSlots, kMobileSlots); }
