// The damage a missile or rocket carries: whatever hits it in flight, a
// burst or any object but another missile, removes it.
#include "legos/damage/damg.h"

#include "god/objmgr.h"
#include "god/tracer.h"
#include "objects/objects.h"

WeaponDamage aWeaponDamage[kWeaponDamageSlots];

void weapdamg_Init() { LegoClearPool(aWeaponDamage); }

WeaponDamage* weapdamg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              WorldObject* owner) {
    const LegoKey key = LegoReadKey(record);
    WeaponDamage* slot = LegoTakeSlot(aWeaponDamage, owner, weapdamg_Update);
    // When no slot is free, nothing is loaded and the caller gets null.
    if (!slot) return nullptr;
    weapdamg_Load(form, slot, key, kindTag, recordNumber);
    return slot;
}

void weapdamg_Load(const IffForm* form, WeaponDamage* slot, LegoKey key, const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "weapdamg", key, kindTag, recordNumber);
    // Fields are set one by one, so the link to the owner made in weapdamg_Create survives the
    // load.
    slot->hitBy = nullptr;
    slot->pendingHit = nullptr;
    slot->radius = iffReadLong(c);
    for (int32_t& e : slot->halfExtents) e = iffReadLong(c);
    // Not read from the entry: the origin is taken to lie at half the box's height.
    slot->originHeight = slot->halfExtents[2];
    LegoCloseEntry(&entry);
}

void weapdamg_Update(void* p) {
    WeaponDamage* d = static_cast<WeaponDamage*>(p);
    if (!d) return;
    WorldObject* owner = d->link.owner;
    if (!owner) return;
    if (const void* hit = d->pendingHit) {
        d->pendingHit = nullptr;
        DeleteObject(owner);
        // The mark is not a TracerRecord, so it must be ruled out before the cast; only a burst
        // with a weapon type is ended.
        if (hit != PendingHitMark()) {
            TracerRecord* burst = static_cast<TracerRecord*>(const_cast<void*>(hit));
            if (burst->weaponType) EndTracer(burst);
        }
    }
    if (d->hitBy && d->hitBy->kind != KIND_MISSILE) {
        d->hitBy = nullptr;
        DeleteObject(owner);
    }
}

void weapdamg_Free(WeaponDamage* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    // With the owner cleared, a later weapdamg_Update on this slot returns before touching an
    // object.
    slot->link.owner = nullptr;
}
