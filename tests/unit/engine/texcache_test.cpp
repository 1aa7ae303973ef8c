/*
 * Drives a cache that keeps 8-bit textures in square slots of four sizes, carved out of 256 x 256
 * pages. The fixture tests typically write an ini file and a chunk file, set the cache up on them,
 * acquire a slot by name, fill it when it comes back without a name, and release it. Acquiring
 * takes a reference and stamps the current frame; those two values decide which slot may be given
 * to another name later. The remaining tests cover the store of decoded textures, the conversion
 * of names to keys, and the bad inputs that end the process.
 */
#include "engine/render/texcache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/demotex.h"
#include "engine/render/errors.h"
#include "engine/render/profile.h"
#include "engine/render/renderlog.h"
#include "engine/render/texdecomp.h"
#include "tests/support/tempdir.h"

namespace {

// A raw chunk whose texel (r, c) is r * 3 + c * 5 + seed: every texel of
// every size class tells where it came from.
std::vector<uint8_t> Marked(int edge, int seed) {
    std::vector<uint8_t> t(static_cast<size_t>(edge) * edge);
    for (int r = 0; r < edge; ++r)
        for (int c = 0; c < edge; ++c) t[r * edge + c] = static_cast<uint8_t>(r * 3 + c * 5 + seed);
    return t;
}

// The sink is a plain function pointer that can carry no state, so the lines go into a global that
// SetUp empties before each test.
std::vector<std::string> g_log;
void Collect(const char* line) { g_log.emplace_back(line); }

class TexCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        error_reporter = ErrorReporter();
        g_log.clear();
    }
    // Detaches Collect even when a test stopped at a failed assertion, so later tests do not log
    // into g_log.
    void TearDown() override { SetRenderLogSink(nullptr); }

    // Raw textures named T__0<tag> at all four classes, chunk seed = class * 40 + id.
    void WriteRaw(const std::string& ini, const std::vector<std::string>& tags) {
        dir.write("engine.ini", ini);
        MdfWriter w;
        for (size_t id = 0; id < tags.size(); ++id)
            for (int k = 0; k < 4; ++k) {
                std::string name = "T__" + std::to_string(k) + tags[id];
                // Seeds keep both class and texture apart: the third tag at class 2 gets 2 * 40 +
                // 2 = 82, so a load of the wrong chunk shows up in the pixels.
                w.Add(name, Marked(SlotEdge(k), k * 40 + static_cast<int>(id)));
            }
        ASSERT_TRUE(w.WriteFile("res.mdf"));
    }
    // The directory is read before Init because Init itself looks up a chunk when Compressed=1. A
    // test may call this again after rewriting the files; it then gets a new MDF and a new cache.
    void Start() {
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        cache = std::make_unique<TextureCache>();
        cache->Init("engine.ini", mdf.get());
    }
    // Acquires and fills when the slot came back without a name.
    TextureSlot* Get(int level, const char* key) {
        // A null slot means that none could be given, and it is passed on to the caller. A slot
        // with a name already holds the pixels, so filling it again would hide whether the cache
        // kept them.
        TextureSlot* s = cache->Acquire(level, key);
        if (s && !s->name) cache->Fill(s, key);
        return s;
    }
    // Rows in a slot lie 256 bytes apart whatever its edge, while the expected image is packed at
    // the edge, so the comparison goes row by row. A failed ASSERT leaves only this helper, not
    // the calling test.
    void ExpectSlotHolds(const TextureSlot* s, int seed) {
        const std::vector<uint8_t> want = Marked(s->edge, seed);
        for (int r = 0; r < s->edge; ++r)
            ASSERT_EQ(std::memcmp(s->texels + r * 256, &want[r * s->edge], s->edge), 0) << "row " << r;
    }
    // Counts are kept in the pool, in an array parallel to its slots, so the slot is first traced
    // to its pool and then to its index.
    int32_t RefCount(const TextureSlot* s) {
        TexturePool* p = cache->PoolOf(s);
        return p->ref_counts[p->IndexOf(s)];
    }

    // Members are destroyed in reverse order: the cache goes before the MDF it was given a raw
    // pointer to, and the directory goes last.
    TempDir dir;
    std::unique_ptr<MDF> mdf;
    std::unique_ptr<TextureCache> cache;
};

