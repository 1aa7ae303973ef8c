// Appearance component: every object's model through the engine's public
// object calls, posed at its owner each frame, with the child nodes the
// entry lists; on destruction the wreck, the debris and the effects.
#include "legos/appear/appear.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rendpub.h"
#include "god/cntrl.h"
#include "god/collide.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "god/sprite.h"
#include "god/typetabs.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/objects.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/profile.h"
#include "sound/sound.h"
#include "sound/speech.h"

// Gives game objects their visible form: a pool slot ties an owner to an engine render object and
// to a linked list of child nodes such as rotors, stores and turrets. Slots are filled from an
// "appr" entry or copied from a template, and the hook handed over with the slot reposes the model
// and its nodes from the owner's position and angles. Aiming writes into the first nodes' angles,
// which the next pose reads, so the order of nodes in the entry matters. Destruction turns nodes
// into debris or frees them, may leave a wreck, plays the effects and returns the slot.
// Initialisation must come first, since it marks the slots free.
AppearanceSlot aAppearance[kAppearanceSlots];
// An entry with a null node is free. A node put here has left its slot's list and belongs to the
// debris update, which frees it on landing.
DebrisEntry aDebris[kDebrisEntries];

namespace {

// Angles are 32-bit fractions of a full turn that wrap by themselves: 0x40000000 is 90 degrees,
// 0x20000000 is 45 and 0x10000000 is 22.5.
constexpr Angle kQuarterTurn = 0x40000000u;
constexpr Angle kEighthTurn = 0x20000000u;
constexpr Angle kSixteenthTurn = 0x10000000u;
constexpr int32_t kWingmanTurretHeading = 0x55555555;        // 120 degrees
constexpr int32_t kWingmanTurretPitchDown = static_cast<int32_t>(0xD5555555u);  // -60 degrees
constexpr int32_t kWingmanTurretPitchUp = 0x15555555;        // 30 degrees
constexpr Fixed kSixteen = 16 * kFixOne;
constexpr Fixed kHalfSecond = kFixOne / 2;

void UpdateHook(void* slot) { appear_Update(static_cast<AppearanceSlot*>(slot)); }

bool Begins(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
bool Is(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

// Copies at most 8 characters and zeroes the rest of the 9 bytes, so the result is terminated even
// when the source is longer. With 8 characters copied, the memset still writes the one closing
// zero.
void CopyName(char (&to)[9], const char* from) {
    size_t n = 0;
    for (; n < 8 && from[n]; ++n) to[n] = from[n];
    std::memset(to + n, 0, 9 - n);
}

// The engine's orientation of something with these angles: heading and pitch
// negated, each the top 16 bits.
Angle16 Rz(const FixAngles& a) { return static_cast<Angle16>((0u - a.heading) >> 16); }
// Unsigned negation wraps as the angle does: a pitch of 0x40000000 becomes 0xC0000000, and its top
// half 0xC000 is what the engine gets.
Angle16 Rx(const FixAngles& a) { return static_cast<Angle16>((0u - a.pitch) >> 16); }
// Roll keeps its sign, unlike the other two angles.
Angle16 Ry(const FixAngles& a) { return static_cast<Angle16>(a.roll >> 16); }

// Takes angles in the game's sense and negates them through Rz and Rx. Angles already in the
// engine's sense must not come through here, or they would be negated twice; appear_Update sets
// those directly.
void Pose(VFX_OA_Ref* r, const FixAngles& a, FixVector at) {
    RendPub_SetObjectOrientation(r, Rz(a), Rx(a), Ry(a));
    RendPub_SetObjectPosition(r, at.x, at.y, at.z);
    RendPub_OrthonormalizeObject(r);
}

// An angle rate per second over this frame.
Angle PerFrame(Angle perSecond) {
    // FrameTime is in seconds as 16.16 fixed point, so a quarter turn per second over 0x8000 (half
    // a second) gives 0x20000000, an eighth of a turn. The 64-bit product keeps the high bits
    // until the shift.
    return static_cast<Angle>((static_cast<uint64_t>(perSecond) * static_cast<uint32_t>(FrameTime)) >> 16);
}

// One step of an aim angle toward `goal`, by at most `step`.
Angle StepToward(Angle aim, Angle goal, Angle step) {
    // Reading the wrapped difference as signed picks the shorter way round: from 0xF0000000 to
    // 0x10000000 it is +0x20000000, a turn through 0 rather than back almost a full circle. The
    // clamp lands exactly on the goal once it is within one step.
    int64_t d = static_cast<int32_t>(goal - aim);
    const int64_t limit = static_cast<uint32_t>(step);
    d = std::clamp<int64_t>(d, -limit, limit);
    return aim + static_cast<Angle>(static_cast<int32_t>(d));
}

// Reads the angle as signed, so 350 degrees counts as -10 and a range may lie on both sides of 0.
Angle ClampSigned(Angle a, int32_t low, int32_t high) {
    return static_cast<Angle>(std::clamp(static_cast<int32_t>(a), low, high));
}

// The theatre's model: a desert theatre takes the 'd' models.
bool DesertTheatre() {
    // The ninth byte stays zero, so a theatre name of 8 characters is still terminated. Only the
    // beginning is compared, in upper case, so a name with further characters after "desert"
    // counts too.
    char upper[9] = {};
    for (int i = 0; i < 8 && Gmst.theatre[i]; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(Gmst.theatre[i])));
    return Begins(upper, "DESERT");
}
// The engine takes an appearance ID of 8 characters only; a shorter one comes
// of a damaged entry, and the engine's own complaint would not say which file.
void CheckModelName(const LegoEntry& entry, const char* what, const char* name) {
    // The names passed in were cut to 8 characters by CopyName, so only lengths 1 to 7 can fail
    // here. An empty name passes and means that there is no model.
    const size_t n = std::strlen(name);
    if (n > 0 && n < 8)
        FatalError(101, entry.path, "%s, %s \"%s\" is not an appearance ID of 8 characters", entry.key.text, what,
                   name);
}

// Only the first letter changes, and an empty name stays empty so that it still reads as no model.
void TheatreModel(char* model) {
    if (model[0] && DesertTheatre()) model[0] = 'd';
}

// Adds at the tail, which keeps the nodes in the order of the entry; appear_AimTurret depends on
// this when it takes the first and second node. The node must arrive with a null next, as
// appear_ChildCreate leaves it.
void Append(AppearanceSlot* slot, ChildNode* node) {
    if (!slot->children) {
        slot->children = node;
        return;
    }
    ChildNode* last = slot->children;
    while (last->next) last = last->next;
    last->next = node;
    node->previous = last;
}

// Does not unlink the node or detach it from the parent. Callers detach first and take any
// neighbour pointer they still need before calling.
void FreeNode(ChildNode* node) {
    RendPub_DestroyObject(node->renderObject);
    // The allocation log names the block after it is gone: keep the name apart.
    char label[9];
    CopyName(label, node->name);
    FreeNamed(node, label);
}

// An index of -1 marks the slot free again. The pointers are only cleared here, so the render
// object and the nodes must be destroyed or handed on beforehand.
void ReleaseSlot(AppearanceSlot* slot) {
    slot->link.slotIndex = -1;
    slot->renderObject = nullptr;
    slot->children = nullptr;
    slot->link.update = nullptr;
}

// The five-byte loadout code of the player's (kind "PLYR") or wingman's
// helicopter, with the inner stores given to the Hellfires when the code
// begins "PFH".
void LoadoutCode(const char* kindTag, char (&code)[5]) {
    // Any kind tag other than "PLYR" reads the wingman's loadout.
    const int32_t number = Is(kindTag, "PLYR") ? gControlBlock.playerLoadout : gControlBlock.wingmanLoadout;
    std::memcpy(code, LoadoutCodes[LoadoutIndex(number)], 5);
    if (Begins(code, "PFH")) {
        // The second character decides the inner stores and the third the outer ones, so "PFH"
        // becomes "PHF": Hellfires inside, rockets outside. KeepStoreNode reads these positions.
        code[1] = 'H';
        code[2] = 'F';
    }
}

// A further store at `offset`: attached, loaded at once and pinned.
void AddStore(AppearanceSlot* slot, const char* name, const char* model, const ObjectPlacement* at, FixVector offset,
              FixAngles angles) {
    // The copy goes to the end of the list and does not pass through KeepStoreNode itself, so a
    // copy does not produce further copies.
    ChildNode* copy = appear_ChildCreate(name, model, at->position, offset, angles);
    RendPub_AttachObject(slot->renderObject, copy->renderObject);
    RendPub_PreloadObject(copy->renderObject);
    RendPub_PinObject(copy->renderObject, 1);
    Append(slot, copy);
}

// The loadout rules for one node of the player's or wingman's model: false
// when the node goes.
bool KeepStoreNode(AppearanceSlot* slot, ChildNode* node, const char* model, const char* kindTag, const char* code,
                   const ObjectPlacement* at) {
    const char* n = node->name;
    // A copy of the offset, because the Hellfire case moves the node and then still works out the
    // other positions from the original value.
    const FixVector o = node->offset;
    // The slow-turning rotor nodes stay only on the player's model, the one kind for which
    // appear_Update calls PlayerRotor to switch between them and the blurred discs.
    if ((Is(n, "MROTORS") || Is(n, "TROTORS")) && !Is(kindTag, "PLYR")) return false;
    if (Is(n, "CANNON") || Is(n, "TADS") || Begins(n, "MROTOR") || Begins(n, "TROTOR")) return true;
    // The entry describes a store on one side only. Its twin is added at the negated x with the
    // same y, z and angles.
    const bool mirrored = (Is(n, "STINGER") && code[3] == 'S') || (Is(n, "RKT_IN") && code[1] == 'F') ||
                          (Is(n, "RKT_OUT") && code[2] == 'F');
    if (mirrored) {
        AddStore(slot, n, model, at, FixVector{-o.x, o.y, o.z}, node->angles);
        return true;
    }
    if ((Is(n, "HELL_IN") && code[1] == 'H') || (Is(n, "HELL_OUT") && code[2] == 'H')) {
        // The entry's offset is the centre of a group of four, and the group is repeated on the
        // other side. With x = 100 and z = -30 the node itself moves to (120, -50), and the seven
        // copies fill the remaining pairs of x 120, 80, -120, -80 with z -50, -10.
        node->offset = FixVector{o.x + 20, o.y, o.z - 20};
        const FixVector rack[7] = {
            {-(o.x + 20), o.y, o.z - 20}, {o.x - 20, o.y, o.z - 20}, {-(o.x - 20), o.y, o.z - 20},
            {o.x + 20, o.y, o.z + 20},    {-(o.x + 20), o.y, o.z + 20}, {o.x - 20, o.y, o.z + 20},
            {-(o.x - 20), o.y, o.z + 20},
        };
        for (const FixVector& r : rack) AddStore(slot, n, model, at, r, node->angles);
        return true;
    }
    // A store that the loadout code does not ask for, or a node with an unlisted name, ends here
    // and is removed by the caller.
    return false;
}

// The player and wingman get a shadow of size 64 and other helicopters 32, both with a
// recalculation rate of 1. Other kinds have the shadow turned off.
void SetKindShadow(VFX_OA_Ref* r, const char* kindTag) {
    const bool crew = Is(kindTag, "PLYR") || Is(kindTag, "WMAN");
    const bool heli = Is(kindTag, "HELI");
    RendPub_SetObjectShadow(r, crew || heli ? 1 : 0);
    RendPub_SetShadowRecalcRate(r, crew || heli ? 1 : 0);
    RendPub_SetShadowSize(r, crew ? 64 : heli ? 32 : 1);
}

AppearanceSlot* CreateWithKey(LegoKey key, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              const ObjectPlacement* placement, WorldObject* owner) {
    // With no slot to be had, the function returns before the entry is opened.
    AppearanceSlot* slot = LegoTakeSlot(aAppearance, owner, UpdateHook);
    if (!slot) return nullptr;
    appear_Load(form, slot, key, kindTag, recordNumber, placement);
    return slot;
}

// The owner's turret aim, a step toward the bearing (and elevation) of the
// target, or back toward 0 without one.
void StepAim(WorldObject* o, const WorldObject* target, Angle step, bool pitchToo) {
    // The aim is kept in the owner's secondary angles from frame to frame, heading in [0] and
    // pitch in [1], so it turns gradually. They are stored signed and cast back to unsigned for
    // the wrapping arithmetic.
    const Angle heading = target ? AngleBearingTo(o->orientation, o->position, target->position) : 0;
    o->secondary[0] = static_cast<int32_t>(StepToward(static_cast<Angle>(o->secondary[0]), heading, step));
    if (!pitchToo) return;
    const Angle pitch = target ? AngleElevationTo(o->orientation, o->position, target->position) : 0;
    o->secondary[1] = static_cast<int32_t>(StepToward(static_cast<Angle>(o->secondary[1]), pitch, step));
}

// Null when the object has neither kind of slot. The weapons pointer itself may also be null, so
// callers test the result before reading a target.
GroundWeaponControl* GroundWeapons(const WorldObject* o) {
    if (StationarySlot* s = StationarySlotOf(o)) return s->weapons;
    if (MobileSlot* m = MobileSlotOf(o)) return m->weapons;
    return nullptr;
}

}  // namespace

// For a draw of 0 to 99 an enemy's loss gives four remarks at 25 values each. For any other side
// it is 50 values, then 35, and from 85 up null, meaning that nothing is said.
const char* PlayerKillRemark(int32_t side, int32_t draw) {
    if (side == SIDE_ENEMY) return draw < 25 ? "cpg2hotd" : draw < 50 ? "cpg2whoa" : draw < 75 ? "cpg2allr" : "cpg2gdsh";
    return draw < 50 ? "cpg2damn" : draw < 85 ? "cpg2sob" : nullptr;
}

namespace {

void CrewRemark(const WorldObject* owner) {
    // Free slots, missiles and countermeasures draw no remark, whoever destroyed them; for the
    // rest the killer must be the player.
    if (owner->kind == KIND_FREE || owner->kind == KIND_MISSILE || owner->kind == KIND_COUNTERMEASURE) return;
    const WorldObject* killer = Object_GetKiller(owner);
    if (!killer || killer->kind != KIND_PLAYER) return;
    if (const char* remark = PlayerKillRemark(owner->side, DebugRandom(100, __FILE__, __LINE__)))
        SpeechPlay(remark, 30);
}

void SpawnSprites(int32_t count, int32_t type, int32_t x, int32_t y, int32_t z, Fixed scale, int32_t loops,
             int32_t randomStart) {
    for (int32_t i = 0; i < count; ++i) SpawnBitmap(type, x, y, z, scale, loops, randomStart);
}

void DestructionEffects(const AppearanceSlot* slot, const WorldObject* owner, int32_t ground, int32_t terrainClass) {
    const int32_t x = owner->position.x, y = owner->position.y, z = owner->position.z;
    // The blast reach grows with the entry's explosion size: a size of 10 gives 640.
    const int32_t blast = slot->explosionSize * 64;
    switch (owner->kind) {
    case KIND_PLAYER:
    case KIND_JET:
        // For the player and jets, destruction type 0 means no effects at all; otherwise they get
        // an explosion at their own height, without smoke or ground sprites.
        if (slot->destructionType == 0) return;
        SpawnExplosionBitmap(x, y, z, slot->explosionSize);
        MarkObjectsInBlast(x, y, z, blast);
        SoundPlay(6, nullptr, x, y, z);
        return;
    case KIND_HELI:
    case KIND_WINGMAN:
    case KIND_IGOB:
    case KIND_SGOB:
    case KIND_MGOB:
        break;
    default:
        return;
    }
    // Destruction type 0 skips the explosion, smoke and blast. Only mobile ground objects of types
    // 24 to 27 still make a sound.
    if (slot->destructionType == 0) {
        const int32_t type = owner->typeNumber;
        if (owner->kind == KIND_MGOB && type >= 24 && type <= 27) SoundPlay(0, nullptr, x, y, z);
        return;
    }
    // The sprite scale grows by 16 for each full 512 units of radius: a radius of 1200 gives 2 + 1
    // = 3 steps, a scale of 48.
    const Fixed size = ((Object_GetRadius(owner) >> 9) + 1) * kSixteen;
    const Fixed smoke = slot->smokeTime * kFixOne;
    const bool helicopter = owner->kind == KIND_HELI || owner->kind == KIND_WINGMAN;
    // A helicopter on terrain class 0 gets the reduced set: 5 sprites instead of 20, no lasting
    // bitmap 6, and half the smoke time and explosion size. appear_Destroy leaves no wreck in the
    // same case.
    if (helicopter && terrainClass == 0) {
        SpawnSprites(5, 8, x, y, ground, kSixteen, 100, 1);
        SpawnBitmap(5, x, y, ground, size, 1, 1);
        StartSmokeEmitter(x, y, ground, smoke / 2, kHalfSecond);
        SpawnExplosionBitmap(x, y, ground, slot->explosionSize / 2);
    } else {
        SpawnSprites(20, 8, x, y, ground, kSixteen, 100, 1);
        if (terrainClass == 0) SpawnBitmap(5, x, y, ground, size, 1, 1);
        SpawnBitmap(6, x, y, ground, size, 1000, 1);
        StartSmokeEmitter(x, y, ground, smoke, kHalfSecond);
        SpawnExplosionBitmap(x, y, ground, slot->explosionSize);
    }
    MarkObjectsInBlast(x, y, z, blast);
    const int sound = owner->kind == KIND_IGOB ? 5 : Object_GetDamageSubtype(owner) != 0 ? 3 : 4;
    SoundPlay(sound, nullptr, x, y, z);
    // Sound 6 is added on top of the one just chosen, from an explosion size of 31 upward.
    if (slot->explosionSize > 30) SoundPlay(6, nullptr, x, y, z);
}

// Loads the wreck where the object came to rest; it stays for the mission.
void LeaveWreck(const AppearanceSlot* slot, const WorldObject* owner, int32_t ground, const FixAngles& rest) {
    // The wreck keeps the owner's heading but takes pitch and roll from the ground, so it lies on
    // the slope instead of in the attitude of the last moment.
    const FixAngles a{owner->orientation.heading, rest.pitch, rest.roll};
    VFX_OA_Ref* wreck = RendPub_LoadObject(slot->wreckName, owner->position.x, owner->position.y, ground, Rz(a),
                                           Rx(a), Ry(a));
    if (!wreck) return;
    char lower[6] = {};
    for (int i = 0; i < 5 && slot->wreckName[i]; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(slot->wreckName[i])));
    // The first five letters are compared in lower case, so the spelling in the entry does not
    // matter. Models beginning with "fcrtr" are neither preloaded nor pinned.
    if (!Begins(lower, "fcrtr")) {
        RendPub_PreloadObject(wreck);
        RendPub_PinObject(wreck, 1);
    }
    RendPub_SetObjectShadow(wreck, 0);
    RendPub_SetShadowRecalcRate(wreck, 0);
    RendPub_SetShadowSize(wreck, 1);
}

// The rotor nodes of the player: the slow-turning pair below full rotor
// speed while one frame turns them less than a quarter, else the blurred
// discs.
void PlayerRotor(const WorldObject* owner, ChildNode* node, FixAngles* combined, bool* hasCombined, bool* shown) {
    const PlayerSlot* p = PlayerSlotOf(owner);
    // Without a player slot or its movement part the speed counts as 0, which selects the slow
    // pair standing still.
    const Fixed rpm = p && p->movement ? p->movement->rotorRpm : 0;
    // Turns this frame: rotor speed x 0.05 x frame time.
    const int64_t turns = (static_cast<int64_t>(FixMul(rpm, kFixOne / 20)) * FrameTime) >> 16;
    // At a speed of 60 a frame of 0.05 s gives 60 x 0.05 x 0.05 = 0.15 turn, so the slow pair
    // shows. A frame of 0.1 s gives 0.3 turn, and the discs take over although the speed is still
    // below 100.
    const bool slow = turns < kFixOne / 4 && rpm < 100 * kFixOne;
    const char* n = node->name;
    if (Is(n, "MROTORS") || Is(n, "TROTORS")) {
        *shown = slow;
        if (!slow) return;
        // Only whole degrees are kept: the 0.15 turn of such a frame is just under 54 degrees in
        // fixed point and becomes 53.
        const Angle degrees = static_cast<Angle>(((turns * 360) >> 16) * static_cast<int64_t>(kAnglePerDegree));
        // The main rotor turns about the heading axis and the tail rotor about the pitch axis. The
        // angle is stored back in the node, so the rotation carries on from the frame before, and
        // it wraps by itself.
        if (Is(n, "MROTORS")) {
            node->angles.heading -= degrees;
            *combined = AnglesAddHeading(owner->orientation, node->angles.heading);
        } else {
            node->angles.pitch -= degrees;
            *combined = AnglesAddPitch(owner->orientation, node->angles.pitch);
        }
        *hasCombined = true;
    } else if (Is(n, "MROTOR") || Is(n, "TROTOR")) {
        *shown = !slow;
    }
}

}  // namespace

