// Bitmap objects against a small resource file written in the test: the
// types' reading and sharing, the animation and its end, the projection and
// the drawn rectangle, the pixel mappings, and the demo data's sprite types.
#include "engine/bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/rendpub.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/engineworld.h"
#include "tools/mkworld/models.h"
#include "tools/mkworld/terrain.h"
#include "tools/mkworld/sprites.h"
#include "tests/support/modelfix.h"

namespace {

constexpr uint8_t kClear = 200;
constexpr int32_t kTenFps = 10 * 65536;

// The colour of texel (x, y) of a numbered frame w wide: never 0 or kClear.
int Texel(int x, int y, int w) { return 1 + (x + w * y) % 199; }

// A w x h frame of numbered texels, anchored at (ax, ay) pixels.
BitmapFrameImage Numbered(int w, int h, int ax, int ay) {
    BitmapFrameImage f{static_cast<uint8_t>(w), static_cast<uint8_t>(h), static_cast<int16_t>(ax * 256),
                       static_cast<int16_t>(ay * 256), {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels.push_back(static_cast<uint8_t>(Texel(x, y, w)));
    return f;
}

BitmapFrameImage Filled(int w, int h, uint8_t c) {
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(h), static_cast<int16_t>(w * 128),
            static_cast<int16_t>(h * 128), std::vector<uint8_t>(static_cast<size_t>(w * h), c)};
}

// A pixel mapping chunk with the given kinds and table names.
ChunkData Mapping(const std::vector<std::pair<int, uint8_t>>& kinds, const std::vector<std::pair<int, std::string>>& tables) {
    std::vector<uint8_t> k(256, 0);
    std::vector<char> names(256 * 8, 0);
    for (auto [c, kind] : kinds) k[static_cast<size_t>(c)] = kind;
    for (const auto& [c, name] : tables) name.copy(names.data() + 8 * c, 8);
    ChunkData d;
    d.Raw(k.data(), k.size()).Raw(names.data(), names.size());
    return d;
}

int ended = 0;
void EndAndDestroy(JWBitmap* b) {
    ++ended;
    RendPub_DestroyBitmap(b);
}

class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Bitmaps an earlier test's world left behind (its sprites) are not
        // this test's.
        ClearBitmaps();
        error_reporter = ErrorReporter();
        render_system.logging = 0;
        ended = 0;
        // The type every test can use: three 4 x 4 frames of colours 1, 2, 3 at
        // 10 frames per second, through the mapping COPYMAP0.
        mdf.Add("THREEFRM", BitmapTypeChunk(kTenFps, {Filled(4, 4, 1), Filled(4, 4, 2), Filled(4, 4, 3)}, "COPYMAP0"));
        mdf.Add("COPYMAP0", Mapping({}, {}));
        mdf.Add("SIXTEEN_", BitmapTypeChunk(kTenFps, {Numbered(16, 16, 8, 8)}, "COPYMAP0"));
    }
    void TearDown() override {
        ClearBitmaps();
        if (camera_) RendPub_DestroyCamera(camera_);
        RendPub_FreeMDF();
    }

    static void ClearBitmaps() {
        while (bitmap_objects) delete bitmap_objects->object;
        while (bitmap_types) {
            JWBitmapType* t = bitmap_types->type;
            t->keep = 0;
            t->references = 1;
            t->Unload();
        }
    }

    void Start() {
        dir.write("engine.ini",
                  "[RendPub]\nMDFFile=main.mdf\n\n[RenderSystem]\nInitHandles=16\nHeapSize=65536\n\n"
                  "[Haze]\nNumHazeTables=1\nMaxHazeDistance=400000\n");
        std::array<uint8_t, 256> identity{};
        for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
        AddHazeTables(mdf, "CM_HAZ__", {identity});
        ASSERT_TRUE(mdf.WriteFile("main.mdf"));
        ASSERT_EQ(RendPub_Init("engine.ini", 0), 1);
        RendPub_InitBitmaps("engine.ini", 0);
        // A 320 x 240 window at the origin looking north (+y), level; at depth
        // 256 one world unit is one pixel.
        pixels_.assign(320 * 240, kClear);
        CameraBlock b = SmallCameraBlock(pixels_.data(), 320, 240, 8);
        b.far_clip = 100000;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera_ = RendPub_CreateCamera(&b);
        RendPub_CameraAddBitmaps(camera_);
    }
    void Frame(int32_t step) {
        camera_->step = step;
        pixels_.assign(pixels_.size(), kClear);
        camera_->Render();
    }
    uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * 320 + x]; }
    int Painted() const {
        int n = 0;
        for (uint8_t p : pixels_) n += p != kClear;
        return n;
    }

    MdfWriter mdf;
    TempDir dir;
    std::vector<uint8_t> pixels_;
    RenderCamera* camera_ = nullptr;
};

