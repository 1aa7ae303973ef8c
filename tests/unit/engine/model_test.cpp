// Object models: reading SPLY forms and drawing them through a camera into a
// frame buffer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/model.h"
#include "engine/oa/oa/modeldraw.h"
#include "engine/oa/oa/modelwrite.h"
#include "tests/support/modelfix.h"

namespace {

constexpr uint8_t kRed = 100, kBlue = 120, kGrey = 20;

FixMatrix Heading(Angle16 a) {
    FixMatrix m = kFixIdentity;
    FixMatRotateZ(&m, a);
    return m;
}

// A cube of half size h about the origin, every side one colour.
ModelBuilder Cube(int32_t h, const FaceLook& look) {
    ModelBuilder b;
    b.Box({0, 0, 0}, h, h, h, look, look, true);
    return b;
}

struct Loaded {
    MemoryForm form;
    MeshAppearance mesh{"TEST0"};
    int result;
    explicit Loaded(const std::vector<uint8_t>& bytes) : form(bytes) { result = mesh.LoadFrom(form.file); }
};

class ModelDraw : public ::testing::Test {
protected:
    ModelFixture fx;
};

TEST_F(ModelDraw, CubeDrawsAtItsPlaceInItsColour) {
    Loaded m(Cube(200, Flat(kRed)).SplyFile());
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.mesh.model.vertices.count, 8u);
    EXPECT_EQ(m.mesh.model.primitives.count, 6u);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 2000, 0});
    // The front face at depth 1800: 200 x 64 / 1800 = 7 pixels about the centre.
    EXPECT_EQ(fx.At(32, 32), kRed);
    EXPECT_EQ(fx.At(26, 26), kRed);
    EXPECT_EQ(fx.At(23, 32), ModelFixture::kBackground);
    EXPECT_EQ(fx.At(0, 0), ModelFixture::kBackground);
    // Three faces are turned away and culled: only the front one is drawn.
    EXPECT_EQ(frame_arena.count, 1);
    // Shared corners are transformed once.
    EXPECT_EQ(TransformedVerticesUsed(), 8);
    fx.Clear();
    // Moved right and up: the picture moves right and up.
    fx.DrawObject(m.mesh, kFixIdentity, {600, 2000, 600});
    EXPECT_EQ(fx.At(32, 32), ModelFixture::kBackground);
    EXPECT_EQ(fx.At(32 + 21, 32 - 21), kRed);
}

TEST_F(ModelDraw, OrientationTurnsTheModel) {
    // A wall facing the camera: red on its right half, blue on its left.
    ModelBuilder b;
    b.Face({{0, -10, 300}, {300, -10, 300}, {300, -10, -300}, {0, -10, -300}}, Flat(kRed));
    b.Face({{-300, -10, 300}, {0, -10, 300}, {0, -10, -300}, {-300, -10, -300}}, Flat(kBlue));
    b.Face({{300, 10, 300}, {-300, 10, 300}, {-300, 10, -300}, {300, 10, -300}}, Flat(kGrey));
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 2000, 0});
    EXPECT_EQ(fx.At(38, 32), kRed);
    EXPECT_EQ(fx.At(26, 32), kBlue);
    fx.Clear();
    // Turned half round: the back shows, grey.
    fx.DrawObject(m.mesh, Heading(0x8000), {0, 2000, 0});
    EXPECT_EQ(fx.At(38, 32), kGrey);
    EXPECT_EQ(fx.At(26, 32), kGrey);
    fx.Clear();
    // Camera and object turned alike: the same picture, wherever they point.
    fx.camera.SetOrientation(0x3000, 0, 0);
    fx.Aim();
    const FixVector ahead = fx.camera.matrix.row[1];
    FixMatrix turned = kFixIdentity;
    FixMatRotateZ(&turned, 0x3000);
    fx.DrawObject(m.mesh, turned, {ahead.x * 2000 / 4096, ahead.y * 2000 / 4096, ahead.z * 2000 / 4096});
    EXPECT_EQ(fx.At(38, 32), kRed);
    EXPECT_EQ(fx.At(26, 32), kBlue);
}

