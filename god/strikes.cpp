/*
 * Turns a request for an air strike or an artillery barrage into a jet or falling shells, if the
 * side still has an allowance, its timer has run out and the target is a ground object. Both
 * request functions check these first, then start the cool-down, and only side 0 gets spoken
 * replies. Allowances and timers live in the shared AirStrike and ArtilleryStrike records, so
 * UpdateStrikeTimers has to run with the frames or a side that has fired once stays blocked. Every
 * random choice goes through Draw, and a recording depends on the order of those calls.
 */
#include "god/strikes.h"

#include <cstdio>
#include <initializer_list>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/missname.h"
#include "god/objmgr.h"
#include "legos/lego.h"
#include "objects/jetplane.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "sound/speech.h"

// The AIRS chunk's values: friendly and enemy strikes, approach heading,
// acquisition range, reload time; the two timers are the working counters.
// The ARTS chunk's: friendly and enemy artillery flags, shell delay, spread,
// reload time.
namespace {

constexpr int32_t kSpeechSeconds = 30;
// In world units, 128 to the metre, so shells start about 39 metres above the ground.
constexpr int32_t kShellHeight = 5000;

// The accessors that return a reference are also written through, which changes the mission's
// record itself.
int32_t& FriendlyStrikes() { return AirStrike.value[0]; }
int32_t& EnemyStrikes() { return AirStrike.value[1]; }
Fixed AirReload() { return AirStrike.value2[1]; }
int32_t& FriendlyAirTimer() { return AirStrike.counter[0]; }
int32_t& EnemyAirTimer() { return AirStrike.counter[1]; }
Fixed ShellDelay() { return ArtilleryStrike.value[2]; }
int32_t ShellSpread() { return ArtilleryStrike.value[3]; }
Fixed ArtilleryReload() { return ArtilleryStrike.value[4]; }
int32_t& FriendlyArtilleryTimer() { return ArtilleryStrike.counter[0]; }
int32_t& EnemyArtilleryTimer() { return ArtilleryStrike.counter[1]; }

int32_t Draw(int32_t n) { return DebugRandom(n, __FILE__, __LINE__); }

// A draw below `limit`; a limit of 0 or less still draws (the sequence is
// part of a recording) but places nothing off centre.
int32_t Offset(int32_t limit) {
    const int32_t r = Draw(limit);
    return limit > 0 ? r : 0;
}

bool GroundObject(const WorldObject* o) {
    return o && (o->kind == KIND_IGOB || o->kind == KIND_SGOB || o->kind == KIND_MGOB);
}

// A reply "<stem><1|2|3><word>" by the mission type.
void Reply(const char* stem, const char* word) {
    // Type 0 gives digit 1, type 1 gives 2 and any other type 3, so stem "air" with word "nomo" in
    // type 0 plays "air1nomo".
    const int32_t type = GetMissionType();
    char name[16];
    std::snprintf(name, sizeof name, "%s%d%s", stem, type == 0 ? 1 : (type == 1 ? 2 : 3), word);
    SpeechPlay(name, kSpeechSeconds);
}
void AirReply(const char* word) { Reply("air", word); }
void ArtilleryReply(const char* word) { Reply("art", word); }

// Start point on the map edge the approach heading picks.
FixVector EdgePoint(int32_t s) {
    // The point stays on the half of the edge that s picks: with a world size of 1000 and s = -1,
    // a draw of 200 gives 500 - 200 = 300.
    const int32_t w = WorldSize;
    const int32_t along = w / 2 + s * Offset(w / 2);
    const Angle h = AirStrike.angle;
    // A full turn is 2^32, so each limit lies just under a quarter turn: the quarters select the
    // edges y = 0, x = w, y = w and x = 0 in that order.
    if (h < 0x3FFFFFC0u) return FixVector{along, 0, 0};
    if (h < 0x7FFFFF80u) return FixVector{w, along, 0};
    if (h < 0xBFFFFF40u) return FixVector{along, w, 0};
    return FixVector{0, along, 0};
}

// Launches a strike jet for `side` (0 or 2) toward the target; `s` picks the
// half of the edge.
void LaunchStrikeJet(WorldObject* target, int32_t side, int32_t s) {
    const FixVector start = EdgePoint(s);
    ObjectPlacement p{};
    p.position = start;
    p.orientation = FixAngles{AngleBearingTo(FixAngles{0, 0, 0}, start, target->position), 0, 0};
    const bool first = Draw(2) == 0;
    const char* name;
    if (side == 0) {
        name = first ? "A_10" : "F_18";
        AirReply(first ? "rogr" : "way");
    } else {
        name = first ? "SU25" : "MG29";
    }
    char path[kLegoPathMax];
    LegoDataPath(path, "jetplane");
    IffForm form = iffLoadForm(path);
    IffChunk c = iffFindChunk(name, iffOpenForm(form), form);
    if (!c.data) FatalError(101, path, "%s: no chunk %s", path, name);
    CreateStrikeJet(&c, target, p, static_cast<uint8_t>(side));
    // The chunk was found in this form, so the form is closed only once the jet has been created
    // from it.
    iffCloseForm(&form);
}

}  // namespace

