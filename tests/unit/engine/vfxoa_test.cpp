// Shared appearances and object references on a small engine tree: one shared
// record per ID, lazy loading gated by free memory, purges by age, pinning,
// attached children, level choice, and objects drawn by a camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/vfxoa.h"
#include "engine/render/camera.h"
#include "engine/render/rendersys.h"
#include "engine/rendpub.h"
#include "host/host.h"
#include "tests/support/enginetree.h"
#include "tests/support/modelfix.h"

namespace {

// A square wall facing a camera that looks along +y.
ModelBuilder Wall(uint8_t colour, int32_t half) {
    ModelBuilder b;
    // The corners lie in the plane y = 0, half to each side of the origin, so Wall(40, 200) is a
    // 400 by 400 square.
    b.Face({{-half, 0, half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half}}, Flat(colour));
    return b;
}

// Fixture with three walls of different size and colour. The colours 40, 50 and 60 are how the
// tests tell, from the pixels alone, which object was drawn. Records, level settings and the
// memory count are global, so both SetUp and TearDown put them into a known state.
class ObjectSystem : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 64;

    explicit ObjectSystem(const std::string& extraIni = "") : tree(extraIni) {}

    void SetUp() override {
        // Records another test left behind would be purged in the first
        // frame, giving their memory back under the tests' feet.
        while (VFXOA::records) VFXOA::Delete(VFXOA::records);
        host::MemoryReset();
        tree.AddAppearance("NEAR0000", Wall(40, 200));
        tree.AddAppearance("FAR00000", Wall(50, 6000));
        tree.AddAppearance("SMALL000", Wall(60, 50));
        tree.Start();
        // Tests count ages from this frame: an appearance loaded without another SetFrameNumber
        // gets last_used 100.
        render_system.SetFrameNumber(100);
        pixels.assign(kSize * kSize, 0);
        // The camera draws straight into this buffer, so pixels must not be resized once the block
        // is filled in. Render therefore clears it in place.
        CameraBlock b = SmallCameraBlock(pixels.data(), kSize, kSize, 6);
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera = RendPub_CreateCamera(&b);
        RendPub_CameraAddObjects(camera);
    }

    void TearDown() override {
        // Objects go before records, because a record still has references while its objects live.
        // The loop calls RendPub_DestroyObject and not Destroy, which would erase from the vector
        // being walked. Pinned records survive their last object and are left for the loop below.
        for (VFX_OA_Ref* h : made) RendPub_DestroyObject(h);
        while (VFXOA::records) VFXOA::Delete(VFXOA::records);
        RendPub_DestroyCamera(camera);
        // The level test changes these statics; at 0 and 1 the next test again gets level digit 0.
        VFXOA::level_floor = 0;
        VFXOA::lod_count = 1;
        host::MemoryReset();
    }

    // Remembers the object in made, so a test may leave it behind and TearDown destroys it.
    VFX_OA_Ref* Load(const char* id, int32_t x, int32_t y, int32_t z) {
        VFX_OA_Ref* h = RendPub_LoadObject(id, x, y, z, 0, 0, 0);
        made.push_back(h);
        return h;
    }
    // Tests that destroy an object early must come through here: a pointer left in made would be
    // destroyed a second time in TearDown.
    void Destroy(VFX_OA_Ref* h) {
        std::erase(made, h);
        RendPub_DestroyObject(h);
    }

    // Clears the picture first, so that Count and At see what this frame drew. Otherwise a wall
    // hidden since the last frame would still be counted.
    void Render() {
        std::fill(pixels.begin(), pixels.end(), 0);
        RendPub_RenderCamera(camera);
    }
    int32_t Count(uint8_t colour) const {
        int32_t n = 0;
        for (uint8_t p : pixels) n += p == colour;
        return n;
    }
    // Rows follow one another, so At(2, 2) reads index 130. There is no range check; x and y must
    // be 0 to 63.
    uint8_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * kSize + x]; }

    EngineTree tree;
    std::vector<uint8_t> pixels;
    RenderCamera* camera = nullptr;
    std::vector<VFX_OA_Ref*> made;
};

