/*
 * Brings world objects into play and takes them out again. The creation functions fill a free
 * record in CreationList. UpdateObjectManager commits each due record to an ObjectList slot, then
 * destroys the objects whose deletion time has come. The occupied slots form a ring through their
 * next fields, which FindObjectById walks. Since an object moves in memory when committed, its
 * kind slot and components are linked again at that moment. A separate packed list holds the kind
 * slots whose update functions RunUpdateList calls.
 */
#include "god/objmgr.h"

#include <cstdio>
#include <cstring>

#include "engine/rendpub.h"
#include "god/camera.h"
#include "god/frameloop.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/jplndtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/chopper.h"
#include "objects/cmeasure.h"
#include "objects/gobject.h"
#include "objects/jetplane.h"
#include "objects/missile.h"
#include "objects/player.h"
#include "objects/wingman.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "render/pnvs.h"
#include "sound/sound.h"
#include "sound/speech.h"

WorldObject ObjectList[kObjectSlots];
WorldObject CreationList[kObjectSlots];
// Entry i is either null or the address of ObjectList[i]; CommitRecord sets it and the deletion
// pass clears it.
WorldObject* LiveObjectTable[kObjectSlots];
// Kept packed: the used entries are 0 to UpdateCount - 1, and each record stores its own position
// in updateIndex.
KindSlot* apUpdate[kUpdateEntries];
WorldObject aMissileObjectList[kWeaponTemplates];

int32_t PendingCount;
int32_t LiveCount;
int32_t ObjectCount;
int32_t UpdateCount;

namespace {

// 300 in 16.16 fixed point, that is 19660800.
constexpr Fixed k300 = 300 << 16;

void ResetRecord(WorldObject* o) {
    std::memset(o, 0, sizeof *o);
    o->side = SIDE_NEUTRAL;
    // The list indices need -1 for "no entry", because the zero fill would leave them naming entry
    // 0.
    o->radarListIndex = -1;
    o->contactListIndex = -1;
    o->trackListIndex = -1;
    o->slotIndex = -1;
}

// The record is not reserved by this call. It stays free until the caller sets its kind, so a
// caller that gives up beforehand has nothing to release.
WorldObject* FirstFreeCreationRecord() {
    for (WorldObject& r : CreationList)
        if (r.kind == KIND_FREE) return &r;
    return nullptr;
}

void HideUntilCommitted(WorldObject* o) {
    AppearanceSlot* a = Object_GetAppearance(o);
    if (a && a->renderObject) RendPub_SetObjectVisible(a->renderObject, 0);
}

// The occupied slot nearest below `slot`, wrapping past slot 0 to the top;
// -1 when no other slot is occupied.
int32_t PreviousOccupied(int32_t slot) {
    for (int32_t k = 1; k < kObjectSlots; ++k) {
        int32_t i = (slot - k + kObjectSlots) % kObjectSlots;
        if (ObjectList[i].kind != KIND_FREE) return i;
    }
    return -1;
}

// Keeps the ring in ascending slot order. With slots 0 and 5 in use (0 to 5 to 0), adding 3 finds
// 0 as its predecessor, so 3 takes over the link to 5 and 0 now points to 3. A lone object points
// to itself.
void LinkIntoRing(int32_t target) {
    int32_t prev = PreviousOccupied(target);
    if (prev < 0) {
        ObjectList[target].next = target;
        return;
    }
    ObjectList[target].next = ObjectList[prev].next;
    ObjectList[prev].next = target;
}

void SetOwner(LegoLink* link, WorldObject* o) {
    link->owner = o;
}

// What the kill view needs of the object, taken before its kill routine
// runs.
struct Wreck {
    const WorldObject* object;
    uint8_t kind;
    FixVector position;
    FixAngles orientation;
    FixVector extents;
};

// The player's kill view set-up when a kill by (or of) the player lets the
// wreck stay in view.
void StartKillView(const Wreck& w) {
    // The object pointer serves only for this comparison; the rest of the view is built from the
    // copied values, as the kill routine has already run.
    const bool followed = View.followed == w.object;
    View.deathPosition = w.position;
    // The camera looks along the wreck's heading, level: the wreck comes to
    // lie level, and a camera taking its falling roll and pitch tilted the
    // ground it lies on.
    View.deathAngles = followed ? View.angles : FixAngles{w.orientation.heading, 0, 0};
    View.deathExtents = w.extents;
    // With DeathCam off, only a wreck the camera was already following gets the view.
    if (!View.DeathCam && !(followed && w.kind != KIND_MISSILE)) return;
    DeathViewEntry(followed, 5);
}

// Moves a due record into its live slot. The target must be free: the structure is copied whole,
// and everything that pointed at the record has to be turned to the new address before the record
// is given up.
void CommitRecord(WorldObject* rec, int32_t target) {
    ObjectList[target] = *rec;
    WorldObject* o = &ObjectList[target];
    if (o->state == STATE_ACTIVE_NEW) o->state = STATE_ACTIVE;
    // The components still point at the pending record after the copy, and that record is about to
    // be reused.
    Object_LinkComponents(o);
    o->slotIndex = target;
    o->next = 0;
    LinkIntoRing(target);
    if (o->kind != KIND_PLAYER && o->kind != KIND_WINGMAN) {
        MissileSlot* m = MissileSlotOf(o);
        // A missile whose weapon has typeNumber 30 stays invisible after it goes live.
        bool hidden = m && m->movement && m->movement->weapon && m->movement->weapon->typeNumber == 30;
        AppearanceSlot* a = Object_GetAppearance(o);
        if (!hidden && a && a->renderObject) RendPub_SetObjectVisible(a->renderObject, 1);
    }
    // A camera set on the object while it was pending must follow it to its live address.
    if (View.followed == rec) View.followed = o;
    if (LiveCount >= kObjectSlots) FatalError(900, nullptr, nullptr);
    // Player and wingman have fixed slots that are not searched for, so a second one arriving
    // while the first is live is caught here.
    if (LiveObjectTable[target] != nullptr) FatalError(901, nullptr, nullptr);
    LiveObjectTable[target] = o;
    ++LiveCount;
    rec->kind = KIND_FREE;
    rec->kindSlot = nullptr;
    rec->state = STATE_DEAD;
    --PendingCount;
    ++ObjectCount;
}

// The search starts at 2 because slots 0 and 1 are kept for the player and the wingman, even while
// they are empty.
int32_t FreeObjectSlot() {
    for (int32_t i = 2; i < kObjectSlots; ++i)
        if (ObjectList[i].kind == KIND_FREE) return i;
    return -1;
}

}  // namespace

