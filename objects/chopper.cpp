#include "objects/chopper.h"

#include "objects/kindrec.h"

HeliSlot HelicopterSlots[kHelicopterSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearHelicopters(), true);
}  // namespace

// Builds the world object and its slot; the helicopter's components and
// update come with the helicopter kind's own work.
void CreateHelicopter(IffChunk* c) {
    HeliSlot* slot = TakeKindSlot(HelicopterSlots, kHelicopterSlots);
    if (!slot) {
        MissionLog("Too many helicopters.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // movement
    SkipRouteData(c, "HELI");
    SkipEntryKey(c);           // weapons
    SkipEntryKey(c);           // damage
    SkipEntryKey(c);           // radio
    SkipEntryKey(c);           // detection
    PlaceOnMap(&p);
    QueueKindObject(slot, c, p, KIND_HELI);
}

void ClearHelicopters() { FreeKindSlots(HelicopterSlots, kHelicopterSlots); }
