// Jet movement: straight along the heading at the jet's speed, never below
// its clearance over the terrain, removed when it leaves the world.
#include "legos/mcontrol/jplnmcon.h"

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "objects/objects.h"
#include "platform/iffpc.h"

// jplnmcon_Create takes a slot here for an owner, jplnmcon_Load fills it, and the update moves
// that owner until jplnmcon_Free clears the link.
JetMovement aMovementControlJet[kJetMovementSlots];

namespace {
constexpr int32_t kUnitsPerMetre = 128;
void JetUpdate(void* slot) { jplnmcon_Update(static_cast<JetMovement*>(slot)); }
}  // namespace

void jplnmcon_Init() { LegoClearPool(aMovementControlJet); }

JetMovement* jplnmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                             const void* strike, WorldObject* owner) {
    (void)strike;  // a strike jet's record carries the same movement data
    // Read before a slot is sought, so the key is consumed even when the pool is full.
    const LegoKey key = LegoReadKey(record);
    JetMovement* slot = LegoTakeSlot(aMovementControlJet, owner, JetUpdate);
    if (!slot) {
        iffReadByte(record);  // the skill, so the record lines up
        return nullptr;
    }
    jplnmcon_Load(slot, key, record, type, kindTag, recordNumber);
    return slot;
}

void jplnmcon_Load(JetMovement* slot, LegoKey key, IffChunk* record, int32_t type, const char* kindTag,
                   int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "jplnmdat", key, kindTag, recordNumber);
    // The slot already belongs to its owner, so the link must survive the clearing; without an
    // owner jplnmcon_Update returns at once.
    const LegoLink link = slot->link;
    *slot = JetMovement{};
    slot->link = link;
    slot->jetType = static_cast<uint8_t>(type);
    // These reads follow the entry's stored order and can't be rearranged.
    slot->velocity = iffReadVector(c);
    slot->infraredSignature = iffReadLong(c);
    slot->radarSignature = iffReadLong(c);
    slot->climbAngle = iffReadAngle(c);
    slot->clearance = iffReadLong(c) * kUnitsPerMetre;
    LegoCloseEntry(&entry);
    slot->AISkill = iffReadByte(record);
}

void jplnmcon_Free(JetMovement* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    slot->link.owner = nullptr;
}

void jplnmcon_Update(JetMovement* m) {
    WorldObject* o = m ? m->link.owner : nullptr;
    if (!o) return;
    o->previousPosition = o->position;
    // The shift leaves whole units per second: at 200 units and a frame of half a second, d is
    // 100.
    const int32_t d = FixMul(FrameTime, m->velocity.y >> 16);
    const FixVector step = VecRotateXY(VecSet(0, d, 0), o->orientation.heading);
    o->position.x += step.x;
    o->position.y += step.y;
    // Sampled after the move, so the height test uses the ground now below the jet.
    const int32_t g = GetGroundHeight(o->position.x, o->position.y);
    // With a clearance of 6400, a jet less than 3200 above ground jumps to 6400; between the two
    // it keeps its height.
    if (o->position.z < g + m->clearance / 2) o->position.z = g + m->clearance;
    // Exactly 0 and exactly WorldSize still count as inside.
    if (o->position.x < 0 || o->position.x > WorldSize) {
        o->position.z = 0;
        DeleteObject(o);
    }
    if (o->position.y < 0 || o->position.y > WorldSize) {
        o->position.z = 0;
        DeleteObject(o);
    }
}
