// Object shadows on a small engine tree: the outline seen from above, the
// staggered recalculation, the depth limit, and the shadow darkening the
// ground through the shadow row of the filter tables.
#include "engine/shadow/shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/vfxoa.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/rendersys.h"
#include "engine/rendpub.h"
#include "host/host.h"
#include "tests/support/enginetree.h"
#include "tests/support/modelfix.h"

namespace {

constexpr uint8_t kGround = 100;

// A horizontal square of half size `half` at height 0, seen from above.
ModelBuilder Slab(int32_t half) {
    ModelBuilder b;
    b.Face({{-half, half, 0}, {half, half, 0}, {half, -half, 0}, {-half, -half, 0}}, Flat(40));
    return b;
}

// A triangle in the north-east quarter only, clear of the axes.
ModelBuilder NorthEastCorner() {
    ModelBuilder b;
    b.Face({{20, 90, 0}, {90, 90, 0}, {90, 20, 0}}, Flat(40));
    return b;
}

// The same triangle turned half round: the south-west quarter, the same radius.
ModelBuilder SouthWestCorner() {
    ModelBuilder b;
    b.Face({{-20, -90, 0}, {-90, -90, 0}, {-90, -20, 0}}, Flat(40));
    return b;
}

// Three points 100 from the origin: a radius of exactly 100.
ModelBuilder Upright() {
    ModelBuilder b;
    b.Face({{0, 0, 100}, {0, 100, 0}, {0, 0, -100}}, Flat(40));
    return b;
}

class ShadowTest : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 64;

    void SetUp() override {
        host::MemoryReset();
        tree.AddAppearance("SLAB0000", Slab(300));
        tree.AddAppearance("CORNER00", NorthEastCorner());
        tree.AddAppearance("SWCORNR0", SouthWestCorner());
        tree.AddAppearance("UPRIGHT0", Upright());
        tree.Start();
        pixels.assign(kSize * kSize, kGround);
        // 2000 above the origin looking straight down, north up the screen.
        CameraBlock b = SmallCameraBlock(pixels.data(), kSize, kSize, 6);
        b.position_z = 2000;
        b.matrix[0] = 4096;
        b.matrix[5] = -4096;
        b.matrix[7] = 4096;
        camera = RendPub_CreateCamera(&b);
    }
    void TearDown() override {
        for (VFX_OA_Ref* h : made) RendPub_DestroyObject(h);
        while (VFXOA::records) VFXOA::Delete(VFXOA::records);
        RendPub_DestroyCamera(camera);
        RendPub_SetShadows(1);
        host::MemoryReset();
    }
    VFX_OA_Ref* Load(const char* id, int32_t x, int32_t y, int32_t z) {
        VFX_OA_Ref* h = RendPub_LoadObject(id, x, y, z, 0, 0, 0);
        made.push_back(h);
        return h;
    }
    uint8_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * kSize + x]; }

    EngineTree tree;
    std::vector<uint8_t> pixels;
    RenderCamera* camera = nullptr;
    std::vector<VFX_OA_Ref*> made;
};

TEST_F(ShadowTest, TheOutlineLiesNorthUpAndEastRightInTheTexture) {
    VFX_OA_Ref* h = Load("CORNER00", 0, 0, 500);
    RendPub_SetShadowSize(h, 16);
    // Quarters of the texture holding outline texels: bit 0 north-west,
    // 1 north-east, 2 south-west, 3 south-east.
    auto quarters = [&] {
        h->shadow.Recalculate();
        int bits = 0, lit = 0;
        for (int32_t row = 0; row < 16; ++row)
            for (int32_t col = 0; col < 16; ++col)
                if (h->shadow.texture[row * 16 + col]) {
                    ++lit;
                    bits |= 1 << ((row >= 8 ? 2 : 0) + (col >= 8 ? 1 : 0));
                }
        EXPECT_GT(lit, 2);
        return bits;
    };
    EXPECT_EQ(quarters(), 2);
    // A quarter turn about the vertical carries it into a neighbouring quarter.
    RendPub_SetObjectOrientation(h, 0x4000, 0, 0);
    const int turned = quarters();
    EXPECT_TRUE(turned == 1 || turned == 8) << turned;
}

