// Loading a mission's objects: the chunk walk that hands each object record
// to its kind, the mission's own waypoints, the second object file and the
// start state of the mission.
#pragma once

#include <cstdint>

#include "platform/iffpc.h"

// HELI, JPLN, MGOB, SGOB and IGOB records are created only below this many
// pending creations.
constexpr int32_t kMissionPendingLimit = 350;

// terrain.ini [CacheFile] CurrentCacheFile, for the recording's header.
extern char MissionCacheFile[62];
// The models of the player and the wingman: 1 KSTN, 0 VOVE.
extern int32_t PlayerFliesKestrin;
extern int32_t WingmanFliesKestrin;

void LoadMissionObjects();

// One object chunk at the cursor, dispatched by its ID; other IDs are ignored.
void DispatchObjectChunk(IffChunk* cursor);
// The IMSN chunk at the cursor into the control block's mission waypoints:
// a string and seven words passed over, then up to 16 waypoint records (a
// type byte, 255 ending the list; x, y, z; a name; a value). Entries after
// the list hold kind -1.
void ReadMissionWaypoints(IffChunk* cursor);
// The objects of the second object file (IGOB chunks only).
void LoadSecondObjectFile(const char* name);
// The player's route from the control block's waypoints (when the player has
// a movement component): points up to the first kind -1, then (-1, -1, -1).
void SetPlayerRouteFromMission();

// After a rearm (and from the options screen): the player's stations and
// model rebuilt for its loadout number, the selected station kept, the model
// shown only in the outside views.
void ReloadPlayerWeapons();
// The same for the wingman (when there is one), whose turn, commanded target
// and target are cleared.
void ReloadWingmanWeapons();
