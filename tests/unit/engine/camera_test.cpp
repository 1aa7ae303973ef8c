// Cameras, their depth lists and the frame's phases, with small test systems
// registered in place of the engine's.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "tests/support/modelfix.h"

namespace {

class Keyed : public RenderObject {
public:
    explicit Keyed(int32_t key, std::vector<int32_t>* drawn = nullptr) : drawn_(drawn) { depthKey = key; }
    void DrawFrontToBack(RenderCamera*) override {
        if (drawn_) drawn_->push_back(depthKey);
    }

private:
    std::vector<int32_t>* drawn_;
};

std::vector<int32_t> Keys(const VisObjectList& l) {
    std::vector<int32_t> k;
    for (VisObjectNode* n = l.head; n; n = n->next) k.push_back(n->object->depthKey);
    return k;
}

TEST(VisObjectList, AddsAtTheHeadAndSortsFarFirst) {
    VisObjectList l;
    Keyed a(5000), b(100), c(3000);
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    EXPECT_EQ(Keys(l), (std::vector<int32_t>{3000, 100, 5000}));
    EXPECT_EQ(l.min_key, 100);
    EXPECT_EQ(l.max_key, 5000);
    l.SortDescending();
    EXPECT_EQ(Keys(l), (std::vector<int32_t>{5000, 3000, 100}));
    l.SortAscending();
    EXPECT_EQ(Keys(l), (std::vector<int32_t>{100, 3000, 5000}));
}

TEST(VisObjectList, KeysInsideOneBucketKeepTheirOrder) {
    VisObjectList l;
    Keyed a(10), b(20), c(14), d(12);
    for (Keyed* k : {&a, &b, &c, &d}) l.Add(k);
    EXPECT_EQ(Keys(l), (std::vector<int32_t>{12, 14, 20, 10}));
    l.SortDescending();
    EXPECT_EQ(Keys(l), (std::vector<int32_t>{20, 12, 14, 10}));
}

TEST(VisObjectList, SortsManyKeysAndKeepsBoundsAcrossClear) {
    VisObjectList l;
    std::vector<Keyed> objects;
    objects.reserve(50);
    for (int i = 0; i < 50; ++i) objects.emplace_back((i * 7919) % 50 * 10000);
    for (Keyed& k : objects) l.Add(&k);
    l.SortDescending();
    std::vector<int32_t> k = Keys(l);
    ASSERT_EQ(k.size(), 50u);
    for (size_t i = 1; i < k.size(); ++i) EXPECT_GE(k[i - 1], k[i]);
    l.Clear();
    EXPECT_EQ(l.count, 0u);
    Keyed seven(7);
    l.Add(&seven);
    EXPECT_EQ(l.min_key, 0);
    EXPECT_EQ(l.max_key, 490000);
    // Keys at the 32-bit limits do not overflow the midpoint.
    VisObjectList wide;
    Keyed hi(INT32_MAX), lo(INT32_MIN), mid(0);
    wide.Add(&mid);
    wide.Add(&lo);
    wide.Add(&hi);
    wide.SortDescending();
    EXPECT_EQ(Keys(wide), (std::vector<int32_t>{INT32_MAX, 0, INT32_MIN}));
}

// The list partition written out node by node: each segment is split at
// its midpoint by passing over the nodes that already stand in front and
// moving every later run of such nodes up behind them, then the front part
// and the back part are split again, until the range above the midpoint is
// narrower than the bucket width. A list of its own, so nothing of the
// list under test is shared.
struct RefNode {
    int32_t key;
    const RenderObject* object;
    RefNode* next;
};

// Far first when `descending` (width 1024), else near first (width 512).
// `anchor` is the link the segment hangs from.
void RefPartition(int64_t lo, int64_t hi, RefNode** anchor, bool descending) {
    const int64_t width = descending ? 1024 : 512;
    for (;;) {
        const int64_t mid = (lo + hi) >> 1;
        auto front = [&](int32_t key) { return descending ? key > mid : key < mid; };
        auto inRange = [&](int32_t key) { return descending ? key >= lo : key <= hi; };
        int high = 0, low = 0;
        RefNode** r = anchor;   // the link after the insertion point
        while (*r && front((*r)->key)) {
            ++high;
            r = &(*r)->next;
        }
        RefNode** at = r;
        while (*at && inRange((*at)->key)) {
            if (!front((*at)->key)) {
                ++low;
                at = &(*at)->next;
                continue;
            }
            RefNode* first = *at;
            RefNode* last = first;
            ++high;
            while (last->next && front(last->next->key)) {
                last = last->next;
                ++high;
            }
            *at = last->next;
            last->next = *r;
            *r = first;
            r = &last->next;
        }
        if (hi - mid < width) return;
        if (high > 1) {
            if (descending)
                RefPartition(mid, hi, anchor, descending);
            else
                RefPartition(lo, mid, anchor, descending);
        }
        if (low <= 1) return;
        if (descending)
            hi = mid;
        else
            lo = mid;
        anchor = r;
    }
}

std::vector<const RenderObject*> RefSort(const VisObjectList& l, bool descending) {
    std::vector<RefNode> nodes;
    for (VisObjectNode* n = l.head; n; n = n->next) nodes.push_back(RefNode{n->object->depthKey, n->object, nullptr});
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    RefNode* head = nodes.empty() ? nullptr : &nodes[0];
    if (nodes.size() > 1) RefPartition(l.min_key, l.max_key, &head, descending);
    std::vector<const RenderObject*> out;
    for (RefNode* n = head; n; n = n->next) out.push_back(n->object);
    return out;
}

// Sorts the list and checks its order against the reference partition's, and
// its length against its count.
void ExpectSortedAsReference(VisObjectList& l, bool descending) {
    const std::vector<const RenderObject*> expected = RefSort(l, descending);
    if (descending)
        l.SortDescending();
    else
        l.SortAscending();
    std::vector<const RenderObject*> got;
    for (VisObjectNode* n = l.head; n; n = n->next) got.push_back(n->object);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.size(), l.count);
}

