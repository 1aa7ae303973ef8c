#include "objects/player.h"

#include "legos/cockpit/plyrcpit.h"
#include "objects/kindrec.h"

PlayerSlot PlayerSlots[kPlayerSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearPlayer(), true);
}  // namespace

// Builds the world object and its slot; the player's components, its update
// and the loadout substitution come with the player kind's own work.
void CreatePlayer(IffChunk* c) {
    PlayerSlot* slot = TakeKindSlot(PlayerSlots, kPlayerSlots);
    if (!slot) {
        MissionLog("Too many players.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    const FixVector asRead = p.position;
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // movement
    SkipRouteData(c, "PLYR");
    SkipEntryKey(c);           // weapons
    SkipEntryKey(c);           // damage
    SkipEntryKey(c);           // radio
    slot->cockpit = Cockpit_Create(c, p.sequence, "PLYR");
    SkipEntryKey(c);           // detection
    PlaceOnMap(&p);
    p.previousPosition = asRead;
    QueueKindObject(slot, c, p, KIND_PLAYER);
}

void ClearPlayer() { FreeKindSlots(PlayerSlots, kPlayerSlots); }
