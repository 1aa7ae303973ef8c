// Damage of the player's helicopter: nine systems, each hit where the hit
// comes from, with the crew's warnings and remarks, fire, fuel and oil leaks
// and the gun's heat.
#include "legos/damage/damg.h"

#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/damage/damgcommon.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "sound/voicewarn.h"
#include "render/rndrcpit.h"

PlayerDamage aPlayerDamage[kPlayerDamageSlots];
// Time since the last hit remark; it starts at zero, so hits in the first ten seconds draw none.
Fixed CrewRemarkTimer = 0;

const char* PlayerHitRemark(int32_t draw) { return draw < 30 ? "cpg2damn" : draw < 60 ? "cpg2sob" : "cpg2hit"; }

namespace {

constexpr int kSystems = 9;
constexpr Fixed kRemarkInterval = 0xA0000;  // 10 s
constexpr Fixed kLeakInterval = 0xA0000;    // 10 s between oil-leak damage
constexpr Fixed kHeatPerRound = 0x1999;     // 0.1
constexpr Fixed kOverheat = 0x50000;        // 5.0
constexpr int32_t kRemarkLife = 30;
constexpr int32_t kCrashedState = 3;        // the flight model's ground state "down"

PlayerDamage* Slot(const WorldObject* o) {
    if (!o || o->kind != KIND_PLAYER) return nullptr;
    PlayerSlot* s = PlayerSlotOf(o);
    return s ? s->damage : nullptr;
}

PlayerMovement* MovementOf(const WorldObject* o) {
    PlayerSlot* s = PlayerSlotOf(o);
    return s ? s->movement : nullptr;
}

bool IsAircraft(const WorldObject* o) {
    return o && (o->kind == KIND_PLAYER || o->kind == KIND_WINGMAN || o->kind == KIND_HELI || o->kind == KIND_JET);
}

void Sound(int n, WorldObject* player) {
    SoundPlay(n, player, player->position.x, player->position.y, player->position.z);
}

// The draw comes from the caller, so a suppressed remark does not change the random sequence. Two
// hits in one update give at most one remark, because the first resets the timer.
void CrewRemark(int32_t m) {
    if (CrewRemarkTimer <= kRemarkInterval) return;
    SpeechPlay(PlayerHitRemark(m), kRemarkLife);
    CrewRemarkTimer = 0;
}

// A shooter that hurt the player: the wingman goes after an aircraft unless
// the mission holds fire, and the enemy's hit is remembered.
void AnswerShooter(PlayerDamage* d, WorldObject* shooter, int32_t amount) {
    if (!shooter) return;
    // Slot 1 is checked for a wingman because the order goes straight to that slot. A hit that
    // rolled no damage sends nobody, yet an enemy shooter is still remembered below.
    if (amount > 0 && IsAircraft(shooter) && !GmstHoldFlag && ObjectList[1].kind == KIND_WINGMAN)
        helimcon_OrderAttack(&ObjectList[1], shooter);
    if (shooter->side == SIDE_ENEMY) d->hitByEnemy = 1;
}

// The radar loses its track, its list and its contacts.
void RadarLost(WorldObject* player) {
    PlayerSlot* s = PlayerSlotOf(player);
    PlayerDetection* p = s ? s->detection : nullptr;
    if (!p) return;
    p->currentTarget = nullptr;
    p->radarSelected = nullptr;
    p->listTarget = nullptr;
    p->listCount = 0;
    p->listCursor = 0;
    // TargetList lies outside the detection slot, so it is emptied here to match the zero
    // listCount.
    for (WorldObject*& t : TargetList) t = nullptr;
}

// Every gun station is emptied on both sides.
void GunLost(WorldObject* player) {
    PlayerSlot* s = PlayerSlotOf(player);
    HeliWeaponControl* w = s ? s->weapons : nullptr;
    if (!w) return;
    for (int i = 0; i < w->stationCount && i < 8; ++i) {
        WeaponStation& st = w->stations[i];
        if (st.weaponType < kWeaponTypeCount && aTypeWeapon[st.weaponType].weaponKind == 0) {
            st.primaryAmmo = 0;
            st.mirrorAmmo = 0;
        }
    }
}

void DestroyedEffect(PlayerDamage* d, int system, WorldObject* player) {
    d->burning = 1;
    switch (system) {
        case 0:
            // Destroyed in the air she is a falling wreck, not yet down: the
            // wreck's fall marks her down when it strikes the ground.
            if (PlayerMovement* m = MovementOf(player); m && m->groundState != 0) m->groundState = kCrashedState;
            break;
        case 1:
            Sound(33, player);
            SetVoiceWarning(6);
            SetVoiceWarning(12);
            break;
        case 2:
            Sound(36, player);
            SetVoiceWarning(7);
            SetVoiceWarning(12);
            break;
        case 4:
            SetVoiceWarning(3);
            break;
        case 7:
            RadarLost(player);
            break;
        case 8:
            GunLost(player);
            break;
        default:
            break;
    }
}

void HalfEffect(PlayerDamage* d, int system, WorldObject* player) {
    switch (system) {
        case 0:
            SetVoiceWarning(11);
            SpeechPlay("cpg2hdbk", kRemarkLife);
            d->burning = 1;
            break;
        case 1:
            Sound(34, player);
            SetVoiceWarning(8);
            d->burning = 1;
            break;
        case 2:
            Sound(37, player);
            SetVoiceWarning(9);
            d->burning = 1;
            break;
        case 3:
            SetVoiceWarning(4);
            SetVoiceWarning(10);
            SpeechPlay("cpg2outa", kRemarkLife);
            break;
        case 4: SpeechPlay("cpg2stdn", kRemarkLife); break;
        case 5: SpeechPlay("cpg2pyll", kRemarkLife); break;
        case 6: SpeechPlay("cpg2pylr", kRemarkLife); break;
        case 7: SpeechPlay("cpg2holy", kRemarkLife); break;
        case 8: SpeechPlay("cpg2hit", kRemarkLife); break;
        default: break;
    }
}

// HalfEffect runs once per system, guarded by announced. DestroyedEffect has no such guard and
// runs at each evaluation while the system is full, so it must bear repetition. With a maximum of
// 41 the half mark is 20.
void EvaluateSystems(PlayerDamage* d, WorldObject* player) {
    for (int s = 0; s < kSystems; ++s) {
        PlayerSystem& sys = d->systems[s];
        if (sys.damage >= sys.maximum) DestroyedEffect(d, s, player);
        if (sys.damage >= sys.maximum / 2 && !sys.announced) {
            HalfEffect(d, s, player);
            sys.announced = 1;
        }
    }
}

void Shake(int32_t amplitude) { StartCockpitShake(amplitude, 60); }

}  // namespace

