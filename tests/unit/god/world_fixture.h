// A small world for object manager, accessor and collision tests: a fresh
// object manager, kind slots with their components, and mission records
// written as the kind builders would hand them over.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/jplndtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/kindrec.h"
#include "objects/missile.h"
#include "platform/iffpc.h"
#include "platform/random.h"
#include "sound/sound.h"
#include "tests/support/iffwrite.h"

constexpr Fixed kOne = 0x10000;

// The common tail of a mission record.
struct Tail {
    uint8_t side = SIDE_ENEMY;
    std::string name = "obj";
    Fixed creation = 0;
    Fixed deletion = kNoTime;
    Fixed activation = kNoTime;
    int32_t radius = -1;
    int32_t score = 0;
    int32_t group = 0;
    int32_t valueA = 0;
    int32_t finalWaypoint = 0;
    int32_t id = 0;
    int8_t extra = 0;  // kind 4 only
};

class World : public ::testing::Test {
protected:
    void SetUp() override {
        // A test before may have loaded a settings file (sprites in use and so on).
        Settings = MissionSettings{};
        ResetObjectLists();
        InitUpdateList();
        PendingCount = LiveCount = ObjectCount = UpdateCount = 0;
        // The program's first frame step, whatever an earlier test flew.
        FrameLoopReset();
        // The random sequence starts where a fresh program starts it.
        GameSeed(1);
        savedEnvironment_ = Environment;
        // The mission's switches start from a known state (the engine off,
        // the enemy holding its fire), whatever an earlier test flew, and
        // are put back after (as they were when the fixture was made: a
        // test may set up afresh several times).
        Gmst = MissionGmst{};
        GameTime = 0;
        GmstHoldFlag = 1;
        WorldSize = 0;
        SpeechOn = 1;
        View = ViewState{};
        View.deathPosition.x = -1;
        View.view = 1;
        for (MissileSlot& m : MissileSlots) m = MissileSlot{{-1, nullptr}, nullptr, nullptr, nullptr, nullptr, -1};
        for (TracerRecord& t : Tracers) t = TracerRecord{};
        for (WeaponType& w : aTypeWeapon) w = WeaponType{};
        for (auto& p : TargetList) p = nullptr;
        for (auto& p : WingmanContacts) p = nullptr;
    }
    // Gravity, wind and the mission's switches are put back for the tests
    // after this one.
    void TearDown() override {
        Environment = savedEnvironment_;
        Gmst = savedGmst_;
        GmstHoldFlag = savedHold_;
        // A missile slot a test copied in points into this fixture's records,
        // which go with it.
        FreeKindSlots(MissileSlots, kMissileSlots);
        // So do the object records' kind slots: a later test that reads the
        // player's record (the cockpit after a mode set) must find it free,
        // not pointing into freed slots.
        ResetObjectLists();
    }

    // Kind slots with components; deques keep addresses stable.
    PlayerSlot* NewPlayer(int32_t radius = 300, FixVector ext = {200, 400, 100}, int32_t origin = 50) {
        PlayerSlot& s = players_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.movement = &playerMoves_.emplace_back();
        s.weapons = &heliWeapons_.emplace_back();
        s.damage = &playerDamage_.emplace_back();
        s.cockpit = &cockpits_.emplace_back();
        s.cockpit->pfzSelection = -1;
        s.detection = &playerDetect_.emplace_back();
        s.damage->radius = radius;
        s.damage->halfExtents[0] = ext.x;
        s.damage->halfExtents[1] = ext.y;
        s.damage->halfExtents[2] = ext.z;
        s.damage->originHeight = origin;
        return &s;
    }
    HeliSlot* NewHeli(int32_t radius = 300, FixVector ext = {200, 400, 100}, int32_t origin = 50) {
        HeliSlot& s = helis_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.movement = &heliMoves_.emplace_back();
        s.weapons = &heliWeapons_.emplace_back();
        s.damage = Damage(radius, ext, origin);
        s.detection = &heliDetect_.emplace_back();
        return &s;
    }
    InanimateSlot* NewIgob(int32_t radius = 500, FixVector ext = {400, 400, 300}, int32_t origin = 0) {
        InanimateSlot& s = igobs_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.damage = Damage(radius, ext, origin);
        return &s;
    }
    StationarySlot* NewSgob() {
        StationarySlot& s = sgobs_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.movement = &sgobMoves_.emplace_back();
        s.weapons = &groundWeapons_.emplace_back();
        s.damage = Damage(500, {400, 400, 300}, 0);
        s.detection = &groundDetect_.emplace_back();
        return &s;
    }
    MobileSlot* NewMgob() {
        MobileSlot& s = mgobs_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.movement = &mgobMoves_.emplace_back();
        s.weapons = &groundWeapons_.emplace_back();
        s.damage = Damage(500, {400, 400, 300}, 0);
        s.detection = &groundDetect_.emplace_back();
        return &s;
    }
    JetSlot* NewJet() {
        JetSlot& s = jets_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.movement = &jetMoves_.emplace_back();
        s.weapons = &heliWeapons_.emplace_back();
        s.damage = Damage(600, {500, 500, 200}, 100);
        s.detection = &jetDetect_.emplace_back();
        return &s;
    }
    MissileSlot* NewMissileSlot(int32_t radius = 40) {
        MissileSlot& s = missiles_.emplace_back();
        s.head = {-1, nullptr};
        s.appearance = &appearances_.emplace_back();
        s.movement = &guidance_.emplace_back();
        s.damage = &weaponDamage_.emplace_back();
        s.damage->radius = radius;
        s.damage->halfExtents[0] = s.damage->halfExtents[1] = s.damage->halfExtents[2] = 20;
        s.damage->originHeight = 20;
        s.slotIndex = 0;
        return &s;
    }
    CountermeasureSlot* NewCountermeasure() {
        CountermeasureSlot& s = cms_.emplace_back();
        s.head = {-1, nullptr};
        s.movement = &cmMoves_.emplace_back();
        return &s;
    }