TEST(VisObjectList, WorkedOrdersOfBothSorts) {
    struct Case {
        std::vector<int32_t> added;
        bool descending;
        std::vector<int32_t> sorted;
    };
    const Case cases[] = {
        {{5000, 100, 3000}, true, {5000, 3000, 100}},
        {{10, 20, 14, 12}, true, {20, 12, 14, 10}},
        // 0..1023 splits at 511 (1023 - 511 is not below 512), then 0..511
        // splits at 255 and stops.
        {{0, 1023, 300}, false, {0, 300, 1023}},
        // 0..1022 splits at 511 and stops: 0 and 300 keep their list order.
        {{0, 1022, 300}, false, {300, 0, 1022}},
        // 0..1600 splits at 800 and stops: the run of far keys moves up
        // whole, in its order.
        {{1100, 1600, 1200, 0, 600}, true, {1200, 1600, 1100, 600, 0}},
        // 100..3900 splits at 2000, then 2000..3900 at 2950 and stops, and
        // 100..2000 at 1050 and stops.
        {{2500, 100, 3900, 1500, 3100, 900}, true, {3100, 3900, 2500, 1500, 900, 100}},
    };
    for (const Case& c : cases) {
        std::vector<Keyed> objects(c.added.begin(), c.added.end());
        VisObjectList l;
        for (Keyed& o : objects) l.Add(&o);
        if (c.descending)
            l.SortDescending();
        else
            l.SortAscending();
        EXPECT_EQ(Keys(l), c.sorted) << (c.descending ? "descending " : "ascending ") << c.added.size();
    }
}

TEST(VisObjectList, SortsAsTheListPartitionDoes) {
    // Spread keys, keys crowded inside and across buckets at several depths,
    // repeated keys and keys on the midpoints.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const std::vector<std::vector<int32_t>> lists = [&] {
        std::vector<std::vector<int32_t>> out;
        out.push_back({});
        for (int i = 0; i < 150; ++i) out.back().push_back(static_cast<int32_t>(next() % 800000));
        out.push_back({});
        for (int i = 0; i < 120; ++i) out.back().push_back(static_cast<int32_t>(next() % 6) * 700 + static_cast<int32_t>(next() % 40));
        out.push_back({});
        for (int i = 0; i < 100; ++i) out.back().push_back(static_cast<int32_t>(next() % 3) * 262144 + static_cast<int32_t>(next() % 3000));
        out.push_back({0, 400000, 200000, 200000, 100000, 300000, 200000, 0, 400000, 99999, 100001});
        out.push_back({});
        for (int i = 0; i < 80; ++i) out.back().push_back(static_cast<int32_t>(next()));
        return out;
    }();
    for (bool descending : {true, false}) {
        for (const std::vector<int32_t>& keys : lists) {
            SCOPED_TRACE(::testing::Message() << (descending ? "descending, " : "ascending, ") << keys.size() << " keys");
            std::vector<Keyed> objects;
            objects.reserve(keys.size());
            for (int32_t k : keys) objects.emplace_back(k);
            VisObjectList l;
            for (Keyed& o : objects) l.Add(&o);
            ExpectSortedAsReference(l, descending);
        }
    }
}