TEST_F(ModelDraw, LightModesAndPolygonModes) {
    // Light straight down: a top face gets the full intensity, level 3.
    struct Case {
        const char* what;
        FaceLook look;
        uint8_t expect;
    };
    FaceLook flatLit = Flat(kRed);
    flatLit.light = kModelFlatLit;
    FaceLook mappedClear = Textured(0, kModelUnlit);
    FaceLook mappedColour = Textured(0, kModelUnlit);
    mappedColour.draw_flag = 1;
    mappedColour.colour = 7;
    FaceLook mappedSmooth = Textured(0, kModelSmoothLit);
    FaceLook smoothShaded = Flat(kRed);
    smoothShaded.light = kModelSmoothLit;
    const Case cases[] = {
        {"unlit flat colour (filter)", Flat(kRed), kRed},
        // Flat lighting changes only the item colour; the filter row paints the colour.
        {"flat-lit flat colour", flatLit, kRed},
        {"texture through the object's table", mappedClear, 5},
        {"texture, holes in the polygon's colour", mappedColour, 5},
        {"texture lit per vertex", mappedSmooth, 64 * 3 + 5},
        // Smooth-lit flat polygons are filters with no fill: invisible.
        {"smooth-lit flat colour", smoothShaded, ModelFixture::kBackground},
    };
    for (const Case& k : cases) {
        ModelBuilder b;
        b.Texture(2, 2, {5, 5, 5, 5});
        // A floor square seen from above.
        b.Face({{-300, 300, 0}, {300, 300, 0}, {300, -300, 0}, {-300, -300, 0}}, k.look);
        Loaded m(b.SplyFile());
        ASSERT_EQ(m.result, 0) << k.what;
        fx.Clear();
        fx.camera.SetOrientation(0, static_cast<Angle16>(-0x4000), 0);   // looking straight down
        fx.camera.position = FixVector{0, 0, 2000};
        fx.Aim();
        fx.DrawObject(m.mesh, kFixIdentity, {0, 0, 0});
        EXPECT_EQ(fx.At(32, 32), k.expect) << k.what;
    }
}

TEST_F(ModelDraw, TextureHolesTakeThePolygonColourOrShowThrough) {
    ModelBuilder b;
    b.Texture(4, 1, {0, 0, 9, 9});
    FaceLook look = Textured(0, kModelUnlit);
    look.draw_flag = 1;
    look.colour = 44;
    b.Face({{-300, -10, 300}, {300, -10, 300}, {300, -10, -300}, {-300, -10, -300}}, look);
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 2000, 0});
    EXPECT_EQ(fx.At(25, 32), 44);
    EXPECT_EQ(fx.At(39, 32), 9);
}

TEST_F(ModelDraw, TwoSidedShadedPolygonCyclesItsColour) {
    ModelBuilder b;
    b.Face({{-300, -10, 300}, {300, -10, 300}, {300, -10, -300}, {-300, -10, -300}}, Flat(4, true));
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        fx.DrawObject(m.mesh, kFixIdentity, {0, 2000, 0});
        seen.push_back(fx.At(32, 32));
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1, 0, 3}));
    // Seen from behind it is still drawn.
    fx.Clear();
    fx.DrawObject(m.mesh, Heading(0x8000), {0, 2000, 0});
    EXPECT_NE(fx.At(32, 32), ModelFixture::kBackground);
}

TEST_F(ModelDraw, PolygonCrossingNearAndFarIsClippedAgainstBoth) {
    // A long floor strip under the camera, from nearer than the near plane to
    // beyond the far distance.
    ModelBuilder b;
    b.Face({{-100, 10000, -100}, {100, 10000, -100}, {100, 10, -100}, {-100, 10, -100}}, Flat(kRed));
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    fx.Aim(3000);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 0, 0});
    ASSERT_EQ(frame_arena.count, 1);
    const auto* item = static_cast<const PolygonItem*>(frame_arena.Item(0));
    EXPECT_EQ(item->count, 4);
    // At the far distance the strip's edge is 64 x 100 / 3000 = 2 rows below
    // the centre; nothing is drawn above it.
    EXPECT_EQ(fx.At(32, 33), ModelFixture::kBackground);
    EXPECT_EQ(fx.At(32, 36), kRed);
    EXPECT_EQ(fx.At(32, 63), kRed);
    // Without the far distance in the way it reaches the horizon's row.
    fx.Clear();
    fx.Aim(1000000);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 0, 0});
    EXPECT_EQ(fx.At(32, 33), kRed);
}