// ---------------------------------------------------------------- pool

void appear_Init() {
    // Blanks the slots without destroying render objects or nodes, so slots in use have to be
    // freed beforehand.
    for (AppearanceSlot& s : aAppearance) {
        s = AppearanceSlot{};
        s.link.slotIndex = -1;
    }
    appear_DebrisClear();
}

AppearanceSlot* appear_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              const ObjectPlacement* placement, WorldObject* owner) {
    // The key leaves the record even when the pool is full, so the next
    // component reads its own.
    const LegoKey key = LegoReadKey(record);
    AppearanceSlot* slot = CreateWithKey(key, recordNumber, kindTag, form, placement, owner);
    // An entry without a model leaves the render object null, and the shadow settings are then
    // skipped.
    if (slot && slot->renderObject) SetKindShadow(slot->renderObject, kindTag);
    return slot;
}

AppearanceSlot* appear_CreateNamed(const char* key, int32_t recordNumber, const char* kindTag, const IffForm* form,
                                   const ObjectPlacement* placement, WorldObject* owner) {
    AppearanceSlot* slot = CreateWithKey(LegoKeyOf(key), recordNumber, kindTag, form, placement, owner);
    // Unlike appear_Create, this sets the shadow only while PaletteFade.level1 is 15 or less;
    // above that the model keeps what loading gave it.
    if (slot && slot->renderObject && PaletteFade.level1 <= 15) SetKindShadow(slot->renderObject, kindTag);
    return slot;
}