TEST_F(BitmapTest, ASixteenPixelFrameAtTheFocalDepthCoversSixteenBySixteenPixelsFromItsAnchor) {
    Start();
    JWBitmap* b = RendPub_CreateSuperBitmap("SIXTEEN_", 0, 256, 0, 0x10000, 1000, nullptr);
    Frame(0);
    EXPECT_EQ(b->du, 65536);
    EXPECT_EQ(b->dv, 65536);
    EXPECT_EQ(b->x1 - b->x0 + 1, 16);
    EXPECT_EQ(b->y1 - b->y0 + 1, 16);
    EXPECT_EQ(Painted(), 256);
    // The projected point (160, 120) lies 8 pixels in from the frame's corner.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(At(b->x0 + x, b->y0 + y), Texel(x, y, 16)) << x << "," << y;
    EXPECT_EQ(b->x0, 160 - 7);
    EXPECT_EQ(b->y0, 120 - 7);
}

TEST_F(BitmapTest, APartlyOutsideBitmapIsDrawnInsideTheWindowFromTheTexelUnderItsEdge) {
    Start();
    // Projected at screen x 4: the frame's left 4 columns lie left of the window.
    JWBitmap* b = RendPub_CreateSuperBitmap("SIXTEEN_", -156, 256, 0, 0x10000, 1000, nullptr);
    Frame(0);
    EXPECT_EQ(b->x0, 0);
    EXPECT_EQ(Painted(), 13 * 16);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(At(0, b->y0 + y), Texel(3, y, 16));
}

TEST_F(BitmapTest, ThePixelMappingLeavesCopiesOrBlendsByColour) {
    mdf.Add("MIXED___", BitmapTypeChunk(kTenFps, {Numbered(3, 1, 1, 0)}, "MIXMAP_0"));
    ChunkData table;
    for (int i = 0; i < 256; ++i) table.U8(static_cast<uint8_t>(255 - i));
    mdf.Add("MIXMAP_0", Mapping({{1, 1}, {2, 0}, {3, 2}}, {{3, "INVERT__"}}));
    mdf.Add("INVERT__", table);
    Start();
    JWBitmap* b = RendPub_CreateSuperBitmap("MIXED___", 0, 256, 0, 0x10000, 1000, nullptr);
    Frame(0);
    ASSERT_EQ(b->x1 - b->x0, 2);
    EXPECT_EQ(At(b->x0, b->y0), kClear);         // colour 1: the background stays
    EXPECT_EQ(At(b->x0 + 1, b->y0), 2);          // colour 2: copied
    EXPECT_EQ(At(b->x0 + 2, b->y0), 255 - kClear);   // colour 3: its table at the background
}

