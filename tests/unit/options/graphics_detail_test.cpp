// Page 6 of the options screen in a running mission: the new graphics detail
// reaches the engine at once, and the units stay where they stood over the
// ground the new terrain mesh gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/render/camera.h"
#include "engine/rendpub.h"
#include "god/frameloop.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/objects.h"
#include "options/optpages.h"
#include "render/frame.h"
#include "tests/support/demotree.h"

namespace {

// Positions and heights have 128 units to the metre, so the player's 100 m below is 12800 units.
constexpr int32_t kMetre = 128;

// Gives each test a loaded mission, its own camera and a running engine on the finest mesh, and
// puts the replaced globals back afterwards.
class GraphicsDetailTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        LoadDemoMission();
        // Saved after the mission load, so TearDown restores what the load left, not what stood
        // before it.
        savedSettings_ = Settings;
        savedSmall_ = SmallMachine;
        savedCamera_ = MainCamera;
        savedRunning_ = RenderEngineRunning;
        CameraBlock b{};
        b.near_clip = 64;
        // Must differ from the 300000 the tests apply, or a page that never reached the camera
        // would go unnoticed.
        b.far_clip = 400000;
        b.focal_shift = 8;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        MainCamera = RendPub_CreateCamera(&b);
        RenderEngineRunning = true;
        SmallMachine = 0;
        // The mission starts on the finest mesh.
        Settings.MeshDetail = 0;
        // The engine counts the other way, 15 minus MeshDetail, so 15 here matches the 0 above.
        RendPub_SetTerrainDetail(15);
        std::memset(&OptionsPages[6], 0, sizeof OptionsPages[6]);
        OptionsPages[6].itemCount = 8;
    }
    void TearDown() override {
        // Destroyed while MainCamera still holds the test's camera; after the next line it would
        // be the saved one that went.
        RendPub_DestroyCamera(MainCamera);
        MainCamera = savedCamera_;
        RenderEngineRunning = savedRunning_;
        SmallMachine = savedSmall_;
        Settings = savedSettings_;
        DemoTreeTest::TearDown();
    }
    // Far clip, mesh, bitmaps, perspective, helicopters, dither, shadows, sky.
    static void Apply(const int32_t (&items)[8]) {
        // A shorter braced list would still compile, with zeros for the missing items, so callers
        // give all eight.
        for (int i = 0; i < 8; ++i) OptionsPages[6].value[i] = items[i];
        ApplyOptionsPage(6);
    }
    // The pointer leads into ObjectList itself, so a change through it moves the mission's own
    // unit; null if there is none of that kind.
    static WorldObject* First(uint8_t kind) {
        for (WorldObject& o : ObjectList)
            if (o.kind == kind) return &o;
        return nullptr;
    }

    // Puts back 15, not the detail it found, so calling it after Apply would undo the page's mesh.
    static int32_t GroundAtDetail(int32_t detail, int32_t x, int32_t y) {
        RendPub_SetTerrainDetail(detail);
        const int32_t h = GetGroundHeight(x, y);
        RendPub_SetTerrainDetail(15);
        return h;
    }
    // Tries points 53 m apart in x and half that in y, up to 2968 m away, and compares detail 15
    // with the 6 that the test applies. Only x and y change, so the caller must set z; on failure
    // the unit has not moved.
    static bool MoveToWhereTheMeshesDiffer(WorldObject* o) {
        for (int32_t d = 0; d < 3000 * kMetre; d += 53 * kMetre) {
            const int32_t x = o->position.x + d, y = o->position.y + d / 2;
            if (GroundAtDetail(15, x, y) != GroundAtDetail(6, x, y)) {
                o->position.x = x;
                o->position.y = y;
                return true;
            }
        }
        return false;
    }

    MissionSettings savedSettings_{};
    int32_t savedSmall_ = 0;
    RenderCamera* savedCamera_ = nullptr;
    bool savedRunning_ = false;
};