void plyrdamg_Init() {
    LegoClearPool(aPlayerDamage);
    CrewRemarkTimer = 0;
}

PlayerDamage* plyrdamg_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner) {
    const LegoKey key = LegoReadKey(record);
    PlayerDamage* slot = LegoTakeSlot(aPlayerDamage, owner, plyrdamg_Update);
    if (!slot) return nullptr;
    plyrdamg_Load(slot, key, kindTag, recordNumber);
    return slot;
}

void plyrdamg_Load(PlayerDamage* slot, LegoKey key, const char* kindTag, int32_t recordNumber) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "plyrdamg", key, kindTag, recordNumber);
    // The link set up with the slot sits in the same struct, so it is carried across the reset;
    // otherwise the slot would lose its owner and plyrdamg_Update would do nothing.
    const LegoLink link = slot->link;
    *slot = PlayerDamage{};
    slot->link = link;
    // The reads must follow the order and widths that PlayerDamageEntry writes.
    slot->radius = iffReadLong(c);
    for (int32_t& e : slot->halfExtents) e = iffReadLong(c);
    slot->originHeight = iffReadLong(c);
    for (PlayerSystem& s : slot->systems) {
        s.type = iffReadByte(c);
        s.maximum = iffReadLong(c);
        s.damage = iffReadLong(c);
        s.hitChance = iffReadLong(c);
        s.category = iffReadByte(c);
        // Cleared even if the starting damage is already past half, so such a system is announced
        // at the first evaluation.
        s.announced = 0;
    }
    for (PlayerDamageExtra& e : slot->extra) {
        e.byte = iffReadByte(c);
        for (int32_t& v : e.values) v = iffReadLong(c);
    }
    LegoCloseEntry(&entry);
}

