/*
 * Turns a world object into its kind's slot record, checking the kind before the cast. Each
 * accessor works out whether the kind matches and passes the answer to one shared template, which
 * also rejects a null object or slot pointer.
 */
#include "objects/objects.h"

namespace {

template <typename Slot>
Slot* SlotAs(const WorldObject* o, bool kindMatches) {
    if (!o || !kindMatches || !o->kindSlot) return nullptr;
    // Every kind's slot record begins with its KindSlot head.
    return reinterpret_cast<Slot*>(o->kindSlot);
}

}  // namespace

PlayerSlot* PlayerSlotOf(const WorldObject* o) {
    // The argument is evaluated before SlotAs can test for null, so the check on o has to be
    // repeated here.
    return SlotAs<PlayerSlot>(o, o && o->kind == KIND_PLAYER);
}
HeliSlot* HeliSlotOf(const WorldObject* o) {
    return SlotAs<HeliSlot>(o, o && (o->kind == KIND_WINGMAN || o->kind == KIND_HELI));
}
JetSlot* JetSlotOf(const WorldObject* o) {
    return SlotAs<JetSlot>(o, o && o->kind == KIND_JET);
}
InanimateSlot* InanimateSlotOf(const WorldObject* o) {
    return SlotAs<InanimateSlot>(o, o && o->kind == KIND_IGOB);
}
StationarySlot* StationarySlotOf(const WorldObject* o) {
    return SlotAs<StationarySlot>(o, o && o->kind == KIND_SGOB);
}
MobileSlot* MobileSlotOf(const WorldObject* o) {
    return SlotAs<MobileSlot>(o, o && o->kind == KIND_MGOB);
}
MissileSlot* MissileSlotOf(const WorldObject* o) {
    return SlotAs<MissileSlot>(o, o && o->kind == KIND_MISSILE);
}
CountermeasureSlot* CountermeasureSlotOf(const WorldObject* o) {
    return SlotAs<CountermeasureSlot>(o, o && o->kind == KIND_COUNTERMEASURE);
}
