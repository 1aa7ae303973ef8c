#include "objects/wingman.h"

#include "objects/kindrec.h"

HeliSlot WingmanSlots[kWingmanSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearWingman(), true);
}  // namespace

// Builds the world object and its slot; the wingman's components and update
// come with the wingman kind's own work.
void CreateWingman(IffChunk* c) {
    HeliSlot* slot = TakeKindSlot(WingmanSlots, kWingmanSlots);
    if (!slot) {
        MissionLog("Too many wingmen.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // movement
    SkipRouteData(c, "WMAN");
    SkipEntryKey(c);           // weapons
    SkipEntryKey(c);           // damage
    SkipEntryKey(c);           // radio
    SkipEntryKey(c);           // detection
    PlaceOnMap(&p);
    QueueKindObject(slot, c, p, KIND_WINGMAN);
}

void ClearWingman() { FreeKindSlots(WingmanSlots, kWingmanSlots); }