TEST_F(ModelDraw, WhollyNearOrFarAndBackFacesQueueNothing) {
    Loaded m(Cube(20, Flat(kRed)).SplyFile());
    ASSERT_EQ(m.result, 0);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 30, 0});   // inside the near distance
    EXPECT_EQ(frame_arena.count, 0);
    fx.Aim(3000);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 5000, 0});
    EXPECT_EQ(frame_arena.count, 0);
    EXPECT_EQ(fx.Count(kRed), 0);
}

// A model is culled whole only when every vertex lies beyond one depth
// plane: a strip whose origin lies beyond the far distance (or nearer than
// the near one) but which reaches across it is still drawn, turned or not.
TEST_F(ModelDraw, OnlyModelsWhollyBeyondADepthPlaneAreCulledWhole) {
    struct Case {
        const char* what;
        int32_t from, to;     // the strip's extent along the model's y axis
        Angle16 heading;      // 0x8000 turns the model about: its y runs towards the camera
        int32_t depth;        // the model's origin
        bool drawn;
    };
    const Case cases[] = {
        {"beyond the far distance, reaching in", -2500, 100, 0, 5000, true},
        {"beyond the far distance, turned, reaching in", -100, 2500, 0x8000, 5000, true},
        {"wholly beyond the far distance", -100, 100, 0, 5000, false},
        {"wholly beyond the far distance, turned", -100, 100, 0x8000, 5000, false},
        {"nearer than the near distance, reaching out", 0, 300, 0, 30, true},
        {"nearer than the near distance, turned, reaching out", -300, 0, 0x8000, 30, true},
        {"wholly nearer than the near distance", -10, 10, 0, 30, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ModelBuilder b;
        b.Face({{-100, k.to, -100}, {100, k.to, -100}, {100, k.from, -100}, {-100, k.from, -100}}, Flat(kRed));
        Loaded m(b.SplyFile());
        ASSERT_EQ(m.result, 0);
        fx.Clear();
        fx.Aim(3000);
        fx.DrawObject(m.mesh, Heading(k.heading), {0, k.depth, 0});
        EXPECT_EQ(frame_arena.count, k.drawn ? 1 : 0);
        EXPECT_EQ(fx.Count(kRed) > 0, k.drawn);
    }
}

TEST_F(ModelDraw, OneSidedFacesAreCulledByTheirExactScreenWinding) {
    // At depth 1024 a model unit is 1/16 pixel (focal length 64): the screen
    // point (px, py) is the model point x = (px - 32) x 16, z = (32 - py) x 16.
    struct Case {
        const char* what;
        double corner[3][2];
        bool culled;
    };
    // Anticlockwise on the screen is the back; corners in one line are drawn.
    const Case cases[] = {
        {"back face thinner than half a pixel", {{10, 10}, {19.75, 20}, {30, 30}}, true},
        {"the same turned round", {{30, 30}, {19.75, 20}, {10, 10}}, false},
        {"front face thinner than half a pixel", {{10, 10}, {20.25, 20}, {30, 30}}, false},
        {"in one line", {{10, 10}, {20, 20}, {30, 30}}, false},
        {"in one line, turned round", {{30, 30}, {20, 20}, {10, 10}}, false},
        {"a wide back face", {{10, 10}, {10, 30}, {30, 30}}, true},
        {"a wide front face", {{10, 10}, {30, 30}, {10, 30}}, false},
    };
    int culled = 0, drawn = 0;
    for (const Case& k : cases) {
        ModelBuilder b;
        std::vector<int32_t> corners;
        for (const auto& c : k.corner)
            corners.push_back(b.Vertex(static_cast<int32_t>((c[0] - 32) * 16), 0, static_cast<int32_t>((32 - c[1]) * 16)));
        b.Shaded(corners, kRed, 0, false);
        Loaded m(b.SplyFile());
        ASSERT_EQ(m.result, 0) << k.what;
        fx.Clear();
        fx.DrawObject(m.mesh, kFixIdentity, {0, 1024, 0});
        EXPECT_EQ(frame_arena.count, k.culled ? 0 : 1) << k.what;
        (k.culled ? culled : drawn) += 1;
    }
    EXPECT_EQ(culled, 2);
    EXPECT_EQ(drawn, 5);
}

TEST_F(ModelDraw, FacesSpanningTheScreenManyTimesOverKeepTheirWinding) {
    // A triangle on the near plane (depth 64) reaching 8,384,512 units to
    // either side: x 256 gives screen positions of +/-(2^31 - 2^20) in 1/256
    // pixels, so the winding's product of the two long sides is
    // (2^32 - 2^21)^2 = 2^64 - 2^54 + 2^42, beyond 64 bits, against a short
    // side's product of 16 x 256 squared = 2^24. Held in 64 bits the long
    // product would come out -2^54 + 2^42 and each answer would flip.
    constexpr int32_t kFar = (1 << 23) - (1 << 12), kStep = 16;
    struct Case {
        const char* what;
        int32_t corner[3][2];   // model x and z
        bool culled;
    };
    const Case cases[] = {
        // On the screen top right, top left, bottom left: anticlockwise, the back.
        {"the back", {{kFar, kFar - kStep}, {-kFar, kFar}, {-kFar + kStep, -kFar}}, true},
        {"the front", {{-kFar + kStep, -kFar}, {-kFar, kFar}, {kFar, kFar - kStep}}, false},
    };
    for (const Case& k : cases) {
        ModelBuilder b;
        std::vector<int32_t> corners;
        for (const auto& c : k.corner) corners.push_back(b.Vertex(c[0], 0, c[1]));
        b.Shaded(corners, kRed, 0, false);
        Loaded m(b.SplyFile());
        ASSERT_EQ(m.result, 0) << k.what;
        // Only queued: whether it is drawn is the question, not how.
        frame_arena.Reset();
        ItemVertexPoolReset();
        m.mesh.Draw(render_view, kFixIdentity, {0, 64, 0}, 64);
        EXPECT_EQ(frame_arena.count, k.culled ? 0 : 1) << k.what;
    }
}

TEST_F(ModelDraw, LinesAndDiscs) {
    ModelBuilder b;
    const int32_t a = b.Vertex(-300, 0, 0), c = b.Vertex(300, 0, 0), d = b.Vertex(0, 0, 200);
    b.Line(a, c, kBlue);
    b.Disc(d, 100, kRed);
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 2000, 0});
    EXPECT_EQ(fx.At(32, 32), kBlue);
    EXPECT_EQ(fx.At(24, 32), kBlue);
    // The disc: 6.4 rows up, radius 3.2 pixels.
    EXPECT_EQ(fx.At(32, 26), kRed);
    EXPECT_EQ(fx.At(32, 23), kRed);
    EXPECT_EQ(fx.At(32, 30), ModelFixture::kBackground);
    EXPECT_EQ(fx.At(32, 21), ModelFixture::kBackground);
    // A line reaching behind the near plane is cut there and still drawn.
    fx.Clear();
    ModelBuilder n;
    n.Line(n.Vertex(0, 10, -50), n.Vertex(0, 2000, -50), kBlue);
    Loaded ml(n.SplyFile());
    ASSERT_EQ(ml.result, 0);
    fx.DrawObject(ml.mesh, kFixIdentity, {0, 0, 0});
    EXPECT_EQ(fx.At(32, 40), kBlue);
}

