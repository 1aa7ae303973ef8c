/*
 * Builds, flies, brings down and frees the helicopter held in WingmanSlots. Creation reads one
 * mission record into the slot's components, in record order, and then makes the world object.
 * From there the slot's update record drives it: UpdateWingman steps the components while the
 * object is active, and KillWingman swaps that record for UpdateFallingWingman. The movement's
 * flightState links the two, since the fall hands it to the ground contact check and KillWingman
 * frees the slot once it reads 3.
 */
#include "objects/wingman.h"

#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/damage/damg.h"
#include "legos/detect/nplydtct.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/radio/rdio.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/kindrec.h"
#include "objects/player.h"
#include "sound/speech.h"

HeliSlot WingmanSlots[kWingmanSlots];

namespace {
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearWingman(), true);
constexpr const char* kTag = "WMAN";
// A full turn is 2^32 units, so a degree is 4294967296 / 360 rounded down.
constexpr Angle kDegree = 11930464u;

void FreeComponents(HeliSlot* s) {
    appear_Destroy(s->appearance);
    wmanmcon_Free(s->movement);
    heliwcon_Free(s->weapons);
    damg_Free(s->damage);
    nplydtct_Free(s->detection);
}
}  // namespace

ObjectPlacement BuildWingman(HeliSlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    AddUpdateRecord(&slot->head, UpdateWingman);
    slot->appearance = appear_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_APPR), &p, nullptr);
    slot->movement = wmanmcon_Create(c, n, kTag, p.typeIndex, nullptr);
    // Must come straight before heliwcon_Create: it writes the chosen loadout's key over the one
    // at the cursor, and the weapons are then built from there.
    SubstituteLoadoutKey(c, gControlBlock.wingmanLoadout);
    slot->weapons = heliwcon_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_WDAT), p.typeIndex, nullptr);
    slot->damage = damg_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_DAMG), nullptr);
    rdio_Create(c);
    slot->detection = nplydtct_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_NPLYDTCT), nullptr);
    PlaceOnMap(&p, slot->damage ? slot->damage->originHeight : 0);
    FixAngles rest{};
    if (appear_FirstChildRest(slot->appearance, &rest)) {
        const FixAngles s = AddAngles(p.orientation, rest);
        p.secondary[0] = static_cast<int32_t>(s.heading);
        p.secondary[1] = static_cast<int32_t>(s.pitch);
        p.secondary[2] = static_cast<int32_t>(s.roll);
    }
    return p;
}

void CreateWingman(IffChunk* c) {
    HeliSlot* slot = TakeKindSlot(WingmanSlots, kWingmanSlots);
    if (!slot) {
        MissionLog("Too many wingmen.");
        return;
    }
    ObjectPlacement p = BuildWingman(slot, c, slot->slotIndex);
    if (!CreateObjectFromMission(&slot->head, c, p, KIND_WINGMAN)) {
        // No object took the slot, so its components go first, while the slot still holds their
        // pointers.
        FreeComponents(slot);
        ReleaseKindSlot(slot);
        return;
    }
    appear_Update(slot->appearance);
}

void UpdateWingman(KindSlot* k) {
    HeliSlot* s = reinterpret_cast<HeliSlot*>(k);
    if (!s->object || s->object->state != STATE_ACTIVE) return;
    if (s->movement) wmanmcon_Update(s->movement);
    if (s->detection) nplydtct_Update(s->detection);
    if (s->weapons) heliwcon_Update(s->weapons, s->movement);
    if (s->damage) damg_Update(s->damage);
    if (s->appearance) appear_Update(s->appearance);
}

void UpdateFallingWingman(KindSlot* k) {
    HeliSlot* s = reinterpret_cast<HeliSlot*>(k);
    WorldObject* o = s->object;
    HeliMovement* m = s->movement;
    if (!o || o->state != STATE_ACTIVE || !m) return;
    if (const HelicopterType* t = m->typeRecord) m->commandedPower = t->hoverPower - 16 * t->powerStep;
    o->orientation.heading += FrameTurn(150);
    m->pitchRateCommand = 10u * kDegree;
    // Angles are unsigned, so minus ten degrees wraps round to a value just below 2^32.
    m->rollRateCommand = static_cast<Angle>(-10) * kDegree;
    helimcon_ControlStep(m, o);
    helimcon_MoveHover(m, o);
    if (s->appearance) appear_Update(s->appearance);
    FallingSprites(o);
    FallingGroundContact(o, &m->flightState);
}

int KillWingman(HeliSlot* s) {
    WorldObject* o = s->object;
    // Without movement nothing can fall, so the slot counts as finished and is freed.
    const uint8_t mode = s->movement ? s->movement->flightState : 3;
    if (!o || mode == 3) {
        SpeechCancel("wmn1down");
        SpeechCancel("wmn1argh");
        if (o) o->state = STATE_DEAD;
        FreeComponents(s);
        ReleaseKindSlot(s);
        return 0;
    }
    // Already falling: a second kill must not add another update record.
    if (mode == 2) return 1;
    RemoveUpdateRecord(s->head.updateIndex);
    AddUpdateRecord(&s->head, UpdateFallingWingman);
    s->movement->flightState = 2;
    return 1;
}

void ClearWingman() { FreeKindSlots(WingmanSlots, kWingmanSlots); }
