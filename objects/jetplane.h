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
void ClearJets();
int KillJet(JetSlot* slot);
