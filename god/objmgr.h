// The object manager: the object list, the creation queue and its commit,
// deletions, and the update list.
#pragma once

#include <cstdint>

#include "objects/objects.h"

struct IffChunk;

constexpr int kObjectSlots = 400;
constexpr int kUpdateEntries = 400;
constexpr int kWeaponTemplates = 37;

// Slot 0 the player, slot 1 the wingman, 2..399 all others.
extern WorldObject ObjectList[kObjectSlots];
extern WorldObject CreationList[kObjectSlots];   // free while kind is 0
extern WorldObject* LiveObjectTable[kObjectSlots];
extern KindSlot* apUpdate[kUpdateEntries];
extern WorldObject aMissileObjectList[kWeaponTemplates];

extern int32_t PendingCount;
extern int32_t LiveCount;
extern int32_t ObjectCount;
extern int32_t UpdateCount;

// Commits due creations and destroys objects whose deletion time has come.
void UpdateObjectManager();

// Places a record: position, previous position, orientation, the secondary
// words, the type number and the placement's sequence as its slot index.
void ApplyPlacement(WorldObject* o, const ObjectPlacement& p);

// Queues an object read from its mission record. Returns the creation record,
// or null when the creation list is full or the record was rejected (so the
// builder can release what it took).
WorldObject* CreateObjectFromMission(KindSlot* slot, IffChunk* cursor, ObjectPlacement placement,
                                     uint8_t kind);
// Queues a copy of a template record. A full creation list is fatal 902.
WorldObject* CreateObjectFromRecord(const WorldObject* record, ObjectPlacement placement);
// Queues a kind-9 record, "flare" when flare is non-zero, else "chaff".
// A full creation list is fatal 902.
WorldObject* CreateCountermeasureRecord(KindSlot* slot, ObjectPlacement placement, int flare);

void DeleteObject(WorldObject* object);
// Runs the kind's kill routine and the kill view; 0 lets the object go.
int DestroyObject(WorldObject* object);
void Object_LinkComponents(WorldObject* object);

void AddUpdateRecord(KindSlot* record, UpdateFn fn);
void RemoveUpdateRecord(int32_t index);
void RunUpdateList();
void InitUpdateList();

void ResetObjectLists();
WorldObject* FindObjectById(int32_t missionId);

// The sound layer's question about a source object: its kind byte, and its
// position while the kind is not 0 (SoundObjectLocate).
uint8_t ObjectSoundSource(const WorldObject* object, int32_t position[3]);

// The first slot of the ring walk: slot 0, or the lowest occupied slot when
// slot 0 is empty.
int32_t FirstRingSlot();
