// Stationary ground objects: their AI program once per frame, and a target
// held for at most five seconds.
#include "legos/mcontrol/sgobmcon.h"

#include "god/aiprog.h"
#include "god/frameloop.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "objects/objects.h"
#include "platform/iffpc.h"

StationaryMovement aMovementControlGroundObjectStationary[kStationaryMovementSlots];
// One hold timer for every stationary object.
Fixed StationaryHoldTimer = 0;

namespace {
constexpr Fixed kHoldLimit = 0x50000;  // 5 s
void StationaryUpdate(void* slot) { sgobmcon_Update(static_cast<StationaryMovement*>(slot)); }
}  // namespace

void sgobmcon_Init() {
    LegoClearPool(aMovementControlGroundObjectStationary);
    StationaryHoldTimer = 0;
}

StationaryMovement* sgobmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                                    WorldObject* owner) {
    (void)recordNumber;
    (void)kindTag;
    iffReadString(record);  // the entry key: stationary objects have no data file
    // The fields are read before a slot is asked for, so the record has moved past this entry even
    // when the pool is full and null comes back.
    const uint8_t skill = iffReadByte(record);
    const int32_t program = iffReadLong(record);
    StationaryMovement* slot = LegoTakeSlot(aMovementControlGroundObjectStationary, owner, StationaryUpdate);
    if (!slot) return nullptr;
    slot->type = static_cast<uint8_t>(type);
    // Skill is held to 0..3: a byte of 7 becomes 3.
    slot->skill = skill > 3 ? 3 : skill;
    slot->aiProgram = program;
    slot->reserved[0] = slot->reserved[1] = 0;
    slot->heldTarget = nullptr;
    return slot;
}

void sgobmcon_Free(StationaryMovement* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    // With no owner, a late update of this slot returns at once.
    slot->link.owner = nullptr;
}

void sgobmcon_Update(StationaryMovement* m) {
    WorldObject* o = m ? m->link.owner : nullptr;
    if (!o) return;
    // A program that faults is taken off, so the next frame does not run it again.
    if (RunAIProgram(m->aiProgram, o) == kAIProgramFault) m->aiProgram = kNoAIProgram;
    if (o->side == SIDE_ENEMY) {
        WorldObject* player = &ObjectList[0];
        WorldObject* wingman = &ObjectList[1];
        // An enemy object turns on whoever aims at it, the player before the wingman. The timer
        // goes back to zero in each frame the aim lasts, so the hold does not run out meanwhile.
        if (player->kind == KIND_PLAYER && Object_GetTarget(player, 1, -1) == o) {
            m->heldTarget = player;
            StationaryHoldTimer = 0;
        } else if (wingman->kind == KIND_WINGMAN && Object_GetTarget(wingman, 1, -1) == o) {
            m->heldTarget = wingman;
            StationaryHoldTimer = 0;
        } else if (WorldObject* t = Object_GetTarget(o, 1, -1); t && t->side == SIDE_FRIENDLY) {
            m->heldTarget = t;
        }
    }
    if (m->heldTarget) {
        StationaryHoldTimer += FrameTime;
        // Exactly 0x50000 still holds; the first sum above it lets the target go.
        if (StationaryHoldTimer > kHoldLimit) m->heldTarget = nullptr;
    }
}
