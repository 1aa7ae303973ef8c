#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/render/errors.h"
#include "engine/render/profile.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/render/systems.h"
#include "host/host.h"
#include "platform/fixmath.h"

RenderTimes render_times;

// ---------------------------------------------------------------- RenderObject

void RenderObject::DrawFrontToBack(RenderCamera*) {
    EngineErrorExit("RENDERER ", "Can't call DrawFrontToBack() on basic RenderObject", 23, ".\\SRC\\RENDER\\RENDOBJ");
}

void RenderObject::DrawBackToFront(RenderCamera*) {
    EngineErrorExit("RENDERER ", "Can't call DrawBackToFront() on basic RenderObject", 31, ".\\SRC\\RENDER\\RENDOBJ");
}

// ---------------------------------------------------------------- VisObjectList

VisObjectList::~VisObjectList() {
    Clear();
    while (spare_) {
        VisObjectNode* next = spare_->next;
        std::free(spare_);
        spare_ = next;
    }
}

int VisObjectList::Add(RenderObject* object) {
    if (!object) EngineAssertFailed("RENDERER ", "object != NULL", 26, ".\\SRC\\RENDER\\VISOBJ");
    VisObjectNode* node = spare_;
    if (node)
        spare_ = node->next;
    else
        node = static_cast<VisObjectNode*>(std::malloc(sizeof(VisObjectNode)));
    if (!node) {
        ReportAllocFailure("VisObjectNode", static_cast<int32_t>(sizeof(VisObjectNode)));
        return 0;   // the object is not drawn this frame
    }
    node->object = object;
    node->next = head;
    node->key = object->depthKey;
    head = node;
    ++count;
    if (node->key < min_key) min_key = node->key;
    if (node->key > max_key) max_key = node->key;
    return 0;
}

int VisObjectList::Remove(RenderObject* object) {
    if (!object) EngineAssertFailed("RENDERER ", "object != NULL", 51, ".\\SRC\\RENDER\\VISOBJ");
    for (VisObjectNode** link = &head; *link; link = &(*link)->next) {
        if ((*link)->object == object) {
            VisObjectNode* gone = *link;
            *link = gone->next;
            std::free(gone);
            --count;
            return 0;
        }
    }
    return 1;
}

// The nodes are kept for the next frame's Adds; the destructor frees them.
void VisObjectList::Clear() {
    while (head) {
        VisObjectNode* next = head->next;
        head->next = spare_;
        spare_ = head;
        head = next;
    }
    count = 0;
}

namespace {

// The bucket sort orders the nodes by where their keys end in the halvings
// of the key range [lo, hi]: at each halving a key above the midpoint (far
// first; below it, near first) goes to the part drawn first, and the
// halvings stop where the upper half (hi - mid, in either order) is
// narrower than the bucket width.
// Keys in one bucket keep their list order. That is the order a stable
// partition of the list at each midpoint gives; here each key's way down is
// worked out once and the nodes are put in order by a stable radix sort of
// those ways, without walking the list at every level.
//
// A key's way as bits from the top, 1 where it goes to the part drawn
// first; keys sharing the first halvings share the ranges below them, so no
// bucket's bits begin another's. `levels` grows to the deepest way.
template <bool Descending>
uint64_t WayDown(int64_t lo, int64_t hi, int32_t key, int64_t width, int* levels) {
    uint64_t bits = 0;
    for (int level = 0;; ++level) {
        const int64_t mid = (lo + hi) >> 1;
        const bool first = Descending ? key > mid : key < mid;
        bits |= uint64_t{first} << (63 - level);
        if (hi - mid < width || level == 63) {
            if (level + 1 > *levels) *levels = level + 1;
            return bits;
        }
        if (first == Descending)
            lo = mid;
        else
            hi = mid;
    }
}

#if defined(__x86_64__)
#define KN_WAYS_TARGET __attribute__((target("avx512f,avx512vl")))

const bool g_wide_ways = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}();