void ApplyPlacement(WorldObject* o, const ObjectPlacement& p) {
    o->position = p.position;
    o->previousPosition = p.previousPosition;
    o->orientation = p.orientation;
    for (int i = 0; i < 3; ++i) o->secondary[i] = p.secondary[i];
    o->typeNumber = static_cast<int16_t>(p.typeIndex);
    // Provisional: the creation functions below replace it with the pending count, and
    // CommitRecord with the live slot number.
    o->slotIndex = p.sequence;
}

// Clears the records and the live table only. The counters keep their values, and the update list
// has its own reset in InitUpdateList.
void ResetObjectLists() {
    for (WorldObject& o : ObjectList) ResetRecord(&o);
    for (WorldObject& o : CreationList) ResetRecord(&o);
    for (WorldObject& o : aMissileObjectList) ResetRecord(&o);
    for (WorldObject*& p : LiveObjectTable) p = nullptr;
}

// Also returns 0 when no slot is occupied, so a caller has to check the kind of the slot it gets.
int32_t FirstRingSlot() {
    if (ObjectList[0].kind != KIND_FREE) return 0;
    for (int32_t i = 1; i < kObjectSlots; ++i)
        if (ObjectList[i].kind != KIND_FREE) return i;
    return 0;
}

// Reads the object's fields in the order they are stored, so the reads must not be rearranged.
// Returns null with the cursor unmoved when no record is free, and null with the fields consumed
// when the group is refused.
WorldObject* CreateObjectFromMission(KindSlot* slot, IffChunk* cursor, ObjectPlacement placement,
                                     uint8_t kind) {
    WorldObject* o = FirstFreeCreationRecord();
    if (!o) return nullptr;
    ApplyPlacement(o, placement);
    // The value is dropped; the read only moves the cursor on to the side byte.
    iffReadByte(cursor);
    uint8_t side = iffReadByte(cursor);
    const char* name = iffReadString(cursor);
    char nameCopy[32];
    std::strncpy(nameCopy, name ? name : "", sizeof nameCopy - 1);
    nameCopy[sizeof nameCopy - 1] = '\0';
    Fixed creation = iffReadLong(cursor);
    Fixed deletion = iffReadLong(cursor);
    Fixed activation = iffReadLong(cursor);
    int32_t radius = iffReadLong(cursor);
    int32_t score = iffReadLong(cursor);
    // The full value is stored, but only its low byte is range-checked: 0x11F gives 31 and passes,
    // 0x120 gives 32 and is refused.
    int32_t group = iffReadLong(cursor);
    int32_t valueA = iffReadLong(cursor);
    int32_t finalWaypoint = iffReadLong(cursor);
    int32_t missionId = iffReadLong(cursor);
    int32_t extra = 0;
    // Only this kind has the additional byte in its data. It is signed, so 0xFF becomes -1.
    if (kind == KIND_IGOB) extra = static_cast<int8_t>(iffReadByte(cursor));
    // The low byte indexes 32-entry group counters.
    if ((group & 0xFF) >= 32) {
        std::fprintf(stderr, "Object \"%s\" (ID %d) rejected: group %d out of range.\n", nameCopy, missionId,
                     group);
        // The placement was already written to the record. Its kind was not yet set and
        // PendingCount not yet raised, so clearing it is all the undoing needed.
        ResetRecord(o);
        return nullptr;
    }
    o->kind = kind;
    o->side = side;
    std::memcpy(o->name, nameCopy, sizeof o->name);
    o->creationTime = creation;
    o->deletionTime = deletion;
    o->activationTime = activation;
    o->activationRadius = radius;
    o->scoreValue = score;
    o->group = group;
    o->missionValueA = valueA;
    o->atFinalWaypoint = finalWaypoint;
    o->missionId = missionId;
    o->inanimateExtra = extra;
    o->value300 = k300;
    o->zeroValue = 0;
    o->quietRemoval = 0;
    o->radarListIndex = o->contactListIndex = o->trackListIndex = -1;
    o->kindSlot = slot;
    Object_LinkComponents(o);
    o->slotIndex = PendingCount;
    // An object with neither an activation time nor an activation radius starts active; either one
    // makes it start dormant.
    o->state = (activation == kNoTime && radius == -1) ? STATE_ACTIVE_NEW : STATE_DORMANT;
    HideUntilCommitted(o);
    ++PendingCount;
    return o;
}

