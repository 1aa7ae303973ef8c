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

extern HeliDetection aHeliDetection[kHeliDetectionSlots];
// Each slot's next look (game time).
extern Fixed HeliNextScan[kHeliDetectionSlots];

// The wingman's contact list of ground targets.
constexpr int kWingmanContacts = 16;
extern WorldObject* WingmanContacts[kWingmanContacts];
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
// The contact with the smallest weighted distance among the live ones.
void nplydtct_Reselect(WorldObject* o);

// A hit helicopter looks around at once.
void nplydtct_ScanNow(WorldObject* o);
// 1 for the player and the wingman, and for a helicopter that looks at all.
int32_t nplydtct_CanDetect(const WorldObject* o);
// The factor (16.16) by which a target's distance is weighed: fliers 1.2,
// radars 1.0, other ground objects 2.0, 1.8 or 1.6 by their armour.
Fixed nplydtct_Weight(const WorldObject* o);

struct IffForm;

void nplydtct_Init();
HeliDetection* nplydtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                               WorldObject* owner);
void nplydtct_Load(HeliDetection* slot, const IffForm* form, LegoKey key, const char* kindTag, int32_t recordNumber);
void nplydtct_Update(HeliDetection* slot);
void nplydtct_Free(HeliDetection* slot);
// The looks of one scan: by radar (the closest target; a friendly
// helicopter's contacts go to the player's radar list), by eye (the
// smallest weighted distance) and the check that the target is still seen.
void nplydtct_RadarLook(HeliDetection* slot);
void nplydtct_VisualLook(HeliDetection* slot);
void nplydtct_KeepTarget(HeliDetection* slot);