    static ObjectPlacement At(int32_t x, int32_t y, int32_t z, uint16_t type = 0) {
        ObjectPlacement p{};
        p.position = FixVector{x, y, z};
        p.previousPosition = p.position;
        p.typeIndex = type;
        return p;
    }

    // Queues a record as CreateObjectFromMission reads it from a chunk.
    WorldObject* Queue(uint8_t kind, KindSlot* slot, ObjectPlacement p, const Tail& t) {
        IffData d;
        d.u8(0).u8(t.side).str(t.name).i32(t.creation).i32(t.deletion).i32(t.activation);
        d.i32(t.radius).i32(t.score).i32(t.group).i32(t.valueA).i32(t.finalWaypoint).i32(t.id);
        if (kind == KIND_IGOB) d.u8(static_cast<uint8_t>(t.extra));
        std::string image = IffWriter().chunk("OBJ ", d).image();
        auto& bytes = images_.emplace_back(image.begin(), image.end());
        IffForm f = iffFormFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), "mission.iff");
        IffChunk c = iffOpenForm(f);
        return CreateObjectFromMission(slot, &c, p, kind);
    }
    WorldObject* Queue(uint8_t kind, KindSlot* slot, ObjectPlacement p, int32_t id = 0) {
        Tail t;
        t.id = id;
        return Queue(kind, slot, p, t);
    }

    // Queues and commits at once; returns the object-list record.
    template <typename Slot>
    WorldObject* Place(uint8_t kind, Slot* slot, ObjectPlacement p, int32_t id = 0) {
        Queue(kind, &slot->head, p, id);
        UpdateObjectManager();
        return slot->object;
    }

    // The slots of the ring, walked from its first slot.
    static std::vector<int32_t> Ring() {
        std::vector<int32_t> slots;
        int32_t i = FirstRingSlot();
        for (int32_t n = 0; n < ObjectCount; ++n) {
            slots.push_back(i);
            i = ObjectList[i].next;
        }
        slots.push_back(i);  // back to the start
        return slots;
    }

private:
    DamageSlot* Damage(int32_t radius, FixVector ext, int32_t origin) {
        DamageSlot& d = damage_.emplace_back();
        d.radius = radius;
        d.halfExtents[0] = ext.x;
        d.halfExtents[1] = ext.y;
        d.halfExtents[2] = ext.z;
        d.originHeight = origin;
        return &d;
    }

    MissionEnvironment savedEnvironment_{};
    MissionGmst savedGmst_ = Gmst;
    int32_t savedHold_ = GmstHoldFlag;
    std::deque<PlayerSlot> players_;
    std::deque<HeliSlot> helis_;
    std::deque<InanimateSlot> igobs_;
    std::deque<StationarySlot> sgobs_;
    std::deque<MobileSlot> mgobs_;
    std::deque<JetSlot> jets_;
    std::deque<MissileSlot> missiles_;
    std::deque<CountermeasureSlot> cms_;
    std::deque<AppearanceSlot> appearances_;
    std::deque<DamageSlot> damage_;
    std::deque<PlayerDamage> playerDamage_;
    std::deque<WeaponDamage> weaponDamage_;
    std::deque<PlayerMovement> playerMoves_;
    std::deque<HeliMovement> heliMoves_;
    std::deque<JetMovement> jetMoves_;
    std::deque<GroundMovement> mgobMoves_;
    std::deque<StationaryMovement> sgobMoves_;
    std::deque<MissileGuidance> guidance_;
    std::deque<CountermeasureMovement> cmMoves_;
    std::deque<HeliWeaponControl> heliWeapons_;
    std::deque<GroundWeaponControl> groundWeapons_;
    std::deque<PlayerDetection> playerDetect_;
    std::deque<HeliDetection> heliDetect_;
    std::deque<GroundDetection> groundDetect_;
    std::deque<JetDetection> jetDetect_;
    std::deque<PlayerCockpit> cockpits_;
    std::deque<std::vector<uint8_t>> images_;
};
