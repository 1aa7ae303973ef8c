// Span rasterizers and the render-item sort: pixels (items) per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/haze.h"
#include "engine/render/itempoly.h"
#include "engine/render/polydisp.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/render/rsort.h"
#include "engine/render/spans.h"
#include "platform/random.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A texture page, a colour table, dither tables of small offsets and a
// 640-pixel-wide target of 641 rows (room for a 640-pixel column).
struct Scene {
    Scene() {
        page = static_cast<uint8_t*>(std::aligned_alloc(65536, 65536));
        GameSeed(1);
        for (int i = 0; i < 65536; ++i) page[i] = static_cast<uint8_t>(GameRand());
        for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i ^ 0x5A);
        for (int k = 0; k < 16; ++k)
            for (int e = 0; e < 16; ++e) dither[k * 16 + e] = ((e & 3) - 1) + 256 * ((e >> 2) - 1);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 256; ++i)
                DitherIndexTable[j][i] = reinterpret_cast<uintptr_t>(dither + ((j & 3) * 4 + (i & 3)) * 16) / 64;
        target.assign(static_cast<size_t>(kWidth) * (kWidth + 1), 0);
    }
    ~Scene() { std::free(page); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    uint8_t* Row(int y) { return target.data() + static_cast<size_t>(y % kHeight) * kWidth; }

    uint8_t* page;
    alignas(256) uint8_t table[256];
    alignas(64) int32_t dither[256];
    std::vector<uint8_t> target;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void Report(benchmark::State& state, int64_t pixels) {
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

const std::vector<int64_t> kLengths = {1, 3, 4, 16, 31, 32, 320, 640};

// Each iteration draws one span on the next row of the target.
template <void (*Draw)(const AffineSpanParams&), bool Column>
void BM_Affine(benchmark::State& state) {
    Scene& s = TheScene();
    const int n = static_cast<int>(state.range(0));
    AffineSpanParams p;
    p.texel = s.page + 0x1234;
    p.count_minus_one = n - 1;
    p.u = p.column_u = 0x4000;
    p.v = p.column_v = 0xC000;
    // Magnified, as the dithered renderer is used.
    p.du = 0xB000;
    p.dv = 0x3000;
    p.colour_table = s.table;
    int y = 0;
    for (auto _ : state) {
        p.destination = Column ? s.target.data() + (y++ & 511) : s.Row(y++);
        Draw(p);
        benchmark::ClobberMemory();
    }
    Report(state, state.iterations() * n);
}
BENCHMARK_TEMPLATE(BM_Affine, DrawAffineSpan, false)->ArgsProduct({kLengths});
BENCHMARK_TEMPLATE(BM_Affine, DrawAffineSpanDithered, false)->ArgsProduct({kLengths});
BENCHMARK_TEMPLATE(BM_Affine, DrawColumnSpan640, true)->ArgsProduct({kLengths});
BENCHMARK_TEMPLATE(BM_Affine, DrawColumnSpan640Dithered, true)->ArgsProduct({kLengths});

// Near terrain: depth 900 at the left end, 1400 at the right; texels per
// pixel along u and v given by the template (the ground just below the
// camera is magnified many times over).
template <void (*Draw)(const PerspectiveSpanParams&), int kUPer1000 = 600, int kVPer1000 = 200>
void BM_Perspective(benchmark::State& state) {
    Scene& s = TheScene();
    const int n = static_cast<int>(state.range(0));
    PerspectiveSpanParams p;
    p.step_log2 = 4;
    p.width = static_cast<float>(n) + 0.37f;
    p.count = n;
    p.left_r = 1.0f / 900.0f;
    p.right_r = 1.0f / 1400.0f;
    p.left_u = 3.5f * p.left_r;
    p.left_v = 40.25f * p.left_r;
    p.right_u = (3.5f + 0.001f * kUPer1000 * static_cast<float>(n)) * p.right_r;
    p.right_v = (40.25f + 0.001f * kVPer1000 * static_cast<float>(n)) * p.right_r;
    p.texture = s.page + 0x4020;
    p.colour_table = s.table;
    int y = 0;
    for (auto _ : state) {
        p.destination = s.Row(y++);
        Draw(p);
        benchmark::ClobberMemory();
    }
    Report(state, state.iterations() * n);
}
BENCHMARK_TEMPLATE(BM_Perspective, DrawPerspectiveSpan)->ArgsProduct({kLengths});
BENCHMARK_TEMPLATE(BM_Perspective, DrawPerspectiveSpanDithered)->ArgsProduct({kLengths});
BENCHMARK_TEMPLATE(BM_Perspective, DrawPerspectiveSpan, 40, -15)->Arg(47)->Arg(320);
BENCHMARK_TEMPLATE(BM_Perspective, DrawPerspectiveSpan, 150, -60)->Arg(320);

// Through the dispatcher: flat, affine (reciprocal division included),
// perspective.
void BM_DrawSpan(benchmark::State& state) {
    Scene& s = TheScene();
    const int n = static_cast<int>(state.range(1));
    SpanPolygon poly;
    poly.render_mode = static_cast<uint8_t>(state.range(0));
    poly.flags = kPolyDithered;
    poly.flat_colour = 17;
    poly.colour_table = s.table;
    poly.texels = s.page;
    SpanEdge left, right;
    left.x = 0x8000;
    right.x = n * 65536 + 0x8000;
    left.u = 0x30000;
    right.u = left.u + n * 0x9000;
    left.v = 0x120000;
    right.v = left.v + n * 0x2000;
    left.pr = 1.0f / 900.0f;
    right.pr = 1.0f / 1400.0f;
    left.pu = 3.5f * left.pr;
    right.pu = (3.5f + 0.6f * n) * right.pr;
    left.pv = 40.0f * left.pr;
    right.pv = (40.0f + 0.2f * n) * right.pr;
    int y = 0;
    for (auto _ : state) {
        DrawSpan(poly, left, right, s.Row(y++));
        benchmark::ClobberMemory();
    }
    Report(state, state.iterations() * n);
}
BENCHMARK(BM_DrawSpan)->ArgsProduct({{kRenderFlat, kRenderAffine, kRenderPerspective}, kLengths});

// Terrain polygons drawn whole (the edge walk, the per-row set-up and the
// spans together): a row of near ground quads across the lower part of the
// window, each about 40 pixels wide and 30 rows tall, with perspective
// (argument 1) or affine spans, two texels across each and one down (as the
// ground near the camera is).
void BM_GroundQuads(benchmark::State& state) {
    constexpr int kW = 320, kH = 240;
    Scene& s = TheScene();
    static TextureSlot slot;
    slot.texels = s.page;
    slot.edge = 256;
    static std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
    static RenderCamera camera;
    camera.pixels = pixels.data();
    camera.buffer_width = kW;
    camera.buffer_height = kH;
    camera.row_pitch = kW;
    camera.SetWindow(0, 0, kW - 1, kH - 1);
    const bool perspective = state.range(0) != 0;
    HazeTables* haze = render_system.haze;
    render_system.haze = nullptr;
    constexpr int kQuads = 16;
    std::vector<ScreenVertex> corners;
    corners.reserve(kQuads * 4);
    std::vector<RPrimPolygon> quads(kQuads);
    for (int q = 0; q < kQuads; ++q) {
        const int x0 = (q % 8) * 40, y0 = 150 + (q / 8) * 40, near = 300 - (q / 8) * 100;
        const int u0 = (q * 37) % 200, v0 = (q * 53) % 200;
        const ScreenVertex c[4] = {{u0 << 8, v0 << 8, x0 << 8, y0 << 8, near + 60},
                                   {(u0 + 2) << 8, v0 << 8, (x0 + 41) << 8, y0 << 8, near + 60},
                                   {(u0 + 2) << 8, (v0 + 1) << 8, (x0 + 43) << 8, (y0 + 31) << 8, near},
                                   {u0 << 8, (v0 + 1) << 8, (x0 - 2) << 8, (y0 + 31) << 8, near}};
        for (const ScreenVertex& v : c) corners.push_back(v);
        RPrimPolygon& p = quads[q];
        p.render_mode = perspective ? kRenderPerspective : kRenderAffine;
        p.colourTable = s.table;
        p.count = 4;
        p.vertices = corners.data() + 4 * q;
    }
    for (auto _ : state) {
        for (RPrimPolygon& p : quads) {
            p.texture = &slot;
            p.Draw(&camera);
        }
        benchmark::ClobberMemory();
    }
    render_system.haze = haze;
    state.counters["quads"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GroundQuads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole 640 x 480 frame of spans 40 pixels long, drawn twice over (the
// terrain's overdraw): affine far, perspective near; with argument 1 every
// other row dithered.
void BM_FrameOfSpans(benchmark::State& state) {
    const bool dithered = state.range(0) != 0;
    Scene& s = TheScene();
    SpanPolygon affine, persp;
    affine.render_mode = kRenderAffine;
    persp.render_mode = kRenderPerspective;
    for (SpanPolygon* p : {&affine, &persp}) {
        p->colour_table = s.table;
        p->texels = s.page;
    }
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < kHeight; ++y) {
                SpanPolygon& poly = y < kHeight / 2 ? affine : persp;
                poly.flags = dithered && (y & 1) ? kPolyDithered : 0;
                for (int x = 0; x < kWidth; x += 40) {
                    SpanEdge l, r;
                    l.x = x << 16;
                    r.x = (x + 40) << 16;
                    l.u = x << 15;
                    r.u = l.u + 0x1C0000;
                    l.v = y << 15;
                    r.v = l.v + 0x60000;
                    l.pr = 1.0f / (900.0f + static_cast<float>(y));
                    r.pr = 1.0f / (1000.0f + static_cast<float>(y));
                    l.pu = static_cast<float>(x) * l.pr;
                    r.pu = static_cast<float>(x + 28) * r.pr;
                    l.pv = static_cast<float>(y) * l.pr;
                    r.pv = static_cast<float>(y + 6) * r.pr;
                    DrawSpan(poly, l, r, s.Row(y) + x);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    Report(state, state.iterations() * 2 * kWidth * kHeight);
}
BENCHMARK(BM_FrameOfSpans)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Render items keyed by depth, sorted with the render view's 19 unsorted
// key bits (bits 4-15); each iteration restores the unsorted order first.
void BM_RadixSort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GameSeed(3);
    std::vector<uint32_t> keys(static_cast<size_t>(n) * 8);
    std::vector<void*> unsorted, items(static_cast<size_t>(n)), scratch(kRadixScratchEntries);
    for (int i = 0; i < n; ++i) {
        keys[static_cast<size_t>(i) * 8] = static_cast<uint32_t>(GameRand()) << 1;
        unsorted.push_back(&keys[static_cast<size_t>(i) * 8]);
    }
    for (auto _ : state) {
        std::memcpy(items.data(), unsorted.data(), sizeof(void*) * static_cast<size_t>(n));
        benchmark::DoNotOptimize(RadixSortPointers(items.data(), scratch.data(), n, 19));
        benchmark::ClobberMemory();
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RadixSort)->Arg(10)->Arg(50)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000);

// A 320x240 window of 32x40 textured cells over a 1280x320 picture, the
// u and v of each cell's corners as a slightly rolled view gives them; the
// argument narrows the sampler (0 one sample at a time, 1 sixteen, 2
// thirty-two). Tilted: v across each cell's rows rises or falls by up to
// three picture rows, more in the outer columns (as a steeply banked view
// gives), so a row's samples come from one to four picture rows.
void TexturedCells(benchmark::State& state, bool tilted) {
    constexpr int kTexW = 1280, kTexH = 320, kW = 320, kH = 240, kCols = 10, kRows = 6;
    std::vector<uint8_t> block(4 * (kTexH + 2) + static_cast<size_t>(kTexW) * kTexH);
    for (uint32_t r = 0; r < kTexH + 2; ++r) {
        const uint32_t off = 4 * (kTexH + 2) + kTexW * (r < kTexH ? r : kTexH - 1);
        std::memcpy(block.data() + 4 * r, &off, 4);
    }
    GameSeed(5);
    for (size_t i = 4 * (kTexH + 2); i < block.size(); ++i) block[i] = static_cast<uint8_t>(GameRand());
    const TextureEntry texture{block.data(), kTexW, kTexH, nullptr};
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
    Window window{pixels.data(), kW - 1, kH - 1, nullptr, 0};
    Pane pane{&window, 0, 0, kW - 1, kH - 1};
    auto corner = [tilted](int x, int y, int k) {
        if (tilted)
            return ItemVertex{x, y, 0, (200 << 16) + x * 52000 + y * 900,
                              (60 << 16) + y * 42000 + (x - k * 32) * (2 * k - 9) * 750, 0};
        return ItemVertex{x, y, 0, (200 << 16) + x * 52000 + y * 900, (20 << 16) + y * 42000 - x * 1500, 0};
    };
    const ItemSampling was = SetItemPolygonSampling(static_cast<ItemSampling>(state.range(0)));
    for (auto _ : state) {
        for (int j = 0; j < kRows; ++j)
            for (int k = 0; k < kCols; ++k) {
                const int x0 = k * 32, x1 = x0 + 31, y0 = j * 40, y1 = y0 + 40;
                const ItemVertex c[4] = {corner(x0, y0, k), corner(x1 + 1, y0, k), corner(x1 + 1, y1, k),
                                         corner(x0, y1, k)};
                ItemVertex v[4] = {c[0], c[1], c[2], c[3]};
                v[1].x = v[2].x = x1;
                RenderTexturedRectangle(&pane, v, &texture);
            }
        benchmark::ClobberMemory();
    }
    SetItemPolygonSampling(was);
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(state.iterations()) * kW * kH,
                                                  benchmark::Counter::kIsRate);
}
void BM_TexturedCells(benchmark::State& state) { TexturedCells(state, false); }
void BM_TexturedCellsTilted(benchmark::State& state) { TexturedCells(state, true); }
BENCHMARK(BM_TexturedCells)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturedCellsTilted)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
