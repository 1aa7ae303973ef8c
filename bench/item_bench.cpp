// Object-model polygons through RenderPolygon: many small polygons, where the
// set-up of each polygon and of its edges costs more than its few pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/render/itempoly.h"
#include "platform/random.h"

namespace {

// Forty-one quads and triangles of a few pixels to a dozen rows inside a
// 32 x 32 picture (a shadow's outline of a model seen from above), some
// reaching past its edges, filled with one colour.
void BM_OutlinePolygons(benchmark::State& state) {
    constexpr int kEdge = 32, kPolygons = 41;
    std::vector<uint8_t> pixels(kEdge * kEdge);
    Window window{pixels.data(), kEdge - 1, kEdge - 1, nullptr, 0};
    const Pane pane{&window, 0, 0, kEdge - 1, kEdge - 1};
    GameSeed(7);
    struct Outline {
        ItemVertex v[4];
        int n;
    };
    std::vector<Outline> polygons(kPolygons);
    for (Outline& p : polygons) {
        p.n = GameRand() % 3 == 0 ? 3 : 4;
        const int cx = GameRand() % 36 - 2, cy = GameRand() % 36 - 2;
        for (int k = 0; k < p.n; ++k) {
            // Corners round the centre in turn, a few pixels out.
            static constexpr int kDx[4] = {-1, 1, 1, -1}, kDy[4] = {-1, -1, 1, 1};
            const int reach = 1 + GameRand() % 6;
            p.v[k] = ItemVertex{cx + kDx[k] * reach, cy + kDy[k] * (1 + GameRand() % 6), 0, 0, 0, 0};
        }
    }
    for (auto _ : state) {
        for (const Outline& p : polygons) RenderPolygon(&pane, p.v, p.n, kPolyFlat, 255, nullptr, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["polygons"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPolygons, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutlinePolygons);

}  // namespace
