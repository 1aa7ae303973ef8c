// Weapon control of the flying objects: up to eight stations with their two
// sides, weapon select and fire solution, missile launches, rocket salvos,
// the gun, chaff and flares, the jammers, and the status of the player's
// selected weapon.
#include "legos/wcontrol/heliwcon.h"

#include <cstring>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/cmeasure.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "sound/sound.h"

// Runs the weapons of a flying object from a pooled slot that heliwcon_Load fills from its data
// entry. Each frame heliwcon_Update runs Prologue for the clocks, jammers and decoys, then
// PlayerUpdate or heliwcon_AiUpdate decides what to fire. Launches go through
// heliwcon_FireStation, which picks a side and calls Launch, or RocketSalvo for rockets; the gun
// goes through heliwcon_AimGun and heliwcon_FireGun. Every station has a primary and a mirror
// ammunition count, and launches alternate between them through nextSidePrimary. Other code mostly
// sets request flags, which the next update carries out and clears.
int32_t GunFiredIndicator;

namespace {

HeliWeaponControl g_slots[kHeliWeaponSlots];

constexpr Fixed kOne = kFixOne;
constexpr Angle kDegree = kAnglePerDegree;
// Marks the rocket elevation and gun pitch as not yet worked out in this frame; PlayerUpdate sets
// it first and tests for it after firing.
constexpr Angle kNotComputed = kAngle180;
// Pitch is negative upward, so the value is a negative number stored in an unsigned angle.
constexpr Angle kRocketRest = static_cast<Angle>(-23861184);  // 2 degrees up
constexpr Fixed kJammerRun = 2 * kOne;
constexpr int kMaxStations = 8;

// Player damage systems the weapons depend on.
constexpr int32_t kSystemMirrorPylons = 5;
constexpr int32_t kSystemPrimaryPylons = 6;
constexpr int32_t kSystemGun = 8;

// Weapon types the code singles out.
constexpr uint8_t kRocketType = 5;
constexpr uint8_t kLaserHellfire = 6;
constexpr uint8_t kRadarHellfire = 7;
constexpr uint8_t kStingerType = 8;

bool IsPlayer(const WorldObject* o) { return o && o->kind == KIND_PLAYER; }
bool Live(const WorldObject* o) { return o && o->kind != KIND_FREE && o->state != STATE_DEAD; }

const WeaponType* TypeOf(const WeaponStation& st) {
    return st.weaponType < kWeaponTypeCount ? &aTypeWeapon[st.weaponType] : &aTypeWeapon[0];
}

// An index outside the array falls back to station 0, so the reference is valid whatever
// currentStation holds.
WeaponStation& Current(HeliWeaponControl* s) {
    int32_t i = s->currentStation;
    if (i < 0 || i >= kMaxStations) i = 0;
    return s->stations[i];
}

bool Infinite(const HeliWeaponControl* s) { return Settings.InfiniteAmmo && IsPlayer(s->link.owner); }

// Only the player has damage systems here; everyone else counts as undamaged.
int32_t DamagePercent(const WorldObject* o, int32_t system) {
    return IsPlayer(o) ? plyrdamg_SystemPercent(o, system) : 0;
}

// Judges one side of the current station, so currentStation must already be set. Damage to the
// pylons matters only for the player.
bool SideAvailable(HeliWeaponControl* s, int32_t ammo, int32_t system) {
    if (ammo <= 0) return false;
    WorldObject* o = s->link.owner;
    return !IsPlayer(o) || heliwcon_StationUsable(s->currentStation, DamagePercent(o, system));
}

// The AI skill of the owner's movement control; the player's is 0.
int32_t SkillOf(const WorldObject* o) {
    if (HeliSlot* h = HeliSlotOf(o); h && h->movement) return h->movement->AISkill;
    if (JetSlot* j = JetSlotOf(o); j && j->movement) return j->movement->AISkill;
    return 0;
}

PlayerDetection* SensorsOf(const WorldObject* o) {
    PlayerSlot* p = PlayerSlotOf(o);
    return p ? p->detection : nullptr;
}

// ---------------------------------------------------------------- status

void RefreshStatus(HeliWeaponControl* s) {
    WorldObject* o = s->link.owner;
    // The player's status is left to the detection control, which is told of the change; the tests
    // below serve the computer's fliers.
    if (IsPlayer(o)) {
        if (PlayerDetection* d = SensorsOf(o)) plyrdtct_WeaponChanged(d);
        return;
    }
    const WeaponStation& st = Current(s);
    WorldObject* t = Object_GetTarget(o, 1, -1);
    if (st.primaryAmmo == 0 && st.mirrorAmmo == 0) {
        if (st.weaponType != kRocketType) s->status = WSTAT_EMPTY;
    } else if (!Live(t)) {
        s->status = WSTAT_NO_TARGET;
    } else if (st.weaponType == kRadarHellfire) {
        s->status = WSTAT_NO_RADAR;  // a computer's helicopter has no radar to guide it
    } else {
        s->status = static_cast<uint8_t>(Object_CheckFireSolution(o, t, nullptr, nullptr, nullptr, nullptr));
    }
}

// Moves on only when neither side of the selected station can launch, so a usable selection is
// left alone.
void KeepStation(HeliWeaponControl* s) {
    if (heliwcon_PickSide(s) == -1) heliwcon_NextStation(s);
}

void CycleSalvoSize(HeliWeaponControl* s) {
    switch (s->salvoSize) {
    case 1: s->salvoSize = 2; break;
    case 2: s->salvoSize = 4; break;
    case 4: s->salvoSize = 8; break;
    default: s->salvoSize = 1; break;
    }
}

// ---------------------------------------------------------------- launches

// Launches from one side of the current station; the missile slot or -1.
int32_t Launch(HeliWeaponControl* s, WorldObject* target, FixAngles angles, bool primary) {
    WorldObject* o = s->link.owner;
    WeaponStation& st = Current(s);
    FixVector mount = st.mountOffset;
    // Both sides share one stored mount; the mirror side is the same point with x negated.
    if (!primary) mount.x = -mount.x;
    const FixVector at = VecAdd(o->position, VecBodyToWorld(mount, o->orientation));
    const int32_t n = CreateMissile(o, target, nullptr, at, angles, st.weaponType);
    // Ammunition is taken only when a missile was really created, so a failed launch costs
    // nothing.
    if (n >= 0) {
        const uint8_t t = st.weaponType;
        const int effect = t == kRocketType ? 8 : (t == kLaserHellfire || t == kRadarHellfire ? 9 : (t == kStingerType ? 10 : 15));
        SoundPlay(effect, nullptr, at.x, at.y, at.z);
        if (!Infinite(s)) {
            --(primary ? st.primaryAmmo : st.mirrorAmmo);
            // The missile model hanging on the helicopter is removed together with the count; with
            // infinite ammunition both stay.
            if (t == kLaserHellfire || t == kRadarHellfire) {
                if (AppearanceSlot* a = Object_GetAppearance(o)) appear_ChildRemove(a, a->children, "HELL");
            }
        }
    }
    // The next launch prefers the other side, which keeps the two loads even. heliwcon_PickSide
    // falls back if that side is empty.
    s->nextSidePrimary = primary ? 0 : 1;
    return n;
}

// Stores the elevation relative to the nose and returns whether rockets may be fired. The player
// always gets 1, if need be with a rest or limited elevation; a computer's flier gets 0 without a
// live target or outside the mount's limits.
int32_t RocketElevation(HeliWeaponControl* s) {
    WorldObject* o = s->link.owner;
    const WeaponType* w = TypeOf(Current(s));
    WorldObject* t = Object_GetTarget(o, 1, -1);
    int32_t result = 1;
    Angle e = kRocketRest;
    const bool player = IsPlayer(o);
    if (Live(t) && (!player || w->maxLaunchSpeed >= helimcon_GetSpeed(o))) {
        const FixAngles aim = wcon_BallisticAim(o->orientation, o->position, t, w->effect[10]);
        const int32_t d = VecLength(t->position.x - o->position.x, t->position.y - o->position.y, 0);
        // The correction grows with distance: 0.2 degrees at 256000, less a constant 0.4. At
        // 128000 that leaves 0.1 - 0.4 = -0.3 degrees, slightly up. Subtracting the nose pitch
        // makes the result relative, and FireRocket adds it back.
        const Angle bias = static_cast<Angle>(FixMulDiv(static_cast<int32_t>(kDegree / 5), d, 256000));
        e = bias + aim.pitch - static_cast<Angle>(kDegree * 2 / 5) - o->orientation.pitch;
        const auto p = static_cast<int32_t>(e);
        // Upward angles are negative, so they are negated for the comparison, in 64 bits because
        // the lowest 32-bit value has no positive counterpart.
        const bool up = p < 0 && -static_cast<int64_t>(p) > static_cast<int32_t>(w->mountElevation);
        const bool down = p > 0 && p > static_cast<int32_t>(w->mountDepression);
        if (up || down) {
            if (player) e = up ? 0u - w->mountElevation : w->mountDepression;
            else result = 0;
        }
    } else if (!player) {
        result = 0;
    }
    s->rocketElevation = e;
    return result;
}

void FireRocket(HeliWeaponControl* s, int32_t side) {
    WorldObject* o = s->link.owner;
    FixAngles a = o->orientation;
    a.pitch += s->rocketElevation;
    // Rockets are launched without a target; their direction comes only from the body and the
    // elevation, so RocketElevation has to run first.
    Launch(s, nullptr, a, side == 1);
}

// Called every frame while a salvo runs. The sign of salvoTimer is its state: positive waits, zero
// fires the first rocket of a pair, and negative fires the second one frame later. A salvo of 4 is
// two such pairs with salvoInterval between them.
void RocketSalvo(HeliWeaponControl* s) {
    const int32_t side = heliwcon_PickSide(s);
    if (side == -1 || !RocketElevation(s)) return;
    if (s->salvoSize <= 1 && s->salvoRemaining <= 0) {
        if (s->salvoSize == 1) FireRocket(s, side);
        return;
    }
    // A new salvo starts only when the last has counted down, so holding the release doesn't
    // refill one in progress.
    if (s->releaseAuthorised && s->salvoRemaining == 0) s->salvoRemaining = s->salvoSize;
    const Fixed ft = FrameTime;
    if (s->salvoTimer > 0) {
        s->salvoTimer -= ft;
        // The clamp matters: an overshoot below zero would be read as "second rocket due" and the
        // first of the pair would be skipped.
        if (s->salvoTimer < 0) s->salvoTimer = 0;
    } else if (s->salvoTimer == 0) {
        FireRocket(s, side);
        s->salvoTimer = -ft;
    } else {
        s->salvoTimer -= ft;
        // The side is picked again because the first rocket switched the preferred side and may
        // have used up the last round on its own.
        const int32_t second = heliwcon_PickSide(s);
        if (second != -1) FireRocket(s, second);
        if (s->salvoRemaining > 0) {
            s->salvoRemaining = static_cast<int16_t>(s->salvoRemaining - 2);
            s->salvoTimer = TypeOf(Current(s))->salvoInterval;
        } else {
            s->salvoRemaining = 0;
            s->salvoTimer = 0;
        }
    }
}

// ---------------------------------------------------------------- countermeasures and jammers

void Drop(HeliWeaponControl* s, uint8_t kind) {
    // A nonzero kind means flares, zero chaff; the reference makes the decrement below hit the
    // right store.
    int16_t& count = kind ? s->flareCount : s->chaffCount;
    if (count < 1) return;
    WorldObject* o = s->link.owner;
    if (CreateCountermeasure(o, kind, s->dispenserOffset, s->dispenserValue) < 0) return;
    // An off-centre dispenser drops a second decoy from the mirrored point, with its value raised
    // by 3, such as 1 and 4. The pair costs one count.
    if (s->dispenserOffset.x != 0 && s->dispenserValue < 3) {
        FixVector other = s->dispenserOffset;
        other.x = -other.x;
        CreateCountermeasure(o, kind, other, s->dispenserValue + 3);
    }
    if (!Infinite(s)) --count;
    SoundPlay(kind ? 2 : 1, o, 0, 0, 0);
}

void RunJammer(int32_t& on, Fixed& time) {
    if (!on) return;
    time += FrameTime;
    // After two seconds the jammer goes off and its time returns to zero, so the next switch-on
    // gets a full run.
    if (time >= kJammerRun) {
        on = 0;
        time = 0;
    }
}

void Prologue(HeliWeaponControl* s, int32_t skill) {
    WorldObject* o = s->link.owner;
    appear_AimTurret(o);
    // heliwcon_Load leaves -1 second as a marker, and the first update replaces it from the skill:
    // 2 seconds for skill 0, 8 for skill 3. This uses the raw skill, so it must come before the
    // mapping below.
    if (!IsPlayer(o) && s->attackDelay == -kOne) {
        s->attackDelay = (2 * skill + 2) * kOne;
        s->releaseAuthorised = 1;
    }
    s->engagementClock += FrameTime;
    if (o->side != SIDE_FRIENDLY) skill = wcon_EnemyQualitySkill(skill);
    // Mapped skill 3 gets no countermeasures: its jammers are put out and waiting requests are
    // discarded before they can be served.
    if (skill == 3) {
        s->irJammerOn = s->radarJammerOn = 0;
        s->chaffRequest = s->flareRequest = 0;
    }
    if (CockpitHelicopterPlayer.cockpitMode != 0 || s->jammerAutoOff) {
        RunJammer(s->irJammerOn, s->irJammerTime);
        RunJammer(s->radarJammerOn, s->radarJammerTime);
    }
    // Chaff and flares share one cooldown. Both can go in the same frame, and a request made
    // during the wait stays pending until it ends.
    if (s->dispenseCooldown > 0) {
        s->dispenseCooldown -= FrameTime;
    } else {
        if (s->chaffRequest) {
            heliwcon_DropChaff(s);
            s->chaffRequest = 0;
            s->dispenseCooldown = kOne;
        }
        if (s->flareRequest) {
            heliwcon_DropFlare(s);
            s->flareRequest = 0;
            s->dispenseCooldown = kOne;
        }
    }
}

void PlayerUpdate(HeliWeaponControl* s) {
    WorldObject* o = s->link.owner;
    // Reset before firing, so the checks further down can tell whether RocketElevation and
    // heliwcon_AimGun have already run in this frame.
    s->rocketElevation = kNotComputed;
    s->gunAim.pitch = kNotComputed;
    if (Gmst.MasterArm) {
        // salvoRemaining keeps a rocket salvo going after the release is over, since
        // releaseAuthorised lasts a single frame.
        if (s->releaseAuthorised || s->salvoRemaining) {
            const WeaponStation& st = Current(s);
            const WeaponType* w = TypeOf(st);
            // A weapon that needs a lock waits for WSTAT_READY, except in launch mode 1, which
            // lets all but the Stinger go without it.
            if (w->lockRequired == 0 || s->status == WSTAT_READY ||
                (s->launchMode == 1 && st.weaponType != kStingerType))
                heliwcon_FireStation(s, Object_GetTarget(o, 1, -1));
        }
        if (s->gunTrigger && plyrdamg_SystemPercent(o, kSystemGun) < 100 && !plyrdamg_GunOverheated(o)) {
            heliwcon_FireGun(s, 0);
            GunFiredIndicator = 1;
            s->burstTime += FrameTime;
        } else {
            s->gunTrigger = 0;
            s->burstTime = 0;
            // When the gun is idle the heat routine is still called, with zero shots; while
            // firing, heliwcon_FireGun reports the real number.
            plyrdamg_GunHeat(o, 0);
        }
    } else {
        // Switching the master arm off cancels a salvo in progress, so it doesn't resume when the
        // arm is switched on again.
        s->salvoTimer = 0;
        s->salvoRemaining = 0;
        s->gunTrigger = 0;
        s->burstTime = 0;
        plyrdamg_GunHeat(o, 0);
    }
    // Both triggers count for one frame and have to be set again for the next.
    s->releaseAuthorised = 0;
    s->gunTrigger = 0;
    // Selection requests come after firing, so a release in the same frame still uses the station
    // that was selected when it was made.
    if (s->nextStationRequest) {
        heliwcon_NextStation(s);
        s->nextStationRequest = 0;
    }
    if (s->salvoSizeRequest) {
        CycleSalvoSize(s);
        s->salvoSizeRequest = 0;
    }
    // Firing or damage may have made the station unusable. This has to precede the elevation
    // below, which is worked out for the current station.
    KeepStation(s);
    // Without a shot in this frame the elevation and the gun aim are still computed, so both
    // fields hold current values after each update.
    if (s->rocketElevation == kNotComputed && Current(s).weaponType == kRocketType) RocketElevation(s);
    if (s->gunAim.pitch == kNotComputed) heliwcon_AimGun(s, 0);
    s->holdFire = 0;
    // The gun's loop sounds while the trigger is held and the gun can fire.
    SoundWorld.gunHoldOff = plyrdamg_SystemPercent(o, kSystemGun) < 100 && !plyrdamg_GunOverheated(o) ? 0 : 1;
    SoundWorld.weaponsFlag = Gmst.MasterArm != 0;
    SoundWorld.gunAmmo[0] = s->stations[0].primaryAmmo;
    SoundWorld.gunAmmo[1] = s->stations[0].mirrorAmmo;
}

void UpdateThunk(void* slot) { heliwcon_Update(static_cast<HeliWeaponControl*>(slot), nullptr); }

// Relative aim (heading, pitch of the body frame) from a world aim.
void RelativeAim(const WorldObject* o, const FixAngles& world, Angle* heading, Angle* pitch) {
    // The trigonometric calls take the upper 16 bits of an angle. The z part is negated because
    // positive pitch points down.
    const Fixed cp = FixCos(world.pitch >> 16);
    const FixVector dir{FixMul(cp, FixSin(world.heading >> 16)), FixMul(cp, FixCos(world.heading >> 16)),
                        -FixSin(world.pitch >> 16)};
    const FixVector b = VecWorldToBody(dir, o->orientation);
    *heading = AngleFromXY(b.x, b.y);
    *pitch = 0u - AngleASin(b.z);
}

// The reverse of RelativeAim: a body-relative direction is turned into world heading and pitch,
// with the owner's roll.
FixAngles WorldAim(const WorldObject* o, Angle heading, Angle pitch) {
    const Fixed cp = FixCos(pitch >> 16);
    const FixVector body{FixMul(cp, FixSin(heading >> 16)), FixMul(cp, FixCos(heading >> 16)), -FixSin(pitch >> 16)};
    const FixVector w = VecRotateAngles(body, o->orientation);
    return FixAngles{AngleFromXY(w.x, w.y), 0u - AngleASin(w.z), o->orientation.roll};
}

}  // namespace

