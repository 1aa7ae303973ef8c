#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/rendpub.h"
#include "engine/terrain/hfield.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tcommon.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "engine/terrain/twriters.h"
#include "tests/support/tempdir.h"

namespace {

constexpr const char* kIni =
    "[TerrainSystem]\nMaxPolys=400\nPerspectiveDepth=50000\n\n"
    "[HField]\nScale=0\nLOSFudge=0\n\n"
    "[LOD0]\nNumLODs=4\nNumTransitionsLog2=4\n"
    "MorphDepth00=1000\nEndDepth00=2000\nMorphDepth01=3000\nEndDepth01=4000\n"
    "MorphDepth02=5000\nEndDepth02=6000\nMorphDepth03=7000\nEndDepth03=8000\n";

// A pyramid 3200 units tall on the centre of each 65536-unit block.
int32_t Pyramid(int64_t x, int64_t y) {
    const int64_t dx = std::llabs((x & 65535) - 32768), dy = std::llabs((y & 65535) - 32768);
    const int64_t d = std::max(dx, dy);
    return static_cast<int32_t>(64 + 3200 * (32768 - std::min<int64_t>(d, 32768)) / 32768);
}

TerrainSpec Spec(int32_t w, int32_t h, int32_t fieldSize, std::function<int32_t(int64_t, int64_t)> ground) {
    TerrainSpec s;
    s.width = w;
    s.height = h;
    s.shift = 16;
    s.field_size = fieldSize;
    s.height_shift = 5;
    s.ground = std::move(ground);
    // Each class-field cell holds its own index within the block.
    s.attribute = [](int64_t x, int64_t y) { return static_cast<uint8_t>(((x & 65535) >> 12) + (((y & 65535) >> 12) << 4)); };
    s.texture = [](int32_t, int32_t) { return std::string("T__0TEST"); };
    return s;
}

class Terrain : public ::testing::Test {
protected:
    void SetUp() override {
        error_reporter = ErrorReporter();
        // The detail flags the engine starts with; a mission shown before
        // may have set its own.
        savedMode_ = TMap::mode;
        TMap::mode = 255;
        HField::SetDetail(0);  // and its full height-field detail
    }
    void TearDown() override {
        TMap::Shutdown();
        mdf.reset();
        TMap::mode = savedMode_;
        HField::SetDetail(0);
    }

    // Writes the world (with a chunk replaced when asked) and loads the map.
    void Load(const TerrainSpec& spec, const std::string& ini = kIni, const std::string& replace = "",
              const std::vector<uint8_t>& with = {}) {
        dir.write("engine.ini", ini);
        MdfWriter w;
        for (NamedChunk& c : TerrainChunks(spec)) w.Add(c.name, c.name == replace ? with : c.data);
        w.Add("DITHER01", DitherChunk(MakeDitherTables()));
        w.Add("T__2TEST", std::vector<uint8_t>(64 * 64, 7));
        w.Add("END     ", std::vector<uint8_t>{0});
        ASSERT_TRUE(w.WriteFile("res.mdf"));
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        TMap::Init("engine.ini", mdf.get());
    }
    // Two level-0 blocks side by side, the older one's east edge stitched
    // to the newer one's vertices.
    void LoadStitchedPair() {
        Load(Spec(2, 1, 9, Pyramid));
        Show(0, 0, 0);
        Show(1, 0, 0);
    }
    // The level-L mesh chunk of block (c, r) as the builder wrote it.
    TMesh* MeshOf(int32_t c, int32_t r) { return TMap::BlockAt(c, r)->tmesh; }
    void Show(int32_t c, int32_t r, uint32_t distance) { TMap::BlockAt(c, r)->Update(nullptr, distance); }
    // A 320 x 240 view from `at`, looking north unless its matrix is set.
    static void SetUpCamera(RenderCamera& camera, const FixVector& at) {
        camera.window_x1 = 319;
        camera.window_y1 = 239;
        camera.centre_x = 160 * 256;
        camera.centre_y = 120 * 256;
        camera.far_clip = 400000;
        camera.position = at;
    }