// The reads follow the layout of the entry and each one advances the reader, so their order must
// not change: model, wreck, load value, explosion size, smoke time, destruction type, depth bias,
// child count, then the children.
void appear_Load(const IffForm* form, AppearanceSlot* slot, LegoKey key, const char* kindTag, int32_t recordNumber,
                 const ObjectPlacement* placement) {
    static const ObjectPlacement kOrigin{};
    const ObjectPlacement* at = placement ? placement : &kOrigin;
    LegoEntry entry;
    IffChunk* c = LegoOpenEntry(&entry, form, "appr", key, kindTag, recordNumber);
    const std::string source = std::string(entry.key.text) + " in " + entry.path;
    // Tells the engine which entry the coming loads belong to. It is cleared again near the end,
    // so later loads are not attributed to this entry.
    RendPub_SetAppearanceSource(source.c_str());
    char model[9], wreck[9];
    CopyName(model, iffReadString(c));
    CopyName(wreck, iffReadString(c));
    // An empty ID names no file: it counts as "NONE".
    const bool none = Begins(model, "NONE") || !model[0];
    if (!none) {
        CheckModelName(entry, "model", model);
        TheatreModel(model);
        TheatreModel(wreck);
    }
    // Read even when there is no model, because the fields that follow would otherwise be taken
    // from the wrong place.
    const int32_t loadValue = iffReadLong(c);
    slot->renderObject = nullptr;
    slot->children = nullptr;
    slot->modelName[0] = slot->wreckName[0] = 0;
    if (!none) {
        CopyName(slot->modelName, model);
        CopyName(slot->wreckName, wreck);
        slot->renderObject =
            RendPub_LoadObjectEx(model, at->position.x, at->position.y, at->position.z, 0, 0, 0, loadValue);
    }
    // Only these two entries have their nodes filtered and multiplied by the loadout code. For the
    // others the code stays zero and is not looked at.
    const bool stores = Is(key.text, "VOVE") || Is(key.text, "KSTN");
    char code[5] = {};
    if (stores) LoadoutCode(kindTag, code);
    slot->explosionSize = iffReadLong(c);
    slot->smokeTime = iffReadLong(c);
    slot->destructionType = static_cast<int8_t>(iffReadByte(c));
    slot->depthBias = iffReadLong(c);
    if (slot->renderObject) RendPub_SetObjectDepthBias(slot->renderObject, slot->depthBias);
    // Each child record takes at least 26 bytes; a count the entry cannot
    // hold ends in the reader's error when the data runs out.
    const int32_t count = iffReadLong(c);
    for (int32_t i = 0; i < count; ++i) {
        char name[9], childModel[9];
        CopyName(name, iffReadString(c));
        CopyName(childModel, iffReadString(c));
        CheckModelName(entry, "child model", childModel);
        TheatreModel(childModel);
        const FixVector offset = iffReadVector(c);
        const FixAngles angles = iffReadAngles(c);
        ChildNode* node = appear_ChildCreate(name, childModel, at->position, offset, angles);
        RendPub_AttachObject(slot->renderObject, node->renderObject);
        Append(slot, node);
        // KeepStoreNode may append copies before it answers. The removal starts its search at this
        // very node, so an earlier node of the same name is not taken by mistake.
        if (stores && !KeepStoreNode(slot, node, childModel, kindTag, code, at)) appear_ChildRemove(slot, node, name);
    }
    const bool crew = Is(kindTag, "PLYR") || Is(kindTag, "WMAN");
    // Missiles are loaded and pinned in any case, the two crewed helicopters only when
    // SmallMachine is not set.
    if (slot->renderObject && ((crew && !SmallMachine) || Is(kindTag, "MISL"))) {
        if (!RendPub_IsObjectLoaded(slot->renderObject)) RendPub_PreloadObject(slot->renderObject);
        if (!RendPub_IsObjectPinned(slot->renderObject)) RendPub_PinObject(slot->renderObject, 1);
    }
    RendPub_SetAppearanceSource(nullptr);
    LegoCloseEntry(&entry);
}