// Frames up to 64 texels wide may be drawn 64 pixels at a time: the same
// pixels as one at a time, whatever the frame's width, the rectangle's phase
// against the dither, its clipping and a last block of any length.
TEST_F(BitmapTest, SuperBitmapsDrawTheSamePixelsWhicheverWayTheRowsAreWalked) {
    struct Case {
        int w, h;
        int32_t x, scale;
    } const kCases[] = {
        {2, 1, 0, 0x90000},       // two texels blown up over 288 pixels
        {17, 5, 3, 0x5A000},      // a magnified rectangle crossing a block edge
        {33, 9, -150, 0x38000},   // cut by the window's left edge, odd phase
        {64, 3, 40, 0x28000},     // the widest frame the permutes hold
        {64, 2, 0, 0xC000},       // drawn smaller than its frame
        {65, 3, 0, 0x20000},      // too wide for them: always pixel by pixel
    };
    // Every fourth colour is copied, left, put through a table, or of a kind
    // without a table.
    std::vector<std::pair<int, uint8_t>> kinds;
    std::vector<std::pair<int, std::string>> tables;
    for (int c = 0; c < 256; ++c) {
        kinds.push_back({c, static_cast<uint8_t>(c % 4)});
        if (c % 4 == 2) tables.push_back({c, "SWAPTAB_"});
    }
    mdf.Add("MIXMAP_0", Mapping(kinds, tables));
    ChunkData swap;
    for (int i = 0; i < 256; ++i) swap.U8(static_cast<uint8_t>((i * 37 + 11) & 255));
    mdf.Add("SWAPTAB_", swap);
    for (size_t k = 0; k < std::size(kCases); ++k) {
        const std::string id = "CASE" + std::to_string(k) + "___";
        mdf.Add(id.substr(0, 8).c_str(), BitmapTypeChunk(kTenFps, {Numbered(kCases[k].w, kCases[k].h, kCases[k].w / 2, 0)}, "MIXMAP_0"));
    }
    Start();
    for (size_t k = 0; k < std::size(kCases); ++k) {
        SCOPED_TRACE(k);
        const std::string id = ("CASE" + std::to_string(k) + "___").substr(0, 8);
        JWBitmap* b = RendPub_CreateSuperBitmap(id.c_str(), kCases[k].x, 256, 0, kCases[k].scale, 1000, nullptr);
        std::vector<uint8_t> drawn[2];
        for (int wide = 0; wide < 2; ++wide) {
            SetWideSuperBitmaps(wide != 0);
            for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = static_cast<uint8_t>((i * 7 + i / 320 * 3) & 255);
            camera_->step = 0;
            camera_->Render();
            drawn[wide] = pixels_;
        }
        SetWideSuperBitmaps(true);
        ASSERT_LE(b->x0, b->x1);
        // Not a vacuous match: some pixels copied and some put through the table.
        int changed = 0;
        for (size_t i = 0; i < pixels_.size(); ++i) changed += drawn[0][i] != static_cast<uint8_t>((i * 7 + i / 320 * 3) & 255);
        EXPECT_GT(changed, 0);
        EXPECT_EQ(drawn[0], drawn[1]);
        RendPub_DestroyBitmap(b);
    }
}

TEST_F(BitmapTest, ThePlainObjectCopiesEveryPixelColourZeroToo) {
    mdf.Add("ZEROES__", BitmapTypeChunk(kTenFps, {Filled(2, 2, 0)}, nullptr));
    Start();
    RendPub_CreateBitmap("ZEROES__", 0, 256, 0, 0x10000, 1000, nullptr);
    Frame(0);
    EXPECT_EQ(Painted(), 4);
}

TEST_F(BitmapTest, AFrameStepAdvancesByWholeDurationsAndWrapsCountingDownTheLoops) {
    Start();
    JWBitmap* b = RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1000, nullptr);
    EXPECT_EQ(b->countdown, 25);
    Frame(64);
    EXPECT_EQ(b->frame, 2);
    EXPECT_EQ(b->countdown, 11);
    EXPECT_EQ(b->loops, 1000);
    // A large step runs through many passes at once.
    Frame(25 * 3 * 100);
    EXPECT_EQ(b->frame, 2);
    EXPECT_EQ(b->loops, 900);
}

TEST_F(BitmapTest, AnObjectRunsItsLoopShowsFrameZeroOnceMoreAndThenEndsThroughItsCallback) {
    Start();
    RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, EndAndDestroy);
    std::vector<int> shown;
    for (int i = 0; i < 5 && bitmap_objects; ++i) {
        Frame(26);
        shown.push_back(At(160, 120));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(bitmap_objects, nullptr);
    EXPECT_EQ(bitmap_types, nullptr);
}

// Steps of three frames (a slow frame, time compression): the pass before
// the last runs on into the next, the last one stops on frame 0, never on
// an early frame of a pass that is not shown.
TEST_F(BitmapTest, AStepThatEndsTheLastPassStopsOnFrameZeroHoweverLarge) {
    Start();
    RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 2, EndAndDestroy);
    std::vector<int> shown;
    for (int step : {26, 80, 80}) {
        if (!bitmap_objects) break;
        Frame(step);
        shown.push_back(At(160, 120));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(ended, 1);
}

TEST_F(BitmapTest, ObjectsWithoutACallbackAreKeptWhenTheirLoopsRunOutAndTheWalkGoesOn) {
    Start();
    JWBitmap* keep = RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, nullptr);
    RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, EndAndDestroy);
    RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, EndAndDestroy);
    Frame(80);
    EXPECT_EQ(ended, 2);
    ASSERT_NE(bitmap_objects, nullptr);
    EXPECT_EQ(bitmap_objects->object, keep);
    EXPECT_EQ(bitmap_objects->next, nullptr);
}