    TempDir dir;
    std::unique_ptr<MDF> mdf;
    uint16_t savedMode_ = 255;
};

// ---------------------------------------------------------------- fields

TEST_F(Terrain, HeightAtSamplesEdgesAndInsideBothTriangles) {
    Load(Spec(2, 1, 3, Pyramid));
    TMap::mode = 0;   // full height-field detail
    struct Case {
        int32_t x, y, want;
    } cases[] = {
        {0, 0, 64},                 // corner sample
        {32768, 32768, 3264},       // centre sample, the peak
        {65536 + 32768, 32768, 3264},
        {16384, 8192, 864},         // below the diagonal: a quarter of the way up in y
        {8192, 16384, 864},         // above it: a quarter of the way in x
        {16384, 16384, 1664},       // on the diagonal, halfway
        {32768, 0, 64},             // edge sample
    };
    for (const Case& c : cases) EXPECT_EQ(TMap::GetHeight(c.x, c.y), c.want) << c.x << "," << c.y;
    // Next to a corner sample on the far side of a peak: a hair above it.
    EXPECT_NEAR(TMap::GetHeight(131071, 65535), 64, 2);
    // The far edge of a block reads its last column without passing the row.
    EXPECT_EQ(TMap::BlockAt(0, 0)->Height(65536, 65536), 64);
    // Outside the map: 0.
    EXPECT_EQ(TMap::GetHeight(131072, 0), 0);
    EXPECT_EQ(TMap::GetHeight(-1, 5), 0);
    EXPECT_EQ(TMap::GetHeight(5, 65536), 0);
}

TEST_F(Terrain, ClassFieldCellsAndOutsideTheMap) {
    Load(Spec(2, 1, 3, Pyramid));
    EXPECT_EQ(TMap::GetClass(0, 0), 0);
    EXPECT_EQ(TMap::GetClass(65535, 65535), 255);
    EXPECT_EQ(TMap::GetClass(65536 + 4096 * 3 + 5, 4096 * 2), 3 + 2 * 16);
    EXPECT_EQ(TMap::GetClass(131072, 0), 0);
    EXPECT_EQ(TMap::GetClass(0, -1), 0);
}

TEST_F(Terrain, DetailChangeReloadsFieldsWithFewerSamples) {
    Load(Spec(1, 1, 17, Pyramid));
    TMap::mode = 0;
    EXPECT_EQ(TMap::GetHeight(32768, 32768), 3264);
    HField* f = TMap::BlockAt(0, 0)->hfield;
    EXPECT_EQ(f->samples_per_side, 17);
    EXPECT_EQ(f->spacing, 4096);
    EXPECT_EQ(f->lowest, 64);
    EXPECT_EQ(f->highest, 3264);
    TMap::mode = 2 << 2;   // detail 8..11: level 2
    EXPECT_EQ(TMap::GetHeight(32768, 32768), 3264);
    EXPECT_EQ(f->samples_per_side, 5);
    EXPECT_EQ(f->spacing, 16384);
    EXPECT_EQ(HField::LoadedCount(), 1);
    // Released fields come back on the next query.
    TMap::ReleaseFields();
    EXPECT_EQ(TMap::BlockAt(0, 0)->hfield, nullptr);
    EXPECT_EQ(TMap::GetHeight(0, 0), 64);
}

// A ridge along x at y = 65536 on a 1 x 2 map; low ground on either side.
int32_t Ridge(int64_t, int64_t y) {
    const int64_t d = std::llabs(y - 65536);
    return static_cast<int32_t>(64 + 4000 * (16384 - std::min<int64_t>(d, 16384)) / 16384);
}

TEST_F(Terrain, LineOfSightOverARidge) {
    Load(Spec(1, 2, 17, Ridge));
    TMap::mode = 0;
    int32_t hit[3] = {};
    // Low on both sides: the ridge stands between.
    EXPECT_EQ(TMap::LineOfSight(30000, 20000, 300, 30000, 110000, 300, hit), 0);
    EXPECT_EQ(hit[0], 30000);
    EXPECT_GE(hit[1], 65536 - 16384);
    EXPECT_LE(hit[1], 65536);
    EXPECT_GT(hit[2], 300);
    // High above it: clear, also the other way round and slanting across blocks.
    EXPECT_EQ(TMap::LineOfSight(30000, 20000, 5000, 30000, 110000, 5000, hit), 1);
    EXPECT_EQ(TMap::LineOfSight(60000, 110000, 4500, 2000, 3000, 4500, hit), 1);
    // Along the low ground on one side: clear.
    EXPECT_EQ(TMap::LineOfSight(1000, 10000, 300, 64000, 20000, 300, hit), 1);
    // Entirely outside the grid: clear.
    EXPECT_EQ(TMap::LineOfSight(-90000, 10000, 0, -70000, 90000, 0, hit), 1);
}

// ---------------------------------------------------------------- meshes

TEST_F(Terrain, MeshLevelsHaveTheirQuadsAndMorphRoundTrips) {
    Load(Spec(1, 1, 9, Pyramid));
    const struct {
        uint32_t distance;
        int32_t level, quads, vertices;
    } cases[] = {{0, 0, 64, 81}, {2500, 1, 16, 25}, {4500, 2, 4, 9}, {6500, 3, 1, 4}};
    for (const auto& c : cases) {
        Show(0, 0, c.distance);
        TMesh* m = MeshOf(0, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->DetailLevel(), c.level);
        EXPECT_EQ(m->quad_count, c.quads);
        EXPECT_EQ(m->vertex_count, c.vertices);
        EXPECT_EQ(m->transition, 0);
    }
    // Level 0 at full detail: its vertices stand on the height field.
    Show(0, 0, 0);
    TMesh* m = MeshOf(0, 0);
    TMap::mode = 0;
    for (int32_t r = 0; r <= 8; ++r)
        for (int32_t c = 0; c <= 8; ++c)
            EXPECT_EQ(m->Vertex(r, c).z, TMap::BlockAt(0, 0)->Height(c * 8192, r * 8192)) << r << "," << c;
    std::vector<int32_t> before;
    for (int32_t i = 0; i < m->vertex_count; ++i) before.push_back(m->vertices[i].z);
    m->Morph(16);
    EXPECT_EQ(m->transition, 16);
    // The coarse shape is the next level's: a vertex between the next level's
    // vertices, where the pyramid bends, moved onto their line.
    EXPECT_EQ(m->Vertex(3, 5).z, (m->Vertex(2, 4).z + m->Vertex(4, 6).z) / 2);
    EXPECT_NE(m->Vertex(3, 5).z, before[3 * 9 + 5]);
    m->Morph(-16);
    for (int32_t i = 0; i < m->vertex_count; ++i) EXPECT_EQ(m->vertices[i].z, before[i]) << i;
}

// A block's four mesh chunks are read whether or not they follow one another
// in the file: here levels 1 and 3 are written far from 0 and 2.
TEST_F(Terrain, MeshChunksAreReadWhereverTheFileHasThem) {
    const TerrainSpec spec = Spec(2, 1, 9, Pyramid);
    std::vector<NamedChunk> chunks = TerrainChunks(spec);
    std::vector<NamedChunk> moved;
    for (auto it = chunks.begin(); it != chunks.end();)
        if (it->name[0] == 'M' && (it->name[3] == '1' || it->name[3] == '3')) {
            moved.push_back(*it);
            it = chunks.erase(it);
        } else {
            ++it;
        }
    ASSERT_EQ(moved.size(), 4u);
    dir.write("engine.ini", kIni);
    MdfWriter w;
    for (const NamedChunk& c : chunks) w.Add(c.name, c.data);
    w.Add("DITHER01", DitherChunk(MakeDitherTables()));
    w.Add("T__2TEST", std::vector<uint8_t>(64 * 64, 7));
    for (const NamedChunk& c : moved) w.Add(c.name, c.data);
    ASSERT_TRUE(w.WriteFile("res.mdf"));
    mdf = std::make_unique<MDF>("res.mdf");
    mdf->ReadDirectory();
    TMap::Init("engine.ini", mdf.get());
    for (int32_t column = 0; column < 2; ++column) {
        Show(column, 0, 0);
        const TBlock* b = TMap::BlockAt(column, 0);
        for (int32_t level = 0; level < 4; ++level) {
            const std::string name = MeshChunkName(TerrainBlockId(column, 0), level);
            std::vector<uint8_t> expected;
            for (const NamedChunk& c : moved)
                if (c.name == name) expected = c.data;
            for (const NamedChunk& c : chunks)
                if (c.name == name) expected = c.data;
            ASSERT_FALSE(expected.empty()) << name;
            EXPECT_EQ(std::vector<uint8_t>(b->MeshChunk(level), b->MeshChunk(level) + expected.size()), expected)
                << name;
        }
    }
}

TEST_F(Terrain, TextureNameTakesTheFirstSizePresent) {
    Load(Spec(1, 1, 9, Pyramid));
    Show(0, 0, 0);
    EXPECT_STREQ(MeshOf(0, 0)->texture, "T__2TEST");
    // Each map's own file answers, whatever an earlier map's had.
    const struct {
        std::vector<std::string> present;
        const char* found;
    } cases[] = {
        {{"T__1TEST", "T__2TEST"}, "T__1TEST"},
        {{"T__0TEST"}, "T__0TEST"},
        {{}, "T__3TEST"},
        {{"T__3TEST"}, "T__3TEST"},
    };
    for (const auto& c : cases) {
        MdfWriter w;
        for (const NamedChunk& chunk : TerrainChunks(Spec(1, 1, 9, Pyramid))) w.Add(chunk.name, chunk.data);
        w.Add("DITHER01", DitherChunk(MakeDitherTables()));
        for (const std::string& t : c.present) w.Add(t, std::vector<uint8_t>(64 * 64, 7));
        ASSERT_TRUE(w.WriteFile("res.mdf"));
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        TMap::Init("engine.ini", mdf.get());
        Show(0, 0, 0);
        EXPECT_STREQ(MeshOf(0, 0)->texture, c.found) << c.found;
    }
}

TEST_F(Terrain, EqualLevelsShareTheirEdgeAndReleaseFreesIt) {
    LoadStitchedPair();
    TMesh* a = MeshOf(0, 0);
    TMesh* b = MeshOf(1, 0);
    // The newer mesh keeps its own edge; the older one points at it.
    EXPECT_EQ(b->edge_state[3], FREE);
    EXPECT_EQ(a->edge_state[1], STITCHED);
    // The corners' off-screen sides come from the mesh holding the vertex.
    for (int32_t r = 0; r < 8; ++r) {
        EXPECT_EQ(a->quads[r * 8 + 7].v[3], &b->Vertex(r, 0));
        EXPECT_EQ(a->quads[r * 8 + 7].v[2], &b->Vertex(r + 1, 0));
        EXPECT_EQ(a->quads[r * 8 + 7].sides[3], &b->off_sides[r * 9]);
        EXPECT_EQ(a->quads[r * 8 + 7].sides[2], &b->off_sides[(r + 1) * 9]);
    }
    TMap::BlockAt(1, 0)->CacheOut();
    EXPECT_EQ(a->edge_state[1], FREE);
    for (int32_t r = 0; r < 8; ++r) {
        EXPECT_EQ(a->quads[r * 8 + 7].v[3], &a->Vertex(r, 8));
        EXPECT_EQ(a->quads[r * 8 + 7].sides[3], &a->off_sides[r * 9 + 8]);
        EXPECT_EQ(a->quads[r * 8 + 7].sides[2], &a->off_sides[(r + 1) * 9 + 8]);
    }
}

// Drawing a mesh puts its stitched neighbour's vertices in camera space for
// this frame: a neighbour not transformed yet, or changed since.
TEST_F(Terrain, DrawingTransformsTheStitchedNeighbourWhenItsVerticesAreStale) {
    struct Case {
        const char* what;
        bool transformed_first;
        int32_t morph_after;
    };
    const Case cases[] = {
        {"never transformed", false, 0},
        {"morphed after its transform", true, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(Spec(2, 1, 9, Pyramid));
        Show(0, 0, 0);
        Show(1, 0, 0);
        TMesh* a = MeshOf(0, 0);
        TMesh* b = MeshOf(1, 0);
        ASSERT_EQ(a->edge_state[1], STITCHED);
        // Far to the east looking north: both blocks lie left of the view,
        // so the draw emits nothing.
        RenderCamera camera;
        SetUpCamera(camera, FixVector{20 << 16, -(1 << 16), 4000});
        TMesh::BeginFrame(&camera);
        a->Transform(&camera);
        if (c.transformed_first) b->Transform(&camera);
        std::vector<int32_t> before;
        for (int32_t i = 0; i < b->vertex_count; ++i) before.push_back(b->vertices[i].cy);
        b->Morph(c.morph_after);
        a->Draw(&camera);
        EXPECT_EQ(TMesh::FramePolygons(), 0);
        std::vector<MeshVertex> fresh(b->vertices, b->vertices + b->vertex_count);
        TransformVertices(fresh.data(), b->vertex_count, FixVector{b->origin[0], b->origin[1], b->origin[2]}, &camera);
        int32_t moved = 0;
        for (int32_t i = 0; i < b->vertex_count; ++i) {
            EXPECT_EQ(b->vertices[i].cx, fresh[i].cx) << i;
            EXPECT_EQ(b->vertices[i].cy, fresh[i].cy) << i;
            EXPECT_EQ(b->vertices[i].cz, fresh[i].cz) << i;
            moved += c.transformed_first && before[i] != fresh[i].cy;
        }
        if (c.transformed_first) {
            EXPECT_GT(moved, 0);
        }
        TMesh::EndFrame();
        TMap::Shutdown();
    }
}

// The polygons the meshes' draws emit, in the order of the camera's list,
// then its list cleared: screen corners, depth key, texture and mode.
std::vector<std::vector<int32_t>> TakeEmitted(RenderCamera& camera) {
    std::vector<std::vector<int32_t>> out;
    for (VisObjectNode* n = camera.list1.head; n; n = n->next) {
        const auto* p = static_cast<const RPrimPolygon*>(n->object);
        std::vector<int32_t> values = {p->count, p->depthKey, p->render_mode, p->flags, p->texture ? p->texture->edge : 0};
        for (int32_t i = 0; i < p->count; ++i) {
            const ScreenVertex& v = p->vertices[i];
            values.insert(values.end(), {v.x, v.y, v.z, v.u, v.v});
        }
        out.push_back(std::move(values));
    }
    camera.list1.Clear();
    return out;
}

// What `draw` emits on the camera without the log and with it (which has
// every quad looked at one by one).
template <class Draw>
std::array<std::vector<std::vector<int32_t>>, 2> EmittedWithoutAndWithTheLog(RenderCamera& camera, Draw draw) {
    std::array<std::vector<std::vector<int32_t>>, 2> passes;
    for (int32_t logged = 0; logged < 2; ++logged) {
        SetRenderLogSink(logged ? static_cast<RenderLogSink>([](const char*) {}) : nullptr);
        TMesh::BeginFrame(&camera);
        draw();
        passes[logged] = TakeEmitted(camera);
        TMesh::EndFrame();
        SetRenderLogSink(nullptr);
    }
    return passes;
}

// With the log counting every quad's split, each quad is looked at one by
// one; without it, rows of quads off the screen are passed over whole. Both
// give the same polygons, for meshes of mixed levels (stitched and matched
// edges, shared block corners, morphed heights) seen from views that leave
// rows of them beyond each side of the screen. Every polygon listed fills a
// row; those that fill none are left out but still reach the list's depth
// range (the sort's buckets come from it).
TEST_F(Terrain, QuadsPassedOverAsRowsEmitWhatTheyEmitOneByOne) {
    Load(Spec(3, 3, 9, Pyramid));
    const uint32_t distances[3][3] = {{0, 0, 2500}, {0, 1500, 4500}, {2500, 4500, 0}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) Show(c, r, distances[r][c]);
    MeshOf(1, 1)->Morph(-5);
    MeshOf(0, 0)->Morph(3);
    ASSERT_EQ(MeshOf(0, 0)->edge_state[1], STITCHED);
    render_system.texture_cache.Init("engine.ini", mdf.get());
    const struct {
        FixVector position;
        FixMatrix matrix;
    } cameras[] = {
        {{98304, -40000, 5000}, {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},
        {{98304, 98304, 12000}, {{{4096, 0, 0}, {0, 2896, -2896}, {0, 2896, 2896}}}},
        {{30000, 20000, 9000}, {{{2896, -2896, 0}, {2048, 2048, -2896}, {2048, 2048, 2896}}}},
        {{160000, 60000, 4000}, {{{0, 4096, 0}, {-3547, 0, -2048}, {-2048, 0, 3547}}}},
        {{-20000, 150000, 20000}, {{{1774, 3072, 1774}, {3547, -2048, 0}, {1024, 1774, -3397}}}},
    };
    size_t emitted = 0;
    int32_t widened = 0;
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.position.x);
        RenderCamera camera;
        SetUpCamera(camera, c.position);
        camera.matrix = c.matrix;
        // No polygon deeper than the texture's own size level asks for.
        camera.far_clip = 150000;
        const auto passes = EmittedWithoutAndWithTheLog(camera, [&] {
            for (int32_t r = 0; r < 3; ++r)
                for (int32_t c2 = 0; c2 < 3; ++c2) MeshOf(c2, r)->Transform(&camera);
            for (int32_t r = 0; r < 3; ++r)
                for (int32_t c2 = 0; c2 < 3; ++c2) MeshOf(c2, r)->Draw(&camera);
        });
        EXPECT_EQ(passes[0], passes[1]);
        emitted += passes[0].size();
        int32_t listed_deepest = INT32_MIN;
        for (const std::vector<int32_t>& p : passes[0]) {
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (int32_t i = 0; i < p[0]; ++i) {
                top = std::min(top, p[5 + 5 * i + 1]);
                bottom = std::max(bottom, p[5 + 5 * i + 1]);
            }
            EXPECT_LT(top >> 8, bottom >> 8);
            listed_deepest = std::max(listed_deepest, p[1]);
        }
        EXPECT_GE(camera.list1.max_key, listed_deepest);
        widened += camera.list1.max_key > listed_deepest;
    }
    // The views see some of the ground, not all of it or none, and some see
    // a polygon beyond every one listed that fills no row.
    EXPECT_GT(emitted, 20u);
    EXPECT_GT(widened, 0);
}

// A stitched edge's quads take their corners there from the neighbour: a row
// whose own vertices all lie below the screen is still drawn where the
// neighbour's corner of one of its quads (a spike here) reaches into view.
TEST_F(Terrain, ARowWithANeighboursCornerOnTheScreenIsNotPassedOver) {
    LoadStitchedPair();
    TMesh* a = MeshOf(0, 0);
    TMesh* b = MeshOf(1, 0);
    ASSERT_EQ(a->edge_state[1], STITCHED);
    b->Vertex(1, 0).z += 40000;
    render_system.texture_cache.Init("engine.ini", mdf.get());
    // High above the map's south edge looking north: the first rows lie
    // below the screen, the spike's top in it.
    RenderCamera camera;
    SetUpCamera(camera, FixVector{62000, -30000, 40000});
    camera.far_clip = 150000;
    const auto passes = EmittedWithoutAndWithTheLog(camera, [&] {
        a->Transform(&camera);
        b->Transform(&camera);
        a->Draw(&camera);
    });
    EXPECT_FALSE(passes[1].empty());
    EXPECT_EQ(passes[0], passes[1]);
}

// A mesh's transform gives each vertex what the general vertex transform
// gives it, at every level, for cameras turned every way, near and far,
// including offsets past 2^31 that wrap.
TEST_F(Terrain, MeshTransformIsTheVertexTransform) {
    Load(Spec(2, 2, 9, Pyramid));
    const struct {
        FixVector position;
        FixMatrix matrix;
    } cameras[] = {
        {{20 << 16, -(1 << 16), 4000}, {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},
        {{70000, 30000, 900}, {{{2896, -2896, 0}, {2896, 2896, 0}, {0, 0, 4096}}}},
        {{-5000, 140000, -300}, {{{-1774, 3072, 1774}, {-2048, -3547, 0}, {3072, 0, 2048}}}},
        {{INT32_MAX - 1000, INT32_MIN + 77, 123456}, {{{4001, -877, 13}, {877, 4001, -29}, {-11, 31, 4095}}}},
        {{INT32_MIN + 5, INT32_MAX - 3, INT32_MIN}, {{{-4095, 7, 90}, {-7, -4095, 1}, {90, 1, 4095}}}},
    };
    const uint32_t distances[] = {0, 1500, 2500, 4500, 6500};
    for (uint32_t d : distances) {
        Show(0, 0, d);
        Show(1, 1, d + 600);
        for (const auto& c : cameras) {
            RenderCamera camera;
            SetUpCamera(camera, c.position);
            camera.matrix = c.matrix;
            TMesh::BeginFrame(&camera);
            for (TMesh* m : {MeshOf(0, 0), MeshOf(1, 1)}) {
                m->Transform(&camera);
                std::vector<MeshVertex> fresh(m->vertices, m->vertices + m->vertex_count);
                TransformVertices(fresh.data(), m->vertex_count, FixVector{m->origin[0], m->origin[1], m->origin[2]},
                                  &camera);
                for (int32_t i = 0; i < m->vertex_count; ++i) {
                    ASSERT_EQ(m->vertices[i].cx, fresh[i].cx) << d << " " << c.position.x << " " << i;
                    ASSERT_EQ(m->vertices[i].cy, fresh[i].cy) << d << " " << c.position.x << " " << i;
                    ASSERT_EQ(m->vertices[i].cz, fresh[i].cz) << d << " " << c.position.x << " " << i;
                }
            }
            TMesh::EndFrame();
        }
    }
}

TEST_F(Terrain, FinerMeshTakesTheCoarserNeighboursEdge) {
    // Rising ground, so that odd edge vertices differ from the coarse line.
    Load(Spec(2, 2, 9, [](int64_t x, int64_t y) { return static_cast<int32_t>(64 + (x * x) / 40000 + y / 16); }));
    Show(0, 0, 0);      // level 0
    Show(1, 0, 2500);   // level 1 to its east
    Show(0, 1, 4500);   // level 2 to its north
    TMesh* fine = MeshOf(0, 0);
    TMesh* coarse = MeshOf(1, 0);
    EXPECT_EQ(fine->edge_state[1], MATCHED);
    EXPECT_EQ(coarse->edge_state[3], FREE);
    for (int32_t j = 0; j <= 4; ++j) {
        const int32_t zj = coarse->Vertex(j, 0).z;
        // No crack: the shared points stand at the coarse heights.
        EXPECT_EQ(fine->Vertex(2 * j, 8).z, zj) << j;
        if (j < 4) {
            EXPECT_EQ(fine->Vertex(2 * j + 1, 8).z, (zj + coarse->Vertex(j + 1, 0).z + 7) >> 1) << j;
        }
    }
    // Two levels apart, the edge is matched too (left as it was, it cracked):
    // every fourth fine vertex stands at a coarse height, and each one
    // between at (a + b + 7) >> 1 of the two it lies halfway between.
    TMesh* far = MeshOf(0, 1);
    ASSERT_EQ(far->DetailLevel(), 2);
    EXPECT_EQ(fine->edge_state[0], MATCHED);
    EXPECT_EQ(far->edge_state[2], FREE);
    for (int32_t j = 0; j <= 2; ++j) {
        EXPECT_EQ(fine->Vertex(8, 4 * j).z, far->Vertex(0, j).z) << j;
        if (j == 2) break;
        const int32_t a = far->Vertex(0, j).z, b = far->Vertex(0, j + 1).z;
        const int32_t mid = (a + b + 7) >> 1;
        EXPECT_EQ(fine->Vertex(8, 4 * j + 2).z, mid) << j;
        EXPECT_EQ(fine->Vertex(8, 4 * j + 1).z, (a + mid + 7) >> 1) << j;
        EXPECT_EQ(fine->Vertex(8, 4 * j + 3).z, (mid + b + 7) >> 1) << j;
    }
    // Morphing the coarse mesh re-matches the fine edge.
    coarse->Morph(8);
    for (int32_t j = 0; j <= 4; ++j) EXPECT_EQ(fine->Vertex(2 * j, 8).z, coarse->Vertex(j, 0).z) << j;
}

// ---------------------------------------------------------------- levels of detail and the cache

TEST(LodMorphTable, DistancesGiveLevelAndStep) {
    TempDir dir;
    dir.write("lod.ini",
              "[LOD0]\nNumLODs=1\nNumTransitionsLog2=4\nMorphDepth00=1000\nEndDepth00=2000\n\n"
              "[LOD1]\nNumLODs=2\nMorphDepth00=1000\nEndDepth00=2000\nMorphDepth01=3000\nEndDepth01=4000\n");
    LodMorphTable one, two;
    one.Load("lod.ini", "LOD0");
    two.Load("lod.ini", "LOD1");
    const struct {
        const LodMorphTable* table;
        uint32_t distance;
        int32_t level, step;
    } cases[] = {{&one, 999, 0, 0},  {&one, 1000, 0, 0},  {&one, 1250, 0, 4},  {&one, 1500, 0, 8},
                 {&one, 1999, 0, 15}, {&one, 2000, 0, 15}, {&one, 0xFFFFFFFF, 0, 15},
                 {&two, 2000, 1, 0},  {&two, 3500, 1, 8},  {&two, 4000, 1, 15}};
    for (const auto& c : cases) {
        int32_t level = -1, step = -1;
        c.table->Lookup(c.distance, &level, &step);
        EXPECT_EQ(level, c.level) << c.distance;
        EXPECT_EQ(step, c.step) << c.distance;
    }
}

TEST_F(Terrain, DetailChoosesAmongTheSectionsPresent) {
    std::string ini = kIni;
    ini += "\n[LOD1]\nNumLODs=1\nMorphDepth00=10\nEndDepth00=20\n\n[LOD3]\nNumLODs=1\nMorphDepth00=30\nEndDepth00=40\n";
    Load(Spec(1, 1, 9, Pyramid), ini);
    EXPECT_EQ(TBlock::Table().section_count, 2);
    EXPECT_EQ(TBlock::CurrentSection(), 0);
    TBlock::SelectLODSection(15);
    EXPECT_EQ(TBlock::CurrentSection(), 1);
    EXPECT_EQ(TBlock::Table().NumLODs, 1);
    TBlock::SelectLODSection(7);   // 7 * 2 / 15 = 0
    EXPECT_EQ(TBlock::CurrentSection(), 0);
    EXPECT_EQ(TBlock::Table().NumLODs, 4);
}

TEST_F(Terrain, StepChangeMorphsWithoutReloading) {
    Load(Spec(1, 1, 9, Pyramid));
    Show(0, 0, 1200);   // step 3
    TMesh* m = MeshOf(0, 0);
    EXPECT_EQ(m->transition, 3);
    const int32_t z = m->Vertex(3, 5).z;
    ASSERT_NE(m->morph[3 * 9 + 5], 0);
    Show(0, 0, 1330);   // step 5
    EXPECT_EQ(MeshOf(0, 0), m);
    EXPECT_EQ(m->transition, 5);
    EXPECT_EQ(m->Vertex(3, 5).z, z - 2 * m->morph[3 * 9 + 5]);
}

// The blocks a search visits are the ones its view reaches, whatever an
// earlier search marked: after a view of the map's western columns, one of
// its eastern columns over the same rows visits what it visits on a map
// searched for the first time.
TEST_F(Terrain, VisibleBlocksAreTheLastViewsAlone) {
    // 100,000 units ahead and about 70,000 to each side, from the centre of
    // block (column, row), looking east (facing 1) or west (-1).
    auto view = [](int32_t column, int32_t row, int32_t facing) {
        TerrainView v{};
        v.position[0] = column * 65536 + 32768;
        v.position[1] = row * 65536 + 32768;
        v.position[2] = 5000;
        v.right[1] = -facing * 4096;
        v.forward[0] = facing * 4096;
        v.up[2] = 4096;
        v.far_clip = 100000;
        v.window_width = 320;
        v.window_height = 240;
        v.focal_shift = 8;
        return v;
    };
    const TerrainView west = view(0, 3, 1), east = view(7, 4, -1);
    using Blocks = std::vector<std::pair<int32_t, int32_t>>;
    auto visited = [] {
        Blocks all;
        TMap::ForVisibleBlocks([&](TBlock* b) { all.emplace_back(TMap::ColumnOf(b), TMap::RowOf(b)); });
        return all;
    };
    auto rows = [](const Blocks& blocks) {
        std::vector<int32_t> all;
        for (const auto& [column, row] : blocks)
            if (all.empty() || all.back() != row) all.push_back(row);
        return all;
    };
    Load(Spec(8, 8, 9, Pyramid));
    TMap::FindVisibleBlocks(east, nullptr);
    const Blocks alone = visited();
    ASSERT_FALSE(alone.empty());
    for (const auto& [column, row] : alone) EXPECT_GE(column, 5) << row;

    Load(Spec(8, 8, 9, Pyramid));
    TMap::FindVisibleBlocks(west, nullptr);
    const Blocks first = visited();
    ASSERT_FALSE(first.empty());
    for (const auto& [column, row] : first) EXPECT_LE(column, 2) << row;
    // The two views share rows.
    const std::vector<int32_t> westRows = rows(first), eastRows = rows(alone);
    ASSERT_NE(std::find_first_of(westRows.begin(), westRows.end(), eastRows.begin(), eastRows.end()),
              westRows.end());
    TMap::FindVisibleBlocks(east, nullptr);
    EXPECT_EQ(visited(), alone);
    TMap::FindVisibleBlocks(west, nullptr);
    EXPECT_EQ(visited(), first);
    // A released map has no blocks to visit.
    TMap::ReleaseMap();
    EXPECT_TRUE(visited().empty());
}

TEST_F(Terrain, BlocksUnseenFor20FramesAreCachedOutOnThe20thFrame) {
    Load(Spec(2, 1, 9, Pyramid));
    SetTerrainFrameNumber(100);
    Show(0, 0, 0);
    Show(1, 0, 0);
    EXPECT_EQ(TBlock::CachedCount(), 2);
    EXPECT_EQ(TMesh::InUse(), 2);
    // Block 1 stays in view; block 0 is not seen again.
    for (int32_t f = 101; f <= 140; ++f) {
        SetTerrainFrameNumber(f);
        Show(1, 0, 0);
        TBlock::PostRender(nullptr);
    }
    EXPECT_EQ(TMap::BlockAt(0, 0)->cached_in, 0);
    EXPECT_EQ(TMap::BlockAt(0, 0)->tmesh, nullptr);
    EXPECT_EQ(TMap::BlockAt(1, 0)->cached_in, 1);
    EXPECT_EQ(TMesh::InUse(), 1);
    // In view again: cached in afresh.
    Show(0, 0, 0);
    EXPECT_EQ(TMap::BlockAt(0, 0)->cached_in, 1);
}

// A block cached out and in again has the same mesh bytes and mesh; a new map
// of the same size brings its own, not the old map's.
TEST_F(Terrain, ABlockCachedInAgainHasItsBytesAndANewMapItsOwn) {
    Load(Spec(2, 1, 9, Pyramid));
    auto meshBytes = [] {
        std::vector<uint8_t> all;
        for (int32_t l = 0; l < 4; ++l) {
            const uint8_t* chunk = TMap::BlockAt(0, 0)->MeshChunk(l);
            all.insert(all.end(), chunk, chunk + TMeshChunkBytes(l));
        }
        return all;
    };
    auto heights = [&] {
        std::vector<int32_t> z;
        for (int32_t i = 0; i < MeshOf(0, 0)->vertex_count; ++i) z.push_back(MeshOf(0, 0)->vertices[i].z);
        return z;
    };
    Show(0, 0, 0);
    const std::vector<uint8_t> bytes = meshBytes();
    const std::vector<int32_t> z = heights();
    ASSERT_NE(*std::min_element(z.begin(), z.end()), *std::max_element(z.begin(), z.end()));
    TMap::BlockAt(0, 0)->CacheOut();
    Show(0, 0, 0);
    EXPECT_EQ(meshBytes(), bytes);
    EXPECT_EQ(heights(), z);

    Load(Spec(2, 1, 9, [](int64_t, int64_t) { return 640; }));
    Show(0, 0, 0);
    EXPECT_NE(meshBytes(), bytes);
    for (int32_t height : heights()) EXPECT_EQ(height, 640);
}

// A mesh built again (its block purged and back in view, or back at a level
// it had) takes its kept shape instead of decoding its chunk: the same
// vertices, morphs and texture as the first time.
TEST_F(Terrain, AMeshNeededAgainIsNotDecodedAgain) {
    Load(Spec(2, 1, 9, Pyramid));
    auto state = [&] {
        const TMesh* m = MeshOf(0, 0);
        std::vector<int32_t> all;
        for (int32_t i = 0; i < m->vertex_count; ++i)
            all.insert(all.end(), {m->vertices[i].x, m->vertices[i].y, m->vertices[i].z, m->morph[i], m->uv[i][0],
                                   m->uv[i][1]});
        all.insert(all.end(), {m->lowest, m->highest, m->transition, m->texture[3]});
        return all;
    };
    const uint64_t before = TMesh::ShapesBuilt();
    Show(0, 0, 0);
    const std::vector<int32_t> first = state();
    EXPECT_EQ(TMesh::ShapesBuilt(), before + 1);
    TMap::BlockAt(0, 0)->CacheOut();
    Show(0, 0, 0);
    EXPECT_EQ(state(), first);
    Show(0, 0, 1500);   // level 0, morphed
    Show(0, 0, 2500);   // level 1
    EXPECT_EQ(TMesh::ShapesBuilt(), before + 2);
    Show(0, 0, 0);
    EXPECT_EQ(state(), first);
    EXPECT_EQ(TMesh::ShapesBuilt(), before + 2);
    // A new map decodes its own.
    Load(Spec(2, 1, 9, [](int64_t, int64_t) { return 640; }));
    EXPECT_EQ(TMesh::KeptShapes(), 0u);
    Show(0, 0, 0);
    EXPECT_EQ(TMesh::ShapesBuilt(), before + 3);
    EXPECT_EQ(MeshOf(0, 0)->Vertex(4, 4).z, 640);
}

// More shapes than the store keeps: it stays at its limit, dropping the
// shapes unused longest, and keeps the ones in use.
TEST_F(Terrain, TheKeptShapesStayWithinTheirLimit) {
    Load(Spec(9, 8, 9, Pyramid));
    const uint32_t distance[4] = {0, 2500, 4500, 6500};
    uint64_t built = TMesh::ShapesBuilt();
    for (int32_t l = 0; l < 4; ++l)
        for (int32_t i = 0; i < 72; ++i) {
            Show(i % 9, i / 9, distance[l]);
            // Block 0 at level 0 is wanted throughout.
            Show(0, 0, 0);
            TMap::BlockAt(i % 9, i / 9)->CacheOut();
        }
    EXPECT_EQ(TMesh::KeptShapes(), kTMeshKeptShapes);
    EXPECT_EQ(TMesh::ShapesBuilt() - built, 72u * 4);
    built = TMesh::ShapesBuilt();
    Show(0, 0, 0);
    EXPECT_EQ(TMesh::ShapesBuilt(), built);
    // The first blocks' level-0 shapes went first.
    TMap::BlockAt(0, 0)->CacheOut();
    Show(1, 0, 0);
    EXPECT_EQ(TMesh::ShapesBuilt(), built + 1);
    EXPECT_LE(TMesh::KeptShapes(), kTMeshKeptShapes);
}

// The first block cached in reads every block's meshes: later blocks come
// from those bytes (the file changed since is not read again), while a
// damaged block is left to report itself when it is cached in.
TEST_F(Terrain, EveryBlocksMeshesAreReadAtTheFirstCacheIn) {
    const TerrainSpec spec = Spec(3, 1, 9, Pyramid);
    const std::string damaged = MeshChunkName(TerrainBlockId(2, 0), 1);
    std::vector<uint8_t> badLevel;
    for (const NamedChunk& c : TerrainChunks(spec))
        if (c.name == damaged) badLevel = c.data;
    ASSERT_FALSE(badLevel.empty());
    badLevel[0] = 3;
    Load(spec, kIni, damaged, badLevel);
    const std::string second = MeshChunkName(TerrainBlockId(1, 0), 0);
    std::vector<uint8_t> expected;
    for (const NamedChunk& c : TerrainChunks(spec))
        if (c.name == second) expected = c.data;
    Show(0, 0, 0);
    EXPECT_EXIT(Show(2, 0, 0), ::testing::ExitedWithCode(255), damaged + ": mesh level byte disagrees");
    // Every byte of the file overwritten after the first cache-in.
    {
        FILE* f = std::fopen("res.mdf", "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        const std::vector<uint8_t> junk(static_cast<size_t>(size), 0xA5);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    Show(1, 0, 0);
    const TBlock* b = TMap::BlockAt(1, 0);
    EXPECT_EQ(std::vector<uint8_t>(b->MeshChunk(0), b->MeshChunk(0) + expected.size()), expected);
}

TEST_F(Terrain, FullPoolPurgesTheOldestAndFailsWhenAllAreInUse) {
    Load(Spec(9, 8, 9, Pyramid));
    SetTerrainFrameNumber(10);
    for (int32_t i = 0; i < 64; ++i) Show(i % 9, i / 9, 0);
    EXPECT_EQ(TMesh::InUse(), 64);
    SetTerrainFrameNumber(40);
    for (int32_t i = 32; i < 64; ++i) Show(i % 9, i / 9, 0);
    // The 65th: the blocks unseen for 20 frames give their meshes up.
    Show(64 % 9, 64 / 9, 0);
    EXPECT_EQ(TMesh::InUse(), 33);
    EXPECT_EQ(TMap::BlockAt(0, 0)->cached_in, 0);
    EXPECT_NE(MeshOf(64 % 9, 64 / 9), nullptr);
    // Every mesh used in this frame: nothing can go.
    for (int32_t i = 0; i < 31; ++i) Show(i % 9, i / 9, 0);
    EXPECT_EQ(TMesh::InUse(), 64);
    EXPECT_EXIT(Show(65 % 9, 65 / 9, 0), ::testing::ExitedWithCode(255), "TERRAIN ERROR: \"Failure caching in TMesh\"");
}

// ---------------------------------------------------------------- bad data

std::vector<uint8_t> Bytes(const ChunkData& d) { return d.Bytes(); }

TEST_F(Terrain, BadDataStopsWithAnErrorNamingTheChunk) {
    const TerrainSpec spec = Spec(1, 1, 9, Pyramid);
    std::vector<uint8_t> badLevel = TerrainChunks(spec)[2].data;   // M__1AAAA
    badLevel[0] = 2;
    std::vector<uint8_t> tallShift = TerrainChunks(spec)[1].data;  // M__0AAAA
    tallShift[1] = 24;
    const struct {
        const char* chunk;
        std::vector<uint8_t> data;
        const char* message;
    } cases[] = {
        {"H__0AAAA", Bytes(HeightFieldChunk(8, std::vector<uint16_t>(64, 0))), "H__0AAAA: height field size is not"},
        {"H__0AAAA", Bytes(HeightFieldChunk(0, {})), "H__0AAAA: height field size is not"},
        {"H__0AAAA", Bytes(HeightFieldChunk(9, std::vector<uint16_t>(70, 0))), "H__0AAAA: height field chunk shorter"},
        {"H__0AAAA", Bytes(HeightFieldChunk(513, std::vector<uint16_t>(513 * 513, 0))), "closer than 256 units"},
        {"M__1AAAA", badLevel, "M__1AAAA: mesh level byte disagrees"},
        {"M__0AAAA", tallShift, "M__0AAAA: mesh height shift"},
        {"M__2AAAA", std::vector<uint8_t>(20, 2), "M__2AAAA: mesh chunk shorter"},
        {"Y__0AAAA", std::vector<uint8_t>(100, 1), "Y__0AAAA: class field chunk shorter"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                Load(spec, kIni, c.chunk, c.data);
                TMap::mode = 0;
                TMap::GetHeight(100, 100);
                TMap::GetClass(100, 100);
                Show(0, 0, 0);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.chunk;
    }
}

TEST_F(Terrain, ReliefThatWouldOverflowTheInterpolationIsRefused) {
    std::string ini = kIni;
    ini.replace(ini.find("Scale=0"), 7, "Scale=12");
    EXPECT_EXIT(
        {
            Load(Spec(1, 1, 9, [](int64_t x, int64_t) { return static_cast<int32_t>(64 + x / 2); }), ini);
            TMap::mode = 3 << 2;
            TMap::GetHeight(100, 100);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "H__0AAAA: height field relief too large");
}

TEST_F(Terrain, BadSettingsStop) {
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"NumLODs=4", "NumLODs=5", "\\[LOD0\\] NumLODs=5 of engine.ini must be 1 to 4"},
        {"NumLODs=4", "NumLODs=-1", "\\[LOD0\\] NumLODs=-1 of engine.ini must be a number 1 to 4"},
        {"Scale=0", "Scale=16", "\\[HField\\] Scale=16 of engine.ini must be 0 to 15"},
        {"Scale=0", "Scale=abc", "\\[HField\\] Scale=abc of engine.ini must be a number 0 to 15"},
        {"EndDepth02=6000", "EndDepthX=6000", "Couldn't read entry EndDepth02 in \\[LOD0\\] section of engine.ini"},
        {"EndDepth02=6000", "EndDepth02=-1", "\\[LOD0\\] EndDepth02=-1 of engine.ini must be a number 0 to"},
        {"[LOD0]", "[LODX]", "\\[LOD0\\] NumLODs of engine.ini is missing or empty"},
    };
    for (const auto& c : cases) {
        std::string ini = kIni;
        ini.replace(ini.find(c.from), std::strlen(c.from), c.to);
        EXPECT_EXIT(
            {
                Load(Spec(1, 1, 9, Pyramid), ini);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.to;
    }
}

TEST_F(Terrain, BadGridStopsNamingTheFile) {
    const struct {
        int16_t w, h;
        uint32_t ex, ey;
        const char* message;
    } cases[] = {
        {0, 1, 65536, 65536, "TMAPGRN_ of res.mdf: width and height"},
        {1, -2, 65536, 65536, "TMAPGRN_ of res.mdf: width and height"},
        {3, 1, 65536 * 4, 65536, "extent x is not width << block shift"},
        {1, 1, 32768, 32768, "blocks must be 2\\^16"},
        {1, 1, 65536, 65536 * 3, "extent y reaches past"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ids(static_cast<size_t>(std::max(0, c.w * c.h)), "M__0AAAA");
        EXPECT_EXIT(
            {
                Load(Spec(1, 1, 9, Pyramid), kIni, "TMAPGRN_", GridChunk(c.w, c.h, c.ex, c.ey, ids).Bytes());
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.message;
    }
}

// ---------------------------------------------------------------- the public entries

TEST_F(Terrain, PublicEntriesAnswerFromTheMap) {
    Load(Spec(2, 1, 3, Pyramid));
    RendPub_SetTerrainFlags(0);
    EXPECT_EQ(RendPub_GetTerrainHeight(32768, 32768), 3264);
    EXPECT_EQ(RendPub_GetTerrainHeight(131072, 0), 0);
    EXPECT_EQ(RendPub_GetTerrainClass(65535, 65535), 255);
    EXPECT_EQ(RendPub_GetTerrainBlockSize(), 65536);
    // Across both peaks, low: blocked at the first one (its samples are
    // checked from the peak's own sample on).
    int32_t hit[3] = {};
    EXPECT_EQ(RendPub_TerrainLineOfSight(100, 32768, 500, 131000, 32768, 500, hit), 0);
    EXPECT_EQ(hit[1], 32768);
    EXPECT_GE(hit[0], 32768);
    EXPECT_LT(hit[0], 65536);
    EXPECT_EQ(hit[2], RendPub_GetTerrainHeight(hit[0], hit[1]));
    EXPECT_EQ(RendPub_TerrainLineOfSight(100, 32768, 4000, 131000, 32768, 4000), 1);
    // The ground must stand above the sight less the tolerance to block it:
    // a sight 764 below the peaks passes with a tolerance of -1000.
    EXPECT_EQ(RendPub_TerrainLineOfSight(100, 32768, 2500, 131000, 32768, 2500), 0);
    RendPub_SetLOSFudge(-1000);
    EXPECT_EQ(RendPub_GetLOSFudge(), -1000);
    EXPECT_EQ(RendPub_TerrainLineOfSight(100, 32768, 2500, 131000, 32768, 2500), 1);
    RendPub_SetLOSFudge(0);
}

// A second map replaces the first: the old map's meshes are all freed, the
// mesh pool itself is kept, and the new map's meshes come from it.
TEST_F(Terrain, ANewMapFreesTheOldMeshesAndKeepsThePool) {
    Load(Spec(2, 1, 9, Pyramid));
    Show(0, 0, 0);
    Show(1, 0, 0);
    ASSERT_EQ(TMesh::InUse(), 2);
    const TMesh* pool = TMesh::PoolRecord(0);
    Load(Spec(1, 1, 9, Pyramid));
    EXPECT_EQ(TMesh::InUse(), 0);
    EXPECT_EQ(TMesh::PoolRecord(0), pool);
    Show(0, 0, 0);
    EXPECT_EQ(TMesh::InUse(), 1);
    EXPECT_EQ(MeshOf(0, 0), TMesh::PoolRecord(0));
}

TEST_F(Terrain, ReleasesEmptyTheCachesAndTheyFillAgain) {
    Load(Spec(2, 1, 9, Pyramid));
    RendPub_SetTerrainFlags(0);
    EXPECT_EQ(RendPub_GetTerrainHeight(32768, 32768), 3264);
    Show(0, 0, 0);
    RendPub_ReleaseTerrainFields();
    RendPub_ReleaseTerrainFields2();
    EXPECT_EQ(TMap::BlockAt(0, 0)->hfield, nullptr);
    RendPub_ReleaseTerrainBlocks();
    EXPECT_EQ(TMap::BlockAt(0, 0)->tmesh, nullptr);
    EXPECT_EQ(TBlock::CachedCount(), 0);
    Show(0, 0, 0);
    RendPub_FreeTerrainCache();
    EXPECT_EQ(TMesh::PoolRecord(0), nullptr);
    RendPub_AllocTerrainMeshPool();
    Show(0, 0, 0);
    EXPECT_NE(MeshOf(0, 0), nullptr);
    EXPECT_EQ(RendPub_GetTerrainHeight(32768, 32768), 3264);
}

TEST(RendPubTerrain, DetailWordsSetTheirOwnBits) {
    const struct {
        uint16_t word;
        int32_t n;
        bool second;
        uint16_t want;
    } cases[] = {{0x1FF, 15, false, 0x1FF}, {0x1FF, 3, false, 0x1F3}, {0x100, 9, false, 0x109},
                 {0x1FF, 2, true, 0x12F},   {0x003, 15, true, 0x0F3}};
    for (const auto& c : cases) {
        RendPub_SetTerrainFlags(c.word);
        if (c.second)
            RendPub_SetTerrainDetail2(c.n);
        else
            RendPub_SetTerrainDetail(c.n);
        EXPECT_EQ(RendPub_GetTerrainFlags(), c.want) << c.word << " " << c.n;
        EXPECT_EQ(RendPub_GetTerrainDetail(), c.want & 15);
    }
    RendPub_SetPerspectiveDepth(120000);
    EXPECT_EQ(RendPub_GetPerspectiveDepth(), 120000);
    RendPub_SetTerrainFlags(255);
}

}  // namespace
