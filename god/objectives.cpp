#include "god/objectives.h"

#include "god/cntrl.h"
#include "god/flow.h"
#include "god/objacc.h"
#include "god/objmgr.h"

namespace {

int32_t GroupOf(const WorldObject* o) { return o->group & 0xFF; }

// Units of the group were placed: one is still in the list, or one was
// killed (a destroyed unit may have left it).
bool GroupHasUnits(int32_t g) {
    if (gControlBlock.counters.K[g] > 0) return true;
    for (int i = 1; i < kObjectSlots; ++i)
        if (ObjectList[i].kind != KIND_FREE && GroupOf(&ObjectList[i]) == g) return true;
    return false;
}

}  // namespace

bool ObjectiveUnit(const WorldObject* o) {
    // No target is no objective; a destroyed unit still falling or burning
    // is no longer one to aim at.
    if (!o || Object_IsDestroyed(o)) return false;
    const int32_t g = GroupOf(o);
    return g < kScoreGroup && (gFlowObjectivesLeft.groups >> g & 1u) != 0;
}

int32_t ObjectivesLeft() {
    bool any = false;
    int32_t left = 0;
    for (int32_t g = 0; g < kScoreGroup; ++g) {
        if (!(gFlowObjectivesLeft.required >> g & 1u) || !GroupHasUnits(g)) continue;
        any = true;
        if (gFlowObjectivesLeft.groups >> g & 1u) left += gFlowObjectivesLeft.shortfall[g];
    }
    return any ? left : -1;
}
