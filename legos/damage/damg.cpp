// Damage of the non-player objects: hits stored by tracers, blasts,
// collisions and missiles are resolved here in the victim's next update;
// a destroyed object is counted in its group, scored when the player's side
// made the kill, and deleted.
#include "legos/damage/damg.h"

#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "navmap/unitclass.h"
#include "legos/damage/damgcommon.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "objects/objects.h"
#include "sound/sound.h"
#include "sound/speech.h"

DamageSlot aDamage[kDamageSlots];
Fixed WingmanRemarkTimer = 0;

namespace {

constexpr Fixed kRemarkInterval = 0xA0000;  // 10 s between the wingman's "hit" remarks

bool IsHelicopterKind(const WorldObject* o) { return o && (o->kind == KIND_HELI || o->kind == KIND_WINGMAN); }
bool IsAircraftKind(const WorldObject* o) {
    return o && (o->kind == KIND_HELI || o->kind == KIND_WINGMAN || o->kind == KIND_JET);
}
bool PlayersSide(const WorldObject* o) { return o && (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN); }

// classWord packs both values: class 2 with subtype 3 is stored as 35, and 35 >> 4 gives 2 while
// 35 & 0xF gives 3.
int32_t DamageClassOf(const DamageSlot* d) { return static_cast<int32_t>(d->classWord >> 4); }
int32_t SubtypeOf(const DamageSlot* d) { return static_cast<int32_t>(d->classWord & 0xF); }

// The weapon's chance against a damage class: effect[3], [4], [5] for class
// 0, 1 and 2 or more.
int32_t ChanceForClass(const WeaponType* w, int32_t damageClass) {
    return w->effect[3 + (damageClass < 0 ? 0 : damageClass > 2 ? 2 : damageClass)];
}

// A helicopter hit turns away and looks around for whoever hit it.
void HitReaction(WorldObject* owner, WorldObject* attacker) {
    if (!IsHelicopterKind(owner)) return;
    helimcon_Evade(owner, attacker);
    nplydtct_ScanNow(owner);
}

// The shooter's detection forgets a target it has just destroyed.
void DetectionNotesKill(WorldObject* shooter, const WorldObject* victim) {
    if (!IsHelicopterKind(shooter)) return;
    HeliSlot* s = HeliSlotOf(shooter);
    if (s && s->detection && s->detection->target == victim) s->detection->target = nullptr;
}

// Runs last in both resolve steps: the kill is already counted and the killer stored, and the
// owner's kind is still needed here for the wingman's speech before the delete call.
void DestroyedBy(DamageSlot* d, WorldObject* owner) {
    DamageStopLockWarning(owner);
    plyrdtct_TargetDestroyed(owner);
    if (owner->kind == KIND_WINGMAN) {
        SpeechPlay("wmn1down", 30);
        SpeechPlay(kWingmanDeathCry, 30);
    }
    (void)d;
    DeleteObject(owner);
}

// damg_Update advances the timer. The remark needs strictly more than 10 s on it, and speaking
// sets it back to 0.
void WingmanHitRemark(const WorldObject* owner) {
    if (owner->kind != KIND_WINGMAN || WingmanRemarkTimer <= kRemarkInterval) return;
    SpeechPlay("wmn1hit", 30);
    WingmanRemarkTimer = 0;
}

void ImpactSound(const WorldObject* owner, const DamageSlot* d, int aircraft, int subtypeOne, int other) {
    // The aircraft test comes first, so an aircraft of subtype 1 still gets the aircraft sound.
    // Bursts and marks pass 22, 24, 26; missiles pass 21, 23, 25.
    const int n = IsAircraftKind(owner) ? aircraft : SubtypeOf(d) == 1 ? subtypeOne : other;
    SoundPlay(n, const_cast<WorldObject*>(owner), owner->position.x, owner->position.y, owner->position.z);
}

// Step 4: a burst record or a collision mark. Returns the amount taken, -1
// when there was no pending hit.
int32_t ResolvePendingHit(DamageSlot* d, WorldObject* owner) {
    const void* hit = d->pendingHit;
    if (!hit) return -1;
    int32_t amount = 0;
    const TracerRecord* burst = nullptr;
    // The mark is the address 1, not a record, so it must be told apart before the cast below;
    // reading through it would be an invalid access.
    if (hit == PendingHitMark()) {
        const int32_t c = DamageClassOf(d);
        // Higher classes subtract a fixed part from a smaller draw, so weak hits do nothing: in
        // class 2 a draw of 12 gives 12 - 15 = -3, which is cut to 0.
        amount = c == 0 ? DamageRandom(40) : c == 1 ? DamageRandom(30) - 10 : DamageRandom(20) - 15;
        if (amount < 0) amount = 0;
        HitReaction(owner, nullptr);
    } else {
        burst = static_cast<const TracerRecord*>(hit);
        if (burst->weaponType) {
            const WeaponType* w = burst->weaponType;
            // The age is 16.16 fixed point, so the shift keeps whole seconds. An age of 0x28000
            // gives 2, which lowers the chance by 4 and the amount by 2.
            const int32_t seconds = burst->age >> 16;
            // Without realistic object damage a single burst from the player is enough: the amount
            // equals the full hit points, whatever the range or class.
            if (burst->shooter && burst->shooter->kind == KIND_PLAYER && !Settings.ObjectDamageRealistic) {
                amount = d->hitPoints;
            } else {
                amount = DamageRandom(burst->shots) + 1;
                const int32_t chance = ChanceForClass(w, DamageClassOf(d)) - 2 * seconds;
                if (DamageRoll() <= chance) {
                    amount = w->effect[6];
                } else {
                    // A failed roll halves the amount drawn from the shots. A draw of 1 would
                    // become 0, so it is kept at 1 while there is still some chance; the seconds
                    // taken off below can still bring it to 0.
                    amount /= 2;
                    if (amount == 0 && chance > 0) amount = 1;
                }
                amount -= seconds;
                if (amount < 0) amount = 0;
            }
            if (amount > 0) HitReaction(owner, burst->shooter);
        }
    }
    d->damage += amount;
    ImpactSound(owner, d, 22, 24, 26);
    // Counting, crediting and noting the killer all read the burst's shooter, so they come before
    // EndTracer is called on the record. A collision or blast mark has no shooter and is counted
    // unscored.
    if (d->damage >= d->hitPoints) {
        if (!burst) {
            damg_CountKill(owner, 0);
        } else {
            damg_CountKill(owner, PlayersSide(burst->shooter) ? 1 : 0);
            const int32_t group = owner->group & 0xFF;
            // Group numbers run to 255 after the mask but the array has 32 entries, hence the
            // range test. Only the player's own bursts count here, not the wingman's.
            if (burst->shooter && burst->shooter->kind == KIND_PLAYER && group < kGroupCount) PlayerGunKills[group] += 1;
            d->killer = burst->shooter;
            DetectionNotesKill(burst->shooter, owner);
        }
        if (burst && burst->weaponType) EndTracer(const_cast<TracerRecord*>(burst));
        d->pendingHit = nullptr;
        DestroyedBy(d, owner);
        return amount;
    }
    WingmanHitRemark(owner);
    if (burst && burst->weaponType) EndTracer(const_cast<TracerRecord*>(burst));
    // Each hit is consumed once; left in place, it would be applied again at the next update.
    d->pendingHit = nullptr;
    return amount;
}

// Step 5: an object that struck this one.
void ResolveHitBy(DamageSlot* d, WorldObject* owner, int32_t pendingAmount) {
    WorldObject* by = d->hitBy;
    if (!by) return;
    int32_t amount = 0;
    WorldObject* launcher = nullptr;
    const bool missile = by->kind == KIND_MISSILE;
    if (missile) {
        // Any link from the missile to its weapon may be null. With no weapon the amount stays 0,
        // unless the launcher is the player and realistic damage is off.
        MissileSlot* ms = MissileSlotOf(by);
        const MissileGuidance* g = ms ? ms->movement : nullptr;
        const WeaponType* w = g ? g->weapon : nullptr;
        launcher = g ? g->launcher : nullptr;
        if (launcher && launcher->kind == KIND_PLAYER && !Settings.ObjectDamageRealistic) {
            amount = d->hitPoints;
        } else if (w) {
            amount = w->effect[6];
            const int32_t chance = ChanceForClass(w, DamageClassOf(d));
            if (DamageRoll() > chance) {
                // A failed roll still does a share of the damage. With effect 200, 100 hit points
                // and chance 64 the base is 100 and the amount 100 * 64 / 128 = 50; chance 8 gives
                // 6, raised to the minimum of 10. The 64-bit product cannot overflow.
                const int32_t base = w->effect[6] < d->hitPoints ? w->effect[6] : d->hitPoints;
                amount = static_cast<int32_t>(static_cast<int64_t>(base) * chance / 128);
                if (amount < 10) amount = 10;
            }
        }
        ImpactSound(owner, d, 21, 23, 25);
        HitReaction(owner, nullptr);
    } else if (by->kind == KIND_IGOB || by->kind == KIND_SGOB) {
        // Running into an inanimate or stationary object destroys the victim outright, whatever
        // its class.
        amount = d->hitPoints;
    } else if (owner->kind == KIND_SGOB || owner->kind == KIND_MGOB) {
        // The striker here is neither a missile nor a fixed object. A class 0 victim is destroyed,
        // while a higher class loses only 5 points.
        amount = DamageClassOf(d) == 0 ? d->hitPoints : 5;
    } else if (IsAircraftKind(owner)) {
        amount = d->hitPoints;
    } else {
        // pendingAmount is -1 when no burst or mark was pending; the test keeps that from lowering
        // the damage.
        amount = pendingAmount > 0 ? pendingAmount : 0;
    }
    d->damage += amount;
    d->hitBy = nullptr;
    if (d->damage >= d->hitPoints) {
        if (missile) {
            damg_CountKill(owner, PlayersSide(launcher) ? 1 : 0);
            DetectionNotesKill(launcher, owner);
            d->killer = launcher;
        } else {
            damg_CountKill(owner, by->kind == KIND_PLAYER && by->side == SIDE_ENEMY ? 1 : 0);
            d->killer = by;
        }
        DestroyedBy(d, owner);
        return;
    }
    if (missile) WingmanHitRemark(owner);
}

}  // namespace

