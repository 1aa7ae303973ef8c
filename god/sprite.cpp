/*
 * Keeps the world's bitmap effects in a fixed table that pairs each sprite with its render engine
 * object, and feeds smoke into it from a second table of timed emitters. SpawnBitmap claims a slot
 * and hands RemoveBitmap to the engine as its callback, so an animation that ends and a removal
 * from here share one clean-up. Once a frame UpdateBitmaps runs the emitters, then moves, rescales
 * or removes sprites by type; types without a case there play until their loops end or they are
 * removed. InitBitmaps belongs before any spawn, because it blanks both tables without destroying
 * engine objects.
 */
#include "god/sprite.h"

#include "engine/rendpub.h"
#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "platform/alloc.h"
#include "platform/fixmath.h"
#include "platform/profile.h"

SpriteEffect Sprites[kSpriteSlots];
SmokeEmitter SmokeEmitters[kSmokeEmitters];

namespace {

constexpr Fixed kOne = 0x10000;

// Indexed by type; entry 0 marks no type.
const char kSpriteIds[kSpriteTypes + 1][10] = {
    "NONENONE", "EXPLOS01", "EXPLOS02", "EXPLOS03", "EXPLOS04", "SPLASH_1", "FIRE__01", "SMOKE_02",
    "DEBRIS01", "EXHAUST2", "SPARK__0", "DUSTPF_0", "SPLASH_0", "CHAFF__0", "FLARE__0",
};

int32_t Random(int32_t n) { return DebugRandom(n, __FILE__, __LINE__); }

int32_t SlotsInUse() {
    const int32_t n = Settings.MaxBitmaps;
    return n < 0 ? 0 : (n > kSpriteSlots ? kSpriteSlots : n);
}

// Wind, or any velocity in 16.16 units per second, over one frame.
void Drift(FixVector& p, const FixVector& v) {
    // The product is still 16.16, and the shift leaves whole world units: half a second (0x8000)
    // at 20.0 units per second gives 10.
    p.x += FixMul(FrameTime, v.x) >> 16;
    p.y += FixMul(FrameTime, v.y) >> 16;
    p.z += FixMul(FrameTime, v.z) >> 16;
}

// A draw of 0 gives 32 and one of 32767 gives -31, so the offset falls on either side of zero.
int32_t Jitter() { return 32 - (Random(0) >> 9); }

}  // namespace

const char* SpriteTypeId(int32_t type) { return type >= 0 && type <= kSpriteTypes ? kSpriteIds[type] : nullptr; }

JWBitmap* SpawnBitmap(int32_t type, int32_t x, int32_t y, int32_t z, Fixed scale, int32_t loops, int32_t randomStart) {
    if (type <= 0 || type > kSpriteTypes) return nullptr;
    const int32_t used = SlotsInUse();
    for (int32_t i = 0; i < used; ++i) {
        SpriteEffect& s = Sprites[i];
        if (s.renderObject) continue;
        s = SpriteEffect{};
        s.renderObject = RendPub_CreateSuperBitmap(kSpriteIds[type], x, y, z, scale, loops, RemoveBitmap);
        // The slot was blanked just before, so a failed creation leaves it free.
        if (!s.renderObject) return nullptr;
        s.type = static_cast<uint8_t>(type);
        s.position = FixVector{x, y, z};
        if (randomStart) {
            const int32_t frames = RendPub_GetBitmapFrameCount(s.renderObject);
            if (frames > 0) RendPub_SetBitmapFrame(s.renderObject, Random(frames));
        }
        return s.renderObject;
    }
    // Full: the sprite farthest from the camera makes room.
    int32_t farthest = -1, best = 0;
    for (int32_t i = 0; i < used; ++i) {
        if (!Sprites[i].renderObject) continue;
        const int32_t d = VecDistance2D(Sprites[i].position, View.position);
        // Starting from 0 with a strict test, a sprite at no horizontal distance from the camera
        // is not chosen; if there is no other, the spawn fails.
        if (d > best) {
            best = d;
            farthest = i;
        }
    }
    if (farthest < 0) return nullptr;
    RemoveBitmap(Sprites[farthest].renderObject);
    // The removal has just freed a slot within the range in use, so this second call finds it and
    // goes no deeper.
    return SpawnBitmap(type, x, y, z, scale, loops, randomStart);
}