// ---------------------------------------------------------------- pool and entry

void heliwcon_Init() {
    LegoClearPool(g_slots);
    for (HeliWeaponControl& s : g_slots) s.launchMode = 0;
}

HeliWeaponControl* heliwcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag,
                                   const IffForm* form, int32_t, WorldObject* owner) {
    // The key is read before a slot is taken; a full pool returns null and nothing is loaded.
    const LegoKey key = LegoReadKey(record);
    HeliWeaponControl* s = LegoTakeSlot(g_slots, owner, UpdateThunk);
    if (!s) return nullptr;
    heliwcon_Load(s, key, form, recordNumber, kindTag);
    return s;
}

// The reads follow the layout of the entry, so their order must not change, and a skipped field
// would shift all that follow.
void heliwcon_Load(HeliWeaponControl* s, LegoKey key, const IffForm* form, int32_t recordNumber,
                   const char* kindTag) {
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "wdat", key, kindTag, recordNumber);
    WorldObject* o = s->link.owner;
    // The kind tag also counts as a sign of the player, for an owner whose kind does not say so.
    const bool player = IsPlayer(o) || (kindTag && std::strcmp(kindTag, "PLYR") == 0);
    s->chaffCount = static_cast<int16_t>(iffReadLong(c));
    s->flareCount = static_cast<int16_t>(iffReadLong(c));
    // The limit is one past the highest accepted value: a count may be 8, while a station index
    // may reach only 7.
    const int32_t count = LegoCheckIndex(&entry, "station count", iffReadLong(c), kMaxStations + 1);
    const int32_t selected = LegoCheckIndex(&entry, "selected station", iffReadLong(c), kMaxStations);
    s->stationCount = static_cast<int16_t>(count);
    s->currentStation = static_cast<int16_t>(selected);
    s->salvoSize = 1;
    s->salvoRemaining = 0;
    s->salvoTimer = 0;
    s->nextSidePrimary = 1;
    for (int32_t i = 0; i < kMaxStations; ++i) {
        WeaponStation& st = s->stations[i];
        // Stations past the count have no data in the entry; they are cleared without reading.
        if (i >= count) {
            st = WeaponStation{};
            continue;
        }
        st.weaponType = static_cast<uint8_t>(LegoCheckIndex(&entry, "weapon type", iffReadByte(c), kWeaponTypeCount));
        // The stored ammunition covers both sides and is halved, dropping an odd round: 9 becomes
        // 4 and 4.
        const int32_t half = iffReadLong(c) / 2;
        st.mountOffset.x = iffReadLong(c);
        st.mountOffset.y = iffReadLong(c);
        st.mountOffset.z = iffReadLong(c);
        // A player's station receives its half only if the pylons on that side are still usable.
        if (!player || heliwcon_StationUsable(i, DamagePercent(o, kSystemPrimaryPylons))) st.primaryAmmo = half;
        if (!player || heliwcon_StationUsable(i, DamagePercent(o, kSystemMirrorPylons))) st.mirrorAmmo = half;
    }
    s->fireControlKind = iffReadByte(c);
    s->irJammerStrength = static_cast<int16_t>(iffReadLong(c));
    s->radarJammerStrength = static_cast<int16_t>(iffReadLong(c));
    s->dispenserOffset.x = iffReadLong(c);
    s->dispenserOffset.y = iffReadLong(c);
    s->dispenserOffset.z = iffReadLong(c);
    s->dispenserValue = static_cast<int16_t>(iffReadLong(c));
    LegoCloseEntry(&entry);
    s->status = WSTAT_NO_TARGET;
    s->releaseAuthorised = s->gunTrigger = s->nextStationRequest = s->salvoSizeRequest = 0;
    s->chaffRequest = s->flareRequest = s->irJammerOn = s->radarJammerOn = 0;
    s->jammerAutoOff = 1;
    s->engagementClock = 0;
    // The marker that makes Prologue work out the real delay on the first update, when it reads
    // the owner's skill.
    s->attackDelay = -kOne;
    s->radarJammerTime = s->irJammerTime = s->dispenseCooldown = s->burstTime = s->gunShotFraction = 0;
    s->holdFire = 0;
    s->rocketElevation = kRocketRest;
}