// The ways of up to eight keys at once: each lane takes the very steps of
// WayDown's walk, and a lane that has stopped keeps its bits while the
// others go on (the ranges halve alike, so they stop within a level or two).
template <bool Descending>
KN_WAYS_TARGET void WaysDown8(int64_t lo0, int64_t hi0, const int32_t* keys, int count, int64_t width, uint64_t* out,
                              int* levels) {
    const __mmask8 lanes = static_cast<__mmask8>((1u << count) - 1);
    const __m512i key = _mm512_maskz_cvtepi32_epi64(0xFF, _mm256_maskz_loadu_epi32(lanes, keys));
    const __m512i w = _mm512_set1_epi64(width);
    __m512i lo = _mm512_set1_epi64(lo0), hi = _mm512_set1_epi64(hi0), bits = _mm512_setzero_si512();
    __mmask8 active = lanes;
    for (int level = 0;; ++level) {
        const __m512i mid = _mm512_maskz_srai_epi64(0xFF, _mm512_add_epi64(lo, hi), 1);
        const __mmask8 first = Descending ? _mm512_cmpgt_epi64_mask(key, mid) : _mm512_cmplt_epi64_mask(key, mid);
        bits = _mm512_mask_or_epi64(bits, first & active, bits,
                                    _mm512_set1_epi64(static_cast<int64_t>(uint64_t{1} << (63 - level))));
        const __m512i room = _mm512_sub_epi64(hi, mid);
        const __mmask8 stop = level == 63 ? active : (_mm512_cmplt_epi64_mask(room, w) & active);
        if (stop && level + 1 > *levels) *levels = level + 1;
        active = static_cast<__mmask8>(active & ~stop);
        if (!active) break;
        const __mmask8 up = Descending ? first : static_cast<__mmask8>(~first);
        lo = _mm512_mask_mov_epi64(lo, up & active, mid);
        hi = _mm512_mask_mov_epi64(hi, static_cast<__mmask8>(~up) & active, mid);
    }
    _mm512_mask_storeu_epi64(out, lanes, bits);
}
#endif

}  // namespace