// Drops the model but keeps the slot and its nodes. With a null render object appear_Update
// returns at once, so the nodes are no longer posed either.
void appear_ReleaseRenderObject(AppearanceSlot* slot) {
    if (!slot) return;
    RendPub_DestroyObject(slot->renderObject);
    slot->renderObject = nullptr;
}

AppearanceSlot* appear_Clone(const AppearanceSlot* from, WorldObject* owner, const ObjectPlacement* placement,
                             int visible) {
    AppearanceSlot* slot = LegoCloneSlot(aAppearance, from, owner, UpdateHook);
    if (!slot || !from) return slot;
    // The template's nodes stay the template's.
    slot->children = nullptr;
    slot->renderObject = nullptr;
    if (!from->modelName[0]) return slot;
    const FixVector p = placement ? placement->position : FixVector{0, 0, 0};
    const FixAngles a = placement ? placement->orientation : FixAngles{0, 0, 0};
    slot->renderObject = RendPub_LoadObject(from->modelName, p.x, p.y, p.z, Rz(a), Rx(a), Ry(a));
    if (!slot->renderObject) return slot;
    if (!RendPub_IsObjectLoaded(slot->renderObject)) RendPub_PreloadObject(slot->renderObject);
    if (!RendPub_IsObjectPinned(slot->renderObject)) RendPub_PinObject(slot->renderObject, 1);
    if (!visible) RendPub_SetObjectVisible(slot->renderObject, 0);
    return slot;
}

