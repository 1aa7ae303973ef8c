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
// Empties the list (the player's detection does it at start-up).
void nplydtct_ClearWingmanList();

// The player's request that the wingman hand over its target; its detection
// answers it on its next update and clears it.
extern int32_t WingmanHandOffRequest;

// The wingman's contact list of ground targets offered by the player.
void nplydtct_ClearContacts(WorldObject* o);
// 1 when an enemy ground object lay beyond the wingman's reach, else 2 when a
// non-enemy one was offered, else 0.
int32_t nplydtct_SetContacts(WorldObject* o, const WorldObject* const* references);
int32_t nplydtct_HasContacts(const WorldObject* o);
WorldObject* nplydtct_SelectedContact(const WorldObject* o);
void nplydtct_DropSelected(WorldObject* o);
void nplydtct_Reselect(WorldObject* o);

struct IffForm;

void nplydtct_Init();
HeliDetection* nplydtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                     WorldObject* owner);
void nplydtct_Update(HeliDetection* slot);
void nplydtct_Free(HeliDetection* slot);