// Makes a pending copy of a filled record. The copy shares the record's kind slot, and linking
// turns that slot over to the copy. Unlike the mission path, running out of records is a fatal
// error here.
WorldObject* CreateObjectFromRecord(const WorldObject* record, ObjectPlacement placement) {
    WorldObject* o = FirstFreeCreationRecord();
    if (!o) FatalError(902, nullptr, nullptr);
    *o = *record;
    // Must follow the copy, or the record's old position and orientation would overwrite the new
    // placement.
    ApplyPlacement(o, placement);
    Object_LinkComponents(o);
    o->slotIndex = PendingCount;
    // Otherwise the copy keeps whatever state the record had.
    if (o->activationTime == kNoTime && o->activationRadius == -1) o->state = STATE_ACTIVE_NEW;
    ++PendingCount;
    return o;
}

WorldObject* CreateCountermeasureRecord(KindSlot* slot, ObjectPlacement placement, int flare) {
    WorldObject* o = FirstFreeCreationRecord();
    if (!o) FatalError(902, nullptr, nullptr);
    ResetRecord(o);
    ApplyPlacement(o, placement);
    o->kind = KIND_COUNTERMEASURE;
    o->side = SIDE_NEUTRAL;
    o->creationTime = 0;
    // No end is scheduled, so the object stays until DeleteObject gives it a deletion time.
    o->deletionTime = kNoTime;
    o->activationTime = kNoTime;
    o->activationRadius = -1;
    o->value300 = k300;
    o->state = STATE_ACTIVE_NEW;
    std::strcpy(o->name, flare ? "flare" : "chaff");
    o->kindSlot = slot;
    Object_LinkComponents(o);
    o->slotIndex = PendingCount;
    ++PendingCount;
    return o;
}