TEST_F(BitmapTest, ARateOfZeroOrBelowFreezesTheFrameAndAZeroSizeDrawsNothing) {
    mdf.Add("STILL___", BitmapTypeChunk(0, {Filled(4, 4, 1), Filled(4, 4, 2)}, "COPYMAP0"));
    mdf.Add("BACKWARD", BitmapTypeChunk(-65536, {Filled(4, 4, 1), Filled(4, 4, 2)}, "COPYMAP0"));
    mdf.Add("EMPTY___", BitmapTypeChunk(kTenFps, {Filled(0, 0, 0)}, "COPYMAP0"));
    Start();
    JWBitmap* still = RendPub_CreateSuperBitmap("STILL___", 0, 256, 0, 0x10000, 1, EndAndDestroy);
    JWBitmap* backward = RendPub_CreateSuperBitmap("BACKWARD", 0, 256, 0, 0x10000, 1, EndAndDestroy);
    Frame(1000);
    EXPECT_EQ(still->frame, 0);
    EXPECT_EQ(backward->frame, 0);
    EXPECT_EQ(ended, 0);
    RendPub_DestroyBitmap(still);
    RendPub_DestroyBitmap(backward);
    // Empty frames, and a picture too far to cover a pixel, are not drawn.
    RendPub_CreateSuperBitmap("EMPTY___", 0, 256, 0, 0x10000, 1000, nullptr);
    RendPub_CreateSuperBitmap("THREEFRM", 0, 90000, 0, 0x100, 1000, nullptr);
    Frame(1);
    EXPECT_EQ(Painted(), 0);
}

TEST_F(BitmapTest, OnlyObjectsInsideTheFarClipOnBothGroundAxesAndTheDepthRangeAreDrawn) {
    Start();
    const struct {
        int32_t x, y, z;
        bool drawn;
    } cases[] = {
        {0, 256, 0, true},
        {0, 99999, 0, true},
        {0, 100000, 0, false},      // y distance at the far clip
        {-100000, 300, 0, false},   // x distance at the far clip, whatever the depth
        {0, 300, 200000, true},     // height is not tested: off screen but listed
        {0, 64, 0, false},          // at the near clip
        {0, -500, 0, false},        // behind the eye
    };
    for (const auto& c : cases) {
        JWBitmap* b = RendPub_CreateSuperBitmap("THREEFRM", c.x, c.y, c.z, 0x10000, 1000, nullptr);
        JWBitmap::PreRenderAll(camera_);
        EXPECT_EQ(camera_->list1.count, c.drawn ? 1u : 0u) << c.x << "," << c.y << "," << c.z;
        camera_->list1.Clear();
        RendPub_DestroyBitmap(b);
    }
}

TEST_F(BitmapTest, ObjectsOfOneIdShareTheirTypeUntilTheLastGoesUnlessItIsKept) {
    Start();
    JWBitmap* a = RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, nullptr);
    JWBitmap* b = RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, nullptr);
    ASSERT_EQ(a->type, b->type);
    EXPECT_EQ(a->type->references, 2);
    EXPECT_EQ(RendPub_GetBitmapFrameCount(a), 3);
    RendPub_DestroyBitmap(a);
    RendPub_DestroyBitmap(b);
    EXPECT_EQ(bitmap_types, nullptr);
    JWBitmap* c = RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, nullptr);
    RendPub_SetBitmapTypeKeep(c, 1);
    JWBitmapType* kept = c->type;
    RendPub_DestroyBitmap(c);
    ASSERT_NE(bitmap_types, nullptr);
    EXPECT_EQ(kept->references, 0);
    JWBitmap* d = RendPub_CreateSuperBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, nullptr);
    EXPECT_EQ(d->type, kept);
    EXPECT_EQ(kept->references, 1);
}

TEST_F(BitmapTest, NumberedMappingsCountFromZeroUpToTheFirstGapAndSelectionIsClamped) {
    mdf.Add("NUMBERED", BitmapTypeChunk(kTenFps, {Filled(2, 2, 1)}, "VARMAP_?"));
    for (const char* name : {"VARMAP_0", "VARMAP_1", "VARMAP_3"}) mdf.Add(name, Mapping({}, {}));
    Start();
    JWBitmap* b = RendPub_CreateSuperBitmap("NUMBERED", 0, 256, 0, 0x10000, 1, nullptr);
    EXPECT_EQ(static_cast<JWSuperBitmapType*>(b->type)->mapping_count, 2);
    EXPECT_EQ(RendPub_SetBitmapMapping(b, -5), 0);
    EXPECT_EQ(RendPub_SetBitmapMapping(b, 99), 1);
    EXPECT_EQ(RendPub_GetBitmapMapping(b), 1);
}

