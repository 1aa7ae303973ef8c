#include "objects/player.h"

#include <cstring>

#include "god/cntrl.h"
#include "god/camera.h"
#include "god/frameloop.h"
#include "god/objacc.h"
#include "god/sprite.h"
#include "engine/rendpub.h"
#include "sound/sound.h"
#include "objects/objects.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/radio/rdio.h"
#include "legos/wcontrol/heliwcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/kindrec.h"

PlayerSlot PlayerSlots[kPlayerSlots];

namespace {
// How long the death camera shows the wreck before the mission ends.
constexpr Fixed kDeathSequence = 5 << 16;
constexpr Fixed kOneSecond = 1 << 16;
constexpr Fixed kWreckFireScale = 32 << 16;
constexpr Fixed kWreckSmokeTime = 20 << 16;
// Every slot starts free.
[[maybe_unused]] const bool g_slotsFree = (ClearPlayer(), true);
constexpr const char* kTag = "PLYR";
}  // namespace

void SubstituteLoadoutKey(IffChunk* c, int32_t loadout) {
    const char* code = LoadoutCodes[LoadoutIndex(loadout)];
    // Only a key of four characters is overwritten in place: a shorter one
    // would lose its terminator and run into the next field.
    if (!c->data || c->end - c->data < 5 || std::memchr(c->data, 0, 5) != c->data + 4) {
        MissionLog("%s: weapon key is not four characters; loadout %d not applied", kTag, loadout);
        return;
    }
    std::memcpy(c->data, code, 4);
}

ObjectPlacement BuildPlayer(PlayerSlot* slot, IffChunk* c, int32_t n) {
    ObjectPlacement p = ReadRecordHead(c);
    const FixVector asRead = p.position;
    AddUpdateRecord(&slot->head, UpdatePlayer);
    slot->appearance = appear_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_APPR), &p, nullptr);
    MissionInitStep("PLAYER APPEARANCE");
    slot->movement = plyrmcon_Create(c, n, kTag, p.typeIndex, nullptr);
    SubstituteLoadoutKey(c, gControlBlock.playerLoadout);
    slot->weapons = heliwcon_Create(c, n, kTag, LegoPreloadedForm(LEGO_FORM_WDAT), p.typeIndex, nullptr);
    slot->damage = plyrdamg_Create(c, n, kTag, nullptr);
    slot->radio = plyrrdio_Create(c, n, kTag, nullptr);
    slot->cockpit = Cockpit_Create(c, n, kTag, nullptr);
    slot->detection = plyrdtct_Create(c, n, kTag, nullptr);
    PlaceOnMap(&p, slot->damage ? slot->damage->originHeight : 0);
    p.previousPosition = asRead;
    FixAngles rest{};
    if (appear_FirstChildRest(slot->appearance, &rest)) {
        const FixAngles s = AddAngles(p.orientation, rest);
        p.secondary[0] = static_cast<int32_t>(s.heading);
        p.secondary[1] = static_cast<int32_t>(s.pitch);
        p.secondary[2] = static_cast<int32_t>(s.roll);
    }
    return p;
}

void CreatePlayer(IffChunk* c) {
    PlayerSlot* slot = TakeKindSlot(PlayerSlots, kPlayerSlots);
    if (!slot) {
        MissionLog("Too many players.");
        return;
    }
    ObjectPlacement p = BuildPlayer(slot, c, slot->slotIndex);
    if (!CreateObjectFromMission(&slot->head, c, p, KIND_PLAYER)) {
        appear_Destroy(slot->appearance);
        plyrmcon_Free(slot->movement);
        heliwcon_Free(slot->weapons);
        if (slot->damage) LegoReleaseSlot(slot->damage);
        plyrrdio_Free(slot->radio);
        Cockpit_Free(slot->cockpit);
        plyrdtct_Free(slot->detection);
        ReleaseKindSlot(slot);
        return;
    }
    appear_Update(slot->appearance);
}

