/*
 * Creates, updates and destroys the three kinds of ground object: inanimate, stationary and
 * mobile. The kinds share one life cycle through the Create and Destroy templates; each supplies
 * its own slot table, Build function and FreeComponents overload. Build reads the mission record,
 * registers the kind's updater and makes the components, then Create registers the world object.
 * From then on the updater runs the components while the object is STATE_ACTIVE, until a Kill
 * function tears the slot down.
 */
#include "objects/gobject.h"

#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/detect/gobjdtct.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/radio/rdio.h"
#include "legos/wcontrol/gobjwcon.h"
#include "objects/kindrec.h"

// The tables stand above g_slotsFree because globals in one file are initialised in order of
// definition, and the clearing calls must find the tables already constructed.
InanimateSlot InanimateSlots[kInanimateSlots];
StationarySlot StationarySlots[kStationarySlots];
MobileSlot MobileSlots[kMobileSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearInanimateObjects(), ClearStationaryObjects(), ClearMobileObjects(), true);

// The overloads differ by slot type so that the templates below pick the right set of components
// at compile time. A component added to a Build function needs its release in the matching
// overload.
void FreeComponents(InanimateSlot* s) {
    appear_Destroy(s->appearance);
    damg_Free(s->damage);
}
void FreeComponents(StationarySlot* s) {
    appear_Destroy(s->appearance);
    sgobmcon_Free(s->movement);
    gobjwcon_Free(s->weapons);
    damg_Free(s->damage);
    gobjdtct_Free(s->detection);
}
void FreeComponents(MobileSlot* s) {
    appear_Destroy(s->appearance);
    mgobmcon_Free(s->movement);
    gobjwcon_Free(s->weapons);
    damg_Free(s->damage);
    gobjdtct_Free(s->detection);
}

// The ground objects stand on the terrain with its slope under them; the
// record's pitch and roll do not count.
void RestOnGround(ObjectPlacement* p) {
    // The heading goes in because the same slope gives a different pitch and roll for each
    // direction the object faces: pointing uphill it pitches, standing across the slope it rolls.
    // The heading itself is left as the record gave it.
    FixAngles ground{};
    GroundAttitude(p->position.x, p->position.y, p->orientation.heading, &ground);
    p->orientation.pitch = ground.pitch;
    p->orientation.roll = ground.roll;
}

// The object is marked dead and the components are freed while the slot still holds their
// pointers; releasing the slot comes last, as it may then be taken again.
template <typename Slot>
void Destroy(Slot* s) {
    if (s->object) s->object->state = STATE_DEAD;
    FreeComponents(s);
    ReleaseKindSlot(s);
}

// Takes a free slot, lets build fill it from the record, then registers the world object. If
// registration fails, the components are freed before the slot goes back, so a refused record does
// not use up a place in the table.
template <typename Slot, typename Build>
void Create(Slot* table, int count, const char* full, IffChunk* c, uint8_t kind, Build build) {
    Slot* slot = TakeKindSlot(table, count);
    if (!slot) {
        // The text goes through "%s" so that it is never read as a format string itself.
        MissionLog("%s", full);
        return;
    }
    ObjectPlacement p = build(slot, c, slot->slotIndex);
    if (!CreateObjectFromMission(&slot->head, c, p, kind)) {
        FreeComponents(slot);
        ReleaseKindSlot(slot);
        return;
    }
    // The model stands at its place before the first frame.
    appear_Update(slot->appearance);
}
}  // namespace

// Keeps the record's own pitch and roll, unlike the other two kinds, which take theirs from the
// terrain.
ObjectPlacement BuildInanimateObject(InanimateSlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    AddUpdateRecord(&slot->head, UpdateInanimateObject);
    slot->appearance = appear_Create(c, n, "IGOB", LegoPreloadedForm(LEGO_FORM_APPR), &p, nullptr);
    slot->damage = damg_Create(c, n, "IGOB", LegoPreloadedForm(LEGO_FORM_DAMG), nullptr);
    PlaceOnMap(&p, 0);
    // The model was made from p before PlaceOnMap worked on it, so it is placed again with the
    // final values; this kind's updater does not touch the appearance.
    appear_Place(slot->appearance, p.orientation, p.position);
    return p;
}