void heliwcon_Free(HeliWeaponControl* s) {
    if (s) LegoReleaseSlot(s);
}

// ---------------------------------------------------------------- stations

int32_t heliwcon_StationUsable(int32_t station, int32_t damagePercent) {
    // Higher stations fail sooner: at 60 percent damage station 3 is lost while 1 and 2 still
    // work. Station 0 and those above 3 are not affected.
    switch (station) {
    case 1: return damagePercent < 100;
    case 2: return damagePercent < 75;
    case 3: return damagePercent < 50;
    default: return 1;
    }
}

// Returns 1 for the primary side, 0 for the mirror side and -1 for neither. The side whose turn it
// is wins, and the other stands in when it can't launch.
int32_t heliwcon_PickSide(HeliWeaponControl* s) {
    if (!s) return -1;
    const WeaponStation& st = Current(s);
    const bool primary = SideAvailable(s, st.primaryAmmo, kSystemPrimaryPylons);
    const bool mirror = SideAvailable(s, st.mirrorAmmo, kSystemMirrorPylons);
    if (!primary && !mirror) return -1;
    if (s->nextSidePrimary) return primary ? 1 : 0;
    return mirror ? 0 : 1;
}

void heliwcon_NextStation(HeliWeaponControl* s) {
    bool found = false;
    // Tries every station but the gun at most once, wrapping to 1. With 4 stations and 3 selected,
    // it tries 1, 2 and then 3 itself.
    for (int32_t i = 0; i < s->stationCount - 1; ++i) {
        ++s->currentStation;
        if (s->currentStation >= s->stationCount || s->currentStation >= kMaxStations) s->currentStation = 1;
        if (heliwcon_PickSide(s) != -1) {
            found = true;
            break;
        }
    }
    if (!found) s->currentStation = 1;
    const WeaponStation& st = Current(s);
    // The fuller side launches first, which evens out an unequal load; a tie goes to the primary
    // side.
    s->nextSidePrimary = st.primaryAmmo >= st.mirrorAmmo ? 1 : 0;
    s->salvoTimer = 0;
    s->salvoRemaining = 0;
    RefreshStatus(s);
}

