// Ground objects: inanimate (kind 4), stationary (kind 5) and mobile (kind 6).
#pragma once

#include "objects/objects.h"
#include "platform/iffpc.h"

constexpr int kInanimateSlots = 156;
constexpr int kStationarySlots = 134;
constexpr int kMobileSlots = 153;
extern InanimateSlot InanimateSlots[kInanimateSlots];
extern StationarySlot StationarySlots[kStationarySlots];
extern MobileSlot MobileSlots[kMobileSlots];

// An IGOB, SGOB or MGOB record at the cursor; a full table is logged
// ("Too many inanimate ground objects." and the like) and the record skipped.
void CreateInanimateObject(IffChunk* cursor);
void CreateStationaryObject(IffChunk* cursor);
void CreateMobileObject(IffChunk* cursor);
ObjectPlacement BuildInanimateObject(InanimateSlot* slot, IffChunk* cursor, int32_t slotNumber);
ObjectPlacement BuildStationaryObject(StationarySlot* slot, IffChunk* cursor, int32_t slotNumber);
ObjectPlacement BuildMobileObject(MobileSlot* slot, IffChunk* cursor, int32_t slotNumber);
void UpdateInanimateObject(KindSlot* slot);
void UpdateStationaryObject(KindSlot* slot);
void UpdateMobileObject(KindSlot* slot);
void ClearInanimateObjects();
void ClearStationaryObjects();
void ClearMobileObjects();

// These always end with the object destroyed.
int KillInanimateObject(InanimateSlot* slot);
int KillStationaryObject(StationarySlot* slot);
int KillMobileObject(MobileSlot* slot);