TEST_F(ModelDraw, RowTablesFollowTheHeap) {
    ModelBuilder b;
    b.Texture(2, 2, {3, 3, 3, 3});
    b.Face({{-300, -10, 300}, {300, -10, 300}, {300, -10, -300}, {-300, -10, -300}}, Textured(0, kModelUnlit));
    // A block below the model's textures, freed so the heap compacts them.
    TRSHeap::Handle first = render_system.heap->Alloc(5000);
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    const uint8_t* before = render_system.heap->Data(m.mesh.model.textures.entries[0].block);
    render_system.heap->Free(first);
    render_system.heap->Compact();
    EXPECT_NE(render_system.heap->Data(m.mesh.model.textures.entries[0].block), before);
    fx.DrawObject(m.mesh, kFixIdentity, {0, 2000, 0});
    EXPECT_EQ(fx.At(32, 32), 3);
    const TextureEntry& e = m.mesh.model.textures.entries[0];
    uint32_t rowH, rowH1;
    std::memcpy(&rowH, e.rows + 4 * 2, 4);
    std::memcpy(&rowH1, e.rows + 4 * 3, 4);
    EXPECT_EQ(rowH, 4 * 2 + 8 + 2u);   // both extra rows point at the last row
    EXPECT_EQ(rowH1, rowH);
}