// Tests run from class over range and bearing to line of sight, and the first failure decides the
// status. Each output is filled as its value is found, so those belonging to later tests stay
// untouched after a failure.
int32_t heliwcon_CheckFireSolution(HeliWeaponControl* s, WorldObject* target, int32_t* range, Angle* bearing,
                                   int32_t* lineOfSight, int32_t* flag) {
    if (!s || !Live(target)) return WSTAT_NO_TARGET;
    WorldObject* o = s->link.owner;
    if (!o) return WSTAT_NO_TARGET;
    const WeaponType* w = TypeOf(Current(s));
    // A result of 10 from the class match means the weapon does not suit this target.
    if (Object_MatchesTargetClass(w->targetClass, target) == 10) return WSTAT_WRONG_CLASS;
    const int32_t d = VecLength(target->position.x - o->position.x, target->position.y - o->position.y,
                                target->position.z - o->position.z);
    if (range) *range = d;
    if (d > w->maxRange) return WSTAT_OUT_OF_RANGE;
    if (d < w->minRange) return WSTAT_TOO_CLOSE;
    const Angle b = AngleBearingTo(o->orientation, o->position, target->position);
    if (bearing) *bearing = b;
    if (AngleAbs(b) > w->maxOffBoresight) return WSTAT_OFF_BORESIGHT;
    const int32_t los = ObjectLineOfSight(o, target);
    if (lineOfSight) *lineOfSight = los;
    // Set once class, range and bearing have passed, even if the line of sight then fails.
    if (flag) *flag = 1;
    return los ? WSTAT_READY : WSTAT_NO_LINE_OF_SIGHT;
}