namespace {
// The wreck once the player is dead: it falls trailing smoke, and where it
// comes to lie (at the end of its fall, or at once when it was killed on or
// just over the ground, or crashed) it explodes and burns. The death view the kill set up
// follows it down.
void WreckStep(PlayerSlot* s) {
    WorldObject* o = s->object;
    const int state = plyrmcon_WreckUpdate(s->movement);
    s->wreckDown = state != 0;
    if (state == 0) {
        FallingSprites(o);
    } else if (!s->wreckStruck) {
        s->wreckStruck = 1;
        const FixVector& p = o->position;
        const int32_t ground = GetGroundHeight(p.x, p.y);
        const bool water = (RendPub_GetTerrainClass(p.x, p.y) & 3) == 0;
        SpawnBitmap(water ? kSpriteWaterBurst : kSpriteFire, p.x, p.y, ground, kWreckFireScale, water ? 1 : 1000, 1);
        if (water) {
            s->wreckSunk = 1;
            if (s->appearance && s->appearance->renderObject) RendPub_SetObjectVisible(s->appearance->renderObject, 0);
        }
        SpawnBitmap(kSpriteExplosion4, p.x, p.y, p.z, kWreckFireScale, 1, 1);
        StartSmokeEmitter(p.x, p.y, ground, kWreckSmokeTime, kOneSecond / 2);
        SoundPlay(4, nullptr, p.x, p.y, p.z);
    }
    const FixVector& at = View.deathPosition;
    if (View.view == kDeathView && at.x == s->deathViewAt.x && at.y == s->deathViewAt.y && at.z == s->deathViewAt.z)
        View.deathPosition = s->deathViewAt = o->position;
}
}  // namespace

void UpdatePlayer(KindSlot* k) {
    PlayerSlot* s = reinterpret_cast<PlayerSlot*>(k);
    const bool active = s->object && s->object->state == STATE_ACTIVE;
    if (active) {
        if (s->dying && s->movement) WreckStep(s);
        else if (s->movement) plyrmcon_Update(s->movement);
        if (s->detection) plyrdtct_Update(s->detection);
        if (s->weapons) heliwcon_Update(s->weapons, s->movement);
        if (s->damage) plyrdamg_Update(s->damage);
        if (s->radio) plyrrdio_Update(s->radio);
        if (s->cockpit) Cockpit_Update(s->cockpit, s->object, s->movement, s->detection);
    }
    // The sequence shows the wreck on the ground: its time runs once it lies
    // there (a helicopter shot down in the air falls first).
    if (s->dying && (s->wreckDown || !s->movement || !active)) {
        s->deathTimer -= FrameTime;
        if (s->deathTimer <= 0) MissionEndFlag = 1;
    }
    if (s->appearance) appear_Update(s->appearance);
}

int KillPlayer(PlayerSlot* slot) {
    const WorldObject* o = slot ? slot->object : nullptr;
    if (!View.DeathCam || !o) {
        MissionEndFlag = 1;
        return 1;
    }
    // The wreck stays in the world, so the kill comes again every frame
    // until the mission ends: the sequence starts once.
    if (slot->dying) return 1;
    SpawnBitmap(4, o->position.x, o->position.y, o->position.z, 16 << 16, 1, 1);
    SpawnBitmap(7, o->position.x, o->position.y, o->position.z, 32 << 16, 1000, 1);
    View.deathPosition = slot->deathViewAt = o->position;
    View.deathAngles = FixAngles{o->orientation.heading, 0, 0};
    View.deathExtents = Object_GetExtents(o);
    DeathViewEntry(false, 0);
    slot->dying = 1;
    slot->wreckDown = slot->wreckStruck = slot->wreckSunk = 0;
    slot->deathTimer = kDeathSequence;
    return 1;
}

void ClearPlayer() { FreeKindSlots(PlayerSlots, kPlayerSlots); }