// ---------------------------------------------------------------- reading

TEST(ModelRead, PrimitivesComeInTheFixedChunkOrder) {
    ModelFixture fx;
    ModelBuilder b;
    const int32_t v0 = b.Vertex(0, 0, 0), v1 = b.Vertex(100, 0, 0), v2 = b.Vertex(100, 0, -100);
    b.Texture(2, 2, {1, 1, 1, 1});
    b.Disc(v0, 5, 1);
    b.Line(v0, v1, 1);
    b.Mapped({v0, v1, v2}, 0, {{0, 0}, {1, 0}, {1, 1}}, 0, 0, true);
    b.Shaded({v0, v1, v2}, 9, 0, true);
    b.Mapped({v0, v1, v2}, 0, {{0, 0}, {1, 0}, {1, 1}}, 0, 0, false);
    b.Shaded({v0, v1, v2}, 9, 0, false);
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    const PrimtiveList& p = m.mesh.model.primitives;
    ASSERT_EQ(p.count, 6u);
    EXPECT_NE(dynamic_cast<ShadedPolygon*>(p.primitives[0]), nullptr);
    EXPECT_EQ(dynamic_cast<ShadedPolygon2*>(p.primitives[0]), nullptr);
    EXPECT_NE(dynamic_cast<MappedPolygon*>(p.primitives[1]), nullptr);
    EXPECT_NE(dynamic_cast<ShadedPolygon2*>(p.primitives[2]), nullptr);
    EXPECT_NE(dynamic_cast<MappedPolygon2*>(p.primitives[3]), nullptr);
    EXPECT_EQ(p.primitives[4]->kind, kPrimitiveLine);
    EXPECT_EQ(p.primitives[5]->kind, kPrimitiveDisc);
    EXPECT_EQ(p.lit, 0);
}

TEST(ModelRead, PlanesAndNormals) {
    ModelFixture fx;
    ModelBuilder b;
    // A vertical wall facing -y and a floor facing +z sharing an edge.
    b.Face({{0, 0, 256}, {256, 0, 256}, {256, 0, 0}, {0, 0, 0}}, Flat(5));
    b.Face({{0, 256, 0}, {256, 256, 0}, {256, 0, 0}, {0, 0, 0}}, Flat(5));
    Loaded m(b.SplyFile());
    ASSERT_EQ(m.result, 0);
    const auto* wall = static_cast<PolygonPrimitive*>(m.mesh.model.primitives.primitives[0]);
    const auto* floor = static_cast<PolygonPrimitive*>(m.mesh.model.primitives.primitives[1]);
    // Vertical: z below 16 becomes 0, x and y stay unscaled.
    EXPECT_EQ(wall->plane.p2, 0);
    EXPECT_EQ(wall->plane.p1, -kFixOne);
    // Horizontal: unchanged.
    EXPECT_EQ(floor->plane.p2, kFixOne);
    EXPECT_EQ(floor->plane.p0, 0);
    // The shared corner's normal leans between the two.
    const ModelVertex& shared = m.mesh.model.vertices.vertices[wall->corners[2] - m.mesh.model.vertices.vertices];
    EXPECT_GT(shared.nz, 0);
    EXPECT_LT(shared.ny, 0);
    EXPECT_EQ(m.mesh.model.vertices.normal_counts, nullptr);
}

std::vector<uint8_t> WithTxmp(uint32_t w, uint32_t h, size_t pixelBytes) {
    EngineIffWriter wr;
    wr.BeginForm("SPLY");
    wr.Chunk("EXTE", ChunkData().U32(100).U8(0));
    wr.Chunk("VERT", ChunkData().S32(0).S32(0).S32(0).S32(100).S32(0).S32(0).S32(100).S32(0).S32(-100));
    wr.BeginForm("TXMS");
    wr.Chunk("INFO", ChunkData().U16(1));
    ChunkData t;
    for (int i = 0; i < 16; ++i) t.U8(0);
    t.U32(w).U32(h).U8(0);
    t.Raw(std::vector<uint8_t>(pixelBytes, 1).data(), pixelBytes);
    wr.Chunk("TXMP", t);
    wr.EndForm();
    wr.BeginForm("ONES");
    wr.Chunk("SHAD", ChunkData().U8(3).U8(5).U8(0).U8(0).U8(0).U16(0).U16(1).U16(2).U16(0));
    wr.EndForm();
    wr.EndForm();
    return wr.Bytes();
}