// ---------------------------------------------------------------- firing

void heliwcon_FireStation(HeliWeaponControl* s, WorldObject* target) {
    WeaponStation& st = Current(s);
    if (st.weaponType == 0 || (st.primaryAmmo <= 0 && st.mirrorAmmo <= 0)) return;
    // A salvo in progress goes on to RocketSalvo regardless of the weapon kind.
    if (TypeOf(st)->weaponKind == 1 || s->salvoRemaining) {
        RocketSalvo(s);
        return;
    }
    const int32_t side = heliwcon_PickSide(s);
    if (side == -1) return;
    WorldObject* o = s->link.owner;
    PlayerDetection* d = SensorsOf(o);
    const PlayerCockpit* cp = PlayerCockpitOf(o);
    // In this mode the player's radar Hellfires work through a target list: the entry under
    // listCursor replaces the target passed in.
    const bool zone = IsPlayer(o) && st.weaponType == kRadarHellfire && cp && cp->pfzSelection != -1 && d &&
                      d->sensorMode == 1;
    if (zone) target = Object_GetTarget(o, 6, d->listCursor);
    const int32_t n = Launch(s, target, o->orientation, side == 1);
    // A failed launch returns -1, so this test must come before n is used as an index.
    if (n < 0 || st.weaponType != kRadarHellfire) return;
    MissileGuidance* m = MissileSlots[n].movement;
    if (zone) {
        if (m) m->listIndex = d->listCursor;
        // Each successful launch moves to the next list entry, and after 15 the cursor returns to
        // 0.
        d->listCursor = (d->listCursor + 1) % 16;
    } else if (m) {
        m->listIndex = -1;
    }
}