void UpdateObjectManager() {
    // Taken once, because CommitRecord lowers PendingCount during the loop. Records not yet due do
    // not lower n, so the scan carries on past them.
    int32_t n = PendingCount;
    for (int32_t i = 0; i < kObjectSlots && n > 0; ++i) {
        WorldObject* rec = &CreationList[i];
        if (rec->kind == KIND_FREE || rec->creationTime > GameTime) continue;
        int32_t target;
        if (rec->kind == KIND_PLAYER || rec->kind == KIND_WINGMAN)
            target = rec->kind == KIND_PLAYER ? 0 : 1;
        else
            target = FreeObjectSlot();
        // A record without a free slot waits for the next frame.
        if (target >= 0) CommitRecord(rec, target);
        --n;
    }

    for (int32_t i = 0; i < kObjectSlots; ++i) {
        WorldObject* o = LiveObjectTable[i];
        if (!o || o->kind == KIND_FREE) continue;
        if (o->deletionTime == kNoTime || o->deletionTime > GameTime) continue;
        // A nonzero result means the object is not finished yet. Its deletion time stays in the
        // past, so the kill routine is called again on the next pass.
        if (DestroyObject(o) != 0) continue;
        // Closes the ring around the slot. With 0 to 3 to 5 to 0, deleting 3 makes 0 point to 5.
        // This has to happen before next is cleared.
        int32_t prev = PreviousOccupied(i);
        if (prev >= 0 && prev != i) ObjectList[prev].next = o->next;
        o->kind = KIND_FREE;
        o->kindSlot = nullptr;
        o->next = 0;
        LiveObjectTable[i] = nullptr;
        --ObjectCount;
        --LiveCount;
    }
}

// Only schedules the removal; UpdateObjectManager carries it out. The match is by kind slot, not
// by address, so a different record sharing the slot still finds the live object. Nothing happens
// if no live object holds that slot.
void DeleteObject(WorldObject* object) {
    if (!object) return;
    for (WorldObject* o : LiveObjectTable) {
        if (o && o->kindSlot == object->kindSlot) {
            o->deletionTime = GameTime;
            return;
        }
    }
}

// Runs the kill routine for the object's kind and returns 0 when the slot may be freed. Kinds
// whose routine gives no result count as finished at once.
int DestroyObject(WorldObject* o) {
    if (!o) return 0;
    const Wreck wreck{o, o->kind, o->position, o->orientation, Object_GetExtents(o)};
    int killerKind = 0;
    int result = 0;
    bool killView = true;
    switch (o->kind) {
    case KIND_PLAYER:
        // The player's own death counts as a kill by the player, so that it can start the kill
        // view too.
        killerKind = KIND_PLAYER;
        result = KillPlayer(PlayerSlotOf(o));
        break;
    case KIND_WINGMAN:
    case KIND_HELI:
    case KIND_JET:
    case KIND_IGOB:
    case KIND_SGOB:
    case KIND_MGOB: {
        WorldObject* killer = Object_GetKiller(o);
        killerKind = killer ? killer->kind : 0;
        if (o->kind == KIND_WINGMAN) result = KillWingman(HeliSlotOf(o));
        else if (o->kind == KIND_HELI) result = KillHelicopter(HeliSlotOf(o));
        else if (o->kind == KIND_JET) result = KillJet(JetSlotOf(o));
        else if (o->kind == KIND_IGOB) KillInanimateObject(InanimateSlotOf(o));
        else if (o->kind == KIND_SGOB) KillStationaryObject(StationarySlotOf(o));
        else KillMobileObject(MobileSlotOf(o));
        break;
    }
    case KIND_MISSILE:
        result = KillMissile(MissileSlotOf(o));
        break;
    case KIND_COUNTERMEASURE:
        KillCountermeasure(CountermeasureSlotOf(o));
        killView = false;
        break;
    default:
        killView = false;
        break;
    }
    // Waits for a zero result, so a kill that takes several passes starts the view only on the
    // last.
    if (killView && killerKind == KIND_PLAYER && result == 0) StartKillView(wreck);
    return result;
}

namespace {

// Points a kind slot and the components it holds at their world object.
// Radios keep no record, so there is nothing of theirs to point.
template <typename Slot>
void LinkSlot(Slot* s, WorldObject* o) {
    s->object = o;
    const auto own = [o](auto* component) {
        if (component) SetOwner(&component->link, o);
    };
    // Each test is settled at compile time, so one template serves slots with different sets of
    // components. A new component type needs its own line here, or its owner is never updated.
    if constexpr (requires { s->appearance; }) own(s->appearance);
    if constexpr (requires { s->movement; }) own(s->movement);
    if constexpr (requires { s->weapons; }) own(s->weapons);
    if constexpr (requires { s->damage; }) own(s->damage);
    if constexpr (requires { s->cockpit; }) own(s->cockpit);
    if constexpr (requires { s->detection; }) own(s->detection);
}

}  // namespace

