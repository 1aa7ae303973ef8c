// Detection of the wingman and the AI helicopters.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

constexpr int kHeliDetectionSlots = 21;

struct HeliDetection {
    WorldObject* target;
    int32_t selectedContact;  // into the wingman's contact list, -1 none
    int32_t contactCount;
    int32_t mastHeight;
    int32_t visualRange, radarRange, radarMinRange;
    Angle visualHalfField, radarHalfField;
    int32_t hasRadar;
    Fixed scanInterval;  // 0 never scans
    LegoLink link;
};

// The wingman's contact list of ground targets.
extern WorldObject* WingmanContacts[16];

struct IffForm;

void nplydtct_Init();
HeliDetection* nplydtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                     WorldObject* owner);
void nplydtct_Update(HeliDetection* slot);
void nplydtct_Free(HeliDetection* slot);
