/*
 * Tests the appearance pool, the code that gives a world object its model, child nodes, wreck and
 * debris. The fixture writes a small engine tree with flat test models and an appearance file of
 * four records, points the loader at it, then starts the pool. Tests set the owner's kind and any
 * loadout first, create a slot through the shared owner, change the owner or global settings, and
 * call update, place, aim or destroy. Results are read back from the slot, its child list, the
 * renderer's object list and the debris table. Those are globals, so teardown has to empty them
 * between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/oa/oa/vfxoa.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "host/host.h"
#include "legos/appear/appear.h"
#include "legos/detect/nplydtct.h"
#include "legos/legowrite.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/objects.h"
#include "platform/random.h"
#include "tests/support/enginetree.h"
#include "tests/support/modelfix.h"

namespace {

// One degree as a 32-bit binary angle, where a full turn is 2^32. The fraction is dropped, so 90 *
// kDegree is 1073741760, 64 short of an exact quarter turn; compare such headings with that in
// mind.
constexpr Angle kDegree = 11930464u;

// Builds a single upright square in the y = 0 plane, not a closed box. That is enough here, as the
// tests check positions, names and visibility, not shape.
ModelBuilder Box(uint8_t colour, int32_t half) {
    ModelBuilder b;
    b.Face({{-half, 0, half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half}}, Flat(colour));
    return b;
}

struct Child {
    const char* name;
    const char* model;
    FixVector offset;
};

// Writes one record field by field. The order is the file format, and the child count must match
// the child records that follow it. The 20 comes back as explosionSize in the first test.
LegoFileEntry Entry(const char* key, const char* model, const char* wreck, int8_t destruction,
                    const std::vector<Child>& children = {}) {
    LegoFileEntry e{key, {}};
    e.fields.String(model).String(wreck).Long(0).Long(20).Long(30).Byte(static_cast<uint8_t>(destruction)).Long(0);
    e.fields.Long(static_cast<int32_t>(children.size()));
    for (const Child& c : children) e.fields.String(c.name).String(c.model).Vector(c.offset).Long(0).Long(0).Long(0);
    return e;
}

// A helicopter with every node the loadout rules know, and one they do not.
const std::vector<Child> kHeliNodes = {
    {"CANNON", "NODE0000", {0, 300, -50}},    {"TADS", "NODE0000", {0, 350, 0}},
    {"MROTOR", "NODE0000", {0, 0, 150}},      {"MROTORS", "NODE0000", {0, 0, 150}},
    {"TROTOR", "NODE0000", {0, -700, 100}},   {"TROTORS", "NODE0000", {0, -700, 100}},
    {"HELL_IN", "NODE0000", {100, 0, -20}},   {"HELL_OUT", "NODE0000", {160, 0, -20}},
    {"RKT_IN", "NODE0000", {100, 0, -20}},    {"RKT_OUT", "NODE0000", {160, 0, -20}},
    {"STINGER", "NODE0000", {200, 0, -10}},   {"AERIAL", "NODE0000", {0, 0, 200}},
};

class Appear : public ::testing::Test {
protected:
    void SetUp() override {
        host::MemoryReset();
        // Each model also has a twin starting with D, which the desert test needs. Register models
        // before tree.Start().
        for (const char* id : {"BODY0000", "WRECK000", "NODE0000", "DODY0000", "DRECK000", "DODE0000"})
            tree.AddAppearance(id, Box(40, 100));
        tree.Start();
        std::vector<LegoFileEntry> entries = {
            Entry("TANK", "BODY0000", "WRECK000", 1),
            Entry("NOMD", "NONE", "NONE", 1, {{"TURRET", "NODE0000", {0, 0, 100}}}),
            Entry("PART", "BODY0000", "WRECK000", 2, {{"TURRET", "NODE0000", {0, 0, 100}},
                                                     {"GUN", "NODE0000", {0, 100, 100}}}),
            Entry("VOVE", "BODY0000", "WRECK000", 1, kHeliNodes),
        };
        std::string image, error;
        ASSERT_TRUE(LegoDataFileImage(entries, &image, &error)) << error;
        tree.dir.write("iff/appr.iff", image);
        LegoSetDataDirectory("iff\\");
        // Earlier tests leave their settings behind (sprites allowed, say):
        // these tests start from the defaults.
        Settings = MissionSettings{};
        // ... and their units in the world's lists, which a wreck's blast walks.
        ResetObjectLists();
        savedGmst_ = Gmst;  // the theatre below is put back after
        // Clears the whole buffer so that no tail of a longer earlier name stays behind "EUROPE".
        std::memset(Gmst.theatre, 0, sizeof Gmst.theatre);
        std::strcpy(Gmst.theatre, "EUROPE");
        FrameTime = kFixOne / 20;
        SmallMachine = 0;
        Settings.DetailedHelicopters = 1;
        appear_Init();
        owner = WorldObject{};
        owner.kind = KIND_MGOB;
        owner.position = FixVector{5000, 6000, 700};
    }

    // Releases from the top down: used slots with the objects they own, then leftover render
    // objects such as wrecks, then the model records, and the host memory last. Both while loops
    // take the list head each time and end because the call unlinks it.
    void TearDown() override {
        for (AppearanceSlot& s : aAppearance)
            if (s.link.slotIndex != -1) appear_Free(&s);
        while (VFXOA::references) RendPub_DestroyObject(VFXOA::references);
        while (VFXOA::records) VFXOA::Delete(VFXOA::records);
        host::MemoryReset();
        LegoSetDataDirectory("..\\data\\iff\\");
        Gmst = savedGmst_;
    }

    // Creates a slot for the fixture's owner at the owner's position at this moment. Later changes
    // to the owner reach the model through appear_Update or appear_Place. Returns null when the
    // pool is full.
    AppearanceSlot* Make(const char* key, const char* tag) {
        ObjectPlacement p{};
        p.position = owner.position;
        return appear_CreateNamed(key, 7, tag, nullptr, &p, &owner);
    }

    // Counts children by name, since one record node can become several: HELL_IN is listed once in
    // the file and appears eight times in a loaded rack.
    static std::map<std::string, int> Names(const AppearanceSlot* s) {
        std::map<std::string, int> n;
        for (const ChildNode* c = s->children; c; c = c->next) ++n[c->name];
        return n;
    }
    // Returns the first child of that name, or null. The tests dereference the result directly, so
    // ask just for nodes the chosen loadout keeps.
    static const ChildNode* Node(const AppearanceSlot* s, const char* name) {
        for (const ChildNode* c = s->children; c; c = c->next)
            if (std::strcmp(c->name, name) == 0) return c;
        return nullptr;
    }

    EngineTree tree;
    WorldObject owner{};
    MissionGmst savedGmst_{};
};

TEST_F(Appear, TheModelFollowsItsOwnerAndLeavesItsWreck) {
    AppearanceSlot* s = Make("TANK", "MGOB");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->renderObject, nullptr);
    EXPECT_STREQ(s->modelName, "BODY0000");
    EXPECT_EQ(s->explosionSize, 20);
    owner.position = FixVector{5200, 6100, 650};
    owner.orientation.heading = 90 * kDegree;
    appear_Update(s);
    const FixVector at = RendPub_GetObjectPosition(s->renderObject);
    EXPECT_EQ(at.x, 5200);
    EXPECT_EQ(at.y, 6100);
    EXPECT_EQ(at.z, 650);
    // An unturned model has exactly kFixOne here, so any other value shows that the heading
    // reached the matrix.
    EXPECT_NE(RendPub_GetObjectMatrix(s->renderObject).row[0].x, kFixOne) << "turned with the owner";

    // TANK has no nodes, so its model is the one object counted. Destroying it removes that object
    // and adds the wreck, which leaves the count at 1 and the wreck at the head of the list.
    const int32_t before = VFXOA::reference_count;
    appear_Destroy(s);
    EXPECT_EQ(s->link.slotIndex, -1);
    EXPECT_EQ(s->renderObject, nullptr);
    // The model went, the wreck stays at the ground under the owner.
    ASSERT_EQ(VFXOA::reference_count, before);
    const FixVector wreck = RendPub_GetObjectPosition(VFXOA::references);
    EXPECT_EQ(wreck.x, 5200);
    EXPECT_EQ(wreck.y, 6100);
    EXPECT_EQ(wreck.z, GetGroundHeight(5200, 6100));
    EXPECT_TRUE(RendPub_IsObjectPinned(VFXOA::references));
}

TEST_F(Appear, AStationaryModelStandsWhereItsBuildPlacedIt) {
    // Loaded at the record's place, below the ground the build then puts it
    // on; the per-frame update does not move a stationary object's model.
    owner.kind = KIND_SGOB;
    AppearanceSlot* s = Make("TANK", "SGOB");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->renderObject, nullptr);
    owner.position = FixVector{5300, 6400, 2500};
    owner.orientation.heading = 90 * kDegree;
    appear_Update(s);
    // Still the height the owner had at creation, although the owner now stands at 2500.
    EXPECT_EQ(RendPub_GetObjectPosition(s->renderObject).z, 700);
    appear_Place(s, owner.orientation, owner.position);
    const FixVector at = RendPub_GetObjectPosition(s->renderObject);
    EXPECT_EQ(at.x, 5300);
    EXPECT_EQ(at.y, 6400);
    EXPECT_EQ(at.z, 2500);
    EXPECT_NE(RendPub_GetObjectMatrix(s->renderObject).row[0].x, kFixOne) << "turned to the heading";
    // No model: nothing to place.
    AppearanceSlot* none = Make("NOMD", "SGOB");
    appear_Place(none, owner.orientation, owner.position);
    EXPECT_EQ(none->renderObject, nullptr);
}

TEST_F(Appear, AQuietRemovalLeavesNoWreck) {
    AppearanceSlot* s = Make("TANK", "MGOB");
    owner.quietRemoval = 1;
    appear_Destroy(s);
    // Zero means both that the model was destroyed and that no wreck took its place.
    EXPECT_EQ(VFXOA::reference_count, 0);
}

TEST_F(Appear, NoModelMeansNoRenderObjectAndNothingToPose) {
    AppearanceSlot* s = Make("NOMD", "SGOB");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderObject, nullptr);
    ASSERT_NE(s->children, nullptr);  // the nodes still come
    const FixVector before = RendPub_GetObjectPosition(s->children->renderObject);
    owner.position.x += 1000;
    appear_Update(s);
    EXPECT_EQ(RendPub_GetObjectPosition(s->children->renderObject).x, before.x);
}

TEST_F(Appear, ADesertTheatreTakesTheDesertModels) {
    std::strcpy(Gmst.theatre, "desert1");
    AppearanceSlot* s = Make("PART", "MGOB");
    // The desert name replaces the first letter with a lower-case d, while the model was
    // registered as DODY0000. The slot keeps the lower-case spelling.
    EXPECT_STREQ(s->modelName, "dODY0000");
    EXPECT_STREQ(s->wreckName, "dRECK000");
    // The main model "NONE" stays; its nodes still change.
    AppearanceSlot* none = Make("NOMD", "SGOB");
    EXPECT_EQ(none->renderObject, nullptr);
    EXPECT_STREQ(none->modelName, "");
    EXPECT_EQ(VFXOA::Find("DODE0000") != nullptr, true);
}

TEST_F(Appear, TheLoadoutChoosesTheStores) {
    // "PFHS": Hellfires inboard, rockets outboard, Stingers.
    std::strcpy(LoadoutCodes[0], "PFHS");
    gControlBlock.playerLoadout = 0;
    gControlBlock.wingmanLoadout = 0;
    owner.kind = KIND_PLAYER;
    const std::map<std::string, int> player = Names(Make("VOVE", "PLYR"));
    // Nodes the loadout rejects are dropped: HELL_OUT and RKT_IN, and AERIAL, the one the rules do
    // not know. Stores are multiplied from a single record node, eight Hellfires to a station pair
    // and two each for rockets and Stingers.
    const std::map<std::string, int> expected = {{"CANNON", 1}, {"TADS", 1},    {"MROTOR", 1},  {"MROTORS", 1},
                                                 {"TROTOR", 1}, {"TROTORS", 1}, {"HELL_IN", 8}, {"RKT_OUT", 2},
                                                 {"STINGER", 2}};
    EXPECT_EQ(player, expected);
    // The wingman never has the slow rotors.
    const std::map<std::string, int> wingman = Names(Make("VOVE", "WMAN"));
    EXPECT_EQ(wingman.count("MROTORS"), 0u);
    EXPECT_EQ(wingman.count("TROTORS"), 0u);
    EXPECT_EQ(wingman.at("HELL_IN"), 8);
}

TEST_F(Appear, AHellfireRackStandsInPairsAroundTheRail) {
    // The second letter is the outboard station: H in place of F puts Hellfires where the test
    // above had rockets.
    std::strcpy(LoadoutCodes[0], "PHHS");
    gControlBlock.playerLoadout = 0;
    AppearanceSlot* s = Make("VOVE", "PLYR");
    std::vector<FixVector> rack;
    for (const ChildNode* c = s->children; c; c = c->next)
        if (std::strcmp(c->name, "HELL_OUT") == 0) rack.push_back(c->offset);
    ASSERT_EQ(rack.size(), 8u);
    const int32_t x = 160, z = -20;
    // With the rail at (160, -20) the missiles stand at x = 180, -180, 140, -140, first at z = -40
    // and then at z = 0. The comparison goes by index, so the creation order matters too.
    const std::vector<FixVector> want = {{x + 20, 0, z - 20},    {-(x + 20), 0, z - 20}, {x - 20, 0, z - 20},
                                         {-(x - 20), 0, z - 20}, {x + 20, 0, z + 20},    {-(x + 20), 0, z + 20},
                                         {x - 20, 0, z + 20},    {-(x - 20), 0, z + 20}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rack[i].x, want[i].x) << i;
        EXPECT_EQ(rack[i].z, want[i].z) << i;
    }
}

TEST_F(Appear, ThePlayersRotorsTurnSlowlyOnlyBelowFullSpeed) {
    std::strcpy(LoadoutCodes[0], "PFHS");
    gControlBlock.playerLoadout = 0;
    PlayerMovement movement{};
    PlayerSlot slot{};
    // The rotor speed is reached from the owner through kindSlot to the movement component, so
    // this chain must be in place before appear_Update.
    slot.movement = &movement;
    slot.object = &owner;
    owner.kind = KIND_PLAYER;
    owner.kindSlot = &slot.head;
    AppearanceSlot* s = Make("VOVE", "PLYR");
    struct Case {
        Fixed rpm;
        Fixed frameTime;
        bool slow;
    } cases[] = {
        {100 * kFixOne, kFixOne / 100, false},  // full speed, whatever the frame time
        {100 * kFixOne, kFixOne * 2, false},
        {20 * kFixOne, kFixOne / 20, true},     // 0.05 turn a frame
        {90 * kFixOne, kFixOne / 10, false},    // 0.45 turn a frame
    };
    for (const Case& c : cases) {
        movement.rotorRpm = c.rpm;
        FrameTime = c.frameTime;
        appear_Update(s);
        // The slow and the normal rotor are separate nodes, and exactly one of the two may be
        // visible.
        EXPECT_EQ(RendPub_GetObjectVisible(Node(s, "MROTORS")->renderObject), c.slow ? 1 : 0) << c.rpm;
        EXPECT_EQ(RendPub_GetObjectVisible(Node(s, "TROTORS")->renderObject), c.slow ? 1 : 0) << c.rpm;
        EXPECT_EQ(RendPub_GetObjectVisible(Node(s, "MROTOR")->renderObject), c.slow ? 0 : 1) << c.rpm;
    }
    // Without detailed helicopters only the rotors, the gun and the sight show.
    Settings.DetailedHelicopters = 0;
    appear_Update(s);
    EXPECT_EQ(RendPub_GetObjectVisible(Node(s, "STINGER")->renderObject), 0);
    EXPECT_EQ(RendPub_GetObjectVisible(Node(s, "CANNON")->renderObject), 1);
}

TEST_F(Appear, TheWingmansTurretStopsAtItsLimitsWhileTheAimTurnsOn) {
    std::strcpy(LoadoutCodes[0], "PFHS");
    gControlBlock.wingmanLoadout = 0;
    HeliDetection detection{};
    HeliSlot slot{};
    slot.detection = &detection;
    slot.object = &owner;
    owner.kind = KIND_WINGMAN;
    owner.kindSlot = &slot.head;
    AppearanceSlot* s = Make("VOVE", "WMAN");
    // Can be set only after creation; aiming needs it to find the gun node it turns.
    slot.appearance = s;
    // A target 135 degrees to the right: the aim turns a quarter turn a second.
    WorldObject target{};
    target.position = FixVector{owner.position.x + 5000, owner.position.y - 5000, owner.position.z};
    detection.target = &target;
    FrameTime = kFixOne;
    appear_AimTurret(&owner);
    // One second of frame time allows 90 degrees, 0x40000000. The second call has 45 left and
    // arrives at 135, 0x60000000, instead of overshooting to 180.
    EXPECT_EQ(static_cast<Angle>(owner.secondary[0]), 0x40000000u);
    appear_AimTurret(&owner);
    // 135 degrees, within the bearing's table precision.
    EXPECT_NEAR(static_cast<double>(static_cast<Angle>(owner.secondary[0])), 0x60000000, 0x100000);
    ASSERT_STREQ(s->children->name, "CANNON");
    // 0x55555555 is a third of a turn: the drawn gun stops at 120 degrees while the owner's aim
    // goes on to 135.
    EXPECT_EQ(static_cast<int32_t>(s->children->angles.heading), 0x55555555);
    EXPECT_EQ(s->children->angles.roll, 0u);
}

TEST_F(Appear, PartsFlyOffAsDebrisAndEndOnTheGround) {
    AppearanceSlot* s = Make("PART", "MGOB");
    owner.position.z = 100000;  // high above the ground: the parts fly first
    appear_Destroy(s);
    int pieces = 0;
    for (const DebrisEntry& e : aDebris) pieces += e.node != nullptr;
    ASSERT_EQ(pieces, 2);
    ASSERT_TRUE(aDebris[0].node && aDebris[1].node);
    // Launched by the generator's first six values after seed 1 (16838, 5758,
    // 10113, 17515, 31051, 5627) at 2048 - r / 8 across and r / 16 up, units
    // a second: (-56, 1329, 632) and (-141, -1833, 351). A sixteenth of a
    // second takes 0.375 / 16 of the way across off and 1024 / 16 up, and
    // moves each piece by what is left over the sixteenth, rounded down:
    // (-54.6875, 1297.8515625, 568) moves (-4, 81, 35) and (-137.6953125,
    // -1790.0390625, 287) moves (-9, -112, 17). Each turns 1/256 turn a way.
    struct Launch {
        Fixed velocity[3];
        int32_t move[3];
    };
    const Launch launched[2] = {{{-3584000, 85056000, 568 * kFixOne}, {-4, 81, 35}},
                                {{-9024000, -117312000, 287 * kFixOne}, {-9, -112, 17}}};
    FixVector from[2];
    FixAngles turned[2];
    for (int k = 0; k < 2; ++k) {
        from[k] = aDebris[k].node->offset;
        turned[k] = aDebris[k].node->angles;
    }
    // Seeded right before the update because the launch velocities are drawn there, three values
    // for entry 0 and then three for entry 1. Any draw in between would shift them all.
    GameSeed(1);
    FrameTime = kFixOne / 16;
    appear_DebrisUpdate();
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const DebrisEntry& e = aDebris[k];
        ASSERT_NE(e.node, nullptr);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(e.velocity[a], launched[k].velocity[a]) << "axis " << a;
        EXPECT_EQ(e.node->offset.x - from[k].x, launched[k].move[0]);
        EXPECT_EQ(e.node->offset.y - from[k].y, launched[k].move[1]);
        EXPECT_EQ(e.node->offset.z - from[k].z, launched[k].move[2]);
        EXPECT_EQ(e.node->angles.heading - turned[k].heading, 0x01000000u);
        EXPECT_EQ(e.node->angles.pitch - turned[k].pitch, 0x01000000u);
        EXPECT_EQ(e.node->angles.roll - turned[k].roll, 0x01000000u);
    }
    // A piece below the ground goes in its first update.
    appear_DebrisClear();
    ChildNode* low = appear_ChildCreate("LOW", "NODE0000", FixVector{1000, 1000, -5000}, FixVector{0, 0, 0},
                                        FixAngles{0, 0, 0});
    low->offset = FixVector{1000, 1000, -5000};  // a piece's offset is its world position
    // For debris the next pointer carries a mark instead of a link; this one says the piece has
    // not been given its launch velocity yet.
    low->next = kDebrisUnlaunched;
    appear_DebrisAdd(low);
    const int32_t before = VFXOA::reference_count;
    appear_DebrisUpdate();
    EXPECT_EQ(aDebris[0].node, nullptr);
    // The piece's render object must go along with its table entry.
    EXPECT_EQ(VFXOA::reference_count, before - 1);
}

TEST_F(Appear, AFullPoolGivesNoSlot) {
    // Any index other than -1 marks a slot as taken, so the pool looks full without building
    // anything.
    for (int i = 0; i < kAppearanceSlots; ++i) aAppearance[i].link.slotIndex = i;
    EXPECT_EQ(Make("TANK", "MGOB"), nullptr);
    // Must be undone before teardown, which would otherwise call appear_Free on slots that were
    // never created.
    for (AppearanceSlot& a : aAppearance) a.link.slotIndex = -1;
}

}  // namespace