ObjectPlacement BuildStationaryObject(StationarySlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    AddUpdateRecord(&slot->head, UpdateStationaryObject);
    slot->appearance = appear_Create(c, n, "SGOB", LegoPreloadedForm(LEGO_FORM_APPR), &p, nullptr);
    slot->movement = sgobmcon_Create(c, n, "SGOB", p.typeIndex, nullptr);
    slot->weapons = gobjwcon_Create(c, n, "SGOB", LegoPreloadedForm(LEGO_FORM_WDAT), nullptr);
    slot->damage = damg_Create(c, n, "SGOB", LegoPreloadedForm(LEGO_FORM_DAMG), nullptr);
    rdio_Create(c);
    slot->detection = gobjdtct_Create(c, n, "SGOB", LegoPreloadedForm(LEGO_FORM_GOBJDTCT), nullptr);
    PlaceOnMap(&p, 0);
    // Must follow PlaceOnMap, because the slope is sampled at the position in p.
    RestOnGround(&p);
    // The model was loaded at the record's place; nothing moves it later.
    appear_Place(slot->appearance, p.orientation, p.position);
    return p;
}

ObjectPlacement BuildMobileObject(MobileSlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    AddUpdateRecord(&slot->head, UpdateMobileObject);
    slot->appearance = appear_Create(c, n, "MGOB", LegoPreloadedForm(LEGO_FORM_APPR), &p, nullptr);
    // p.typeIndex comes from the record head, so ReadRecordHead has to run before this.
    slot->movement = mgobmcon_Create(c, n, "MGOB", LegoPreloadedForm(LEGO_FORM_MGOBMDAT), p.typeIndex, nullptr);
    slot->weapons = gobjwcon_Create(c, n, "MGOB", LegoPreloadedForm(LEGO_FORM_WDAT), nullptr);
    slot->damage = damg_Create(c, n, "MGOB", LegoPreloadedForm(LEGO_FORM_DAMG), nullptr);
    rdio_Create(c);
    slot->detection = gobjdtct_Create(c, n, "MGOB", LegoPreloadedForm(LEGO_FORM_GOBJDTCT), nullptr);
    PlaceOnMap(&p, 0);
    RestOnGround(&p);
    return p;
}

void CreateInanimateObject(IffChunk* c) {
    Create(InanimateSlots, kInanimateSlots, "Too many inanimate ground objects.", c, KIND_IGOB,
           BuildInanimateObject);
}
void CreateStationaryObject(IffChunk* c) {
    Create(StationarySlots, kStationarySlots, "Too many stationary ground objects.", c, KIND_SGOB,
           BuildStationaryObject);
}
void CreateMobileObject(IffChunk* c) {
    Create(MobileSlots, kMobileSlots, "Too many mobile ground objects.", c, KIND_MGOB, BuildMobileObject);
}

// Damage is the only component that needs running each frame here; the appearance is left as it
// was set at creation.
void UpdateInanimateObject(KindSlot* k) {
    InanimateSlot* s = reinterpret_cast<InanimateSlot*>(k);
    if (!s->object || s->object->state != STATE_ACTIVE) return;
    if (s->damage) damg_Update(s->damage);
}

void UpdateStationaryObject(KindSlot* k) {
    StationarySlot* s = reinterpret_cast<StationarySlot*>(k);
    if (!s->object || s->object->state != STATE_ACTIVE) return;
    if (s->movement) sgobmcon_Update(s->movement);
    if (s->detection) gobjdtct_Update(s->detection);
    if (s->weapons) gobjwcon_Update(s->weapons);
    if (s->damage) damg_Update(s->damage);
    if (s->appearance) appear_Update(s->appearance);
}

// Movement runs first and appearance last, so the model is updated after the other components have
// done their work for the frame.
void UpdateMobileObject(KindSlot* k) {
    MobileSlot* s = reinterpret_cast<MobileSlot*>(k);
    if (!s->object || s->object->state != STATE_ACTIVE) return;
    if (s->movement) mgobmcon_Update(s->movement);
    if (s->detection) gobjdtct_Update(s->detection);
    if (s->weapons) gobjwcon_Update(s->weapons);
    if (s->damage) damg_Update(s->damage);
    if (s->appearance) appear_Update(s->appearance);
}

// The ground kinds have no falling stage: the slot is gone on return and the result is always 0,
// where KillHelicopter can return 1 for an object that lives on for a while.
int KillInanimateObject(InanimateSlot* s) {
    Destroy(s);
    return 0;
}
int KillStationaryObject(StationarySlot* s) {
    Destroy(s);
    return 0;
}
int KillMobileObject(MobileSlot* s) {
    Destroy(s);
    return 0;
}

void ClearInanimateObjects() { FreeKindSlots(InanimateSlots, kInanimateSlots); }
void ClearStationaryObjects() { FreeKindSlots(StationarySlots, kStationarySlots); }
void ClearMobileObjects() { FreeKindSlots(MobileSlots, kMobileSlots); }