// With no ini keys there is one page per class, and class p splits its page into (1 << p) squared
// slots: 1 + 4 + 16 + 64 = 85.
TEST_F(TexCacheTest, DefaultsCarveEightyFiveSlotsIntoAlignedPages) {
    WriteRaw("", {"AAAA"});
    Start();
    ASSERT_EQ(cache->page_count, 4);
    EXPECT_EQ(cache->Compressed, 0);
    EXPECT_EQ(cache->DetailLevelling, 0);
    const int32_t depths[4] = {50000, 100000, 200000, 400000};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cache->TextureDLDepth[i], depths[i]);
    int slots = 0;
    for (int p = 0; p < 4; ++p) {
        const TexturePool& pool = cache->pools[p];
        EXPECT_EQ(pool.size_class, p);
        // The low 16 bits of the address are zero, so each page starts on a 64 KiB boundary. The
        // pages therefore start at or after the beginning of the raw buffer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.page) & 0xFFFF, 0u);
        EXPECT_EQ(pool.page, cache->pages + p * 65536);
        EXPECT_GE(pool.page, cache->buffer);
        slots += pool.num_textures;
        const int across = 1 << p, edge = SlotEdge(p);
        for (int i = 0; i < across; ++i)
            for (int j = 0; j < across; ++j) {
                const TextureSlot& s = pool.slots[i * across + j];
                // Slots run left to right, then down. In class 2, slot 5 is i = 1, j = 1, so it
                // starts at 64 + 64 * 256 = 16448 bytes into the page.
                EXPECT_EQ(s.texels, pool.page + j * edge + i * edge * 256);
                EXPECT_EQ(s.edge, edge);
                // A count of -1 marks a slot that was never used, as distinct from 0 for one that
                // was used and given back. Replacement takes the never-used ones first.
                EXPECT_EQ(pool.ref_counts[i * across + j], -1);
                EXPECT_EQ(pool.last_used[i * across + j], -1);
            }
    }
    EXPECT_EQ(slots, 85);
}

TEST_F(TexCacheTest, IniKeysSetPagesAndDepths) {
    WriteRaw("[CTS]\nNum256Buffers=0\nNum128Buffers=2\nNum64Buffers=0\nNum32Buffers=3\nCompressed=0\n"
             "DetailLevelling=1\nTextureDLDepth2=7\n",
             {"AAAA"});
    Start();
    ASSERT_EQ(cache->page_count, 5);
    // Pages follow class order, and a class with zero buffers gets none. The index of a pool is
    // thus not its class here: pools 0 and 1 are class 1, and pools 2 to 4 are class 3.
    const int classes[5] = {1, 1, 3, 3, 3};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(cache->pools[p].size_class, classes[p]);
    EXPECT_EQ(cache->DetailLevelling, 1);
    EXPECT_EQ(cache->TextureDLDepth[2], 7);
    // A depth key that is absent keeps its default even when its neighbour is set.
    EXPECT_EQ(cache->TextureDLDepth[3], 400000);
}

TEST_F(TexCacheTest, FillLoadsTheChunkOfTheSlotsClassAtTheRowStride) {
    WriteRaw("", {"AAAA", "BBBB"});
    Start();
    // Sentinels around the slots show that no load leaves its square.
    std::memset(cache->pages, 0xEE, 4 * 65536);
    for (int k = 0; k < 4; ++k) {
        // The key says level 0 every time, yet the chunk loaded must follow the class of the slot:
        // at k = 2 that is T__2BBBB, with seed 2 * 40 + 1 = 81.
        TextureSlot* s = Get(k, "T__0BBBB");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->edge, SlotEdge(k));
        EXPECT_STREQ(s->name, "T___BBBB");
        ExpectSlotHolds(s, k * 40 + 1);
        uint8_t* page = cache->Page(k);
        // The first slot of an untouched page is its top left square, so every byte right of or
        // below the edge must still be the sentinel.
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
                if (r >= s->edge || c >= s->edge) {
                    ASSERT_EQ(page[r * 256 + c], 0xEE) << k << ":" << r << "," << c;
                }
    }
}