// Leaves a world direction in gunAim and returns whether the gun may fire. "lead" means the aim is
// computed on the target; "fixed" means it is rebuilt from the relative angles, as for the sight
// or the mount's stops.
int32_t heliwcon_AimGun(HeliWeaponControl* s, int32_t skill) {
    WorldObject* o = s->link.owner;
    const WeaponType* w = TypeOf(s->stations[0]);
    WorldObject* t = Object_GetTarget(o, 1, -1);
    s->gunAim = o->orientation;
    bool lead = true, fixed = false;
    Angle relH = 0, relP = 0;
    const bool player = IsPlayer(o);
    if (player) {
        PlayerDetection* d = SensorsOf(o);
        // With the sight not slaved, the player's gun simply follows where the sight points.
        if (d && !d->sightSlaved) {
            lead = false;
            fixed = true;
            relH = d->sight.heading;
            relP = d->sight.pitch;
        } else if (plyrdamg_SystemPercent(o, kSystemGun) > 50) {
            lead = false;
        } else if (d && d->sensorMode == 1 && t && t->radarListIndex >= 0 && t->radarListIndex <= 255 &&
                   apTargetsKestrin[t->radarListIndex].lineOfSight == 0) {
            // A radar target out of sight is aimed at by the bearing and position recorded in its
            // radar entry, without ballistic lead.
            const RadarTarget& e = apTargetsKestrin[t->radarListIndex];
            lead = false;
            fixed = true;
            relH = e.bearing;
            relP = AngleElevationTo(o->orientation, o->position, e.position);
        }
    }
    int32_t result;
    if (Live(t)) {
        result = 1;
        if (lead) {
            s->gunAim = wcon_BallisticAim(s->gunAim, o->position, t, w->effect[9]);
            // The player and skill 0 always lead a moving target; others need a nonzero
            // fireControlKind, and skill 3 gets no lead at all.
            if (player || skill == 0 || (s->fireControlKind != 0 && skill != 3))
                s->gunAim = wcon_LeadTarget(s->gunAim, t, w->effect[9]);
            s->gunAim = wcon_Disperse(s->gunAim, 1, s->burstTime, skill);
            RelativeAim(o, s->gunAim, &relH, &relP);
        }
    } else {
        // The player may fire without a target; a computer's flier may not.
        result = player ? 1 : 0;
    }
    const auto h = static_cast<int32_t>(relH), p = static_cast<int32_t>(relP);
    const auto yaw = static_cast<int32_t>(w->mountYaw);
    const auto down = static_cast<int32_t>(w->mountDepression), up = static_cast<int32_t>(w->mountElevation);
    const bool beyondYaw = AngleAbs(relH) > w->mountYaw;
    const bool beyondDown = p > 0 && p > down;
    const bool beyondUp = p < 0 && -static_cast<int64_t>(p) > up;
    if (beyondYaw || beyondDown || beyondUp) {
        // The player's gun stops at the edge of its mount and still fires there, while a
        // computer's flier is refused the shot.
        if (player) {
            fixed = true;
            if (beyondYaw) relH = static_cast<Angle>(h < 0 ? -yaw : yaw);
            if (beyondDown) relP = static_cast<Angle>(down);
            if (beyondUp) relP = static_cast<Angle>(-up);
        } else {
            result = 0;
        }
    }
    if (fixed) s->gunAim = WorldAim(o, relH, relP);
    return result;
}