TEST_F(ShadowTest, ARecalculationGivesAFreshShadowsTexelsWhateverCameBefore) {
    auto texels = [](VFX_OA_Ref* r) {
        r->shadow.Recalculate();
        return std::vector<uint8_t>(r->shadow.texture, r->shadow.texture + r->shadow.size);
    };
    // A shadow with no history, of the same object turned by `yaw`.
    auto fresh = [&](int32_t yaw, int32_t edge) {
        VFX_OA_Ref* f = Load("CORNER00", 0, 0, 500);
        RendPub_SetObjectOrientation(f, yaw, 0, 0);
        RendPub_SetShadowSize(f, edge);
        return texels(f);
    };
    VFX_OA_Ref* h = Load("CORNER00", 0, 0, 500);
    RendPub_SetShadowSize(h, 16);
    const std::vector<uint8_t> first = texels(h);
    ASSERT_EQ(first, fresh(0, 16));
    EXPECT_EQ(texels(h), first);
    // Texels written since the last fill, in and out of the outline.
    const auto lit = std::find_if(first.begin(), first.end(), [](uint8_t t) { return t != 0; });
    ASSERT_NE(lit, first.end());
    h->shadow.texture[lit - first.begin()] = 0;
    h->shadow.texture[0] = 77;
    EXPECT_EQ(texels(h), first);
    // Turned, turned back, and a new size.
    RendPub_SetObjectOrientation(h, 0x4000, 0, 0);
    const std::vector<uint8_t> turned = texels(h);
    EXPECT_NE(turned, first);
    EXPECT_EQ(turned, fresh(0x4000, 16));
    RendPub_SetObjectOrientation(h, 0, 0, 0);
    EXPECT_EQ(texels(h), first);
    RendPub_SetShadowSize(h, 8);
    EXPECT_EQ(texels(h), fresh(0, 8));
}

TEST_F(ShadowTest, AnotherModelUnderTheSameMatrixAndRadiusGetsItsOwnOutline) {
    auto texels = [](VFX_OA_Ref* r) {
        r->shadow.Recalculate();
        return std::vector<uint8_t>(r->shadow.texture, r->shadow.texture + r->shadow.size);
    };
    VFX_OA_Ref* h = Load("CORNER00", 0, 0, 500);
    VFX_OA_Ref* other = Load("SWCORNR0", 0, 0, 500);
    RendPub_SetShadowSize(h, 16);
    RendPub_SetShadowSize(other, 16);
    const std::vector<uint8_t> own = texels(h), others = texels(other);
    ASSERT_EQ(h->oa->appearance->radius, other->oa->appearance->radius);
    ASSERT_NE(own, others);
    VFX_OA* const kept = h->oa;
    h->oa = other->oa;
    EXPECT_EQ(texels(h), others);
    h->oa = kept;
    EXPECT_EQ(texels(h), own);
}