TEST_F(ObjectSystem, ObjectsOfOneIdShareOneRecordUntilTheLastGoes) {
    // The counts are compared as differences from here, so the test does not depend on their
    // starting at zero.
    const int32_t records = VFXOA::record_count;
    const int32_t references = VFXOA::reference_count;
    // The level digit goes into a copy: a literal is never written.
    VFX_OA_Ref* a = Load("NEAR000X", 0, 1000, 0);
    // The IDs differ in the eighth character, the place of the level digit. With one level both
    // become NEAR0000 and so meet in one record.
    VFX_OA_Ref* b = Load("NEAR0000", 0, 2000, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->oa, b->oa);
    // The length is given because the name is compared as exactly eight characters, with no
    // reliance on a terminator.
    EXPECT_EQ(std::string(a->oa->appearance->name, 8), "NEAR0000");
    EXPECT_EQ(a->oa->appearance->refcount, 2);
    EXPECT_EQ(VFXOA::record_count, records + 1);
    EXPECT_EQ(VFXOA::reference_count, references + 2);
    EXPECT_EQ(a->flags, VFX_OA_Ref::kVisible | VFX_OA_Ref::kCastsShadow);
    EXPECT_EQ(RendPub_GetObjectRadius(a), Wall(40, 200).Radius());
    // The header is read at creation; the data waits for a draw.
    EXPECT_EQ(RendPub_IsObjectLoaded(a), 0);

    Destroy(a);
    // One reference is left, so the record must still be found; destroying b takes the count to
    // zero and removes it.
    EXPECT_EQ(VFXOA::Find("NEAR0000"), b->oa);
    Destroy(b);
    EXPECT_EQ(VFXOA::Find("NEAR0000"), nullptr);
    EXPECT_EQ(VFXOA::record_count, records);
    EXPECT_EQ(VFXOA::reference_count, references);

    // Pinned, the record outlives its last object with its data.
    VFX_OA_Ref* c = Load("NEAR0000", 0, 1000, 0);
    RendPub_PinObject(c, 1);
    RendPub_PreloadObject(c);
    EXPECT_EQ(RendPub_IsObjectPinned(c), 1);
    // Kept before Destroy, since c may not be read afterwards. Comparing pointers below shows that
    // the old record survived and was not merely created anew.
    VFX_OA* record = c->oa;
    Destroy(c);
    ASSERT_EQ(VFXOA::Find("NEAR0000"), record);
    EXPECT_TRUE(record->appearance->IsLoaded());
}

TEST_F(ObjectSystem, UnloadingOneObjectDropsTheSharedDataUntilTheNextDraw) {
    VFX_OA_Ref* a = Load("NEAR0000", 0, 1000, 0);
    VFX_OA_Ref* b = Load("NEAR0000", 0, 1000, 0);
    // With b hidden, a is the one that gets drawn. That b then reports loaded data shows that the
    // data belongs to the shared record.
    RendPub_SetObjectVisible(b, 0);
    Render();
    EXPECT_EQ(RendPub_IsObjectLoaded(b), 1);
    RendPub_UnloadObject(a);
    EXPECT_EQ(RendPub_IsObjectLoaded(b), 0);
    Render();
    EXPECT_EQ(RendPub_IsObjectLoaded(b), 1);
    // A pinned appearance stays.
    RendPub_PinObject(a, 1);
    RendPub_UnloadObject(a);
    EXPECT_EQ(RendPub_IsObjectLoaded(b), 1);
}

TEST_F(ObjectSystem, LoadingWaitsForFreeMemoryAboveTheFileSize) {
    VFX_OA_Ref* a = Load("NEAR0000", 0, 1000, 0);
    // Built from the same wall as in SetUp, so this is the size of the file that Load will want to
    // read.
    const int64_t fileSize = static_cast<int64_t>(Wall(40, 200).SplyFile().size());
    // Free memory equal to the file size is not enough.
    host::MemoryCharge(static_cast<int64_t>(host::MemoryFree()) - fileSize);
    ASSERT_EQ(host::MemoryFree(), static_cast<uint32_t>(fileSize));
    // Load returns 1 when it refuses for lack of memory and 0 when the data is there.
    EXPECT_EQ(a->oa->Load(), 1);
    EXPECT_EQ(RendPub_IsObjectLoaded(a), 0);
    // The frame is drawn without it after the retry.
    Render();
    EXPECT_EQ(Count(40), 0);
    EXPECT_EQ(RendPub_IsObjectLoaded(a), 0);
    // Gives back a single byte. Free memory is now the file size plus one, the smallest amount
    // that lets the load through.
    host::MemoryCharge(-1);
    EXPECT_EQ(a->oa->Load(), 0);
    EXPECT_EQ(a->oa->last_used, 100);
    host::MemoryReset();
    Render();
    EXPECT_GT(Count(40), 0);
}

