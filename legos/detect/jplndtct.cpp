// Jet detection: at its scan interval a jet keeps the fire solution of its
// weapon current against its target, or looks for the first ground object of
// the other side in reach; a friendly jet calls its approach and position.
#include "legos/detect/jplndtct.h"

#include <cstdio>

#include "god/frameloop.h"
#include "god/missname.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/iffpc.h"
#include "sound/speech.h"

namespace {

JetDetection g_slots[kJetDetectionSlots];

constexpr int32_t kSpeechSeconds = 30;

bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

void Call(const char* word) {
    const int32_t type = GetMissionType();
    char name[16];
    std::snprintf(name, sizeof name, "air%d%s", type == 0 ? 1 : (type == 1 ? 2 : 3), word);
    SpeechPlay(name, kSpeechSeconds);
}

// The fire-solution test against `t`, written into the weapon control; the
// distance from the test, else the 2-D distance.
int32_t Test(JetDetection* s, HeliWeaponControl* w, WorldObject* t, int32_t* distance) {
    int32_t range = -1;
    const int32_t status = Object_CheckFireSolution(s->reference, t, &range, nullptr, nullptr, nullptr);
    if (w) w->status = static_cast<uint8_t>(status);
    *distance = range >= 0 ? range : VecDistance2D(s->referencePosition, t->position);
    return status;
}

void RadioCalls(JetDetection* s, int32_t distance) {
    if (distance < s->callDistance && !s->positionCalled) {
        s->positionCalled = 1;
        Call(DebugRandom(100, __FILE__, __LINE__) < 50 ? "pstn" : "site");
    } else if (distance < 2 * s->callDistance && !s->approachCalled) {
        s->approachCalled = 1;
        Call("aprc");
    }
}

void Acquire(JetDetection* s, HeliWeaponControl* w) {
    const WorldObject* jet = s->reference;
    uint8_t side;
    if (jet->side == SIDE_FRIENDLY) side = SIDE_ENEMY;
    else if (jet->side == SIDE_ENEMY) side = SIDE_FRIENDLY;
    else return;  // a neutral jet has no other side
    const int32_t reach = AirStrike.value2[0];
    int32_t i = FirstRingSlot();
    for (int32_t step = 0; step < ObjectCount && i >= 0 && i < kObjectSlots; ++step, i = ObjectList[i].next) {
        WorldObject* o = &ObjectList[i];
        if (o->kind != KIND_SGOB && o->kind != KIND_MGOB) continue;
        if (o->side != side || o->state != STATE_ACTIVE) continue;
        int32_t distance = 0;
        if (Test(s, w, o, &distance) == 0 && distance < reach) {
            s->target = o;
            return;
        }
    }
}

void UpdateThunk(void* slot) { jplndtct_Update(static_cast<JetDetection*>(slot), nullptr); }

}  // namespace

void jplndtct_Init() { LegoClearPool(g_slots); }

JetDetection* jplndtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const void* strike,
                              WorldObject* owner) {
    const LegoKey key = LegoReadKey(record);
    JetDetection* s = LegoTakeSlot(g_slots, owner, UpdateThunk);
    if (!s) return nullptr;
    LegoEntry entry{};
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "jplndtct", key, kindTag, recordNumber);
    s->callDistance = iffReadLong(c);
    s->scanInterval = iffReadLong(c);
    LegoCloseEntry(&entry);
    // A strike jet starts on the target it was called in on; a mission jet
    // looks for one.
    s->target = static_cast<WorldObject*>(const_cast<void*>(strike));
    s->reference = owner;
    if (owner) s->referencePosition = owner->position;
    s->approachCalled = s->positionCalled = 0;
    s->scanTimer = s->scanInterval != 0 ? DebugRandom(s->scanInterval, __FILE__, __LINE__) : 0;
    return s;
}

void jplndtct_Update(JetDetection* s, HeliWeaponControl* w) {
    if (!s || s->link.slotIndex == -1) return;
    if (!s->reference) s->reference = s->link.owner;
    if (!s->reference) return;
    s->referencePosition = s->reference->position;
    s->scanTimer += FrameTime;
    if (s->scanTimer < s->scanInterval) return;
    s->scanTimer = 0;
    if (Live(s->target)) {
        int32_t distance = 0;
        Test(s, w, s->target, &distance);
        if (s->reference->side == SIDE_FRIENDLY) RadioCalls(s, distance);
    } else {
        s->target = nullptr;
        Acquire(s, w);
    }
}

void jplndtct_Free(JetDetection* s) {
    if (s) LegoReleaseSlot(s);
}
