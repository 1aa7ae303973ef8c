// Mesh and multi-level appearances: headers, levels chosen by depth, loading
// through the appearance path, and the fatal exit of a form with too many
// levels.
#include <gtest/gtest.h>

#include <vector>

#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/fatalexit.h"
#include "engine/oa/oa/modelwrite.h"
#include "engine/render/view.h"
#include "host/host.h"
#include "tests/support/modelfix.h"

namespace {

// A square wall facing the camera in one colour.
ModelBuilder Wall(uint8_t colour, int32_t half = 300) {
    ModelBuilder b;
    b.Face({{-half, -10, half}, {half, -10, half}, {half, -10, -half}, {-half, -10, -half}}, Flat(colour));
    return b;
}

std::vector<uint8_t> MplyWith(const std::vector<uint8_t>& dlvl, int levels, const char* levelForm = "SPLY") {
    EngineIffWriter w;
    w.BeginForm("MPLY");
    w.Chunk("EXTE", ChunkData().U32(500).U8(0));
    w.Chunk("DLVL", dlvl);
    for (int k = 0; k < levels; ++k) {
        if (std::string(levelForm) == "SPLY") {
            Wall(static_cast<uint8_t>(10 + k)).WriteSply(w);
        } else {
            w.BeginForm(levelForm);
            w.Chunk("EXTE", ChunkData().U32(1).U8(0));
            w.EndForm();
        }
    }
    w.EndForm();
    return w.Bytes();
}

std::vector<uint8_t> Distances(std::initializer_list<int32_t> d) {
    ChunkData c;
    for (int32_t v : d) c.S32(v);
    return c.Bytes();
}

TEST(MultiAppearance, LevelsSwitchWithDepth) {
    ModelFixture fx;
    const ModelBuilder a = Wall(10), b = Wall(11), c = Wall(12), d = Wall(13);
    MemoryForm form(MplyFile({&a, &b, &c, &d}, {1000, 5000, 20000}));
    Appearance* app = CreateAppearance(form.file, "MULTI0");
    ASSERT_NE(app, nullptr);
    auto* multi = dynamic_cast<MultiAppearance*>(app);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->level_count, 4);
    EXPECT_EQ(multi->radius, a.Radius());
    struct Case {
        int32_t depth;
        int level;
    };
    for (const Case& k : {Case{-5, 0}, Case{1000, 0}, Case{1001, 1}, Case{5000, 1}, Case{5001, 2}, Case{20000, 2},
                          Case{20001, 3}, Case{900000, 3}})
        EXPECT_EQ(multi->LevelForDepth(k.depth), k.level) << k.depth;
    ASSERT_EQ(app->LoadFrom(form.file), 0);
    EXPECT_TRUE(app->IsLoaded());
    // Drawn at two depths: the near level's colour, then the far one's.
    fx.DrawObject(*app, kFixIdentity, {0, 900, 0});
    EXPECT_EQ(fx.At(32, 32), 10);
    fx.DrawObject(*app, kFixIdentity, {0, 6000, 0});
    EXPECT_EQ(fx.At(32, 32), 12);
    app->Unload();
    EXPECT_FALSE(app->IsLoaded());
    EXPECT_EQ(multi->levels[0]->model.vertices.count, 0u);
    delete app;
}

TEST(MultiAppearance, BadHeadersLeaveNoLevels) {
    ModelFixture fx;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int levels;   // -1: refused
    };
    const Case cases[] = {
        {"no distances: one level, always drawn", MplyWith({}, 1), 1},
        {"three distances: four levels", MplyWith(Distances({1, 2, 3}), 4), 4},
        {"size not a multiple of 4", MplyWith(std::vector<uint8_t>(6, 0), 2), -1},
        {"a level that is no SPLY", MplyWith(Distances({100}), 2, "XXXX"), -1},
        {"fewer level forms than distances say", MplyWith(Distances({100, 200}), 2), -1},
    };
    for (const Case& k : cases) {
        MemoryForm form(k.bytes);
        Appearance* app = CreateAppearance(form.file, "BAD0");
        if (k.levels < 0) {
            EXPECT_EQ(app, nullptr) << k.what;
            // Read directly, the header fails and loading then fails too.
            MultiAppearance m("BAD0");
            form.file.EnterForm();
            EXPECT_NE(m.ReadHeader(form.file), 0) << k.what;
            form.file.LeaveForm();
            EXPECT_EQ(m.level_count, 0) << k.what;
            continue;
        }
        ASSERT_NE(app, nullptr) << k.what;
        EXPECT_EQ(static_cast<MultiAppearance*>(app)->level_count, k.levels) << k.what;
        EXPECT_EQ(app->LoadFrom(form.file), 0) << k.what;
        delete app;
    }
    // An MPLY without DLVL and a form of another type are no appearance.
    EngineIffWriter w;
    w.BeginForm("MPLY");
    w.Chunk("EXTE", ChunkData().U32(1).U8(0));
    w.EndForm();
    MemoryForm noDlvl(w.Bytes());
    EXPECT_EQ(CreateAppearance(noDlvl.file, "X0"), nullptr);
    EngineIffWriter o;
    o.BeginForm("WRLD");
    o.Chunk("EXTE", ChunkData().U32(1).U8(0));
    o.EndForm();
    MemoryForm other(o.Bytes());
    EXPECT_EQ(CreateAppearance(other.file, "X0"), nullptr);
}