int appear_FirstChildRest(const AppearanceSlot* slot, FixAngles* rest) {
    // Leaves the caller's angles untouched when there is no node. Otherwise it gives the first
    // node's present angles, which are the entry's only until appear_AimTurret writes over them.
    if (!slot || !slot->children) return 0;
    *rest = slot->children->angles;
    return 1;
}

// ---------------------------------------------------------------- nodes

ChildNode* appear_ChildCreate(const char* name, const char* model, FixVector parentPosition, FixVector offset,
                              FixAngles angles) {
    char label[9];
    CopyName(label, name);
    ChildNode* node = static_cast<ChildNode*>(MallocNamed(sizeof(ChildNode), label));
    if (!node) FatalError(1, nullptr, "Child Node");
    *node = ChildNode{};
    CopyName(node->name, name);
    node->offset = offset;
    node->angles = angles;
    const FixVector at = VecAdd(parentPosition, offset);
    // Without a model name the node exists with a null render object, and appear_Update passes
    // over it. The angles go in without negation, since a node's angles are already in the
    // engine's sense.
    if (model[0]) node->renderObject = RendPub_LoadObject(model, at.x, at.y, at.z, static_cast<Angle16>(angles.heading >> 16),
                                            static_cast<Angle16>(angles.pitch >> 16),
                                            static_cast<Angle16>(angles.roll >> 16));
    // Matches the word anywhere in the name, so both the blurred discs and the slow rotors cast a
    // shadow.
    if (std::strstr(node->name, "ROTOR")) {
        RendPub_SetObjectShadow(node->renderObject, 1);
        RendPub_SetShadowRecalcRate(node->renderObject, 1);
        RendPub_SetShadowSize(node->renderObject, 64);
    }
    return node;
}