TEST_F(ShadowTest, RecalculationRunsOnTheFlagThenEveryRateOffersAndStopsWithTheSwitch) {
    VFX_OA_Ref* h = Load("SLAB0000", 0, 0, 500);
    Shadow& s = h->shadow;
    auto offer = [&] {
        s.texture[0] = 77;   // a recalculation clears this corner
        s.AddToCamera(camera);
        camera->list1.Clear();
        return s.texture[0] != 77;
    };
    EXPECT_TRUE(offer());   // the flag set at construction
    s.rate = 3;
    s.countdown = 2;
    std::vector<bool> runs;
    for (int i = 0; i < 8; ++i) runs.push_back(offer());
    EXPECT_EQ(runs, (std::vector<bool>{false, true, false, false, true, false, false, true}));
    // Rate 0: only a request recalculates.
    RendPub_SetShadowRecalcRate(h, 0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(offer());
    s.MarkForRecalc();
    RendPub_SetShadows(0);
    EXPECT_FALSE(offer());
    RendPub_SetShadows(1);
    EXPECT_TRUE(offer());
}

TEST_F(ShadowTest, ShadowsWhoseCentreLiesTooDeepAreNotListed) {
    // Looking north, level: the depth of the ground point is its distance
    // north; the radius is 100.
    camera->position = FixVector{0, 0, 0};
    camera->matrix = FixMatrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    const struct {
        int32_t y;
        bool listed;
    } cases[] = {{kShadowDepthLimit + 100, false}, {kShadowDepthLimit + 96, true}, {5000, true}};
    for (const auto& c : cases) {
        VFX_OA_Ref* h = Load("UPRIGHT0", 0, c.y, 0);
        ASSERT_EQ(h->oa->appearance->radius, 100u);
        h->shadow.AddToCamera(camera);
        EXPECT_EQ(camera->list1.count, c.listed ? 1u : 0u) << c.y;
        camera->list1.Clear();
    }
}

TEST_F(ShadowTest, AnObjectDarkensTheGroundUnderItThroughTheShadowRow) {
    VFX_OA_Ref* h = Load("SLAB0000", 0, 0, 800);
    RendPub_SetShadowSize(h, 16);
    h->shadow.AddToCamera(camera);
    ASSERT_EQ(camera->list1.count, 1u);
    h->shadow.DrawFrontToBack(camera);
    const uint8_t dark = filter_tables.Row(kShadowFilterRow)[kGround];
    ASSERT_LT(dark, kGround);
    // The slab's square, 600 wide at depth 2000 with focal shift 6: about
    // 19 pixels about the centre; the corners of the view stay lit.
    EXPECT_EQ(At(32, 32), dark);
    EXPECT_EQ(At(26, 26), dark);
    EXPECT_EQ(At(38, 38), dark);
    EXPECT_EQ(At(2, 2), kGround);
    EXPECT_EQ(At(60, 60), kGround);
    int shaded = 0;
    for (uint8_t p : pixels) {
        EXPECT_TRUE(p == kGround || p == dark);
        shaded += p == dark;
    }
    EXPECT_GT(shaded, 200);
    EXPECT_LT(shaded, 600);
}

// Shadows of other texture sizes drawn one after another, and back again:
// each draw gives the picture of the first one at its size, the slab's dark
// square over the lit ground.
TEST_F(ShadowTest, ShadowsOfOtherSizesDrawnInTurnEachGiveTheirOwnPicture) {
    VFX_OA_Ref* h = Load("SLAB0000", 0, 0, 800);
    const uint8_t dark = filter_tables.Row(kShadowFilterRow)[kGround];
    std::map<int32_t, std::vector<uint8_t>> first;
    for (int32_t edge : {16, 32, 16, 8, 64, 32, 16}) {
        SCOPED_TRACE(edge);
        RendPub_SetShadowSize(h, edge);
        h->shadow.AddToCamera(camera);
        ASSERT_EQ(camera->list1.count, 1u);
        camera->list1.Clear();
        pixels.assign(kSize * kSize, kGround);
        h->shadow.DrawFrontToBack(camera);
        int shaded = 0;
        for (uint8_t p : pixels) {
            ASSERT_TRUE(p == kGround || p == dark);
            shaded += p == dark;
        }
        EXPECT_EQ(At(32, 32), dark);
        EXPECT_GT(shaded, 200);
        EXPECT_LT(shaded, 600);
        const auto [seen, fresh] = first.emplace(edge, pixels);
        if (!fresh) {
            EXPECT_EQ(pixels, seen->second);
        }
    }
}

TEST_F(ShadowTest, TheRunningCameraDrawsTheShadowWithTheObjectsAndNotWithShadowsOff) {
    // East of the view's centre, so the nearer slab does not hide all its
    // shadow.
    VFX_OA_Ref* h = Load("SLAB0000", 600, 0, 1000);
    RendPub_CameraAddObjects(camera);
    const uint8_t dark = filter_tables.Row(kShadowFilterRow)[kGround];
    auto render = [&] {
        std::fill(pixels.begin(), pixels.end(), kGround);
        RendPub_RenderCamera(camera);
        int n = 0;
        for (uint8_t p : pixels) n += p == dark;
        return n;
    };
    EXPECT_GT(render(), 20);
    RendPub_SetShadows(0);
    EXPECT_EQ(render(), 0);
    RendPub_SetShadows(1);
    RendPub_SetObjectShadow(h, 0);
    EXPECT_EQ(render(), 0);
}

}  // namespace