TEST(MultiAppearanceDeath, MoreThanFourLevelsIsFatal200) {
    const std::vector<uint8_t> bytes = MplyWith(Distances({1, 2, 3, 4}), 5);
    EXPECT_EXIT(
        {
            MemoryForm form(bytes);
            CreateAppearance(form.file, "FIVE0");
        },
        ::testing::ExitedWithCode(1), "error: 200\nengine/oa/oa/appearance\\.cpp");
}

TEST(FatalExitDeath, PrintsTheNumberAndTheTextAndExitsWith1) {
    EXPECT_EXIT(FatalExit(7, "some text"), ::testing::ExitedWithCode(1), "error: 7\nsome text\n");
    EXPECT_EXIT(FatalExit(-3, nullptr), ::testing::ExitedWithCode(1), "error: -3\n");
}

// A second fatal exit from an exit handler returns at once.
void SecondFatal() {
    if (FatalExitPending() && FatalExit(99, "again") == 99) std::fputs("returned\n", stderr);
}

TEST(FatalExitDeath, ASecondCallWhilePendingReturns) {
    EXPECT_EXIT(
        {
            std::atexit(SecondFatal);
            FatalExit(5, nullptr);
        },
        ::testing::ExitedWithCode(1), "returned\nerror: 5\n");
}

TEST(FatalExit, ANormalEndPrintsNothing) {
    EXPECT_FALSE(FatalExitPending());
    // Nothing pending: the printer writes nothing and does not end the
    // program, and the normal exit after it (which runs the exit handlers
    // again) keeps its code. The child's whole error output is the line
    // written after the printer.
    EXPECT_EXIT(
        {
            FatalExitPrinter();
            std::fputs("carried on\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^carried on\n$");
}

// What an appearance's data takes counts against the free-memory figure the
// loads and purges are gated by, and its unload gives all of it back.
TEST(MeshAppearance, LoadedDataIsChargedToTheFreeMemoryFigure) {
    ModelFixture fx;
    const ModelBuilder a = Wall(10), b = Wall(11), c = Wall(12);
    MemoryForm form(MplyFile({&a, &b, &c}, {1000, 5000}));
    Appearance* app = CreateAppearance(form.file, "CHARGED0");
    ASSERT_NE(app, nullptr);
    const uint32_t before = host::MemoryFree();
    ASSERT_EQ(app->LoadFrom(form.file), 0);
    const uint32_t loaded = host::MemoryFree();
    // Three levels of one wall each: vertices, texture entries and primitives.
    EXPECT_LT(loaded, before - 3 * 100);
    app->Unload();
    EXPECT_EQ(host::MemoryFree(), before);
    delete app;
}

TEST(MeshAppearance, FailedLoadDropsWhatWasRead) {
    ModelFixture fx;
    // VERT is missing: textures and primitives are still read, then dropped.
    EngineIffWriter w;
    w.BeginForm("SPLY");
    w.Chunk("EXTE", ChunkData().U32(9).U8(3));
    w.BeginForm("TXMS");
    w.Chunk("INFO", ChunkData().U16(1));
    ChunkData t;
    for (int i = 0; i < 16; ++i) t.U8(0);
    t.U32(2).U32(2).U8(0).U8(1).U8(1).U8(1).U8(1);
    w.Chunk("TXMP", t);
    w.EndForm();
    w.EndForm();
    MemoryForm form(w.Bytes());
    const int32_t freeBefore = render_system.heap->FreeBytes();
    Appearance* app = CreateAppearance(form.file, "NOVERT0");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->radius, 9u);
    EXPECT_EQ(app->extent, 3);
    EXPECT_NE(app->LoadFrom(form.file), 0);
    EXPECT_FALSE(app->IsLoaded());
    EXPECT_EQ(render_system.heap->FreeBytes(), freeBefore);
    delete app;
}

}  // namespace

namespace {

struct VisibleCase {
    const char* what;
    FixVector point;
    uint32_t radius;
    uint32_t view_angle;
    int32_t near_clip;
    int visible;
    int32_t distance;
};

}  // namespace

TEST(Appearance, IsVisibleTestsRangeNearClipAndCone) {
    const VisibleCase cases[] = {
        {"at the viewer", {0, 0, 0}, 10, 0x2000, 0, 0, 0},
        {"straight ahead", {0, 1000, 0}, 10, 0x2000, 0, 1, 1000},
        {"beyond the depth range", {0, 20000, 0}, 10, 0x2000, 0, 0, 20000},
        {"sphere reaching into the range", {0, 10005, 0}, 10, 0x2000, 0, 1, 10005},
        {"behind the viewer", {0, -1000, 0}, 10, 0x2000, 0, 0, 1000},
        {"nearer than the near clip", {0, 50, 0}, 10, 0x2000, 100, 0, 50},
        {"square off the axis, narrow view", {1000, 0, 0}, 10, 0x2000, 0, 0, 1000},
        {"square off the axis, its sphere reaching in", {1000, 0, 0}, 1000, 0x3F00, 0, 1, 1000},
    };
    RenderView view;
    view.matrix = kFixIdentity;
    view.depth_range = 10000;
    for (const VisibleCase& c : cases) {
        SCOPED_TRACE(c.what);
        MeshAppearance a("VISTEST");
        a.radius = c.radius;
        view.view_angle = c.view_angle;
        Appearance::current_near_clip = c.near_clip;
        int32_t distance = -1;
        EXPECT_EQ(a.IsVisible(view, c.point, &distance), c.visible);
        EXPECT_NEAR(distance, c.distance, 2);
    }
    Appearance::current_near_clip = 0;
}