// Removes one node, the first at or after the given one whose name begins with the text: "MROTOR"
// would also match "MROTORS". Both neighbours, and the list head if needed, are joined before the
// node is freed, and the loop ends there because its next pointer is gone.
void appear_ChildRemove(AppearanceSlot* slot, ChildNode* first, const char* name) {
    if (!slot || !name) return;
    const size_t length = std::strlen(name);
    for (ChildNode* n = first; n; n = n->next) {
        if (std::strncmp(n->name, name, length) != 0) continue;
        if (n->previous) n->previous->next = n->next;
        if (n->next) n->next->previous = n->previous;
        if (slot->children == n) slot->children = n->next;
        RendPub_DetachObject(slot->renderObject, n->renderObject);
        FreeNode(n);
        return;
    }
}

// ---------------------------------------------------------------- per frame

void appear_Update(AppearanceSlot* slot) {
    if (!slot || !slot->renderObject) return;
    const WorldObject* owner = slot->link.owner;
    if (!owner) return;
    const uint8_t kind = owner->kind;
    if (kind == KIND_WINGMAN) RendPub_SetObjectVisible(slot->renderObject, 1);
    // Stationary ground objects keep the pose they were given; only their nodes are set each
    // frame.
    if (kind != KIND_SGOB) Pose(slot->renderObject, owner->orientation, owner->position);
    const bool crew = kind == KIND_PLAYER || kind == KIND_WINGMAN;
    for (ChildNode* node = slot->children; node; node = node->next) {
        // Node offsets are in the owner's body axes, so they are rotated with the owner before its
        // position is added.
        const FixVector world = VecBodyToWorld(node->offset, owner->orientation);
        bool shown = true;
        bool hasCombined = false;
        FixAngles combined{};
        const char* n = node->name;
        if (kind == KIND_PLAYER) PlayerRotor(owner, node, &combined, &hasCombined, &shown);
        // The remaining parts of the player's and wingman's models, such as the stores, follow the
        // detail setting. Rotors, cannon and sight are exempt, so PlayerRotor's choice is not
        // overwritten.
        if (crew && !std::strstr(n, "ROTOR") && !Is(n, "CANNON") && !Is(n, "TADS"))
            shown = Settings.DetailedHelicopters != 0;
        if (crew) RendPub_SetObjectVisible(node->renderObject, shown ? 1 : 0);
        if (!shown) continue;
        // Once turned, the turrets and radars of other kinds are posed as the owner's orientation
        // plus their own heading. At heading 0 they take the plain path below, which for a node
        // with all angles 0 gives the owner's own orientation.
        if (!crew && (Begins(n, "TURRET") || Begins(n, "RADAR") || Begins(n, "CANNON")) && node->angles.heading != 0) {
            combined = AnglesAddHeading(owner->orientation, node->angles.heading);
            hasCombined = true;
        }
        if (!node->renderObject) continue;
        // The plain path subtracts the owner's heading and pitch, which amounts to adding them in
        // the engine's negated sense: node 0x10000000 with owner 0x40000000 gives 0xD0000000. The
        // result goes to the engine as it is, while the combined angles still need Pose to negate
        // them.
        const FixAngles a = hasCombined ? combined
                                        : FixAngles{node->angles.heading - owner->orientation.heading,
                                                    node->angles.pitch - owner->orientation.pitch,
                                                    node->angles.roll + owner->orientation.roll};
        if (hasCombined) {
            Pose(node->renderObject, a, VecAdd(owner->position, world));
        } else {
            RendPub_SetObjectOrientation(node->renderObject, static_cast<Angle16>(a.heading >> 16),
                                         static_cast<Angle16>(a.pitch >> 16), static_cast<Angle16>(a.roll >> 16));
            const FixVector at = VecAdd(owner->position, world);
            RendPub_SetObjectPosition(node->renderObject, at.x, at.y, at.z);
            RendPub_OrthonormalizeObject(node->renderObject);
        }
    }
}

void appear_Place(AppearanceSlot* slot, const FixAngles& orientation, FixVector position) {
    if (slot && slot->renderObject) Pose(slot->renderObject, orientation, position);
}

