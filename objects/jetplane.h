// Jet planes (kind 8).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kJetSlots = 5;
constexpr int kMissionJetSlots = 3;   // the rest are kept for called-in strikes
extern JetSlot JetSlots[kJetSlots];

// A JPLN record at the cursor; "Too many jetplanes." when the mission's
// slots are taken.
void CreateJet(IffChunk* cursor);
ObjectPlacement BuildJet(JetSlot* slot, IffChunk* cursor, int32_t slotNumber);
// A called-in strike's jet from a jetplane.iff record: any of the five slots
// ("Too many jet planes." when all are taken), placed at the given point
// over the ground with the given side. Null when none was made.
WorldObject* CreateStrikeJet(IffChunk* cursor, const void* strike, ObjectPlacement placement, uint8_t side);
ObjectPlacement BuildStrikeJet(JetSlot* slot, IffChunk* cursor, const void* strike, FixVector position,
                               FixAngles orientation, int32_t slotNumber);
void UpdateJet(KindSlot* slot);
void UpdateFallingJet(KindSlot* slot);
void ClearJets();
int KillJet(JetSlot* slot);