void UpdateStrikeTimers() {
    // A timer may end a little below 0, which is why the requests test for > 0 and not for
    // equality.
    for (int32_t* t : {&FriendlyAirTimer(), &EnemyAirTimer(), &FriendlyArtilleryTimer(), &EnemyArtilleryTimer()})
        if (*t > 0) *t -= FrameTime;
}

void RequestAirStrike(WorldObject* target, int32_t side) {
    if (side == 0) {
        // The order of the checks decides which refusal is heard: with no strikes left the reply
        // is "nomo" even when there is no target. A refusal costs neither a strike nor a random
        // draw.
        if (FriendlyStrikes() == 0) return AirReply("nomo");
        if (!target) return AirReply("many");
        if (!GroundObject(target)) return AirReply("need");
        if (target->side != SIDE_ENEMY) return AirReply("pstn");
        if (FriendlyAirTimer() > 0) return AirReply("list");
        const int32_t s = Draw(2) == 0 ? 1 : -1;
        FriendlyAirTimer() = AirReload();
        FriendlyStrikes() -= 1;
        LaunchStrikeJet(target, 0, s);
    } else if (side == 2) {
        // GroundObject is false for null, so a missing target also ends here.
        if (!GroundObject(target) || EnemyStrikes() == 0 || EnemyAirTimer() > 0) return;
        EnemyAirTimer() = AirReload();
        EnemyStrikes() -= 1;
        const int32_t s = Draw(2) == 0 ? 1 : -1;
        LaunchStrikeJet(target, 2, s);
    }
}

void RequestArtilleryStrike(WorldObject* target, int32_t side) {
    if (side == 0) {
        // Unlike the air strike count, this flag is not used up; after a barrage only the timer
        // holds back the next one.
        if (ArtilleryStrike.value[0] == 0) return ArtilleryReply("nomo");
        if (!target) return ArtilleryReply("cnfr");
        if (!GroundObject(target)) return ArtilleryReply("grnd");
        if (target->side != SIDE_ENEMY) return ArtilleryReply(Draw(100) < 50 ? "need" : "find");
        if (FriendlyArtilleryTimer() > 0) return ArtilleryReply(Draw(100) < 50 ? "nmbr" : "wait");
        FireArtilleryBarrage(0, target);
        FriendlyArtilleryTimer() = ArtilleryReload();
        ArtilleryReply(Draw(100) < 50 ? "shft" : "inbd");
    } else if (side == 2) {
        if (!GroundObject(target) || ArtilleryStrike.value[1] == 0 || EnemyArtilleryTimer() > 0) return;
        // The first object of side 2 on the ring; none: the record in slot 0.
        int32_t launcher = 0;
        int32_t slot = FirstRingSlot();
        // The ring links back on itself, so the step count ends the search when no object matches,
        // and the slot test keeps a bad link from indexing outside the list.
        for (int32_t step = 0; step < ObjectCount && slot >= 0 && slot < kObjectSlots; ++step) {
            if (ObjectList[slot].kind != KIND_FREE && ObjectList[slot].side == SIDE_ENEMY) {
                launcher = slot;
                break;
            }
            slot = ObjectList[slot].next;
        }
        FireArtilleryBarrage(launcher, target);
        EnemyArtilleryTimer() = ArtilleryReload();
    }
}

void FireArtilleryBarrage(int32_t launcherSlot, WorldObject* target) {
    // Leaves before the first draw, so a rejected call does not shift the random sequence.
    if (!target || launcherSlot < 0 || launcherSlot >= kObjectSlots) return;
    const bool light = Draw(2) == 0;
    const int32_t weapon = light ? 30 : 31;
    const int32_t shells = light ? 10 : 20;
    WorldObject* launcher = &ObjectList[launcherSlot];
    for (int32_t i = 0; i < shells; ++i) {
        const int32_t sx = Draw(2) == 0 ? 1 : -1;
        const int32_t sy = Draw(2) == 0 ? 1 : -1;
        // Each axis is offset separately, so shells fall in a square around the target: a spread
        // of 1000 reaches up to 999 units either way.
        const int32_t x = target->position.x + sx * Offset(ShellSpread());
        const int32_t y = target->position.y + sy * Offset(ShellSpread());
        const FixVector at{x, y, GetGroundHeight(x, y) + kShellHeight};
        const int32_t n = CreateMissile(launcher, target, nullptr, at, FixAngles{0, 0, 0}, weapon);
        // A failed creation ends the barrage early; shells already made stay.
        if (n < 0) return;
        // The creation time is set ahead of the game time to stagger the shells: a delay of 5
        // seconds and a draw of 3 give 8 seconds from now.
        if (WorldObject* shell = MissileSlots[n].object)
            shell->creationTime = GameTime + ShellDelay() + Draw(10) * kFixOne;
    }
}