// Changes only node angles and the owner's secondary angles; nothing moves on the screen until
// appear_Update poses the nodes. The part to be aimed must be the first child, and a second sight
// node is aimed with it for the crewed helicopters.
void appear_AimTurret(WorldObject* o) {
    AppearanceSlot* slot = Object_GetAppearance(o);
    if (!slot || !slot->children) return;
    ChildNode* first = slot->children;
    ChildNode* second = first->next;
    switch (o->kind) {
    case KIND_PLAYER: {
        const PlayerSlot* p = PlayerSlotOf(o);
        const FixAngles gun = p && p->weapons ? p->weapons->gunAim : FixAngles{0, 0, 0};
        // appear_Update subtracts the owner's heading and pitch again, which leaves the negated
        // gun angles alone: the gun's aim is a world direction. The sight below has no owner term,
        // so it stays relative to the body.
        first->angles.heading = o->orientation.heading - gun.heading;
        first->angles.pitch = o->orientation.pitch - gun.pitch;
        if (second && Begins(second->name, "TADS") && p && p->detection) {
            second->angles.heading = 0u - p->detection->sight.heading;
            second->angles.pitch = 0u - p->detection->sight.pitch;
        }
        return;
    }
    case KIND_WINGMAN: {
        const HeliSlot* h = HeliSlotOf(o);
        const WorldObject* target = h && h->detection ? h->detection->target : nullptr;
        StepAim(o, target, PerFrame(kQuarterTurn), true);
        // Only the node is limited; the stored aim may run past the stops. With the target at 170
        // degrees the aim goes on to 170 while the turret waits at 120.
        const Angle heading = ClampSigned(static_cast<Angle>(o->secondary[0]), -kWingmanTurretHeading,
                                          kWingmanTurretHeading);
        const Angle pitch =
            ClampSigned(static_cast<Angle>(o->secondary[1]), kWingmanTurretPitchDown, kWingmanTurretPitchUp);
        first->angles = FixAngles{heading, pitch, 0};
        if (second && Is(second->name, "TADS"))
            second->angles = FixAngles{heading, pitch, static_cast<Angle>(o->secondary[2])};
        return;
    }
    case KIND_SGOB: {
        if (Is(first->name, "RADAR")) {
            // A radar has no goal: it turns on at 45 degrees per second and wraps.
            o->secondary[0] = static_cast<int32_t>(static_cast<Angle>(o->secondary[0]) + PerFrame(kEighthTurn));
        } else if (Is(first->name, "TURRET")) {
            const GroundWeaponControl* w = GroundWeapons(o);
            StepAim(o, w ? w->target : nullptr, PerFrame(kEighthTurn), false);
        }
        break;
    }
    case KIND_MGOB: {
        if (Is(first->name, "TURRET")) {
            const int32_t type = Object_GetTypeIndex(o);
            // A type index outside the table gives rate 0 and so a step of 0, which leaves the
            // turret where it is.
            const Angle rate = type >= 0 && type < kGroundObjectTypeCount ? aTypeGroundObjectMobile[type].turretRate : 0;
            const GroundWeaponControl* w = GroundWeapons(o);
            // The table's rate counts eightfold: 0x02000000 turns the turret by 0x10000000, or
            // 22.5 degrees, per second.
            StepAim(o, w ? w->target : nullptr, 8u * PerFrame(rate), false);
        }
        break;
    }
    default:
        return;
    }
    // Reached by both ground kinds. They turn in heading only, so pitch and roll are set to 0.
    first->angles = FixAngles{static_cast<Angle>(o->secondary[0]), 0, 0};
}

// ---------------------------------------------------------------- release and destruction

void appear_Free(AppearanceSlot* slot) {
    // Frees from the tail to the head, taking the previous pointer before each node is gone, and
    // detaches each child while the parent still exists. There are no effects, debris or wreck on
    // this path.
    if (!slot) return;
    ChildNode* last = slot->children;
    while (last && last->next) last = last->next;
    while (last) {
        ChildNode* previous = last->previous;
        RendPub_DetachObject(slot->renderObject, last->renderObject);
        FreeNode(last);
        last = previous;
    }
    RendPub_DestroyObject(slot->renderObject);
    ReleaseSlot(slot);
}

void appear_Destroy(AppearanceSlot* slot) {
    if (!slot) return;
    const WorldObject* owner = slot->link.owner;
    // A quiet removal, or a slot without an owner, is only freed. The rest of the function reads
    // the owner throughout.
    if (!owner || owner->quietRemoval) {
        appear_Free(slot);
        return;
    }
    const int32_t x = owner->position.x, y = owner->position.y;
    // The wreck and the debris start from the ground's pitch and roll at this point, not from
    // those the object had when it was hit.
    FixAngles rest{};
    GroundAttitude(x, y, owner->orientation.heading, &rest);
    const int32_t ground = GetGroundHeight(x, y);

    ChildNode* node = slot->children;
    while (node && node->next) node = node->next;
    while (node) {
        ChildNode* previous = node->previous;
        RendPub_DetachObject(slot->renderObject, node->renderObject);
        // Only destruction type 2 throws the parts as debris; with any other value they are freed
        // here.
        if (slot->destructionType == 2) {
            const FixVector w =
                VecBodyToWorld(node->offset, FixAngles{owner->orientation.heading, rest.pitch, rest.roll});
            // From here on the offset holds a world position and the angles are the node's full
            // orientation in the engine's sense, because debris has no owner to add.
            node->offset = FixVector{w.x + x, w.y + y, w.z + ground};
            node->angles.heading -= owner->orientation.heading;
            node->angles.pitch -= rest.pitch;
            node->angles.roll += rest.roll;
            node->previous = nullptr;
            // The link is reused as a marker that tells appear_DebrisUpdate to give the part its
            // launch speed. It is not a node and must not be followed.
            node->next = kDebrisUnlaunched;
            appear_DebrisAdd(node);
        } else {
            FreeNode(node);
        }
        node = previous;
    }
    // The nodes now belong to the debris pool or are gone, so the slot must not reach them any
    // more.
    slot->children = nullptr;

    RendPub_DestroyObject(slot->renderObject);
    slot->renderObject = nullptr;
    const int32_t terrainClass = RendPub_GetTerrainClass(x, y) & 3;
    const bool helicopter = owner->kind == KIND_HELI || owner->kind == KIND_WINGMAN;
    // A wreck name equal to the model's name means that no wreck is left.
    if (slot->modelName[0] && std::strcmp(slot->wreckName, slot->modelName) != 0 && !(helicopter && terrainClass == 0))
        LeaveWreck(slot, owner, ground, rest);
    CrewRemark(owner);
    DestructionEffects(slot, owner, ground, terrainClass);
    // Comes last because the wreck and the effects still read names and sizes from the slot.
    ReleaseSlot(slot);
}

// ---------------------------------------------------------------- debris

void appear_DebrisAdd(ChildNode* node) {
    for (DebrisEntry& e : aDebris) {
        if (e.node) continue;
        e.node = node;
        e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
        return;
    }
}