TEST(VisObjectList, RemoveReportsWhetherTheObjectWasThere) {
    VisObjectList l;
    Keyed a(1), b(2), other(3);
    l.Add(&a);
    l.Add(&b);
    EXPECT_EQ(l.Remove(&other), 1);
    EXPECT_EQ(l.count, 2u);
    EXPECT_EQ(l.Remove(&a), 0);
    EXPECT_EQ(l.count, 1u);
    EXPECT_EQ(Keys(l), (std::vector<int32_t>{2}));
}

// The sort takes the list as it stands whatever came before it in the frame:
// removals, an earlier sort, more adds after it, and lists refilled after a
// clear, shorter or longer than before (the nodes come in blocks of 256 kept
// from frame to frame).
TEST(VisObjectList, SortsTheListAsItStandsAfterRemovesAndEarlierSorts) {
    struct Case {
        const char* what;
        const char* steps;  // aN: add N more, rI: remove the I-th added, s: sort, c: clear
    };
    const Case cases[] = {
        {"adds only", "a40"},
        {"a removal, then more adds", "a20 r7 a15"},
        {"the head removed", "a12 r11"},
        {"sorted once, more added", "a30 s a25"},
        {"refilled longer than before", "a10 s c a150"},
        {"refilled shorter than before", "a150 s c a9"},
        {"a removal before a clear", "a30 r0 c a70"},
        {"past the first block of nodes", "a300"},
        {"refilled past the blocks of an earlier frame", "a300 s c a520"},
        {"refilled within them, sorted, more added", "a520 c a100 s a200"},
    };
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (bool descending : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (descending ? ", descending" : ", ascending"));
            // Room for every case's adds: the list holds their addresses.
            std::vector<Keyed> objects;
            objects.reserve(1200);
            VisObjectList l;
            for (const char* p = c.steps; *p;) {
                const char op = *p++;
                char* end = nullptr;
                const int n = static_cast<int>(std::strtol(p, &end, 10));
                p = end;
                if (op == 'a') {
                    for (int i = 0; i < n; ++i) {
                        objects.emplace_back(static_cast<int32_t>(next() % 5) * 9000 + static_cast<int32_t>(next() % 1500));
                        l.Add(&objects.back());
                    }
                } else if (op == 'r') {
                    ASSERT_EQ(l.Remove(&objects[static_cast<size_t>(n)]), 0);
                } else if (op == 's') {
                    l.SortDescending();
                } else if (op == 'c') {
                    l.Clear();
                }
                while (*p == ' ') ++p;
            }
            ExpectSortedAsReference(l, descending);
        }
    }
}

TEST(VisObjectListDeathTest, NullObjectsAndBaseDrawsEndTheProgram) {
    VisObjectList l;
    EXPECT_EXIT(l.Add(nullptr), ::testing::ExitedWithCode(255),
                "RENDERER ASSERTION FAILED: object != NULL\n   Line: [0-9]+\n   File: engine/render/camera\\.cpp\n");
    RenderObject base;
    EXPECT_EXIT(base.DrawFrontToBack(nullptr), ::testing::ExitedWithCode(255),
                "RENDERER ERROR: \"Can't call DrawFrontToBack\\(\\) on basic RenderObject\"\n   Line: [0-9]+\n   File: engine/render/camera\\.cpp\n");
}

CameraBlock Block320() {
    CameraBlock b = SmallCameraBlock(nullptr, 320, 240, 8);
    b.far_clip = 400000;
    b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
    return b;
}

TEST(RenderCamera, SetUpFromTheBlockWithItsConeAndClipFigures) {
    RenderCamera c(Block320());
    EXPECT_EQ(c.buffer_width, 320);
    EXPECT_EQ(c.window_height, 240);
    EXPECT_NEAR(c.cone_cosine, std::cos(std::atan(200.0 / 256.0)), 1e-9);
    EXPECT_EQ(c.near_clip_625, 40);
    EXPECT_EQ(c.far_clip_625, 250000);
}