TEST_F(BitmapTest, TheSettersKeepWhatTheySayAndIgnoreNull) {
    Start();
    JWBitmap* b = RendPub_CreateSuperBitmap("THREEFRM", 1, 2, 3, 0x10000, 1, nullptr);
    RendPub_SetBitmapScale(b, 0x18000);
    EXPECT_EQ(b->scale, 0x180);
    EXPECT_EQ(RendPub_GetBitmapScale(b), 0x18000);
    RendPub_OffsetBitmap(b, 10, 20, 30);
    const FixVector p = RendPub_GetBitmapPosition(b);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
    EXPECT_EQ(p.z, 33);
    RendPub_SetBitmapFrame(b, 2);
    EXPECT_EQ(b->frame, 2);
    RendPub_SetBitmapFrame(b, 3);   // no such frame: unchanged
    EXPECT_EQ(b->frame, 2);
    RendPub_SetBitmapDepthBias(b, -7);
    EXPECT_EQ(RendPub_GetBitmapDepthBias(b), -7);
    RendPub_DestroyBitmap(nullptr);
    RendPub_SetBitmapPosition(nullptr, 1, 2, 3);
    EXPECT_EQ(RendPub_GetBitmapFrameCount(nullptr), 0);
}

using BitmapDeathTest = BitmapTest;

TEST_F(BitmapDeathTest, BrokenTypesEndTheProgramWithAClearMessage) {
    mdf.Add("NOMAPS__", BitmapTypeChunk(kTenFps, {Filled(2, 2, 1)}, "NOSUCH_?"));
    ChunkData shortChunk = BitmapTypeChunk(kTenFps, {Filled(4, 4, 1)}, nullptr);
    std::vector<uint8_t> cut(shortChunk.Bytes().begin(), shortChunk.Bytes().end() - 3);
    mdf.Add("SHORT___", cut);
    Start();
    EXPECT_EXIT(RendPub_CreateSuperBitmap("NOMAPS__", 0, 256, 0, 0x10000, 1, nullptr), ::testing::ExitedWithCode(255),
                "No \"NOSUCH_0\" PixelMapping chunk found for JWSuperBitmapType");
    EXPECT_DEATH(RendPub_CreateBitmap("SHORT___", 0, 256, 0, 0x10000, 1, nullptr), "Error reading file");
    EXPECT_DEATH(RendPub_SetBitmapMapping(RendPub_CreateBitmap("THREEFRM", 0, 256, 0, 0x10000, 1, nullptr), 0),
                 "NULL != pixel_mapping");
}

TEST(DemoSprites, EveryGameSpriteTypeLoadsWithFramesAndItsMappings) {
    TempDir dir;
    error_reporter = ErrorReporter();
    const std::vector<uint8_t> palette = mkworld::WorldPalette8();
    MdfWriter w;
    mkworld::AddPixelMappings(w, palette.data());
    mkworld::AddBitmapTypes(w, palette.data());
    ASSERT_TRUE(w.WriteFile("sprites.mdf"));
    MDF m("sprites.mdf");
    m.ReadDirectory();
    BitmapSystemInit(&m);
    const char* ids[] = {"EXPLOS01", "EXPLOS02", "EXPLOS03", "EXPLOS04", "SPLASH_1", "FIRE__01", "SMOKE_02",
                         "DEBRIS01", "EXHAUST2", "SPARK__0", "DUSTPF_0", "SPLASH_0", "CHAFF__0", "FLARE__0"};
    for (const char* id : ids) {
        auto* t = static_cast<JWSuperBitmapType*>(JWSuperBitmapType::Load(id));
        EXPECT_GT(t->frame_count, 1) << id;
        EXPECT_GT(t->duration, 0) << id;
        int visible = 0;
        for (int f = 0; f < t->frame_count; ++f)
            for (int i = 0; i < t->frames[f].size; ++i) visible += t->mappings[0].kinds[t->frames[f].pixels[i]] != 1;
        EXPECT_GT(visible, 0) << id;
        EXPECT_EQ(t->mapping_count, std::string(id).rfind("SMOKE", 0) == 0 || std::string(id) == "EXHAUST2" ? 4 : 1)
            << id;
        t->Unload();
    }
    BitmapSystemInit(nullptr);
}

}  // namespace
