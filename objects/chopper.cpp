/*
 * Brings helicopters into the mission from HELI records, runs their components while they are
 * active, and takes them through a spinning fall when they are killed in the air. A table slot
 * ties the world object to its update record and components. CreateHelicopter fills a slot and
 * registers UpdateHelicopter; KillHelicopter either frees the slot at once or swaps in
 * UpdateFallingHelicopter, which goes on using the movement and appearance components.
 */
#include "objects/chopper.h"

#include "god/frameloop.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/detect/nplydtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/radio/rdio.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/kindrec.h"

HeliSlot HelicopterSlots[kHelicopterSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearHelicopters(), true);
constexpr const char* kTag = "HELI";
// A full circle is 2^32 Angle units, so angles wrap by integer overflow. This is 2^32 / 360
// rounded down: 360 of them fall 256 units short of a turn.
constexpr Angle kDegree = 11930464u;

void FreeComponents(HeliSlot* s) {
    appear_Destroy(s->appearance);
    helimcon_Free(s->movement);
    heliwcon_Free(s->weapons);
    damg_Free(s->damage);
    nplydtct_Free(s->detection);
}
}  // namespace

ObjectPlacement BuildHelicopter(HeliSlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    AddUpdateRecord(&slot->head, UpdateHelicopter);
    slot->appearance = appear_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_APPR), &p, nullptr);
    slot->movement = helimcon_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_HELIMDAT), p.typeIndex, nullptr);
    slot->weapons = heliwcon_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_WDAT), p.typeIndex, nullptr);
    slot->damage = damg_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_DAMG), nullptr);
    rdio_Create(c);
    slot->detection = nplydtct_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_NPLYDTCT), nullptr);
    // Must follow damg_Create, since the damage component supplies the origin height; without one
    // the height is 0.
    PlaceOnMap(&p, slot->damage ? slot->damage->originHeight : 0);
    return p;
}

void CreateHelicopter(IffChunk* c) {
    HeliSlot* slot = TakeKindSlot(HelicopterSlots, kHelicopterSlots);
    if (!slot) {
        MissionLog("Too many helicopters.");
        return;
    }
    ObjectPlacement p = BuildHelicopter(slot, c, slot->slotIndex);
    if (!CreateObjectFromMission(&slot->head, c, p, KIND_HELI)) {
        FreeComponents(slot);
        ReleaseKindSlot(slot);
        return;
    }
    appear_Update(slot->appearance);
}

void UpdateHelicopter(KindSlot* k) {
    // The update record was registered with &slot->head, so the cast holds only while head is the
    // slot's first member.
    HeliSlot* s = reinterpret_cast<HeliSlot*>(k);
    if (!s->object || s->object->state != STATE_ACTIVE) return;
    if (s->movement) helimcon_Update(s->movement);
    if (s->detection) nplydtct_Update(s->detection);
    if (s->weapons) heliwcon_Update(s->weapons, s->movement);
    if (s->damage) damg_Update(s->damage);
    if (s->appearance) appear_Update(s->appearance);
}

void UpdateFallingHelicopter(KindSlot* k) {
    HeliSlot* s = reinterpret_cast<HeliSlot*>(k);
    WorldObject* o = s->object;
    HeliMovement* m = s->movement;
    if (!o || o->state != STATE_ACTIVE || !m) return;
    const HelicopterType* t = m->typeRecord;
    const int left = m->turnDirection ? 1 : -1;
    if (t) m->commandedPower = m->power - t->powerStep;
    if (helimcon_InForwardFlight(o)) {
        m->pitchRateCommand = 25u * kDegree;
        o->orientation.heading += static_cast<Angle>(left) * FrameTurn(5);
        m->roll += static_cast<Angle>(left) * FrameTurn(20);
        helimcon_ControlStep(m, o);
        helimcon_MoveForwardFlight(m, o);
    } else {
        m->pitchRateCommand = 10u * kDegree;
        m->roll += static_cast<Angle>(left) * FrameTurn(20);
        // Without a type record spin is 0. 0 always turns the heading up, 2 follows turnDirection,
        // and other values turn it down; the roll above follows turnDirection in each case.
        const int32_t spin = t ? t->spare1 : 0;
        if (spin == 0 || (spin == 2 && m->turnDirection)) {
            m->yawCommand = 150u * kDegree;
            o->orientation.heading += FrameTurn(5);
        } else {
            m->yawCommand = static_cast<Angle>(-150) * kDegree;
            o->orientation.heading -= FrameTurn(5);
        }
        helimcon_ControlStep(m, o);
        helimcon_MoveHover(m, o);
    }
    if (s->appearance) appear_Update(s->appearance);
    FallingSprites(o);
    FallingGroundContact(o, &m->flightState);
}

int KillHelicopter(HeliSlot* s) {
    WorldObject* o = s->object;
    if (!o) return 0;
    // With ground at 100 and a half height of 5, a helicopter at 110 or lower is destroyed here;
    // at 111 it falls.
    if (GetGroundHeight(o->position.x, o->position.y) + 2 * Object_GetHalfHeight(o) >= o->position.z) {
        o->state = STATE_DEAD;
        FreeComponents(s);
        ReleaseKindSlot(s);
        return 0;
    }
    // The components stay allocated, because the falling updater still needs them.
    RemoveUpdateRecord(s->head.updateIndex);
    AddUpdateRecord(&s->head, UpdateFallingHelicopter);
    // State 2 marks a fall already begun, so a second kill keeps the turn direction first drawn. A
    // draw below 16384 gives 1, since 16383 >> 8 is 63.
    if (s->movement && s->movement->flightState != 2) {
        s->movement->turnDirection = (DebugRandom(0, __FILE__, __LINE__) >> 8) < 64 ? 1 : 0;
        s->movement->flightState = 2;
    }
    return 1;
}

void ClearHelicopters() { FreeKindSlots(HelicopterSlots, kHelicopterSlots); }