TEST(ModelRead, MalformedFilesAreRefusedOrTheirBadRecordsLeftOut) {
    ModelFixture fx;
    auto triangleWith = [](auto add) {
        ModelBuilder b;
        b.Vertex(0, 0, 0);
        b.Vertex(100, 0, 0);
        b.Vertex(100, 0, -100);
        b.Texture(4, 4, std::vector<uint8_t>(16, 1));
        add(b);
        b.Shaded({0, 1, 2}, 5, 0, false);   // one good record
        return b.SplyFile();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
        uint32_t primitives;
    };
    ModelBuilder noPrims;
    noPrims.Vertex(1, 2, 3);
    ModelBuilder tooMany;
    for (int i = 0; i < 501; ++i) tooMany.Vertex(i, 0, 0);
    tooMany.Shaded({0, 1, 2}, 5, 0, false);
    EngineIffWriter noVert;
    noVert.BeginForm("SPLY");
    noVert.Chunk("EXTE", ChunkData().U32(1).U8(0));
    noVert.BeginForm("ONES");
    noVert.Chunk("SHAD", ChunkData().U8(3).U8(5).U8(0).U8(0).U8(0).U16(0).U16(1).U16(2).U16(0));
    noVert.EndForm();
    noVert.EndForm();
    const Case cases[] = {
        {"five corners", triangleWith([](ModelBuilder& b) { b.Shaded({0, 1, 2, 0, 1}, 5, 0, false); }), 0, 1},
        {"two corners", triangleWith([](ModelBuilder& b) { b.Shaded({0, 1}, 5, 0, false); }), 0, 1},
        {"index past the vertices", triangleWith([](ModelBuilder& b) { b.Shaded({0, 1, 3}, 5, 0, false); }), 0, 1},
        {"index -1", triangleWith([](ModelBuilder& b) { b.Shaded({0, 1, 0xFFFF}, 5, 0, false); }), 0, 1},
        {"u past the texture's right edge",
         triangleWith([](ModelBuilder& b) { b.Mapped({0, 1, 2}, 0, {{0, 0}, {5, 0}, {3, 3}}, 0, 0, false); }), 0, 1},
        {"u on the texture's right edge",
         triangleWith([](ModelBuilder& b) { b.Mapped({0, 1, 2}, 0, {{0, 0}, {4, 0}, {4, 4}}, 0, 0, false); }), 0, 2},
        {"v past the two spare rows",
         triangleWith([](ModelBuilder& b) { b.Mapped({0, 1, 2}, 0, {{0, 0}, {3, 6}, {3, 3}}, 0, 0, false); }), 0, 1},
        {"v on a spare row",
         triangleWith([](ModelBuilder& b) { b.Mapped({0, 1, 2}, 0, {{0, 0}, {3, 5}, {3, 3}}, 0, 0, false); }), 0, 2},
        {"line end past the vertices", triangleWith([](ModelBuilder& b) { b.Line(0, 7, 1); }), 0, 1},
        {"disc centre past the vertices", triangleWith([](ModelBuilder& b) { b.Disc(9, 5, 1); }), 0, 1},
        {"no primitives", noPrims.SplyFile(), 1, 0},
        {"more vertices than a draw can hold", tooMany.SplyFile(), 1, 1},
        {"no VERT", noVert.Bytes(), 1, 1},
        {"TXMP pixels short of its size", WithTxmp(4, 4, 15), 1, 1},
        {"TXMP pixels beyond its size", WithTxmp(4, 4, 17), 1, 1},
        {"TXMP of zero width", WithTxmp(0, 4, 0), 1, 1},
        {"TXMP too large", WithTxmp(70000, 70000, 4), 1, 1},
        {"TXMP that fits", WithTxmp(4, 4, 16), 0, 1},
    };
    for (const Case& k : cases) {
        MemoryForm form(k.bytes);
        MeshAppearance a("BAD0");
        // Data that fails to load is dropped again.
        const int r = a.LoadFrom(form.file);
        EXPECT_EQ(r != 0, k.result != 0) << k.what;
        EXPECT_EQ(a.IsLoaded(), k.result == 0 ? 1 : 0) << k.what;
        if (k.result == 0) {
            EXPECT_EQ(a.model.primitives.count, k.primitives) << k.what;
        }
    }
}