int32_t PlayerGunKills[32];

void damg_Init() {
    LegoClearPool(aDamage);
    for (int32_t& k : PlayerGunKills) k = 0;
}

DamageSlot* damg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                        WorldObject* owner) {
    // The key is taken off the record even when the pool is full, so the
    // record's next fields line up for the builder.
    const LegoKey key = LegoReadKey(record);
    // The slot is tied to its owner and to damg_Update, which receives it back as an untyped
    // pointer.
    DamageSlot* slot = LegoTakeSlot(aDamage, owner, damg_Update);
    if (!slot) return nullptr;
    damg_Load(form, slot, key, kindTag, recordNumber);
    return slot;
}

// The reads follow the entry's stored order, seven longs and then two bytes, so they cannot be
// rearranged. The links to other objects are not stored and start as null.
void damg_Load(const IffForm* form, DamageSlot* slot, LegoKey key, const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "damg", key, kindTag, recordNumber);
    slot->hitBy = nullptr;
    slot->pendingHit = nullptr;
    slot->killer = nullptr;
    slot->radius = iffReadLong(c);
    for (int32_t& e : slot->halfExtents) e = iffReadLong(c);
    slot->originHeight = iffReadLong(c);
    slot->hitPoints = iffReadLong(c);
    slot->damage = iffReadLong(c);
    const uint8_t damageClass = iffReadByte(c);
    const uint8_t subtype = iffReadByte(c);
    slot->classWord = static_cast<uint32_t>(damageClass) * 16 + (subtype & 0xF);
    // An object may start out damaged, so the same more-than-half rule as in damg_Update decides
    // whether it burns from the beginning.
    slot->burning = slot->hitPoints > 0 && slot->damage > slot->hitPoints / 2;
    slot->burnTimer = 0;
    LegoCloseEntry(&entry);
}

