/*
 * Runs jets from creation to removal, for mission records and called-in strikes alike. Either
 * creator takes a slot, builds its components, registers the object and undoes the slot if
 * registration fails. UpdateJet steps the components while the object is active. KillJet removes a
 * jet near the ground at once, or swaps in UpdateFallingJet, which spins it down until a later
 * kill call finds it low enough to remove.
 */
#include "objects/jetplane.h"

#include "god/frameloop.h"
#include "god/objacc.h"
#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/detect/jplndtct.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/kindrec.h"

JetSlot JetSlots[kJetSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearJets(), true);
constexpr const char* kTag = "JPLN";
constexpr Angle kDegree = 11930464u;

void FreeComponents(JetSlot* s) {
    appear_Destroy(s->appearance);
    jplnmcon_Free(s->movement);
    heliwcon_Free(s->weapons);
    damg_Free(s->damage);
    jplndtct_Free(s->detection);
}

// The components of a mission or strike jet, in their order.
void CreateComponents(JetSlot* slot, IffChunk* c, int32_t n, const ObjectPlacement* p, const void* strike) {
    // The update record goes in before the object exists: UpdateJet returns early while the slot
    // has no object, and ReleaseKindSlot takes the record out again if creation fails.
    AddUpdateRecord(&slot->head, UpdateJet);
    slot->appearance = appear_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_APPR), p, nullptr);
    slot->movement = jplnmcon_Create(c, n, kTag, p->typeIndex, strike, nullptr);
    slot->weapons = heliwcon_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_WDAT), p->typeIndex, nullptr);
    slot->damage = damg_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_DAMG), nullptr);
    slot->detection = jplndtct_Create(c, n, kTag, strike, nullptr);
}

int32_t Clearance(const JetSlot* slot) { return slot->movement ? slot->movement->clearance : 0; }
}  // namespace

ObjectPlacement BuildJet(JetSlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    CreateComponents(slot, c, n, &p, nullptr);
    p.position.z = 0;  // a jet flies at its clearance whatever the record says
    PlaceOnMap(&p, Clearance(slot));
    return p;
}

ObjectPlacement BuildStrikeJet(JetSlot* slot, IffChunk* c, const void* strike, FixVector position,
                               FixAngles orientation, int32_t n) {
    // A jetplane.iff record has a mission record's head; its place is the
    // strike's.
    ObjectPlacement p = ReadRecordHead(c);
    p.position = position;
    p.orientation = orientation;
    CreateComponents(slot, c, n, &p, strike);
    // Unlike BuildJet this does not go through PlaceOnMap, so x and y are not clamped to the map
    // margin, and the z passed in is replaced.
    p.position.z = GetGroundHeight(position.x, position.y) + Clearance(slot);
    p.previousPosition = p.position;
    return p;
}

void CreateJet(IffChunk* c) {
    JetSlot* slot = TakeKindSlot(JetSlots, kMissionJetSlots);
    if (!slot) {
        MissionLog("Too many jetplanes.");
        return;
    }
    ObjectPlacement p = BuildJet(slot, c, slot->slotIndex);
    if (!CreateObjectFromMission(&slot->head, c, p, KIND_JET)) {
        FreeComponents(slot);
        ReleaseKindSlot(slot);
        return;
    }
    appear_Update(slot->appearance);
}

WorldObject* CreateStrikeJet(IffChunk* c, const void* strike, ObjectPlacement placement, uint8_t side) {
    JetSlot* slot = TakeKindSlot(JetSlots, kJetSlots);
    if (!slot) {
        MissionLog("Too many jet planes.");
        return nullptr;
    }
    ObjectPlacement p = BuildStrikeJet(slot, c, strike, placement.position, placement.orientation, slot->slotIndex);
    WorldObject* o = CreateObjectFromMission(&slot->head, c, p, KIND_JET);
    if (!o) {
        FreeComponents(slot);
        ReleaseKindSlot(slot);
        return nullptr;
    }
    o->side = side;
    return o;
}

void UpdateJet(KindSlot* k) {
    JetSlot* s = reinterpret_cast<JetSlot*>(k);
    if (!s->object || s->object->state != STATE_ACTIVE) return;
    if (s->movement) jplnmcon_Update(s->movement);
    if (s->detection) jplndtct_Update(s->detection, s->weapons);
    if (s->weapons) heliwcon_Update(s->weapons, s->movement);
    if (s->damage) damg_Update(s->damage);
    if (s->appearance) appear_Update(s->appearance);
}

void UpdateFallingJet(KindSlot* k) {
    JetSlot* s = reinterpret_cast<JetSlot*>(k);
    WorldObject* o = s->object;
    JetMovement* m = s->movement;
    if (!o || o->state != STATE_ACTIVE || !m) return;
    const Angle pitch = o->orientation.pitch;
    // Angles wrap as unsigned values, so a pitch above 180 degrees is a negative one. From 350
    // degrees it turns through 0 and stops once it reaches 30; a pitch of 90 is left alone.
    if (pitch < 30u * kDegree || pitch > 180u * kDegree) o->orientation.pitch += FrameTurn(10);
    o->orientation.heading += FrameTurn(5);
    o->orientation.roll += FrameTurn(10);
    // Only the y speed counts, turned through the new orientation, so the path follows the spin.
    // The product is 16.16: a speed of 160.0 over a 1/16 second frame is a step of 10.0, which the
    // shifts below turn into whole map units.
    const FixVector step = VecRotateAngles(FixVector{0, FixMul(FrameTime, m->velocity.y), 0}, o->orientation);
    o->position.x += step.x >> 16;
    o->position.y += step.y >> 16;
    o->position.z += step.z >> 16;
    if (s->appearance) appear_Update(s->appearance);
    FallingSprites(o);
    FallingGroundContact(o, &m->flightState);
}

int KillJet(JetSlot* s) {
    WorldObject* o = s->object;
    if (!o) return 0;
    // With ground at 100 and a half height of 8, a jet at z 116 or lower is removed here; a higher
    // one stays in the world to fall, and the result is 1.
    if (GetGroundHeight(o->position.x, o->position.y) + 2 * Object_GetHalfHeight(o) >= o->position.z) {
        o->state = STATE_DEAD;
        FreeComponents(s);
        ReleaseKindSlot(s);
        return 0;
    }
    // The head holds a single list index, so the old record has to come out before the falling one
    // goes in.
    RemoveUpdateRecord(s->head.updateIndex);
    AddUpdateRecord(&s->head, UpdateFallingJet);
    if (s->movement) s->movement->flightState = 2;
    return 1;
}

// Zeroed memory would read as taken slots, hence the call at start-up. It only resets the table:
// components and update records still attached are not released.
void ClearJets() { FreeKindSlots(JetSlots, kJetSlots); }