// When the four slots of the 128 page are all held, the request moves on to the next smaller class
// instead of failing.
TEST_F(TexCacheTest, FifthTextureAtClassOneGetsASixtyFourSlot) {
    WriteRaw("", {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"});
    Start();
    const char* keys[] = {"T__1AAAA", "T__1BBBB", "T__1CCCC", "T__1DDDD"};
    for (const char* k : keys) ASSERT_EQ(Get(1, k)->edge, 128);
    EXPECT_EQ(cache->pools[1].num_allocated, 4);
    TextureSlot* fifth = Get(1, "T__1EEEE");
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->edge, 64);
    // The pixels come from the class 2 chunk, seed 84, and not from the class 1 chunk that the key
    // names. A fill must go by the slot it was given, not by the level asked for.
    ExpectSlotHolds(fifth, 2 * 40 + 4);
}

TEST_F(TexCacheTest, ReferencesCountUpAndDown) {
    WriteRaw("", {"AAAA"});
    Start();
    cache->SetFrameNumber(3);
    TextureSlot* a = Get(2, "T__2AAAA");
    TextureSlot* again = cache->Acquire(2, "T__0AAAA");   // the level digit is not part of the key
    ASSERT_EQ(a, again);
    TexturePool& pool = cache->pools[2];
    EXPECT_EQ(RefCount(a), 2);
    // num_allocated counts slots that have at least one reference, not the references themselves,
    // so two holds on one slot still make 1. It drops only when the last reference goes.
    EXPECT_EQ(pool.num_allocated, 1);
    cache->Release(a);
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(pool.num_allocated, 1);
    cache->Release(a);
    EXPECT_EQ(RefCount(a), 0);
    EXPECT_EQ(pool.num_allocated, 0);
    cache->Release(a);   // nothing left to give back
    EXPECT_EQ(RefCount(a), 0);
    EXPECT_EQ(pool.num_allocated, 0);
    // The highest count is a peak and does not fall with releases: one slot was in use at most,
    // though none is now.
    EXPECT_EQ(pool.highest_allocated, 1);
    // Cached pixels survive until the slot is taken.
    EXPECT_STREQ(cache->Acquire(2, "T__2AAAA")->name, "T___AAAA");
}

// A slot acquired again is held and aged as AcquireKey holds the slot it
// finds by name: one more reference, this frame's use, one more acquire.
TEST_F(TexCacheTest, AcquiringAgainHoldsTheSlotAsAcquiringItsKeyDoes) {
    // With a single 128 page and no smaller class to move on to, a fifth name can only get a slot
    // by eviction.
    WriteRaw("[CTS]\nNum256Buffers=0\nNum128Buffers=1\nNum64Buffers=0\nNum32Buffers=0\n",
             {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"});
    Start();
    cache->SetFrameNumber(4);
    // Eight characters and the terminator. AcquireKey expects a name already turned into a key,
    // which Acquire does not ask of its caller.
    char key[9];
    TextureKey("T__1AAAA", key);
    TextureSlot* a = cache->AcquireKey(1, key);
    ASSERT_NE(a, nullptr);
    cache->Fill(a, key);
    cache->SetFrameNumber(5);
    // The counters are global and keep running from one test to the next, so only the difference
    // is compared.
    const uint64_t acquires = render_counts.texture_acquires;
    EXPECT_EQ(cache->AcquireAgain(a), a);
    EXPECT_EQ(cache->AcquireKey(1, key), a);
    EXPECT_EQ(render_counts.texture_acquires, acquires + 2);
    // One reference from the first AcquireKey at frame 4, one from AcquireAgain and one from the
    // second AcquireKey. Each needs its own Release.
    EXPECT_EQ(RefCount(a), 3);
    TexturePool& pool = cache->pools[0];
    ASSERT_TRUE(pool.Owns(a));
    EXPECT_EQ(pool.last_used[pool.IndexOf(a)], 5);
    // Held, it is not given to other names when the page runs out.
    for (const char* k : {"T__1BBBB", "T__1CCCC", "T__1DDDD"}) ASSERT_NE(Get(1, k), nullptr);
    EXPECT_EQ(Get(1, "T__1EEEE"), nullptr);
    EXPECT_STREQ(a->name, "T___AAAA");
    for (int i = 0; i < 3; ++i) cache->Release(a);
    EXPECT_EQ(RefCount(a), 0);
    // B, C and D are still held; only A's slot has dropped out of the count.
    EXPECT_EQ(pool.num_allocated, 3);
}

// Acquire takes the reference before any pixels exist. A caller that gives up before filling must
// still be able to return the slot, so Release cannot depend on a name being set.
TEST_F(TexCacheTest, SlotAcquiredButNeverFilledCanBeReleased) {
    WriteRaw("", {"AAAA"});
    Start();
    TextureSlot* s = cache->Acquire(3, "T__3AAAA");
    ASSERT_EQ(s->name, nullptr);
    cache->Release(s);
    EXPECT_EQ(RefCount(s), 0);
    EXPECT_EQ(cache->pools[3].num_allocated, 0);
}

// One page of four 128 slots; at the end of each frame every reference is
// given back, as the polygon renderer does.
TEST_F(TexCacheTest, ReplacementOrderOverFrames) {
    WriteRaw("[CTS]\nNum256Buffers=0\nNum128Buffers=1\nNum64Buffers=0\nNum32Buffers=0\n",
             {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG"});
    Start();
    const struct {
        int frame;
        const char* key;
        int slot;  // -1: none given
        // True when the slot must come back without a name, meaning the texture was not cached and
        // has to be loaded.
        bool filled;
    } script[] = {
        // Never-used slots go first, in order.
        {1, "T__1AAAA", 0, true}, {1, "T__1BBBB", 1, true}, {2, "T__1CCCC", 2, true}, {3, "T__1AAAA", 0, false},
        // One slot still never used: taken before anything is evicted.
        {5, "T__1EEEE", 3, true},
        // Now B (frame 1, 5 ago) is older than C (frame 2... 4 ago) and A (3 ago).
        {6, "T__1DDDD", 1, true},
        // Ages: A 4, C 5, E 2, D 1 at frame 7: C goes.
        {7, "T__1FFFF", 2, true},
        // All referenced or used this frame: nothing to give.
        {7, "T__1AAAA", 0, false}, {7, "T__1EEEE", 3, false}, {7, "T__1DDDD", 1, false}, {7, "T__1GGGG", -1, false},
        // Next frame the one used longest ago goes first; ties take the first slot.
        {9, "T__1GGGG", 0, true}, {9, "T__1BBBB", 1, true},
    };
    int frame = 0;
    std::vector<TextureSlot*> held;
    for (const auto& step : script) {
        // References of the old frame are returned before the number moves on. Without this each
        // slot would stay held and no later step could evict anything.
        if (step.frame != frame) {
            for (TextureSlot* s : held) cache->Release(s);
            held.clear();
            frame = step.frame;
            cache->SetFrameNumber(frame);
        }
        TextureSlot* s = cache->Acquire(1, step.key);
        // The only page is pool 0, so the distance from its first slot is the slot number used in
        // the script.
        const int got = s ? static_cast<int>(s - cache->pools[0].slots) : -1;
        EXPECT_EQ(got, step.slot) << "frame " << step.frame << " " << step.key;
        if (!s) continue;
        EXPECT_EQ(s->name == nullptr, step.filled) << step.key;
        if (!s->name) cache->Fill(s, step.key);
        // One entry per acquire, so that the releases at the next frame change match the
        // references exactly.
        held.push_back(s);
    }
}

TEST_F(TexCacheTest, AgesPickTheSlotUsedLongestAgo) {
    WriteRaw("[CTS]\nNum256Buffers=0\nNum128Buffers=1\nNum64Buffers=0\nNum32Buffers=0\n",
             {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"});
    Start();
    const char* keys[] = {"T__1AAAA", "T__1BBBB", "T__1CCCC", "T__1DDDD"};
    const int lastUsed[] = {10, 5, 7, 10};   // B used 5 and C 3 frames before frame 10
    for (int i = 0; i < 4; ++i) {
        cache->SetFrameNumber(lastUsed[i]);
        // Giving the reference back at once leaves the last-used frame as the only thing that
        // tells the slots apart. Each name takes a never-used slot in turn, so A to D sit in slots
        // 0 to 3.
        cache->Release(Get(1, keys[i]));
    }
    cache->SetFrameNumber(10);
    // At frame 10 the ages are 0, 5, 3 and 0, so slot 1, which held B, is taken for E.
    TextureSlot* s = Get(1, "T__1EEEE");
    EXPECT_EQ(s, &cache->pools[0].slots[1]);
    ExpectSlotHolds(s, 40 + 4);
    EXPECT_EQ(cache->Acquire(1, "T__1BBBB")->name, nullptr);   // B is gone and comes back filled anew
}

// A terrain polygon may hold its texture across frames: however long ago
// the slot was last acquired, it is never given to another name while held.
TEST_F(TexCacheTest, ASlotHeldAcrossFramesIsNeverTaken) {
    WriteRaw("[CTS]\nNum256Buffers=0\nNum128Buffers=1\nNum64Buffers=0\nNum32Buffers=0\n",
             {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG"});
    Start();
    cache->SetFrameNumber(1);
    // By frame 20 this slot is 19 frames old, the oldest on the page, and would be the first to go
    // if age alone decided.
    TextureSlot* held = Get(1, "T__1AAAA");   // kept from frame 1 on
    ASSERT_NE(held, nullptr);
    for (int f = 2; f <= 4; ++f) {
        cache->SetFrameNumber(f);
        const char* key[] = {"T__1BBBB", "T__1CCCC", "T__1DDDD"};
        // B, C and D are used at frames 2, 3 and 4 and released, which leaves three slots that may
        // be evicted.
        cache->Release(Get(1, key[f - 2]));
    }
    std::vector<TextureSlot*> taken;
    for (int f = 20; f <= 23; ++f) {
        cache->SetFrameNumber(f);
        const char* key[] = {"T__1EEEE", "T__1FFFF", "T__1GGGG", "T__1BBBB"};
        // E, F and G take the slots of B, C and D and keep them. B was evicted at frame 20, so
        // asking for it at frame 23 needs a new slot, and all four are held.
        TextureSlot* s = cache->Acquire(1, key[f - 20]);
        if (f < 23) {
            ASSERT_NE(s, nullptr) << key[f - 20];
            EXPECT_NE(s, held) << key[f - 20] << " took the held slot at frame " << f;
            cache->Fill(s, key[f - 20]);
            taken.push_back(s);
        } else {
            EXPECT_EQ(s, nullptr) << "every other slot is held";
        }
    }
    EXPECT_STREQ(held->name, "T___AAAA");
    ExpectSlotHolds(held, 40 + 0);
    for (TextureSlot* s : taken) cache->Release(s);
    cache->Release(held);
}

TEST_F(TexCacheTest, ReleaseAllKeepsPixelsAndNames) {
    WriteRaw("", {"AAAA"});
    Start();
    TextureSlot* s = Get(0, "T__0AAAA");
    cache->Acquire(0, "T__0AAAA");
    // Drops both references at once, where single releases would take two calls. The name stays,
    // so the next Acquire finds the same slot without a load.
    cache->ReleaseAll();
    EXPECT_EQ(RefCount(s), 0);
    EXPECT_EQ(cache->pools[0].num_allocated, 0);
    EXPECT_EQ(cache->Acquire(0, "T__0AAAA"), s);
    ExpectSlotHolds(s, 1 * 0);
}

TEST_F(TexCacheTest, CompressedTexturesFillEverySlotSize) {
    dir.write("engine.ini", "[CTS]\nCompressed=1\n");
    const std::vector<uint8_t> palette = DemoGroundPalette();
    const std::vector<uint8_t> table = BuildYuvToIndexTable(palette.data());
    const std::vector<uint8_t> img = DrawDemoTexture(DemoGround::Rock, 1);
    const CompressedTexture t = CompressTexture(img.data(), table.data());
    MdfWriter w;
    // With Compressed=1 Init needs the colour table chunk, so it must be in the file before Start.
    AddYuvTableChunk(w, table);
    AddTextureChunks(w, "T__0ROCK", img.data(), palette.data(), true, table.data());
    ASSERT_TRUE(w.WriteFile("res.mdf"));
    Start();
    EXPECT_EQ(cache->Compressed, 1);
    std::memset(cache->pages, 0xEE, 4 * 65536);
    for (int k = 0; k < 4; ++k) {
        TextureSlot* s = Get(k, "T__0ROCK");
        ASSERT_EQ(s->edge, SlotEdge(k));
        const int e = s->edge;
        int wrong = 0;
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) {
                const uint8_t got = cache->Page(k)[r * 256 + c];
                // Wrong pixels are counted so that a failure reports how many there are. A byte
                // changed outside the slot stops the test at once.
                if (r < e && c < e)
                    wrong += got != t.expected[k][r * e + c];
                else
                    ASSERT_EQ(got, 0xEE);
            }
        EXPECT_EQ(wrong, 0) << "class " << k;
    }
}

TEST_F(TexCacheTest, ACompressedTextureWantedAgainIsNotDecodedAgain) {
    // One 256 slot: two textures take turns in it.
    dir.write("engine.ini", "[CTS]\nCompressed=1\nNum256Buffers=1\nNum128Buffers=0\nNum64Buffers=0\nNum32Buffers=0\n");
    const std::vector<uint8_t> palette = DemoGroundPalette();
    const std::vector<uint8_t> table = BuildYuvToIndexTable(palette.data());
    // Writes a file with both textures under fixed names and returns the images expected from
    // them. A function that returns a value cannot use ASSERT, hence the EXPECT on the write.
    auto write = [&](const char* file, DemoGround first, DemoGround second) {
        const std::vector<uint8_t> a = DrawDemoTexture(first, 1), b = DrawDemoTexture(second, 2);
        MdfWriter w;
        AddYuvTableChunk(w, table);
        AddTextureChunks(w, "T__0AAAA", a.data(), palette.data(), true, table.data());
        AddTextureChunks(w, "T__0BBBB", b.data(), palette.data(), true, table.data());
        EXPECT_TRUE(w.WriteFile(file));
        return std::vector<CompressedTexture>{CompressTexture(a.data(), table.data()),
                                              CompressTexture(b.data(), table.data())};
    };
    const auto first = write("res.mdf", DemoGround::Rock, DemoGround::Water);
    Start();
    auto holds = [&](const TextureSlot* s, const CompressedTexture& t) {
        for (int r = 0; r < 256; ++r)
            if (std::memcmp(s->texels + r * 256, &t.expected[0][r * 256], 256) != 0) return false;
        return true;
    };
    const uint64_t before = render_counts.texture_decompressions;
    const char* order[] = {"T__0AAAA", "T__0BBBB", "T__0AAAA", "T__0BBBB", "T__0AAAA"};
    for (int i = 0; i < 5; ++i) {
        // Moving to a new frame matters: a slot used in the current frame is not given away, and
        // the only slot has to change hands on every turn.
        cache->SetFrameNumber(i + 1);
        TextureSlot* s = Get(0, order[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(holds(s, first[i % 2])) << "fill " << i;
        cache->Release(s);
    }
    // Five fills but two decodes: the slot is overwritten each time, so fills three to five can
    // only be served from the decoded copies.
    EXPECT_EQ(render_counts.texture_decompressions - before, 2u);
    EXPECT_EQ(cache->decoded.Count(), 2u);

    // Set up again on another file: nothing decoded from the last is kept.
    const auto second = write("other.mdf", DemoGround::Sand, DemoGround::Town);
    auto other = std::make_unique<MDF>("other.mdf");
    other->ReadDirectory();
    // The same cache is set up a second time, and the new file uses the same two names for other
    // pictures. A decoded copy or a named slot left over would show the old image.
    cache->Init("engine.ini", other.get());
    // This destroys the first MDF, so it comes after Init has given the cache the new one.
    mdf = std::move(other);
    TextureSlot* s = Get(0, "T__0AAAA");
    EXPECT_TRUE(holds(s, second[0]));
}

TEST(DecodedTexturesTest, DropsTheLeastRecentlyUsedBeyondItsLimit) {
    DecodedTextures d;
    std::vector<uint8_t> page(65536);
    // The number of 256 x 256 entries that fill the store to its limit. Reaching the limit exactly
    // is allowed; dropping starts with the entry beyond it.
    const int fit = static_cast<int>(DecodedTextures::kLimitBytes / 65536);
    auto name = [](int i) {
        char n[9];
        // Gives eight characters, such as T__00007 for 7, and the terminator, which fills the
        // buffer exactly.
        std::snprintf(n, sizeof n, "T__0%04d", i);
        return std::string(n, 9);
    };
    for (int i = 0; i < fit; ++i) {
        page[0] = static_cast<uint8_t>(i);
        // The same page buffer is changed and passed again for each entry, so the store must copy
        // the pixels rather than keep the pointer.
        d.Keep(name(i).c_str(), 256, page.data());
    }
    EXPECT_EQ(d.Bytes(), DecodedTextures::kLimitBytes);
    ASSERT_NE(d.Find(name(0).c_str(), 256), nullptr);   // used again: the oldest is now 1
    EXPECT_EQ(d.Find(name(0).c_str(), 128), nullptr);   // another size is another entry
    page[0] = 200;
    d.Keep(name(fit).c_str(), 256, page.data());
    EXPECT_EQ(d.Bytes(), DecodedTextures::kLimitBytes);
    // Entry 0 was the oldest until Find touched it, so entry 1 is the one that makes room.
    EXPECT_EQ(d.Find(name(1).c_str(), 256), nullptr);
    ASSERT_NE(d.Find(name(0).c_str(), 256), nullptr);
    EXPECT_EQ(d.Find(name(0).c_str(), 256)[0], 0);
    EXPECT_EQ(d.Find(name(fit).c_str(), 256)[0], 200);
    // Rows are taken 256 bytes apart and kept packed.
    std::vector<uint8_t> square(31 * 256 + 32, 0);
    for (int r = 0; r < 32; ++r) square[r * 256 + 31] = static_cast<uint8_t>(r + 1);
    d.Keep("T__3SMAL", 32, square.data());
    const uint8_t* kept = d.Find("T__3SMAL", 32);
    ASSERT_NE(kept, nullptr);
    // The mark sits in the last column of each row: byte 31 * 256 + 31 = 7967 of the source must
    // end up at 31 * 32 + 31 = 1023.
    for (int r = 0; r < 32; ++r) EXPECT_EQ(kept[r * 32 + 31], r + 1);
    d.Clear();
    EXPECT_EQ(d.Count(), 0u);
    EXPECT_EQ(d.Bytes(), 0u);
}

TEST_F(TexCacheTest, LogsLoadsAndStatusWhenLogging) {
    WriteRaw("", {"AAAA"});
    Start();
    // The sink is attached after Start, so only lines from the load and the status call are
    // collected.
    SetRenderLogSink(Collect);
    Get(2, "T__2AAAA");
    cache->LogStatus();
    ASSERT_EQ(g_log.size(), 2u);
    // 4096 is the 64 * 64 pixels of a class 2 slot. The text is compared whole, padding included.
    EXPECT_EQ(g_log[0], "CachingTexture load pixels:  4096 ticks:        0");
    // One pair per page, slots in use over slots in the page, with a trailing blank. Only the
    // class 2 page has a slot in use.
    EXPECT_EQ(g_log[1], "CTS Status: 0/1 0/4 1/16 0/64 ");
    SetRenderLogSink(nullptr);
    cache->LogStatus();
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(TexCacheTest, BadTexturesEndTheProgram) {
    struct Case {
        const char* what;
        const char* ini;
        std::vector<uint8_t> chunk;
        int code;
        const char* message;
    };
    std::vector<uint8_t> overrun;
    // Each pair is a run of 64 + 255 = 319 zeros. 700 of them make 223300 bytes, more than the
    // 196608 of three 256 x 256 planes.
    for (int i = 0; i < 700; ++i) overrun.insert(overrun.end(), {0xFF, 255});
    overrun.push_back(0);
    const Case cases[] = {
        {"raw chunk shorter than the slot", "", std::vector<uint8_t>(64 * 64 - 1, 1), 1, "Error reading file"},
        {"stream past the planes", "[CTS]\nCompressed=1\n", overrun, 255, "Bad compressed texture T__2BADT"},
        {"stream past the chunk", "[CTS]\nCompressed=1\n", {0x90, 1, 2}, 255, "Bad compressed texture"},
        {"empty compressed chunk", "[CTS]\nCompressed=1\n", {}, 255, "Bad compressed texture"},
    };
    for (const auto& c : cases) {
        dir.write("engine.ini", c.ini);
        MdfWriter w;
        w.Add("YUV2IDX_", std::vector<uint8_t>(65536, 3));
        w.Add("T__2BADT", c.chunk);
        ASSERT_TRUE(w.WriteFile("res.mdf"));
        Start();
        TextureSlot* s = cache->Acquire(2, "T__2BADT");
        // The fill runs in a child process, which exits with the code and prints the message. The
        // test process itself goes on to the next case with its slot still unfilled.
        EXPECT_EXIT(cache->Fill(s, "T__2BADT"), ::testing::ExitedWithCode(c.code), c.message) << c.what;
    }
    // Acquire succeeds for a texture that is not in the file; the chunk is looked for only when
    // the slot is filled.
    TextureSlot* s = cache->Acquire(1, "T__1MISS");
    EXPECT_EXIT(cache->Fill(s, "T__1MISS"), ::testing::ExitedWithCode(1), "Couldn't find requested chunk T__1MISS");
}

TEST_F(TexCacheTest, BadSetUpEndsTheProgram) {
    const struct {
        const char* ini;
        bool yuvTable;
        int code;
        const char* message;
    } cases[] = {
        {"[CTS]\nNum64Buffers=4000\nNum32Buffers=100\n", true, 255,
         "\\[CTS\\] Num256Buffers\\+Num128Buffers\\+Num64Buffers\\+Num32Buffers=4102 of engine.ini must be at most 4096"},
        {"[CTS]\nNum32Buffers=5000\n", true, 255, "\\[CTS\\] Num32Buffers=5000 of engine.ini must be 0 to 4096"},
        {"[CTS]\nNum32Buffers=-1\n", true, 255, "\\[CTS\\] Num32Buffers=-1 of engine.ini must be a number 0 to 4096"},
        {"[CTS]\nCompressed=1\n", false, 1, "Couldn't find requested chunk YUV2IDX_"},
    };
    for (const auto& c : cases) {
        dir.write("engine.ini", c.ini);
        MdfWriter w;
        if (c.yuvTable) w.Add("YUV2IDX_", std::vector<uint8_t>(65536));
        // Gives the file a chunk even in the case that leaves out the colour table, so the lookup
        // fails on a directory that is not empty.
        w.Add("OTHER___", std::vector<uint8_t>(4));
        ASSERT_TRUE(w.WriteFile("res.mdf"));
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        TextureCache tc;
        EXPECT_EXIT(tc.Init("engine.ini", mdf.get()), ::testing::ExitedWithCode(c.code), c.message) << c.ini;
    }
}

// A key has a fixed width of eight characters: the fourth, the level digit, becomes an underscore,
// and short names are padded with blanks. The chunk name puts a class digit back in that place.
TEST(TextureNamesTest, KeysAndChunkNames) {
    const struct {
        const char* name;
        int k;
        const char* key;
        const char* chunk;
    } cases[] = {
        {"T__0GRAS", 2, "T___GRAS", "T__2GRAS"},
        {"TS_0SKYT", 3, "TS__SKYT", "TS_3SKYT"},
        {"T__3AB", 0, "T___AB  ", "T__0AB  "},
    };
    for (const auto& c : cases) {
        char key[9], chunk[9];
        TextureKey(c.name, key);
        TextureChunkName(key, c.k, chunk);
        EXPECT_STREQ(key, c.key);
        EXPECT_STREQ(chunk, c.chunk);
        // A key is its own key: AcquireKey takes one as it is.
        char again[9];
        TextureKey(key, again);
        EXPECT_STREQ(again, key);
    }
    // Short names and control characters too.
    for (const char* name : {"T", "AB\tCDEFG", "", "T__1\x01XY", "LONGNAMEXYZ"}) {
        char key[9], again[9];
        TextureKey(name, key);
        TextureKey(key, again);
        EXPECT_STREQ(again, key) << name;
    }
    EXPECT_EQ(SizeClassOfEdge(64), 2);
    // An edge that belongs to no class gives -1, so the result has to be checked before it is used
    // as an index.
    EXPECT_EQ(SizeClassOfEdge(100), -1);
}

}  // namespace