int32_t heliwcon_FireGun(HeliWeaponControl* s, int32_t skill) {
    WeaponStation& gun = s->stations[0];
    WorldObject* o = s->link.owner;
    // The primary count is used up before the mirror count, so an empty mirror side means the gun
    // is empty. The aim comes last and is fresh whenever a shot follows.
    if (gun.weaponType == 0 || gun.mirrorAmmo <= 0 || !heliwcon_AimGun(s, skill)) return 0;
    const WeaponType* w = TypeOf(gun);
    s->gunShotFraction += FixMul(FrameTime, w->rateOfFire);
    int32_t n = s->gunShotFraction >> 16;
    s->gunShotFraction &= 0xFFFF;
    if (n > 0) {
        const FixVector muzzle = VecAdd(o->position, VecBodyToWorld(gun.mountOffset, o->orientation));
        // The tracer starts 160 units ahead of the mount along the aim, not along the body.
        const FixVector start = VecAdd(muzzle, VecRotateAngles(FixVector{0, 160, 0}, s->gunAim));
        if (SpawnTracer(w, start, s->gunAim.heading, s->gunAim.pitch, s->gunAim.roll, o, n)) {
            // A frame's rounds are charged to one side only: with 3 left in the primary count and
            // 5 due, 3 are taken and the mirror side starts next time.
            int32_t& ammo = gun.primaryAmmo > 0 ? gun.primaryAmmo : gun.mirrorAmmo;
            if (n > ammo) n = ammo;
            if (!Infinite(s)) ammo -= n;
            SoundPlay(IsPlayer(o) ? 7 : 13, o, 0, 0, 0);
        }
    } else {
        n = 0;
    }
    plyrdamg_GunHeat(o, n);
    // Returned even when no full shot was due yet, so callers can time the burst by frames.
    return 1;
}

