/*
 * Helpers that the kinds' builders and falling updates share. A builder reads the record head,
 * then lifts the placement onto the terrain; a falling update turns by frame-scaled angles, throws
 * off random sprites and tests for ground contact.
 */
#include "objects/kindrec.h"

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/sprite.h"

namespace {
constexpr Angle kDegree = 11930464u;
constexpr Fixed kScale16 = 16 << 16;
constexpr Fixed kScale32 = 32 << 16;

// -127..128 from one draw.
int32_t Jitter() { return 128 - (DebugRandom(0, __FILE__, __LINE__) >> 7); }

void SpriteNear(const WorldObject* o, int32_t type, Fixed scale, int32_t loops) {
    // Separate statements fix the order of the draws; as call arguments their order would be
    // unspecified.
    int32_t dx = Jitter();
    int32_t dy = Jitter();
    int32_t dz = Jitter();
    SpawnBitmap(type, o->position.x + dx, o->position.y + dy, o->position.z + dz, scale, loops, 1);
}
}  // namespace

ObjectPlacement ReadRecordHead(IffChunk* cursor) {
    ObjectPlacement p{};
    p.typeIndex = iffReadByte(cursor);
    p.position = iffReadPosition(cursor);
    p.orientation = iffReadAngles(cursor);
    return p;
}

void PlaceOnMap(ObjectPlacement* p, int32_t lift) {
    const int32_t margin = Settings.FarClip;
    const int32_t far = WorldSize - margin;
    auto clamp = [&](int32_t v) { return v < margin ? margin : (v > far ? far : v); };
    p->position.x = clamp(p->position.x);
    p->position.y = clamp(p->position.y);
    // Over ground at 120 with a lift of 5, z -1 gives 125 and z 40 gives 165.
    if (p->position.z == -1) p->position.z = 0;
    p->position.z += GetGroundHeight(p->position.x, p->position.y) + lift;
    p->previousPosition = p->position;
}

FixAngles AddAngles(FixAngles a, FixAngles b) {
    return FixAngles{a.heading + b.heading, a.pitch + b.pitch, a.roll + b.roll};
}

Angle FrameTurn(int32_t degreesPerSecond) {
    // Ten degrees per second over a quarter second gives 2.5 degrees. The product passes through a
    // signed value, so a rate above 180 would turn backwards.
    return static_cast<Angle>(FixMul(FrameTime, static_cast<Fixed>(static_cast<Angle>(degreesPerSecond) * kDegree)));
}

void FallingSprites(const WorldObject* o) {
    if (DebugRandom(0, __FILE__, __LINE__) < 10000) SpriteNear(o, 7, kScale32, 1000);
    if (DebugRandom(0, __FILE__, __LINE__) < 5000) SpriteNear(o, 4, kScale16, 1);
}

void FallingGroundContact(WorldObject* o, uint8_t* mode) {
    if (GetGroundHeight(o->position.x, o->position.y) < o->position.z) return;
    o->orientation.pitch = 0;
    o->orientation.roll = 0;
    *mode = 3;
}
