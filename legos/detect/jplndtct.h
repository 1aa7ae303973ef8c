// Jet detection.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

// Declares the pool slot and entry points of a jet's ground-target detection: Create fills a slot
// from its record, Update tests or seeks a target on a timer, and Free gives the slot back.
struct WorldObject;

constexpr int kJetDetectionSlots = 5;

struct JetDetection {
    WorldObject* target;
    WorldObject* reference;  // the jet itself
    FixVector referencePosition;
    // Position is called inside this distance, approach inside twice it.
    int32_t callDistance;
    Fixed scanInterval;
    Fixed scanTimer;
    int32_t approachCalled;
    int32_t positionCalled;
    LegoLink link;
};

struct HeliWeaponControl;

void jplndtct_Init();
// Strike data is null for a mission jet.
JetDetection* jplndtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const void* strike,
                              WorldObject* owner);
void jplndtct_Update(JetDetection* slot, HeliWeaponControl* weapons);
void jplndtct_Free(JetDetection* slot);