TEST(ModelRead, MissingTexturesLeaveEntriesEmptyAndTheirPolygonsUndrawn) {
    ModelFixture fx;
    // INFO announces two textures, one TXMP follows.
    std::vector<uint8_t> bytes = WithTxmp(2, 2, 4);
    // INFO's count sits right after "INFO" and its size.
    for (size_t i = 0; i + 10 < bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "INFO", 4) == 0) bytes[i + 8] = 2;
    MemoryForm form(bytes);
    MeshAppearance a("TEX0");
    ASSERT_EQ(a.LoadFrom(form.file), 0);
    EXPECT_EQ(a.model.textures.count, 2u);
    EXPECT_NE(a.model.textures.entries[0].block, nullptr);
    EXPECT_EQ(a.model.textures.entries[1].block, nullptr);
}

}  // namespace

// The vertices prepared several at a time give the records of one by one:
// depths on both sides of both planes, quotients and dividends beyond what
// the wide path takes, every length of a group's remainder.
TEST(ModelVertices, PreparedTogetherAsOneByOne) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>(seed);
    };
    struct Case {
        const char* name;
        int32_t spread;   // x and z within +-spread, y within +-8000
        int32_t shift;
    };
    // Coordinates up to 2^21 keep the transform's sums inside 32 bits; the
    // depth follows y alone closely enough for some to lie between the planes.
    const Case cases[] = {
        {"ordinary", 4000, 16},
        {"quotients beyond 32 bits", 1 << 21, 24},
        {"dividends beyond 2^53", 1 << 21, 34},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        MeshDrawContext c{};
        const int32_t origin[3] = {next() % 3000, 3000, next() % 3000};
        for (int r = 0; r < 3; ++r) {
            int32_t* row = c.rows[r];
            for (int k = 0; k < 3; ++k) row[k] = next() % 65536;
            if (r == 1) {
                row[0] %= 16;
                row[1] = 49152 + row[1] % 16384;
                row[2] %= 16;
            }
            // The last column takes off the product of the first two, as in a draw.
            row[3] = origin[r] - static_cast<int32_t>((int64_t{row[0]} * row[1]) >> 16);
        }
        c.near_distance = 64;
        c.far_distance = 6000;
        c.centre_x = 160 << 8;
        c.centre_y = 120 << 8;
        c.shift = cs.shift;
        std::vector<ModelVertex> v(23);
        for (ModelVertex& m : v) {
            m.x = next() % cs.spread;
            m.y = next() % 8000;
            m.z = next() % cs.spread;
            m.xy = static_cast<int32_t>((int64_t{m.x} * m.y) >> 16);
        }
        // The vertices fall on both sides of both planes and between them.
        std::vector<TransformedVertex> all(v.size());
        PrepareModelVerticesOneByOne(c, v.data(), all.data(), static_cast<int32_t>(v.size()));
        uint8_t seen = 0;
        for (const TransformedVertex& t : all) seen |= static_cast<uint8_t>(1 << ((t.flags & kTvClipMask) >> 2));
        EXPECT_EQ(seen, 7);
        for (int32_t n = 0; n <= static_cast<int32_t>(v.size()); ++n) {
            std::vector<TransformedVertex> wide(v.size()), single(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                wide[i] = single[i] = TransformedVertex{1, 2, 3, static_cast<int32_t>(i), -7, 0xFF, 9};
            }
            PrepareModelVertices(c, v.data(), wide.data(), n);
            PrepareModelVerticesOneByOne(c, v.data(), single.data(), n);
            for (size_t i = 0; i < v.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "n " << n << " vertex " << i);
                EXPECT_EQ(wide[i].x, single[i].x);
                EXPECT_EQ(wide[i].y, single[i].y);
                EXPECT_EQ(wide[i].z, single[i].z);
                EXPECT_EQ(wide[i].sx, single[i].sx);
                EXPECT_EQ(wide[i].sy, single[i].sy);
                EXPECT_EQ(wide[i].flags, single[i].flags);
                EXPECT_EQ(wide[i].intensity, single[i].intensity);
            }
        }
    }
}