// The first pass rolls for working systems whose category equals the direction. The second rolls
// for the working systems again, leaving out category 2 for direction 3 and the reverse. Lower
// indexes roll first and so are favoured. A matching system with hitChance 64 can get two tries at
// one in two. If no roll succeeds, system 0 takes the hit, even when it is already destroyed.
int32_t plyrdamg_PickSystem(const PlayerDamage* slot, int32_t direction) {
    for (int s = 0; s < kSystems; ++s) {
        const PlayerSystem& sys = slot->systems[s];
        if (sys.category == direction && sys.damage < sys.maximum && DamageRoll() < sys.hitChance) return s;
    }
    for (int s = 0; s < kSystems; ++s) {
        const PlayerSystem& sys = slot->systems[s];
        if (sys.damage >= sys.maximum) continue;
        if (direction == 3 && sys.category == 2) continue;
        if (direction == 2 && sys.category == 3) continue;
        if (DamageRoll() < sys.hitChance) return s;
    }
    return 0;
}

// Adds damage to one system and returns what did not fit: with maximum 40, damage 30 and a hit of
// 25, damage stops at 40 and 15 comes back. Rejected input returns 0 and changes nothing.
int32_t plyrdamg_ApplyHit(WorldObject* o, int32_t system, int32_t amount, int32_t direction) {
    PlayerDamage* d = Slot(o);
    if (!d || amount <= 0 || system < 0 || system >= kSystems) return 0;
    PlayerSystem& sys = d->systems[system];
    int32_t surplus = 0;
    sys.damage += amount;
    if (sys.damage > sys.maximum) {
        surplus = sys.damage - sys.maximum;
        sys.damage = sys.maximum;
    }
    // Capped only after the surplus is taken, so the fire and leak chances below grow with at most
    // the system's maximum.
    if (amount > sys.maximum) amount = sys.maximum;
    // With an amount of 16 the roll must be below 32, one chance in four.
    if (system == 0 && sys.damage > 10 && DamageRoll() < 2 * amount) {
        if (DamageRandom(0) < 0x4000) d->fireFlag1 = 1;
        else d->fireFlag2 = 1;
    }
    // Rolls are made only while there is no leak yet. For an amount of 10, direction 5 leaks on a
    // roll below 20 whatever the system; if that fails, systems 1 and 2 still leak on a roll below
    // 10.
    if (!d->fuelLeak && ((direction == 5 && DamageRoll() < 2 * amount) ||
                         ((system == 1 || system == 2) && DamageRoll() < amount))) {
        d->fuelLeak = 1;
        d->fuelRemarkPending = 1;
    }
    if (!d->oilLeak && (system >= 1 && system <= 3) && DamageRoll() < amount) {
        d->oilLeak = 1;
        d->oilRemarkPending = 1;
    }
    return surplus;
}

void plyrdamg_Free(PlayerDamage* slot) {
    if (!slot) return;
    LegoReleaseSlot(slot);
    slot->link.owner = nullptr;
}