TEST(RendPubCamera, SettersKeepTheConeAndTheViewInStep) {
    const CameraBlock block = Block320();
    RenderCamera* c = RendPub_CreateCamera(&block);
    // The centre moved to a window corner: the cone reaches the diagonal.
    RendPub_SetCameraCentre(c, 0, 0);
    EXPECT_NEAR(c->cone_cosine, std::cos(std::atan(400.0 / 256.0)), 1e-9);
    EXPECT_EQ(RendPub_GetCameraCentre(c).z, 0);
    RendPub_SetCameraFocalShift(c, 9);
    EXPECT_NEAR(c->cone_cosine, std::cos(std::atan(400.0 / 512.0)), 1e-9);
    RendPub_SetCameraWindow(c, 0, 0, 159, 119);
    EXPECT_EQ(c->window_width, 160);
    EXPECT_NEAR(c->cone_cosine, std::cos(std::atan(200.0 / 512.0)), 1e-9);

    RendPub_SetCameraPosition(c, 10, 20, 30);
    RendPub_OffsetCamera(c, 1, 2, 3);
    EXPECT_EQ(render_view.viewer.y, 22);
    EXPECT_EQ(RendPub_GetCameraPosition(c).z, 33);
    // A quarter turn about z: the camera turns in 20.12, the view in 16.16.
    RendPub_SetCameraOrientation(c, 0x4000, 0, 0);
    EXPECT_EQ(std::abs(RendPub_GetCameraMatrix(c).row[0].y), 4096);
    EXPECT_EQ(std::abs(render_view.matrix.row[0].y), 65536);
    // The matrix setter leaves the view alone.
    FixMatrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    RendPub_SetCameraMatrix(c, m);
    EXPECT_EQ(RendPub_GetCameraMatrix(c).row[0].x, 4096);
    EXPECT_EQ(std::abs(render_view.matrix.row[0].y), 65536);

    RendPub_SetCameraBuffer(c, 640, 480, nullptr);
    EXPECT_EQ(c->row_pitch, 640);
    RendPub_SetCameraClock(c, 1000);
    RendPub_AdvanceCameraClock(c, 25);
    EXPECT_EQ(RendPub_GetCameraClock(c), 1025);
    EXPECT_EQ(RendPub_GetCameraStep(c), 25);
    RendPub_SetCameraFarClip(c, 250000);
    EXPECT_EQ(RendPub_GetCameraFarClip(c), 250000);
    RendPub_SetCameraTextures(c, 0);
    EXPECT_EQ(RendPub_GetCameraTextures(c), 0);
    RendPub_DestroyCamera(c);
    RendPub_DestroyCamera(nullptr);
}

TEST(RenderCamera, ProjectsThroughTheViewAxis) {
    RenderCamera c(Block320());
    c.position = FixVector{1000, 2000, 300};
    // Straight ahead (+y is the view axis of the identity matrix).
    ProjectedPoint p = c.Project(FixVector{1000, 2000 + 512, 300});
    EXPECT_EQ(p.x, 160 * 256);
    EXPECT_EQ(p.y, 120 * 256);
    EXPECT_EQ(p.depth, 512);
    // 256 right and 256 up at depth 512: half the focal length off centre.
    p = c.Project(FixVector{1000 + 256, 2000 + 512, 300 + 256});
    EXPECT_EQ(p.x, (160 + 128) * 256);
    EXPECT_EQ(p.y, (120 - 128) * 256);
    ProjectedPoint q;
    RendPub_ProjectPoint(&c, 1000, 2000, 300, &q);
    EXPECT_EQ(q.x, 160 * 256);
    EXPECT_EQ(q.depth, 64);
    const ProjectedPoint s = c.ToCameraSpace(FixVector{1000 + 400, 2000 + 800, 300 - 40});
    EXPECT_EQ(s.x, 400);
    EXPECT_EQ(s.y, 40);
    EXPECT_EQ(s.depth, 800);
}

// Test systems: each logs its phases; the "objects" one adds keyed objects.
std::vector<std::string> g_log;
std::vector<int32_t> g_drawn;
std::vector<Keyed> g_objects;
int g_abortPasses = 0;   // pre-render passes of "terrain" that abort
TRSHeap::Handle g_block = nullptr;

