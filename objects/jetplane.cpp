#include "objects/jetplane.h"

#include "objects/kindrec.h"

JetSlot JetSlots[kJetSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearJets(), true);
}  // namespace

// Builds the world object and its slot; the jet's components, its clearance
// height and update come with the jet kind's own work.
void CreateJet(IffChunk* c) {
    JetSlot* slot = TakeKindSlot(JetSlots, kMissionJetSlots);
    if (!slot) {
        MissionLog("Too many jetplanes.");
        return;
    }
    ObjectPlacement p = ReadRecordHead(c);
    SkipEntryKey(c);           // appearance
    SkipEntryKey(c);           // movement
    iffReadByte(c);            // jet movement byte
    SkipEntryKey(c);           // weapons
    SkipEntryKey(c);           // damage
    SkipEntryKey(c);           // detection
    p.position.z = 0;          // a jet's record height is not used
    PlaceOnMap(&p);
    QueueKindObject(slot, c, p, KIND_JET);
}

void ClearJets() { FreeKindSlots(JetSlots, kJetSlots); }