void plyrdamg_Update(void* p) {
    PlayerDamage* d = static_cast<PlayerDamage*>(p);
    if (!d) return;
    WorldObject* player = d->link.owner;
    if (!player) return;
    // Drawn on every update that has an owner, hit or not; moving it would shift the later draws
    // from the shared sequence.
    const int32_t m = DamageRoll();
    CrewRemarkTimer += FrameTime;

    if (Settings.Invulnerability) {
        if (d->pendingHit) {
            Shake(1);
            Sound(20, player);
        }
        if (d->hitBy) {
            Shake(2);
            if (d->hitBy->kind == KIND_MISSILE) Sound(19, player);
        }
        // Both hits are dropped, or the shake and sound would repeat on the next update. The
        // return skips fire, leaks and the end-of-mission checks.
        d->pendingHit = nullptr;
        d->hitBy = nullptr;
        return;
    }

    DamageBurnStep(&d->burning, &d->burnTimer, player);

    bool evaluate = false;
    if (d->oilLeak) {
        d->leakTimer += FrameTime;
        if (d->leakTimer > kLeakInterval) {
            d->systems[DamageRoll() < 64 ? 1 : 2].damage += 1;
            // Subtracting the interval keeps the time past ten seconds, so the leak holds its
            // average pace.
            d->leakTimer -= kLeakInterval;
            evaluate = true;
        }
    }

    // A hit that takes the whole rotor in the air brings her down: the fall
    // and the crash that follow are the kill's, told as shot down.
    PlayerSystem& rotor = d->systems[3];
    // Read before the hits below, so the later test catches only a rotor that went from working to
    // destroyed within this update.
    const bool rotorWhole = rotor.damage < rotor.maximum;
    const PlayerMovement* flying = MovementOf(player);
    const bool airborne = flying && flying->groundState == 0;

    if (const void* hit = d->pendingHit) {
        Shake(1);
        Sound(20, player);
        int32_t system = 0, amount = 0, direction = 0;
        TracerRecord* burst = nullptr;
        // The mark is not a burst, so it is told apart before the cast. Its amount is a draw of
        // 0..9 minus 5, held at zero: six draws in ten do no damage, the rest give 1 to 4.
        if (hit == PendingHitMark()) {
            system = DamageRandom(9);
            amount = DamageRandom(10) - 5;
            if (amount < 0) amount = 0;
        } else {
            burst = static_cast<TracerRecord*>(const_cast<void*>(hit));
            direction = mislmcon_Aspect(player, burst->position.x, burst->position.y, burst->position.z);
            system = plyrdamg_PickSystem(d, direction);
            if (const WeaponType* w = burst->weaponType) {
                const int32_t seconds = burst->age >> 16;
                amount = DamageRandom(burst->shots) + 1;
                // Both chance and damage fall with the burst's age. With effect[4] 60, effect[6]
                // 20 and an age of 3 s, the chance is 54; a roll below it gives the smaller of 27
                // and 20, less 3, so 17. On a higher roll, a shot draw that gave 6 is halved to 3
                // and the age takes it to 0.
                const int32_t chance = w->effect[4] - 2 * seconds;
                if (DamageRoll() < chance) {
                    amount = chance / 2 < w->effect[6] ? chance / 2 : w->effect[6];
                } else {
                    amount /= 2;
                    if (amount == 0 && chance > 0) amount = 1;
                }
                amount -= seconds;
                if (amount < 0) amount = 0;
            }
            AnswerShooter(d, burst->shooter, amount);
        }
        plyrdamg_ApplyHit(player, system, amount, direction);
        CrewRemark(m);
        if (burst && burst->weaponType) EndTracer(burst);
        d->pendingHit = nullptr;
        evaluate = true;
    }

    if (WorldObject* by = d->hitBy; by && by->kind != KIND_FREE) {
        Shake(2);
        if (by->kind == KIND_MISSILE) {
            // The aspect uses the missile's previous position, which shows the side it came in
            // from.
            const int32_t direction =
                mislmcon_Aspect(player, by->previousPosition.x, by->previousPosition.y, by->previousPosition.z);
            const int32_t system = plyrdamg_PickSystem(d, direction);
            Sound(19, player);
            CrewRemark(m);
            MissileSlot* ms = MissileSlotOf(by);
            const MissileGuidance* g = ms ? ms->movement : nullptr;
            const WeaponType* w = g ? g->weapon : nullptr;
            int32_t amount = 0;
            if (w) {
                amount = w->effect[6];
                // A roll above effect[4] weakens the hit. With effect[6] 200, effect[4] 96 and a
                // system maximum of 100, the base is 100 and the amount 100 * 96 / 128 = 75; a
                // roll of 96 or less keeps the full 200.
                if (DamageRoll() > w->effect[4]) {
                    const int32_t max = d->systems[system].maximum;
                    const int32_t base = w->effect[6] < max ? w->effect[6] : max;
                    amount = static_cast<int32_t>(static_cast<int64_t>(base) * w->effect[4] / 128);
                }
            }
            AnswerShooter(d, g ? g->launcher : nullptr, amount);
            const int32_t surplus = plyrdamg_ApplyHit(player, system, amount, direction);
            // A tenth of a large surplus spills into a second pick: 200 on an undamaged system of
            // maximum 100 leaves 100 over, so 10 more points are dealt. The full system is passed
            // over unless it is system 0 as the fallback.
            if (surplus > 10) plyrdamg_ApplyHit(player, plyrdamg_PickSystem(d, direction), surplus / 10, direction);
        } else if (by->kind != KIND_COUNTERMEASURE) {
            // Striking another object adds system 0's whole maximum, so the check further down
            // ends the mission in this same update. A countermeasure only shakes the cockpit.
            plyrdamg_ApplyHit(player, 0, d->systems[0].maximum, 0);
        }
        if (by->side == SIDE_ENEMY) d->hitByEnemy = 1;
        d->hitBy = nullptr;
        evaluate = true;
    } else {
        // A hitter whose kind is KIND_FREE counts as no hit.
        d->hitBy = nullptr;
    }

    // The flag outlasts this update, so when the ground state later reads as crashed the mission
    // ends as shot down.
    if (airborne && rotorWhole && rotor.maximum > 0 && rotor.damage >= rotor.maximum) d->shotDown = 1;

    bool downBefore = false;
    if (PlayerMovement* mv = MovementOf(player); mv && mv->groundState == kCrashedState) {
        gControlBlock.endKind = d->shotDown ? MissionEnd_ShotDown : MissionEnd_Crashed;
        DeleteObject(player);
        downBefore = true;
    }

    if (evaluate) EvaluateSystems(d, player);

    if (d->systems[0].damage >= d->systems[0].maximum) {
        // Destroyed in the air, not in a crash on the ground: shot down, which
        // the end check keeps (the wreck falls to the ground like a crash's).
        if (!downBefore) d->shotDown = 1;
        gControlBlock.endKind = MissionEnd_ShotDown;
        DeleteObject(player);
        // Leaving here keeps the pending leak remarks unspoken once the helicopter is destroyed.
        return;
    }
    if (d->fuelRemarkPending) {
        SpeechPlay("cpg2lkfu", kRemarkLife);
        d->fuelRemarkPending = 0;
    }
    if (d->oilRemarkPending) {
        SpeechPlay("cpg2lkol", kRemarkLife);
        d->oilRemarkPending = 0;
    }
}

