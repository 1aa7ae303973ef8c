// The world object record, the per-kind slot records it points to, and the
// placement a kind builder hands to the object manager.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

enum ObjectKind : uint8_t {
    KIND_FREE = 0,
    KIND_PLAYER = 1,     // PLYR
    KIND_WINGMAN = 2,    // WMAN
    KIND_HELI = 3,       // HELI
    KIND_IGOB = 4,       // inanimate ground object
    KIND_SGOB = 5,       // stationary ground object
    KIND_MGOB = 6,       // mobile ground object
    KIND_MISSILE = 7,    // MISL
    KIND_JET = 8,        // JPLN
    KIND_COUNTERMEASURE = 9,
};

enum ObjectSide : uint8_t { SIDE_FRIENDLY = 0, SIDE_NEUTRAL = 1, SIDE_ENEMY = 2 };

enum ObjectState : uint8_t {
    STATE_NONE = 0,
    STATE_DORMANT = 1,    // waits for activation
    STATE_ACTIVE_NEW = 2, // active from creation
    STATE_ACTIVE = 3,
    STATE_ACTIVE_KIND = 4,  // set by the kinds; collisions treat it as 3
    STATE_HIT = 5,
    STATE_DEAD = 6,       // on a creation record: committed, record free again
};

// -1.0: no deletion or activation time.
constexpr Fixed kNoTime = static_cast<Fixed>(0xFFFF0000u);

struct KindSlot;
struct WorldObject;

using UpdateFn = void (*)(KindSlot* record);

// The update record that heads every kind's slot.
struct KindSlot {
    int32_t updateIndex;  // -1 when not in the update list
    UpdateFn update;
};

// 161 bytes packed in the stored layout; in memory it keeps the field order.
struct WorldObject {
    uint8_t kind;
    uint8_t side;
    uint8_t state;
    char name[32];
    Fixed creationTime;
    Fixed deletionTime;
    Fixed activationTime;
    int32_t activationRadius;  // -1 none, 0 the main camera's far clip
    int32_t scoreValue;
    int32_t group;             // low byte indexes the group counters
    int32_t missionValueA;
    int32_t atFinalWaypoint;
    Fixed value300;
    int32_t zeroValue;
    int32_t missionId;
    int32_t inanimateExtra;
    int32_t quietRemoval;
    int32_t radarListIndex;
    int32_t contactListIndex;
    int32_t trackListIndex;
    FixVector position;
    FixVector previousPosition;
    FixAngles orientation;
    int32_t secondary[3];
    int16_t typeNumber;        // countermeasures: 0 chaff, 1 flare
    int32_t slotIndex;         // pending: the pending count at creation
    int32_t next;              // ring of occupied object slots
    KindSlot* kindSlot;
};

// What a builder hands to the manager; copied over the record from the
// position on, its last word landing on the slot index.
struct ObjectPlacement {
    FixVector position;
    FixVector previousPosition;
    FixAngles orientation;
    int32_t secondary[3];
    uint16_t typeIndex;
    int32_t sequence;
};

struct AppearanceSlot;
struct DamageSlot;
struct PlayerDamage;
struct WeaponDamage;
struct PlayerMovement;
struct HeliMovement;
struct JetMovement;
struct GroundMovement;
struct StationaryMovement;
struct MissileGuidance;
struct CountermeasureMovement;
struct HeliWeaponControl;
struct GroundWeaponControl;
struct PlayerDetection;
struct HeliDetection;
struct GroundDetection;
struct JetDetection;
struct PlayerRadio;
struct PlayerCockpit;

// The kinds' slot records; each starts with its update record.
struct PlayerSlot {
    KindSlot head;
    AppearanceSlot* appearance;
    PlayerMovement* movement;
    HeliWeaponControl* weapons;
    PlayerDamage* damage;
    PlayerRadio* radio;
    PlayerCockpit* cockpit;
    PlayerDetection* detection;
    WorldObject* object;
    int32_t slotIndex;  // -1 free
    // The death sequence (the death camera's view of the wreck) runs once
    // the player is killed with the death camera on; the mission ends when
    // its time is up.
    int32_t dying;
    Fixed deathTimer;
    // The wreck lies on the ground: the sequence's time runs from then on.
    int32_t wreckDown;
    // It has struck the ground (explosion, fire or splash, sound, smoke):
    // once, however it came to lie there.
    int32_t wreckStruck;
    // It struck water: it went under, and no view shows it any more.
    int32_t wreckSunk;
    // Where the death view last looked at the wreck, which it follows down
    // while it is still the view the player's death set up.
    FixVector deathViewAt;
};

// Wingman and AI helicopters; the wingman's movement uses the helicopter record.
struct HeliSlot {
    KindSlot head;
    AppearanceSlot* appearance;
    HeliMovement* movement;
    HeliWeaponControl* weapons;
    DamageSlot* damage;
    void* radio;  // stays null: the radio component keeps no record
    HeliDetection* detection;
    WorldObject* object;
    int32_t slotIndex;
};

struct JetSlot {
    KindSlot head;
    AppearanceSlot* appearance;
    JetMovement* movement;
    HeliWeaponControl* weapons;
    DamageSlot* damage;
    JetDetection* detection;
    WorldObject* object;
    int32_t slotIndex;
};

struct InanimateSlot {
    KindSlot head;
    AppearanceSlot* appearance;
    DamageSlot* damage;
    WorldObject* object;
    int32_t slotIndex;
};

struct StationarySlot {
    KindSlot head;
    AppearanceSlot* appearance;
    StationaryMovement* movement;
    GroundWeaponControl* weapons;
    DamageSlot* damage;
    void* radio;  // stays null
    GroundDetection* detection;
    WorldObject* object;
    int32_t slotIndex;
};

struct MobileSlot {
    KindSlot head;
    AppearanceSlot* appearance;
    GroundMovement* movement;
    GroundWeaponControl* weapons;
    DamageSlot* damage;
    void* radio;  // stays null
    GroundDetection* detection;
    WorldObject* object;
    int32_t slotIndex;
};

// Live missiles and the weapon templates.
struct MissileSlot {
    KindSlot head;
    AppearanceSlot* appearance;
    MissileGuidance* movement;
    WeaponDamage* damage;
    WorldObject* object;
    int32_t slotIndex;
};

struct CountermeasureSlot {
    KindSlot head;
    CountermeasureMovement* movement;
    WorldObject* object;
    int32_t slotIndex;
};

// The kind slot of an object seen as its kind's record; null when the object
// is null, of another kind, or has no slot.
PlayerSlot* PlayerSlotOf(const WorldObject* o);
HeliSlot* HeliSlotOf(const WorldObject* o);  // kinds 2 and 3
JetSlot* JetSlotOf(const WorldObject* o);
InanimateSlot* InanimateSlotOf(const WorldObject* o);
StationarySlot* StationarySlotOf(const WorldObject* o);
MobileSlot* MobileSlotOf(const WorldObject* o);
MissileSlot* MissileSlotOf(const WorldObject* o);
CountermeasureSlot* CountermeasureSlotOf(const WorldObject* o);