void appear_DebrisUpdate() {
    for (DebrisEntry& e : aDebris) {
        ChildNode* n = e.node;
        if (!n) continue;
        const int32_t ground = GetGroundHeight(n->offset.x, n->offset.y);
        // The first update launches the part. Sideways, a draw of 0 gives 2048 units per second,
        // 16384 gives 0 and 32767 gives -2047; upward, 32767 gives 2047. Clearing the links
        // removes the marker, so this happens once.
        if (n->next == kDebrisUnlaunched) {
            const int32_t r1 = DebugRandom(0, __FILE__, __LINE__);
            const int32_t r2 = DebugRandom(0, __FILE__, __LINE__);
            const int32_t r3 = DebugRandom(0, __FILE__, __LINE__);
            e.velocity[0] = (2048 - (r1 >> 3)) * kFixOne;
            e.velocity[1] = (2048 - (r2 >> 3)) * kFixOne;
            e.velocity[2] = (r3 >> 4) * kFixOne;
            n->next = nullptr;
            n->previous = nullptr;
        }
        // Drag slows only the two horizontal speeds: a frame of 0.1 s takes off about 3.75
        // percent.
        const Fixed drag = FixMul(0x6000, FrameTime);  // 0.375 per second
        e.velocity[0] -= FixMul(e.velocity[0], drag);
        e.velocity[1] -= FixMul(e.velocity[1], drag);
        // Gravity: 0x4000000 is 1024 in 16.16, so the part loses 1024 units per second of upward
        // speed each second.
        e.velocity[2] -= FixMul(0x4000000, FrameTime);
        // Positions are whole units, so the shift drops the fraction of each frame's move: 2048
        // units per second over 0.05 s moves the part 102 units.
        n->offset.x += FixMul(e.velocity[0], FrameTime) >> 16;
        n->offset.y += FixMul(e.velocity[1], FrameTime) >> 16;
        n->offset.z += FixMul(e.velocity[2], FrameTime) >> 16;
        const Angle spin = PerFrame(kSixteenthTurn);
        n->angles.heading += spin;
        n->angles.pitch += spin;
        n->angles.roll += spin;
        RendPub_SetObjectOrientation(n->renderObject, static_cast<Angle16>(n->angles.heading >> 16),
                                     static_cast<Angle16>(n->angles.pitch >> 16),
                                     static_cast<Angle16>(n->angles.roll >> 16));
        RendPub_SetObjectPosition(n->renderObject, n->offset.x, n->offset.y, n->offset.z);
        RendPub_OrthonormalizeObject(n->renderObject);
        // The ground height was taken before this frame's move. The landing effects are placed 128
        // units above it.
        if (n->offset.z < ground) {
            SpawnSprites(5, 8, n->offset.x, n->offset.y, ground + 128, kSixteen, 100, 1);
            SpawnBitmap(7, n->offset.x, n->offset.y, ground + 128, 32 * kFixOne, 1000, 1);
            FreeNode(n);
            // The node has just been freed, so the entry is emptied at once; this also makes it
            // available to appear_DebrisAdd.
            e = DebrisEntry{};
        }
    }
}

void appear_DebrisClear() {
    for (DebrisEntry& e : aDebris) e = DebrisEntry{};
}

// ---------------------------------------------------------------- model cache

void appear_CacheModels() {
    const char* ini = BuildSettingsFileName();
    // Both limits are amounts to be left free, not amounts to be used, and they can be set in the
    // settings file.
    const uint32_t memLimit = static_cast<uint32_t>(GetPrivateProfileSize("Init", "CacheInMemLimit", 3000000, 0, INT32_MAX, ini));
    const int32_t heapLimit = GetPrivateProfileSize("Init", "CacheInRenderMemLimit", 300000, 0, INT32_MAX, ini);
    struct Use {
        char name[13];
        int32_t count;
        AppearanceSlot* last;
    };
    // Static because the table has an entry for each object slot, too much to put on the stack.
    // Old contents do no harm: the count starts at 0 and each entry is reset when taken.
    static Use uses[kObjectSlots];
    int32_t names = 0;
    for (WorldObject& o : CreationList) {
        AppearanceSlot* a = o.kind ? Object_GetAppearance(&o) : nullptr;
        if (!a || !a->renderObject) continue;
        char name[13] = {};
        std::strncpy(name, a->modelName, 12);
        Use* u = std::find_if(uses, uses + names, [&](const Use& x) { return std::strcmp(x.name, name) == 0; });
        if (u == uses + names) {
            if (names == kObjectSlots) continue;
            u = &uses[names++];
            *u = Use{};
            std::memcpy(u->name, name, sizeof name);
        }
        ++u->count;
        // The render object of the last object seen with this name stands for the model when it is
        // loaded and pinned below.
        u->last = a;
    }
    // The models used by most objects come first, so they are cached before a limit is reached.
    // Equal counts keep the order in which the names were first met.
    std::stable_sort(uses, uses + names, [](const Use& a, const Use& b) { return a.count > b.count; });
    int32_t cached = 0;
    char text[64];
    for (int32_t i = 0; i < names; ++i) {
        // Checked before each model, so the last one loaded may take the free amount below the
        // limit. The first failure ends the loop, and less used models stay unpinned even if they
        // are small.
        if (MemoryAvailable() < memLimit || RendPub_GetTextureHeapFree() < heapLimit) break;
        VFX_OA_Ref* r = uses[i].last->renderObject;
        if (!RendPub_IsObjectLoaded(r)) {
            RendPub_PreloadObject(r);
            std::snprintf(text, sizeof text, "Appearance %.12s Cached", uses[i].name);
            LogInitStep(text);
            ++cached;
        }
        // Models that were loaded already are pinned as well, but only the newly loaded ones are
        // counted in the log.
        RendPub_PinObject(r, 1);
    }
    std::snprintf(text, sizeof text, "%d Appearances Cached", cached);
    LogInitStep(text);
}
