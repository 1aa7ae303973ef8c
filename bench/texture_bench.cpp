// Texture fetch and decompression throughput.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/demotex.h"
#include "engine/render/texcache.h"
#include "engine/render/texdecomp.h"
#include "tests/support/tempdir.h"

namespace {

// Times three paths through the texture code: acquiring slots that are already filled, acquiring
// slots that must be reloaded, and decoding a compressed chunk in memory. The two fetch benchmarks
// build this fixture, which writes an ini and a chunk file of uncompressed textures, reads its
// directory and initialises a cache on it. They then follow one protocol: set the frame number,
// Acquire, Fill if the slot has no name, Release. The decoding benchmark uses no cache and calls
// TextureDecompress directly.
struct RawCacheFixture {
    RawCacheFixture(int textures, const char* ini) {
        dir.write("engine.ini", ini);
        const std::vector<uint8_t> palette = DemoGroundPalette();
        const std::vector<uint8_t> img = DrawDemoTexture(DemoGround::Grass, 0);
        MdfWriter w;
        for (int i = 0; i < textures; ++i) {
            // Starting at 1000 keeps the number at four digits and the key at eight characters: i
            // = 15 gives T__01015.
            std::string key = "T__0" + std::to_string(1000 + i);
            keys.push_back(key);
            AddTextureChunks(w, key.c_str(), img.data(), palette.data(), false, nullptr);
        }
        w.WriteFile("res.mdf");
        mdf = std::make_unique<MDF>("res.mdf");
        mdf->ReadDirectory();
        cache.Init("engine.ini", mdf.get());
    }
    TempDir dir;
    std::vector<std::string> keys;
    std::unique_ptr<MDF> mdf;
    // Declared after mdf, so it is destroyed before the MDF whose raw pointer Init received.
    TextureCache cache;
};

// Every texture already cached: the per-polygon acquire and release.
void BM_TextureFetchHit(benchmark::State& state) {
    RawCacheFixture f(16, "[CTS]\nNum64Buffers=2\n");
    int frame = 0;
    for (const auto& k : f.keys) {
        TextureSlot* s = f.cache.Acquire(2, k.c_str());
        // This untimed pass does the loading, so the timed loop can leave out the name check and
        // Fill.
        if (!s->name) f.cache.Fill(s, k.c_str());
        f.cache.Release(s);
    }
    for (auto _ : state) {
        f.cache.SetFrameNumber(++frame);
        for (const auto& k : f.keys) {
            TextureSlot* s = f.cache.Acquire(2, k.c_str());
            benchmark::DoNotOptimize(s);
            f.cache.Release(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.keys.size()));
}
BENCHMARK(BM_TextureFetchHit);

// Three times as many textures as 64-texel slots, fetched in turn a frame
// apart: every fetch evicts the oldest slot and loads a raw chunk from disk.
void BM_TextureFetchMiss(benchmark::State& state) {
    RawCacheFixture f(48, "[CTS]\nNum256Buffers=0\nNum128Buffers=0\nNum64Buffers=1\nNum32Buffers=0\n");
    int frame = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& k : f.keys) {
            f.cache.SetFrameNumber(++frame);
            TextureSlot* s = f.cache.Acquire(2, k.c_str());
            if (!s) continue;
            if (!s->name) {
                f.cache.Fill(s, k.c_str());
                // Counts texels loaded, not chunk bytes read, and only for slots that needed
                // filling: 64 * 64 = 4096 each.
                bytes += s->edge * s->edge;
            }
            f.cache.Release(s);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TextureFetchMiss);

// Decoding one compressed texture at detail skip k.
void BM_TextureDecompress(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::vector<uint8_t> palette = DemoGroundPalette();
    const std::vector<uint8_t> table = BuildYuvToIndexTable(palette.data());
    // TextureDecompress is passed no table, so the one given to CompressTexture is also put in the
    // global before timing starts.
    std::copy(table.begin(), table.end(), YuvToIndexTable);
    const std::vector<uint8_t> img = DrawDemoTexture(DemoGround::Town, 0);
    const CompressedTexture t = CompressTexture(img.data(), table.data());
    // Room for the largest output, 256 x 256 at skip 0.
    std::vector<uint8_t> out(65536);
    for (auto _ : state) {
        TextureDecompress(t.chunk.data(), t.chunk.size(), out.data(), k);
        benchmark::ClobberMemory();
    }
    // Each skip halves the edge: k = 2 gives 64, so 4096 texels per iteration. Items count decoded
    // texels, while bytes count compressed input.
    const int n = 256 >> k;
    state.SetItemsProcessed(state.iterations() * n * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.chunk.size()));
    state.counters["chunk_bytes"] = static_cast<double>(t.chunk.size());
}
BENCHMARK(BM_TextureDecompress)->DenseRange(0, 3);

}  // namespace