// One step per frame: burning first, then the pending burst or mark, then the striking object,
// then the effects of heavy damage. Each stage runs only if the one before left the object alive,
// so a kill is counted once.
void damg_Update(void* p) {
    DamageSlot* d = static_cast<DamageSlot*>(p);
    if (!d) return;
    WorldObject* owner = d->link.owner;
    if (!owner) return;
    if (owner->kind == KIND_WINGMAN) WingmanRemarkTimer += FrameTime;
    DamageBurnStep(&d->burning, &d->burnTimer, owner);
    // This must precede the comparison below: with -1 hit points even a damage of 0 would pass as
    // destroyed.
    if (d->hitPoints == -1) return;
    if (d->damage >= d->hitPoints) {
        // Already destroyed and waiting for its deletion: a later hit must
        // not count the kill again.
        if (const void* hit = d->pendingHit; hit && hit != PendingHitMark()) {
            // The burst is spent on the wreck: its tracer ends, but no damage, sound or score
            // follows.
            const TracerRecord* burst = static_cast<const TracerRecord*>(hit);
            if (burst->weaponType) EndTracer(const_cast<TracerRecord*>(burst));
        }
        d->pendingHit = nullptr;
        d->hitBy = nullptr;
        return;
    }
    const int32_t pendingAmount = ResolvePendingHit(d, owner);
    if (d->damage >= d->hitPoints) return;  // destroyed by the burst
    ResolveHitBy(d, owner, pendingAmount);
    if (d->damage >= d->hitPoints) return;
    if (d->damage > d->hitPoints / 2) d->burning = 1;
    // 0xC000 is three quarters in 16.16, so a helicopter with 100 hit points is marked badly
    // damaged from 75 on. The flag is only set here, not cleared.
    if (owner->kind == KIND_HELI &&
        d->damage >= static_cast<int32_t>((static_cast<int64_t>(d->hitPoints) * 0xC000) >> 16)) {
        HeliSlot* s = HeliSlotOf(owner);
        if (s && s->movement) s->movement->badlyDamaged = 1;
    }
}