TEST_F(GraphicsDetailTest, ThePageReachesTheEngineAndTheUnitsKeepToTheGround) {
    WorldObject* tank = First(KIND_MGOB);
    WorldObject* player = First(KIND_PLAYER);
    ASSERT_TRUE(tank && player);
    // The tank stands where the coarser mesh moves the ground, askew on the
    // fine ground; the player flies 100 m up.
    ASSERT_TRUE(MoveToWhereTheMeshesDiffer(tank));
    tank->position.z = GetGroundHeight(tank->position.x, tank->position.y);
    tank->orientation.pitch = tank->orientation.roll = 0x20000000u;
    player->position.z = GetGroundHeight(player->position.x, player->position.y) + 100 * kMetre;
    // Has to be read before Apply, while the fine mesh is still in place.
    const int32_t fine = GetGroundHeight(tank->position.x, tank->position.y);

    // TERRAIN a third of the way up: MeshDetail 9, the engine's detail 6.
    Apply({5, 3, 4, 2, 0, 1, 1, 1});

    EXPECT_EQ(RendPub_GetCameraFarClip(MainCamera), 300000);
    EXPECT_EQ(Settings.MeshDetail, 9);
    // The low four bits hold the engine's detail: 15 - 9 = 6.
    EXPECT_EQ(RendPub_GetTerrainFlags() & 0xF, 15 - 9);
    EXPECT_NE(RendPub_GetTerrainFlags() & 0x100, 0);
    EXPECT_EQ(RendPub_GetShadows(), 1);
    EXPECT_EQ(RendPub_GetSkyImage(), 1);
    EXPECT_EQ(RendPub_GetPerspectiveDepth(), 2 * 60000);

    const int32_t coarse = GetGroundHeight(tank->position.x, tank->position.y);
    // With equal heights the next check would pass even if the tank had never been set down again.
    EXPECT_NE(coarse, fine) << "the coarser mesh should move the ground under the tank";
    EXPECT_EQ(tank->position.z, coarse);
    FixAngles ground{};
    // The slope is split into pitch and roll by the tank's heading, so the expected angles are
    // worked out with it.
    GroundAttitude(tank->position.x, tank->position.y, tank->orientation.heading, &ground);
    EXPECT_EQ(tank->orientation.pitch, ground.pitch);
    EXPECT_EQ(tank->orientation.roll, ground.roll);
    // The player keeps its clearance, not its absolute height: z must shift by as much as the
    // ground below it.
    EXPECT_EQ(player->position.z, GetGroundHeight(player->position.x, player->position.y) + 100 * kMetre);

    // A small machine keeps the sky image off and shows it off.
    SmallMachine = 1;
    Apply({5, 6, 4, 2, 0, 0, 0, 1});
    // The page asked for 1 and the first Apply had left 1, so this 0 shows the image being
    // switched off.
    EXPECT_EQ(RendPub_GetSkyImage(), 0);
    EXPECT_EQ(Settings.DrawSky, 0);
    EXPECT_EQ(RendPub_GetShadows(), 0);
    EXPECT_EQ(RendPub_GetTerrainFlags() & 0x100, 0);
}

TEST_F(GraphicsDetailTest, BeforeTheEngineRunsOnlyTheSettingsChange) {
    // SetUp has already made the camera and set the terrain, so both could be changed; this flag
    // alone must hold the page back.
    RenderEngineRunning = false;
    WorldObject* tank = First(KIND_MGOB);
    ASSERT_NE(tank, nullptr);
    const FixVector at = tank->position;
    Apply({5, 6, 4, 2, 0, 1, 1, 1});
    EXPECT_EQ(Settings.FarClip, 300000);
    EXPECT_EQ(RendPub_GetCameraFarClip(MainCamera), 400000);
    // Slider value 6 asks for a coarser mesh, yet the engine stays at 15.
    EXPECT_EQ(RendPub_GetTerrainFlags() & 0xF, 15);
    EXPECT_EQ(tank->position.z, at.z);
}

}  // namespace