JWBitmap* SpawnExplosionBitmap(int32_t x, int32_t y, int32_t z, int32_t size) {
    // The division drops the remainder: size 12 gives 2 + 1 = 3, a scale of 48.0.
    return SpawnBitmap(Random(2) + 1, x, y, z, (size / 5 + 1) * (16 * kOne), 1, 0);
}

void StartSmokeEmitter(int32_t x, int32_t y, int32_t z, Fixed duration, Fixed period) {
    for (SmokeEmitter& e : SmokeEmitters) {
        if (e.active) continue;
        // The puff timer starts at 0, so the first puff comes after a full period, not at once.
        e = SmokeEmitter{1, FixVector{x, y, z}, duration, 0, period, 0};
        return;
    }
}

void RemoveBitmap(JWBitmap* sprite) {
    if (!sprite) return;
    for (SpriteEffect& s : Sprites) {
        if (s.renderObject != sprite) continue;
        RendPub_DestroyBitmap(sprite);
        s = SpriteEffect{};
        // A holder (a countermeasure) lets go of the handle: a later sprite
        // may get the same address and must not be moved by it.
        for (int32_t i = 0; i < kCountermeasureSlots; ++i)
            if (CountermeasureMovement* c = cmsrmcon_Slot(i); c && c->sprite == sprite) c->sprite = nullptr;
        return;
    }
}

// Only a sprite still shown is moved; any other handle is ignored.
void MoveBitmap(JWBitmap* sprite, int32_t x, int32_t y, int32_t z) {
    if (!sprite) return;
    for (const SpriteEffect& s : Sprites)
        if (s.renderObject == sprite) {
            RendPub_SetBitmapPosition(sprite, x, y, z);
            return;
        }
}

static void UpdateEmitters() {
    for (SmokeEmitter& e : SmokeEmitters) {
        if (!e.active) continue;
        if (e.remaining > 0) {
            e.puffTimer += FrameTime;
            e.remaining -= FrameTime;
            // The shift binds before the comparison: a 2 second period becomes 4 seconds at shift
            // 1 and 8 at shift 2. At most one puff leaves per frame, however long the frame was.
            if (e.puffTimer >= e.period << e.spacingShift) {
                SpawnBitmap(kSpriteSmoke, e.position.x, e.position.y, e.position.z, 32 * kOne, 1000, 1);
                e.puffTimer = 0;
            }
            if (e.remaining <= 15 * kOne)
                e.spacingShift = 2;
            else if (e.remaining <= 30 * kOne)
                e.spacingShift = 1;
        }
        if (e.remaining <= 0) e.active = 0;
    }
}