void SkyPre(RenderCamera*) { g_log.push_back("sky pre"); }
void SkyPost(RenderCamera*) { g_log.push_back("sky post"); }
void ObjectsPre(RenderCamera* c) {
    g_log.push_back("objects pre");
    for (Keyed& k : g_objects) c->list1.Add(&k);
}
void ObjectsPost(RenderCamera*) { g_log.push_back("objects post"); }
void TerrainPre(RenderCamera* c) {
    g_log.push_back("terrain pre");
    if (g_abortPasses > 0) {
        --g_abortPasses;
        c->abort = 1;
    }
}
void TerrainPost(RenderCamera* c) { g_log.push_back(c->abort ? "terrain post (abort)" : "terrain post"); }

class CameraFrame : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_drawn.clear();
        g_objects.clear();
        g_abortPasses = 0;
        saved_ = render_system.heap;
        render_system.heap = &heap_;
        camera_.AddCallbacks(TerrainPre, TerrainPost);
        camera_.AddCallbacks(ObjectsPre, ObjectsPost);
        camera_.AddCallbacks(SkyPre, SkyPost);
        for (int32_t key : {300, 90000, 5000}) g_objects.emplace_back(key, &g_drawn);
    }
    void TearDown() override { render_system.heap = saved_; }

    TRSHeap heap_{8, 400};
    TRSHeap* saved_ = nullptr;
    RenderCamera camera_{Block320()};
};

TEST_F(CameraFrame, RunsPreRenderNewestFirstDrawsFarFirstThenPostRender) {
    TRSHeap::Handle a = heap_.Alloc(50);
    heap_.Alloc(50);
    heap_.Free(a);
    camera_.Render();
    EXPECT_EQ(g_log, (std::vector<std::string>{"sky pre", "objects pre", "terrain pre", "sky post", "objects post",
                                               "terrain post"}));
    EXPECT_EQ(g_drawn, (std::vector<int32_t>{90000, 5000, 300}));
    EXPECT_EQ(camera_.list1.count, 0u);
    EXPECT_EQ(heap_.lock_count, 0);
    EXPECT_EQ(heap_.compactions, 1);
    EXPECT_EQ(heap_.dirty, 0);
}

TEST_F(CameraFrame, AnAbortThrowsTheListsAwayCompactsAndRetriesOnce) {
    g_abortPasses = 1;
    camera_.Render();
    EXPECT_EQ(g_log, (std::vector<std::string>{"sky pre", "objects pre", "terrain pre", "sky post", "objects post",
                                               "terrain post", "sky pre", "objects pre", "terrain pre", "sky post",
                                               "objects post", "terrain post"}));
    // The first pass's objects were dropped; the retry's are drawn once.
    EXPECT_EQ(g_drawn, (std::vector<int32_t>{90000, 5000, 300}));
    EXPECT_EQ(camera_.abort, 0);
}

TEST_F(CameraFrame, ASecondAbortIsIgnoredAndTheFrameDrawn) {
    g_abortPasses = 2;
    camera_.Render();
    EXPECT_EQ(g_drawn, (std::vector<int32_t>{90000, 5000, 300}));
    EXPECT_EQ(camera_.abort, 0);
    EXPECT_EQ(g_abortPasses, 0);
}

// A system that needs texture-heap room: while the frame holds the heap
// locked nothing is compacted, so a heap full of freed blocks refuses it;
// the retry after the abort's compaction succeeds.
void NeedsRoomPre(RenderCamera* c) {
    g_block = render_system.heap->Alloc(300);
    if (!g_block) c->abort = 1;
    g_log.push_back(g_block ? "got room" : "no room");
}

TEST_F(CameraFrame, TinyHeapAbortRetriesAfterCompaction) {
    RenderCamera c(Block320());
    c.AddCallbacks(NeedsRoomPre, nullptr);
    TRSHeap::Handle old = heap_.Alloc(300);
    ASSERT_NE(old, nullptr);
    heap_.Free(old);
    g_log.clear();
    c.Render();
    EXPECT_EQ(g_log, (std::vector<std::string>{"no room", "got room"}));
    EXPECT_NE(heap_.Data(g_block), nullptr);
    EXPECT_EQ(heap_.live_count, 1);
    EXPECT_EQ(heap_.lock_count, 0);
}

TEST_F(CameraFrame, ACameraWithoutCallbacksStillCompacts) {
    RenderCamera bare(Block320());
    heap_.Free(heap_.Alloc(10));
    bare.Render();
    EXPECT_EQ(heap_.compactions, 1);
}

}  // namespace