TEST_F(ObjectSystem, PurgeDeletesOldUnusedRecordsAndUnloadsOldUsedOnes) {
    struct Case {
        const char* what;
        // Frames between the load at frame 1000 and the purge.
        int32_t drawn_ago;
        bool referenced;
        bool pinned;
        bool record_left;
        // Checked only when the record is left.
        bool loaded;
    };
    const Case cases[] = {
        {"drawn 4 frames ago", 4, false, false, true, true},
        {"drawn 5 frames ago, no objects", 5, false, false, false, false},
        {"drawn 5 frames ago, objects left", 5, true, false, true, false},
        {"drawn 50 frames ago, pinned", 50, false, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        render_system.SetFrameNumber(1000);
        // A record without objects is one that only a preload or pin made.
        VFX_OA* record = VFXOA::FindOrCreate("SMALL000");
        if (k.referenced) Load("SMALL000", 0, 1000, 0);
        // Loading stamps the record with frame 1000. Purging at 1004 gives an age of 4, below the
        // limit of 5, and the data stays; at 1005 the age reaches the limit.
        record->Load();
        if (k.pinned) record->flags |= VFX_OA::kPinned;
        render_system.SetFrameNumber(1000 + static_cast<uint32_t>(k.drawn_ago));
        VFXOA::Purge(5);
        VFX_OA* left = VFXOA::Find("SMALL000");
        EXPECT_EQ(left != nullptr, k.record_left);
        if (left) {
            EXPECT_EQ(left, record);
            EXPECT_EQ(left->appearance->IsLoaded() != 0, k.loaded);
        }
        // Walks a copy, because Destroy erases from made and would invalidate the iteration.
        for (VFX_OA_Ref* r : std::vector<VFX_OA_Ref*>(made)) Destroy(r);
        while (VFXOA::records) VFXOA::Delete(VFXOA::records);
    }
    // A record never drawn counts as old enough for any age.
    VFX_OA* fresh = VFXOA::FindOrCreate("SMALL000");
    EXPECT_EQ(fresh->last_used, -1);
    // The frame is 1050 after the last case, so plain subtraction from -1 would give an age of
    // only 1051. The record goes all the same, which shows that -1 is treated apart.
    VFXOA::Purge(1000000);
    EXPECT_EQ(VFXOA::Find("SMALL000"), nullptr);
}

TEST_F(ObjectSystem, LowMemoryAfterAFramePurgesByAge) {
    VFX_OA_Ref* h = Load("SMALL000", 0, 1000, 0);
    Render();
    ASSERT_EQ(RendPub_IsObjectLoaded(h), 1);
    // Hidden, the object is no longer drawn, so the frames below do not renew its last use at
    // frame 100.
    RendPub_SetObjectVisible(h, 0);
    // Below 200000 free bytes appearances of 5 frames are dropped.
    host::MemoryCharge(static_cast<int64_t>(host::MemoryFree()) - 150000);
    // An age of 4 keeps the data even though memory is low; frame 105 makes it 5.
    render_system.SetFrameNumber(104);
    Render();
    EXPECT_EQ(RendPub_IsObjectLoaded(h), 1);
    render_system.SetFrameNumber(105);
    Render();
    EXPECT_EQ(RendPub_IsObjectLoaded(h), 0);
    // Only the data was dropped. The object still refers to the record, which has to stay.
    EXPECT_NE(VFXOA::Find("SMALL000"), nullptr);
}

TEST_F(ObjectSystem, PinningLeavesAnAppearanceInUseAlone) {
    VFX_OA_Ref* h = Load("SMALL000", 0, 1000, 0);
    // The flag is set by hand. While it is set, neither pinning call may change the appearance,
    // whether it is reached through its object or through the sweep over all of them.
    h->oa->flags |= VFX_OA::kInUse;
    RendPub_PinObject(h, 1);
    RendPub_PinUnusedAppearances(1);
    EXPECT_EQ(RendPub_IsObjectPinned(h), 0);
    h->oa->flags &= static_cast<uint8_t>(~VFX_OA::kInUse);
    // Bit 0 decides here too: 3 has it set and pins, while the 2 passed below has it clear and
    // unpins.
    RendPub_PinUnusedAppearances(3);
    EXPECT_EQ(RendPub_IsObjectPinned(h), 1);
    RendPub_PinObject(h, 2);   // bit 0 only
    EXPECT_EQ(RendPub_IsObjectPinned(h), 0);
}

TEST_F(ObjectSystem, AttachAndDetach) {
    VFX_OA_Ref* parent = Load("NEAR0000", 0, 1000, 0);
    VFX_OA_Ref* child = Load("SMALL000", 0, 900, 0);
    VFX_OA_Ref* other = Load("SMALL000", 0, 900, 0);
    EXPECT_EQ(RendPub_AttachObject(parent, child), 0);
    // Masking with both flags checks two things at once: kAttached is set and kCastsShadow is
    // cleared.
    EXPECT_EQ(child->flags & (VFX_OA_Ref::kAttached | VFX_OA_Ref::kCastsShadow), VFX_OA_Ref::kAttached);
    EXPECT_EQ(parent->child_count, 1);
    // Attach and detach return 0 when done and 1 when refused. A refused call leaves the lists as
    // they were, which the parent's count confirms below.
    EXPECT_EQ(RendPub_AttachObject(other, child), 1) << "already attached";
    EXPECT_EQ(RendPub_AttachObject(child, other), 1) << "the parent is a child";
    EXPECT_EQ(RendPub_DetachObject(other, child), 1) << "not its child";
    EXPECT_EQ(parent->child_count, 1);
    EXPECT_EQ(RendPub_DetachObject(parent, child), 0);
    // Detaching does not give the shadow flag back; a caller that wants the shadow has to set it
    // again.
    EXPECT_EQ(child->flags & (VFX_OA_Ref::kAttached | VFX_OA_Ref::kCastsShadow), 0);
    EXPECT_EQ(parent->child_count, 0);
    EXPECT_EQ(RendPub_DetachObject(parent, child), 1);
    // A child destroyed while attached leaves its parent's list.
    ASSERT_EQ(RendPub_AttachObject(parent, other), 0);
    Destroy(other);
    EXPECT_EQ(parent->child_count, 0);
    // Nothing is compared here. The frame walks the parent after its child is gone, which a stale
    // pointer in the child list would upset.
    Render();
}

TEST_F(ObjectSystem, ACameraDrawsObjectsNearOverFar) {
    // The far wall covers the whole view, the near one its middle. Objects
    // sort by their nearest possible depth (centre depth less radius).
    Load("FAR00000", 0, 10000, 0);
    // With radii reaching to the corners, about 283 and 8485, the nearest depths are 717 for this
    // wall and 1515 for the far one, so the order holds despite the far wall's size.
    VFX_OA_Ref* near = Load("NEAR0000", 0, 1000, 0);
    Render();
    EXPECT_EQ(At(32, 32), 40);
    EXPECT_EQ(At(2, 2), 50);
    EXPECT_GT(Count(40), 100);
    // Hidden, the near wall leaves the far one whole.
    RendPub_SetObjectVisible(near, 0);
    Render();
    EXPECT_EQ(Count(40), 0);
    EXPECT_EQ(At(32, 32), 50);
    // Behind the camera nothing shows, though its appearance is loaded.
    RendPub_SetObjectVisible(near, 1);
    RendPub_SetObjectPosition(near, 0, -1000, 0);
    Render();
    EXPECT_EQ(Count(40), 0);
    EXPECT_EQ(RendPub_IsObjectLoaded(near), 1);
}

TEST_F(ObjectSystem, ChildrenAreDrawnWithTheirParentWhenVisible) {
    VFX_OA_Ref* parent = Load("FAR00000", 0, 10000, 0);
    // Nearer than its parent and much smaller, so it shows in the middle while the parent's colour
    // stays at the edge.
    VFX_OA_Ref* child = Load("SMALL000", 0, 1000, 0);
    ASSERT_EQ(RendPub_AttachObject(parent, child), 0);
    Render();
    EXPECT_EQ(At(32, 32), 60);
    EXPECT_EQ(At(2, 2), 50);
    RendPub_SetObjectVisible(child, 0);
    Render();
    EXPECT_EQ(Count(60), 0);
    // A child is never drawn by itself.
    RendPub_SetObjectVisible(child, 1);
    RendPub_SetObjectVisible(parent, 0);
    Render();
    EXPECT_EQ(Count(60), 0);
}

TEST_F(ObjectSystem, ConeTest) {
    struct Case {
        const char* what;
        FixVector at;
        uint32_t radius;
        bool visible;
    };
    // The radius widens the cone sideways but does not help beyond the far clip, where the centre
    // decides. A point straight behind passes, so a true result does not mean that something will
    // be seen.
    const Case cases[] = {
        {"at the camera", {0, 0, 0}, 0, true},
        {"ahead", {0, 5000, 0}, 0, true},
        {"just beyond the far clip", {0, 1000001, 0}, 500000, false},
        {"straight behind", {0, -5000, 0}, 0, true},
        {"far off to the side", {5000, 100, 0}, 10, false},
        {"off to the side, its sphere reaching in", {5000, 100, 0}, 5000, true},
    };
    for (const Case& k : cases) EXPECT_EQ(VFXOA::InCone(*camera, k.at, k.radius), k.visible) << k.what;
}

TEST_F(ObjectSystem, LevelFollowsDepthAndFloor) {
    tree.AddAppearance("LEVEL000", Wall(40, 100));
    tree.AddAppearance("LEVEL001", Wall(41, 100));
    VFXOA::lod_count = 2;
    // The boundary belongs to the coarser level: 999 gives digit 0 and 1000 gives digit 1. A level
    // floor of 1 forces digit 1 even at depth 500.
    VFXOA::lod_depths[0] = 1000;
    // Made directly, so that the test can set the camera depth itself. It is not in made and must
    // be deleted below.
    auto* r = new VFX_OA_Ref;
    r->Init("LEVEL00X", FixVector{0, 0, 0}, kFixIdentity, 2);
    EXPECT_EQ(r->oa->appearance->name[7], '1');
    struct Case {
        int32_t depth, floor;
        char digit;
    };
    // The last case repeats the first, to show that the level also comes back down once the floor
    // is lifted.
    for (const Case& k : {Case{500, 0, '0'}, Case{999, 0, '0'}, Case{1000, 0, '1'}, Case{500, 1, '1'},
                          Case{500, 0, '0'}}) {
        VFXOA::level_floor = k.floor;
        r->camera_position.y = k.depth;
        r->UpdateLevel();
        EXPECT_EQ(r->oa->appearance->name[7], k.digit) << k.depth << " floor " << k.floor;
    }
    // A level change moves the one reference from record to record, so the counts add up to 1.
    // Both lookups are dereferenced: the record left behind must still exist, with no references.
    EXPECT_EQ(VFXOA::Find("LEVEL000")->appearance->refcount + VFXOA::Find("LEVEL001")->appearance->refcount, 1);
    delete r;
}

TEST_F(ObjectSystem, ShadowSettings) {
    VFX_OA_Ref* h = Load("SMALL000", 0, 1000, 0);
    EXPECT_EQ(RendPub_GetShadowSize(h), 8);
    EXPECT_EQ(RendPub_GetShadowRecalcRate(h), 3);
    // The countdown starts somewhere from 1 to the recalculation rate, which is 3 by default.
    EXPECT_GE(h->shadow.countdown, 1);
    EXPECT_LE(h->shadow.countdown, 3);
    EXPECT_EQ(h->shadow.owner, h);
    RendPub_SetShadowSize(h, 16);
    // The setter takes the side and the field holds its square: 16 x 16 = 256.
    EXPECT_EQ(h->shadow.size, 256);
    RendPub_SetShadowRecalcRate(h, 0);
    EXPECT_EQ(h->shadow.countdown, 0);
    RendPub_SetShadows(0);
    EXPECT_EQ(RendPub_GetShadows(), 0);
    EXPECT_EQ(Shadow::enabled, 0);
    // 7 reads back as 1. This call also leaves the global switch on for later tests.
    RendPub_SetShadows(7);
    EXPECT_EQ(RendPub_GetShadows(), 1);
    EXPECT_EQ(Shadow::enabled, 1);
}

using ObjectSystemDeath = ObjectSystem;

TEST_F(ObjectSystemDeath, AnIdOfAnotherLengthIsReported) {
    // The call runs in a child process, so its exit leaves this one alone; the text is matched
    // against the child's error output.
    EXPECT_EXIT(RendPub_LoadObject("SHORT", 0, 0, 0, 0, 0, 0), ::testing::ExitedWithCode(255),
                "Object ID must be 8 chars");
}

TEST_F(ObjectSystemDeath, AMissingAppearanceFileIsAnAssertion) {
    // Eight characters pass the length check, so the run gets as far as opening the file. The
    // pattern is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(RendPub_LoadObject("GONE0000", 0, 0, 0, 0, 0, 0), ::testing::ExitedWithCode(255),
                "iff.open\\(appspec\\) != NULL");
}

}  // namespace