// A zero maximum is caught before the division, and the result is cut to a whole number: 15 of 40
// gives 37.
int32_t plyrdamg_SystemPercent(const WorldObject* o, int32_t system) {
    const PlayerDamage* d = Slot(o);
    if (!d || system < 0 || system >= kSystems || d->systems[system].maximum == 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(d->systems[system].damage) * 100 / d->systems[system].maximum);
}

// Firing adds heat, while a call with no rounds cools the gun by one unit per second. At 0x1999 a
// round, 50 rounds stay just under the limit and the 51st passes it if there is no cooling
// between.
void plyrdamg_GunHeat(WorldObject* o, int32_t rounds) {
    PlayerDamage* d = Slot(o);
    if (!d) return;
    if (rounds > 0) {
        d->gunHeat += rounds * kHeatPerRound;
        if (d->gunHeat > kOverheat) {
            d->gunOverheated = 1;
        } else {
            // Below the limit, damage to system 8 can still overheat the gun: 20 points at a frame
            // time of 1/16 s give 100 / 16, cut to 6 chances in 128.
            const int64_t chance = (static_cast<int64_t>(5) * d->systems[8].damage * FrameTime) >> 16;
            if (DamageRoll() < chance) d->gunOverheated = 1;
        }
        return;
    }
    d->gunHeat -= FrameTime;
    // The overheated flag clears only when the heat is fully gone, not when it drops below the
    // limit; from 5.0 that takes five seconds of cooling.
    if (d->gunHeat <= 0) {
        d->gunHeat = 0;
        d->gunOverheated = 0;
    }
}

int32_t plyrdamg_GunOverheated(const WorldObject* o) {
    const PlayerDamage* d = Slot(o);
    return d ? d->gunOverheated : 0;
}

int32_t plyrdamg_FuelLeaking(const WorldObject* o) {
    const PlayerDamage* d = Slot(o);
    return d ? d->fuelLeak : 0;
}

int32_t plyrdamg_OilLeaking(const WorldObject* o) {
    const PlayerDamage* d = Slot(o);
    return d ? d->oilLeak : 0;
}
