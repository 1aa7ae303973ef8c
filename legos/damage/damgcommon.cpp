/*
 * Holds the draws, burning smoke and lock-warning cleanup used when objects take damage. The
 * caller owns the burn flag and timer; the burn step advances the timer only while the flag is
 * set. Both draws call the same generator, so the order in which callers roll affects later
 * results.
 */
#include "legos/damage/damgcommon.h"

#include "god/frameloop.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "legos/detect/gobjdtct.h"
#include "objects/objects.h"
#include "sound/sound.h"

namespace {
constexpr Fixed kBurnPuffInterval = 0x10000;  // 1 s
constexpr int32_t kSmokeSprite = 7;
constexpr Fixed kSmokeScale = 16 * 0x10000;
}  // namespace

int32_t DamageRandom(int32_t n) { return DebugRandom(n, __FILE__, __LINE__); }
int32_t DamageRoll() { return DebugRandom(0, __FILE__, __LINE__) >> 8; }

void DamageBurnStep(int32_t* burning, Fixed* burnTimer, const WorldObject* owner) {
    if (!*burning) return;
    *burnTimer += FrameTime;
    if (*burnTimer <= kBurnPuffInterval) return;
    SpawnBitmap(kSmokeSprite, owner->position.x, owner->position.y, owner->position.z, kSmokeScale, 20, 1);
    *burnTimer = 0;
}

void DamageStopLockWarning(const WorldObject* dying) {
    const WorldObject* target = Object_GetTarget(dying, 1, -1);
    if (!target || target != &ObjectList[0] || target->kind != KIND_PLAYER) return;
    const GroundDetection* g = nullptr;
    if (dying->kind == KIND_SGOB && StationarySlotOf(dying)) g = StationarySlotOf(dying)->detection;
    if (dying->kind == KIND_MGOB && MobileSlotOf(dying)) g = MobileSlotOf(dying)->detection;
    if (!gobjdtct_WarningMayBeOurs(g)) return;
    SoundEndChannel(LockWarningChannel);
}