void damg_Free(DamageSlot* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    // With no owner, damg_Update returns at once if it is called on this slot.
    slot->link.owner = nullptr;
}

// A result of 0 can mean class 0 as well as a null object, a missing component or a kind not
// listed. The player has no DamageSlot, so its class is fixed at 1.
int32_t damg_ArmourClass(const WorldObject* o) {
    if (!o) return 0;
    const DamageSlot* d = nullptr;
    switch (o->kind) {
        case KIND_PLAYER:
            return 1;
        case KIND_IGOB:
            d = InanimateSlotOf(o) ? InanimateSlotOf(o)->damage : nullptr;
            break;
        case KIND_HELI:
        case KIND_WINGMAN:
            d = HeliSlotOf(o) ? HeliSlotOf(o)->damage : nullptr;
            break;
        case KIND_SGOB:
            d = StationarySlotOf(o) ? StationarySlotOf(o)->damage : nullptr;
            break;
        case KIND_MGOB:
            d = MobileSlotOf(o) ? MobileSlotOf(o)->damage : nullptr;
            break;
        case KIND_JET:
            d = JetSlotOf(o) ? JetSlotOf(o)->damage : nullptr;
            break;
        default:
            return 0;
    }
    return d ? DamageClassOf(d) : 0;
}

void damg_CountKill(const WorldObject* victim, int32_t scored) {
    if (!victim) return;
    GroupCounters& g = gControlBlock.counters;
    // Only the low byte names the group: 0x105 counts in group 5.
    const int32_t group = victim->group & 0xFF;
    // A group outside the 32 counters would write past them.
    if (group < kGroupCount) g.K[group] += 1;
    else MissionLog("Kill of \"%.32s\" in group %d counted nowhere", victim->name, group);
    if (!scored) return;
    // The mission score shares the array with the group counts, in the entry kScoreGroup. It is
    // added for a scored kill on either side; only the class tally below asks for an enemy.
    g.K[kScoreGroup] += Score_KillFactor(victim->scoreValue);
    if (victim->side == SIDE_ENEMY) {
        const int32_t unitClass = Icon_UnitClass(victim->kind, Object_GetTypeIndex(victim));
        if (unitClass >= 0 && unitClass < 16) gControlBlock.classKills[unitClass] += 1;
    }
}