// Needs kind and kindSlot set first, since the kind decides how the slot is read. It must run
// again whenever the object's record moves.
void Object_LinkComponents(WorldObject* o) {
    if (!o || !o->kindSlot) return;
    switch (o->kind) {
    case KIND_PLAYER:
        LinkSlot(PlayerSlotOf(o), o);
        break;
    case KIND_WINGMAN:
    case KIND_HELI:
        LinkSlot(HeliSlotOf(o), o);
        break;
    case KIND_IGOB:
        LinkSlot(InanimateSlotOf(o), o);
        break;
    case KIND_SGOB:
        LinkSlot(StationarySlotOf(o), o);
        break;
    case KIND_MGOB:
        LinkSlot(MobileSlotOf(o), o);
        break;
    case KIND_MISSILE:
        LinkSlot(MissileSlotOf(o), o);
        break;
    case KIND_JET:
        LinkSlot(JetSlotOf(o), o);
        break;
    case KIND_COUNTERMEASURE: {
        CountermeasureSlot* s = CountermeasureSlotOf(o);
        s->object = o;
        // Countermeasure movement holds its owner directly, without the link member that LinkSlot
        // expects.
        if (s->movement) s->movement->owner = o;
        break;
    }
    default:
        break;
    }
}

// As the list is packed, the first null entry is the one just past the last record. When the list
// is full, the record is left unregistered.
void AddUpdateRecord(KindSlot* record, UpdateFn fn) {
    if (!record) return;
    for (int32_t i = 0; i < kUpdateEntries; ++i) {
        if (apUpdate[i] == nullptr) {
            apUpdate[i] = record;
            record->updateIndex = i;
            record->update = fn;
            ++UpdateCount;
            return;
        }
    }
}

void RemoveUpdateRecord(int32_t index) {
    if (index < 0 || index >= kUpdateEntries || UpdateCount <= 0 || apUpdate[index] == nullptr) return;
    --UpdateCount;
    KindSlot* removed = apUpdate[index];
    removed->updateIndex = -1;
    removed->update = nullptr;
    if (index == UpdateCount) {
        apUpdate[index] = nullptr;
        return;
    }
    // The last record fills the gap, so removal does not keep the order. With four records,
    // removing index 1 moves the one at 3 to 1 and corrects its updateIndex.
    apUpdate[index] = apUpdate[UpdateCount];
    apUpdate[index]->updateIndex = index;
    apUpdate[UpdateCount] = nullptr;
}

void RunUpdateList() {
    // UpdateCount is read again on each turn, so a record added by an update function still runs
    // in the same pass.
    for (int32_t i = 0; i < UpdateCount; ++i) {
        KindSlot* r = apUpdate[i];
        if (r && r->update) r->update(r);
    }
}

void InitUpdateList() {
    for (KindSlot*& p : apUpdate) p = nullptr;
    UpdateCount = 0;
}

// Searches live objects first, then pending ones. A pointer to a pending record must not be kept,
// as the object moves when it is committed.
WorldObject* FindObjectById(int32_t missionId) {
    int32_t i = FirstRingSlot();
    // Limiting the steps to ObjectCount ends the walk after one trip round the ring, and at once
    // when no object is live.
    for (int32_t step = 0; step < ObjectCount; ++step) {
        WorldObject* o = &ObjectList[i];
        if (o->kind != KIND_FREE && o->missionId == missionId) return o;
        i = o->next;
        if (i < 0 || i >= kObjectSlots) break;
    }
    for (WorldObject& r : CreationList)
        if (r.missionId == missionId) return &r;
    return nullptr;
}

// Returns the object's kind, or 0 for null. The position is left untouched for a null or free
// object, so callers need a value of their own there.
uint8_t ObjectSoundSource(const WorldObject* object, int32_t position[3]) {
    if (!object) return 0;
    if (object->kind != KIND_FREE) {
        position[0] = object->position.x;
        position[1] = object->position.y;
        position[2] = object->position.z;
    }
    return object->kind;
}