void heliwcon_DropChaff(HeliWeaponControl* s) { Drop(s, 0); }
void heliwcon_DropFlare(HeliWeaponControl* s) { Drop(s, 1); }

void heliwcon_Update(HeliWeaponControl* s, void*) {
    if (!s || s->link.slotIndex == -1 || !s->link.owner) return;
    WorldObject* o = s->link.owner;
    // Prologue must run first: the attack logic needs this frame's clock and the delay it sets up.
    Prologue(s, SkillOf(o));
    if (IsPlayer(o)) PlayerUpdate(s);
    else heliwcon_AiUpdate(s);
}

// ---------------------------------------------------------------- accessors

namespace {
HeliWeaponControl* Served(const WorldObject* o) {
    if (!o) return nullptr;
    if (o->kind != KIND_PLAYER && o->kind != KIND_WINGMAN && o->kind != KIND_HELI && o->kind != KIND_JET)
        return nullptr;
    return HeliWeaponsOf(o);
}
bool InfraredSeeker(int32_t k) { return k == 2 || k == 3; }
}  // namespace

void heliwcon_RequestDecoy(WorldObject* o, int32_t seekerClass) {
    // Only leaves a request; Prologue drops the decoy when the cooldown allows. Seeker classes 2
    // and 3 call for flares, the others for chaff.
    if (HeliWeaponControl* s = Served(o)) (InfraredSeeker(seekerClass) ? s->flareRequest : s->chaffRequest) = 1;
}

void heliwcon_JammerOn(WorldObject* o, int32_t seekerClass) {
    HeliWeaponControl* s = Served(o);
    if (!s) return;
    if (InfraredSeeker(seekerClass)) {
        // Works only if a jammer is fitted. The running time is not reset, so repeated calls don't
        // stretch the current run.
        if (s->irJammerStrength > 0) s->irJammerOn = 1;
    } else if (s->radarJammerStrength > 0) {
        s->radarJammerOn = 1;
    }
}

// Gives the fitted strength whether or not the jammer is on at the moment.
int32_t heliwcon_JammerStrength(const WorldObject* o, int32_t seekerClass) {
    const HeliWeaponControl* s = Served(o);
    if (!s) return 0;
    return InfraredSeeker(seekerClass) ? s->irJammerStrength : s->radarJammerStrength;
}

void heliwcon_AuthoriseRelease(WorldObject* o) {
    if (!o || (o->kind != KIND_WINGMAN && o->kind != KIND_HELI)) return;
    if (HeliWeaponControl* s = HeliWeaponsOf(o)) {
        s->releaseAuthorised = 1;
        // The clock starts over, so an authorised attack still waits the full delay before the
        // release.
        s->engagementClock = 0;
    }
}