template <bool Descending>
void VisObjectList::BucketSort(int64_t width) {
    size_t n = 0;
    for (VisObjectNode* p = head; p; p = p->next) ++n;
    if (n < 2) return;
    try {
        nodes_.resize(n);
        keys_.resize(n);
        ways_.resize(n);
        sorted_nodes_.resize(n);
        sorted_ways_.resize(n);
    } catch (const std::bad_alloc&) {
        // Drawn in list order this frame.
        ReportAllocFailure("VisObjectList sort", static_cast<int32_t>(std::min<size_t>(n * 32, INT32_MAX)));
        return;
    }
    size_t k = 0;
    for (VisObjectNode* p = head; p; p = p->next) {
        keys_[k] = p->key;
        nodes_[k++] = p;
    }
    int levels = 1;
    size_t done = 0;
#if defined(__x86_64__)
    if (g_wide_ways) {
        for (; done < n; done += 8)
            WaysDown8<Descending>(min_key, max_key, &keys_[done], static_cast<int>(std::min<size_t>(8, n - done)),
                                  width, &ways_[done], &levels);
    }
#endif
    for (size_t i = done; i < n; ++i) ways_[i] = WayDown<Descending>(min_key, max_key, keys_[i], width, &levels);
    // The buckets drawn first have the larger ways: sort the complements,
    // a byte a pass from the lowest used bit up; each pass keeps the order
    // of equal bytes.
    for (int shift = 64 - levels; shift < 64; shift += 8) {
        size_t start[257] = {};
        for (size_t i = 0; i < n; ++i) ++start[((~ways_[i] >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
        for (size_t i = 0; i < n; ++i) {
            const size_t to = start[(~ways_[i] >> shift) & 0xFF]++;
            sorted_nodes_[to] = nodes_[i];
            sorted_ways_[to] = ways_[i];
        }
        nodes_.swap(sorted_nodes_);
        ways_.swap(sorted_ways_);
    }
    head = nodes_[0];
    for (size_t i = 0; i + 1 < n; ++i) nodes_[i]->next = nodes_[i + 1];
    nodes_[n - 1]->next = nullptr;
}

// The midpoint is formed in 64 bits, so keys near the 32-bit limits (the
// sky's is twice the far clip) cannot overflow it.
void VisObjectList::SortDescending() {
    if (count > 1) BucketSort<true>(1024);
}

void VisObjectList::SortAscending() {
    if (count > 1) BucketSort<false>(512);
}

// ---------------------------------------------------------------- RenderCamera

RenderCamera::RenderCamera(const CameraBlock& block) { Setup(block); }

RenderCamera::~RenderCamera() {
    while (callbacks) {
        CameraCallbacks* next = callbacks->next;
        std::free(callbacks);
        callbacks = next;
    }
}

void RenderCamera::Setup(const CameraBlock& b) {
    buffer_width = b.buffer_x1 - b.buffer_x0 + 1;
    buffer_height = b.buffer_y1 - b.buffer_y0 + 1;
    row_pitch = b.row_pitch;
    pixels = b.pixels;
    window_x0 = b.window_x0;
    window_y0 = b.window_y0;
    window_x1 = b.window_x1;
    window_y1 = b.window_y1;
    window_width = window_x1 - window_x0 + 1;
    window_height = window_y1 - window_y0 + 1;
    centre_x = b.centre_x;
    centre_y = b.centre_y;
    centre_z = 0;
    focal_shift = b.focal_shift;
    near_clip = b.near_clip;
    far_clip = b.far_clip;
    word0 = b.word0;
    word1 = b.word1;
    ComputeCone();
    frame = 0;
    clock = 0;
    step = 0;
    near_clip_625 = static_cast<int32_t>(near_clip * 0.625);
    far_clip_625 = static_cast<int32_t>(far_clip * 0.625);
}

void RenderCamera::SetWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    window_x0 = x0;
    window_y0 = y0;
    window_x1 = x1;
    window_y1 = y1;
    window_width = x1 - x0 + 1;
    window_height = y1 - y0 + 1;
    ComputeCone();
}

void RenderCamera::ComputeCone() {
    const double cx = centre_x >> 8, cy = centre_y >> 8;
    const double xs[2] = {static_cast<double>(window_x0), static_cast<double>(window_x1) + 1};
    const double ys[2] = {static_cast<double>(window_y0), static_cast<double>(window_y1) + 1};
    double r = 0;
    for (double x : xs)
        for (double y : ys) r = std::fmax(r, std::hypot(x - cx, y - cy));
    const double f = std::ldexp(1.0, focal_shift);
    cone_cosine = std::cos(std::atan(r / f));
}

void RenderCamera::AddCallbacks(CameraCallback pre, CameraCallback post) {
    auto* c = static_cast<CameraCallbacks*>(std::malloc(sizeof(CameraCallbacks)));
    if (!c) {
        ReportAllocFailure("camera callbacks", static_cast<int32_t>(sizeof(CameraCallbacks)));
        return;
    }
    *c = CameraCallbacks{pre, post, callbacks};
    callbacks = c;
}

void RenderCamera::RunPre() {
    if (render_profile_clock) {
        int32_t i = 0;
        for (CameraCallbacks* c = callbacks; c; c = c->next, ++i) {
            const uint64_t start = render_profile_clock();
            if (c->pre) c->pre(this);
            if (i < kMaxProfiledSystems) render_stage_times.pre[i] += render_profile_clock() - start;
        }
        if (i > render_stage_times.pre_count) render_stage_times.pre_count = i < kMaxProfiledSystems ? i : kMaxProfiledSystems;
        return;
    }
    for (CameraCallbacks* c = callbacks; c; c = c->next)
        if (c->pre) c->pre(this);
}

void RenderCamera::RunPost() {
    for (CameraCallbacks* c = callbacks; c; c = c->next)
        if (c->post) c->post(this);
}

void RenderCamera::DrawLists() {
    if (render_profile_clock) {
        DrawListsProfiled();
        return;
    }
    list1.SortDescending();
    {
        TowardZeroRun run;
        for (VisObjectNode* n = list1.head; n; n = n->next) {
            run.Next(n->object);
            n->object->DrawFrontToBack(this);
        }
    }
    list2.SortDescending();
    for (VisObjectNode* n = list2.head; n; n = n->next) n->object->DrawBackToFront(this);
}

// The same draws, each timed and put to its class.
void RenderCamera::DrawListsProfiled() {
    uint64_t now = render_profile_clock();
    for (VisObjectList* list : {&list1, &list2}) {
        uint64_t t = now;
        list->SortDescending();
        now = render_profile_clock();
        render_stage_times.sort += now - t;
        TowardZeroRun run;
        for (VisObjectNode* n = list->head; n; n = n->next) {
            t = now;
            if (list == &list1) {
                run.Next(n->object);
                n->object->DrawFrontToBack(this);
            } else {
                n->object->DrawBackToFront(this);
            }
            now = render_profile_clock();
            render_stage_times.draw[RenderClassOf(n->object)] += now - t;
        }
    }
}

void RenderCamera::Render() {
    render_times = RenderTimes{};
    const uint64_t start = host::clock::NowNanos();
    TRSHeap* heap = render_system.heap;
    frame = render_system.frame_number;
    if (heap) heap->Lock();
    abort = 0;
    if (render_system.logging) {
        const uint32_t free = render_system.GetFreeMemory();
        render_system.Log("Free memory: %0.2lfK (%u bytes)", free / 1024.0, free);
    }
    RunPre();
    if (abort) {
        render_system.Log("RenderCamera::Render() -- aborting frame, compacting heap");
        abort = 0;
        list1.Clear();
        list2.Clear();
        RunPost();
        render_system.ReleaseAllTextures();
        if (heap) {
            heap->Unlock();
            heap->Compact();
            heap->Lock();
        }
        RunPre();
        if (abort) {
            render_system.Log("RenderCamera::Render() -- double abort_frame, second abort ignored");
            SharedAppearancesFreeUnused();
            abort = 0;
        }
    }
    DrawLists();
    list1.Clear();
    list2.Clear();
    const uint64_t postStart = RenderProfileNow();
    RunPost();
    const uint64_t compactStart = RenderProfileNow();
    render_system.ReleaseAllTextures();
    if (heap) {
        heap->Unlock();
        render_system.Log("TRS heap compacting...");
        heap->Compact();
    }
    if (render_profile_clock) {
        render_stage_times.post += compactStart - postStart;
        render_stage_times.compact += render_profile_clock() - compactStart;
    }
    render_times.total = host::clock::NowNanos() - start;
}

void RenderCamera::SetOrientation(Angle16 rz, Angle16 rx, Angle16 ry) {
    matrix = FixMatrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    FixMatRotateZ(&matrix, rz);
    FixMatRotateX(&matrix, rx);
    FixMatRotateY(&matrix, ry);
}

void RenderCamera::RotateZ(Angle16 a) { FixMatRotateZ(&matrix, a); }
void RenderCamera::RotateX(Angle16 a) { FixMatRotateX(&matrix, a); }
void RenderCamera::RotateY(Angle16 a) { FixMatRotateY(&matrix, a); }

void RenderCamera::SetMatrix(const int32_t* nine) {
    for (int r = 0; r < 3; ++r) matrix.row[r] = FixVector{nine[3 * r], nine[3 * r + 1], nine[3 * r + 2]};
}


ProjectedPoint RenderCamera::Project(const FixVector& p) const {
    const float dx = static_cast<float>(p.x - position.x);
    const float dy = static_cast<float>(p.y - position.y);
    const float dz = static_cast<float>(p.z - position.z);
    auto row = [&](int r) {
        const FixVector& m = matrix.row[r];
        return (static_cast<float>(m.x) * dx + static_cast<float>(m.y) * dy + static_cast<float>(m.z) * dz) /
               4096.0f;
    };
    float depth = row(1);
    if (depth < static_cast<float>(near_clip)) depth = static_cast<float>(near_clip);
    const float s = std::ldexp(1.0f, focal_shift + 8);
    ProjectedPoint out;
    out.x = FloatToInt32(row(0) * s / depth + static_cast<float>(centre_x));
    out.y = FloatToInt32(-row(2) * s / depth + static_cast<float>(centre_y));
    out.depth = FloatToInt32(depth);
    return out;
}

ProjectedPoint RenderCamera::ToCameraSpace(const FixVector& p) const {
    const int32_t dx = (p.x - position.x) >> 2, dy = (p.y - position.y) >> 2, dz = (p.z - position.z) >> 2;
    auto row = [&](int r) {
        const FixVector& m = matrix.row[r];
        return static_cast<int32_t>(m.x * dx + m.y * dy + m.z * dz) >> 10;
    };
    ProjectedPoint out;
    out.x = row(0);
    out.y = -row(2);
    out.depth = row(1);
    return out;
}