// RemoveBitmap blanks the very slot s refers to, so each case calls it last and must not touch s
// afterwards.
static void UpdateSprite(SpriteEffect& s) {
    switch (s.type) {
    case kSpriteFire:
        s.age += FrameTime;
        if (s.age > 40 * kOne)
            RemoveBitmap(s.renderObject);
        else if (s.age > 30 * kOne)
            RendPub_SetBitmapScale(s.renderObject, 16 * kOne - ((s.age >> 16) - 30) * kOne);
        break;
    case kSpriteSmoke: {
        s.age += FrameTime;
        Drift(s.position, Environment.wind);
        // Unlike Drift's velocities, 1024 is in plain units per second, so FixMul alone gives
        // whole units: 512 for half a second.
        s.position.z += FixMul(FrameTime, 1024);
        s.position.x += Jitter();
        s.position.y += Jitter();
        s.position.z += Jitter();
        const int32_t seconds = s.age >> 16;
        // Grows by 6.0 each full second, from 32.0 to 92.0 at ten seconds, while the mapping
        // advances every two.
        RendPub_SetBitmapScale(s.renderObject, 32 * kOne + 6 * kOne * seconds);
        RendPub_SetBitmapMapping(s.renderObject, seconds / 2);
        MoveBitmap(s.renderObject, s.position.x, s.position.y, s.position.z);
        if (s.position.z > GetGroundHeight(s.position.x, s.position.y) + 20000) RemoveBitmap(s.renderObject);
        break;
    }
    case kSpriteExhaust: {
        s.age += FrameTime;
        Drift(s.position, Environment.wind);
        const WorldObject* player = ObjectList[0].kind == KIND_PLAYER ? &ObjectList[0] : nullptr;
        // Exhaust within the player's radius, measured horizontally, is pushed down at 256 units
        // per second; elsewhere it rises at 64.
        if (player && VecDistance2D(s.position, player->position) <= Object_GetRadius(player))
            s.position.z -= FixMul(FrameTime, 256);
        else
            s.position.z += FixMul(FrameTime, 64);
        MoveBitmap(s.renderObject, s.position.x, s.position.y, s.position.z);
        break;
    }
    case kSpriteDebris: {
        const int32_t ground = GetGroundHeight(s.position.x, s.position.y);
        // Age 0 marks the first update, which relies on SpawnBitmap clearing the slot. The throw
        // is chosen here, and the spawn height is replaced by one just above ground.
        if (s.age == 0) {
            s.velocity.x = (2048 - (Random(0) >> 3)) * kOne;
            s.velocity.y = (2048 - (Random(0) >> 3)) * kOne;
            s.velocity.z = (Random(0) >> 4) * kOne;
            s.position.z = ground + 20;
        }
        // Drag takes 0x6000, or 0.375, of the horizontal speed per second: a tenth of a second
        // costs about 3.75 %. The vertical speed gets a constant pull instead.
        s.velocity.x -= FixMul(FixMul(FrameTime, 0x6000), s.velocity.x);
        s.velocity.y -= FixMul(FixMul(FrameTime, 0x6000), s.velocity.y);
        s.velocity.z -= FixMul(FrameTime, 1024 * kOne);
        Drift(s.position, s.velocity);
        MoveBitmap(s.renderObject, s.position.x, s.position.y, s.position.z);
        s.age += FrameTime;
        if (ground > s.position.z) RemoveBitmap(s.renderObject);
        break;
    }
    default:
        break;
    }
}

void UpdateBitmaps() {
    // Emitters go first, so a new puff gets its first update in the same frame.
    UpdateEmitters();
    for (SpriteEffect& s : Sprites)
        if (s.renderObject) UpdateSprite(s);
}

void InitBitmaps() {
    const int32_t memNeeded = GetPrivateProfileSize("Init", "MemNeeded", 4500000, 0, INT32_MAX, "zq.ini");
    LogInitStep("InitBitmaps");
    for (SpriteEffect& s : Sprites) s = SpriteEffect{};
    for (SmokeEmitter& e : SmokeEmitters) e = SmokeEmitter{};
    // Summed in 64 bits because MemNeeded may be as large as INT32_MAX. When memory is short the
    // tables are already cleared and only the preloading is skipped.
    if (static_cast<int64_t>(memNeeded) + 150000 >= static_cast<int64_t>(MemFigures.totalFree)) return;
    for (int32_t type = 1; type <= kSpriteTypes; ++type) {
        JWBitmap* probe = RendPub_CreateSuperBitmap(kSpriteIds[type], 0, 0, 0, 16 * kOne, 1000, nullptr);
        if (!probe) continue;
        // The keep mark must be set while the probe exists; it is what holds the type's frames
        // once the probe is destroyed.
        RendPub_SetBitmapTypeKeep(probe, 1);
        RendPub_DestroyBitmap(probe);
    }
}
