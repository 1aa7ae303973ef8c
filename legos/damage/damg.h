// Damage components: non-player objects (damg), the player's helicopter
// (plyrdamg) and the damage a missile carries (weapdamg).
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;

constexpr int kDamageSlots = 400;
constexpr int kWeaponDamageSlots = 112;

// A pending hit is a gun-burst record or this mark for a collision or blast.
inline const void* PendingHitMark() {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(1));
}

struct DamageSlot {
    WorldObject* hitBy;
    const void* pendingHit;
    WorldObject* killer;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;  // origin above the bottom of the box
    int32_t hitPoints;     // -1 cannot be destroyed
    int32_t damage;
    int32_t burning;
    Fixed burnTimer;
    uint32_t classWord;    // class x 16 + subtype (low four bits)
    LegoLink link;
};

struct PlayerSystem {
    uint8_t type;
    int32_t maximum;
    int32_t damage;
    int32_t hitChance;  // 1/128
    uint8_t category;   // hit direction 0..5
    int32_t announced;
};

struct PlayerDamageExtra {
    uint8_t byte;
    int32_t values[3];
};

struct PlayerDamage {
    PlayerSystem systems[9];
    PlayerDamageExtra extra[6];
    int32_t fireFlag1, fireFlag2;
    int32_t gunOverheated;
    Fixed gunHeat;
    int32_t burning;
    Fixed burnTimer;
    int32_t fuelLeak, fuelRemarkPending;
    int32_t oilLeak, oilRemarkPending;
    Fixed leakTimer;
    int32_t hitByEnemy;
    WorldObject* hitBy;
    const void* pendingHit;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;
    int32_t mfdFailed[2];  // a failed MFD stays black
    int32_t shotDown;      // destroyed in the air, not in a crash: shot down
    LegoLink link;
};

struct WeaponDamage {
    WorldObject* hitBy;
    const void* pendingHit;
    int32_t radius;
    int32_t halfExtents[3];
    int32_t originHeight;  // equal to the third extent
    LegoLink link;
};

struct IffChunk;
struct IffForm;
struct TracerRecord;

constexpr int kPlayerDamageSlots = 1;

extern DamageSlot aDamage[kDamageSlots];
extern PlayerDamage aPlayerDamage[kPlayerDamageSlots];
extern WeaponDamage aWeaponDamage[kWeaponDamageSlots];

// ---------------------------------------------------------------- damg
void damg_Init();
// The entry named by the record's next string, from the preloaded form when
// one is given; null when the pool is full.
DamageSlot* damg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                        WorldObject* owner);
void damg_Load(const IffForm* form, DamageSlot* slot, LegoKey key, const char* kindTag, int32_t recordNumber);
void damg_Update(void* slot);
void damg_Free(DamageSlot* slot);

// The damage class: 1 for the player, the damage component's class for kinds
// IGOB, HELI, WMAN, SGOB, MGOB and JPLN, 0 otherwise.
int32_t damg_ArmourClass(const WorldObject* o);
// Counts the victim's kill in its group; a scored kill also adds its score
// value (scaled by the settings) to the mission score and, for an enemy, to
// the enemy kills of its unit class.
void damg_CountKill(const WorldObject* victim, int32_t scored);
// The kills the player's gun (its bursts, not its missiles or rockets) made
// in each of the 32 groups since the mission began: the tutor's gun lesson
// asks for a kill with the gun.
extern int32_t PlayerGunKills[32];
// The wingman's time since its last "hit" remark.
extern Fixed WingmanRemarkTimer;

// ---------------------------------------------------------------- plyrdamg
void plyrdamg_Init();
// plyrdamg.iff is always loaded here.
PlayerDamage* plyrdamg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void plyrdamg_Load(PlayerDamage* slot, LegoKey key, const char* kindTag, int32_t recordNumber);
void plyrdamg_Update(void* slot);
void plyrdamg_Free(PlayerDamage* slot);
// The surplus beyond the system's maximum; nothing for another object or an
// amount of 0 or less.
int32_t plyrdamg_ApplyHit(WorldObject* o, int32_t system, int32_t amount, int32_t direction);
int32_t plyrdamg_PickSystem(const PlayerDamage* slot, int32_t direction);
// damage x 100 / maximum; 0 for a maximum of 0 or an object not the player.
int32_t plyrdamg_SystemPercent(const WorldObject* o, int32_t system);
// The co-pilot's remark on a hit the player takes, by a draw 0..99.
const char* PlayerHitRemark(int32_t draw);
// Rounds fired this frame, or 0 while the gun is not firing.
void plyrdamg_GunHeat(WorldObject* o, int32_t rounds);
int32_t plyrdamg_GunOverheated(const WorldObject* o);
int32_t plyrdamg_FuelLeaking(const WorldObject* o);
int32_t plyrdamg_OilLeaking(const WorldObject* o);
// The crew's time since its last damage remark.
extern Fixed CrewRemarkTimer;

// ---------------------------------------------------------------- weapdamg
void weapdamg_Init();
// `form`: weapdamg.iff loaded already (null or an empty form: loaded here).
WeaponDamage* weapdamg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              WorldObject* owner);
void weapdamg_Load(const IffForm* form, WeaponDamage* slot, LegoKey key, const char* kindTag, int32_t recordNumber);
void weapdamg_Update(void* slot);
void weapdamg_Free(WeaponDamage* slot);

// ---------------------------------------------------------------- scoring
// The points scaled by the realism, dynamics and enemy-quality settings;
// points of 0 or less come back unchanged.
int32_t Score_KillFactor(int32_t points);
// The debug console's score table (rows 1..7) and the flow result (8..11).
void Score_DebugTablePrint();
void Score_DebugRankPrint();
