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
    EngineErrorExit("RENDERER ", "Can't call DrawFrontToBack() on basic RenderObject", __LINE__, __FILE__);
}

void RenderObject::DrawBackToFront(RenderCamera*) {
    EngineErrorExit("RENDERER ", "Can't call DrawBackToFront() on basic RenderObject", __LINE__, __FILE__);
}

// ---------------------------------------------------------------- VisObjectList

VisObjectList::~VisObjectList() {
    for (VisObjectNode* block : blocks_) std::free(block);
}

// The first node of the next block, allocating it the first time the list
// grows that long; null when it cannot.
VisObjectNode* VisObjectList::NextBlock() {
    const size_t next = next_node_ ? block_ + 1 : 0;
    if (next == blocks_.size()) {
        auto* block = static_cast<VisObjectNode*>(std::malloc(sizeof(VisObjectNode) * kNodesPerBlock));
        if (!block) return nullptr;
        try {
            blocks_.push_back(block);
        } catch (const std::bad_alloc&) {
            std::free(block);
            return nullptr;
        }
    }
    block_ = next;
    block_end_ = blocks_[next] + kNodesPerBlock;
    return blocks_[next];
}

int VisObjectList::Add(RenderObject* object) {
    if (!object) EngineAssertFailed("RENDERER ", "object != NULL", __LINE__, __FILE__);
    VisObjectNode* node = next_node_;
    if (node == block_end_) [[unlikely]] {
        node = NextBlock();
        if (!node) {
            ReportAllocFailure("VisObjectNode", static_cast<int32_t>(sizeof(VisObjectNode) * kNodesPerBlock));
            return 0;   // the object is not drawn this frame
        }
    }
    next_node_ = node + 1;
    const int32_t key = object->depthKey;
    node->object = object;
    node->next = head;
    node->key = key;
    head = node;
    ++count;
    if (count <= added_room_)
        added_[count - 1] = node;
    else
        KeepAddedOrder(node);
    if (key < min_key) min_key = key;
    if (key > max_key) max_key = key;
    return 0;
}

void VisObjectList::KeepAddedOrder(VisObjectNode* node) {
    if (!in_add_order_) return;
    try {
        if (added_.size() < count) added_.resize(std::max<size_t>(64, size_t{count} * 2));
    } catch (const std::bad_alloc&) {
        in_add_order_ = false;   // the sort walks the list instead
        return;
    }
    added_room_ = static_cast<uint32_t>(std::min<size_t>(added_.size(), UINT32_MAX));
    added_[count - 1] = node;
}

int VisObjectList::Remove(RenderObject* object) {
    if (!object) EngineAssertFailed("RENDERER ", "object != NULL", __LINE__, __FILE__);
    for (VisObjectNode** link = &head; *link; link = &(*link)->next) {
        if ((*link)->object == object) {
            *link = (*link)->next;
            in_add_order_ = false;
            added_room_ = 0;
            --count;
            return 0;
        }
    }
    return 1;
}

// The nodes are kept for the next frame's Adds; the destructor frees them.
void VisObjectList::Clear() {
    head = nullptr;
    if (!blocks_.empty()) {
        block_ = 0;
        next_node_ = blocks_[0];
        block_end_ = blocks_[0] + kNodesPerBlock;
    }
    count = 0;
    in_add_order_ = true;
    added_room_ = static_cast<uint32_t>(std::min<size_t>(added_.size(), UINT32_MAX));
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
// bucket's bits begin another's. A range of 32-bit keys is at most 2^32 - 1
// wide and a part at most half its range rounded up, so with buckets at
// least 2 wide every way ends within 32 halvings. `levels` grows to the
// deepest way.
template <bool Descending>
uint32_t WayDown(int32_t lo, int32_t hi, int32_t key, uint32_t width, int* levels) {
    uint32_t bits = 0;
    for (int level = 0;; ++level) {
        // floor((lo + hi) / 2) without leaving 32 bits
        const int32_t mid = (lo >> 1) + (hi >> 1) + (lo & hi & 1);
        const bool first = Descending ? key > mid : key < mid;
        bits |= uint32_t{first} << (31 - level);
        if (static_cast<uint32_t>(hi) - static_cast<uint32_t>(mid) < width || level == 31) {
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
#define KN_WAYS_TARGET __attribute__((target("avx2")))
#define KN_WAYS_TARGET_512 __attribute__((target("avx512f")))

const bool g_wide_ways = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

const bool g_wider_ways = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();

// The ways of the keys 16 at a time, each lane taking the very steps of
// WayDown's walk in two chains of eight that do not wait on each other; a
// lane that has stopped keeps its bits while the others go on (the ranges
// halve alike, so they stop within a level or two). `keys` holds a multiple
// of 16 keys, those past the list's any within the range; `out` may be
// `keys`.
template <bool Descending>
KN_WAYS_TARGET void WaysDown(int32_t lo0, int32_t hi0, const int32_t* keys, size_t count, uint32_t width,
                             uint32_t* out, int* levels) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i below = _mm256_set1_epi32(static_cast<int32_t>(width - 1));
    int deepest = 0;
    for (size_t i = 0; i < count; i += 16) {
        __m256i key[2], lo[2], hi[2], bits[2], active[2];
        for (int c = 0; c < 2; ++c) {
            key[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + i + 8 * c));
            lo[c] = _mm256_set1_epi32(lo0);
            hi[c] = _mm256_set1_epi32(hi0);
            bits[c] = _mm256_setzero_si256();
            active[c] = _mm256_set1_epi32(-1);
        }
        for (int level = 0; level < 32; ++level) {
            const __m256i bit = _mm256_set1_epi32(static_cast<int32_t>(uint32_t{1} << (31 - level)));
            bool any = false;
            for (int c = 0; c < 2; ++c) {
                const __m256i mid = _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_srai_epi32(lo[c], 1), _mm256_srai_epi32(hi[c], 1)),
                    _mm256_and_si256(_mm256_and_si256(lo[c], hi[c]), one));
                const __m256i first = Descending ? _mm256_cmpgt_epi32(key[c], mid) : _mm256_cmpgt_epi32(mid, key[c]);
                bits[c] = _mm256_or_si256(bits[c], _mm256_and_si256(_mm256_and_si256(first, active[c]), bit));
                // hi - mid below the width, as unsigned 32-bit numbers
                const __m256i room = _mm256_sub_epi32(hi[c], mid);
                const __m256i narrow = _mm256_cmpeq_epi32(_mm256_min_epu32(room, below), room);
                const __m256i stop = level == 31 ? active[c] : _mm256_and_si256(narrow, active[c]);
                if (!_mm256_testz_si256(stop, stop)) deepest = std::max(deepest, level + 1);
                active[c] = _mm256_andnot_si256(stop, active[c]);
                any |= !_mm256_testz_si256(active[c], active[c]);
                // The part drawn first: the upper one far first, else the lower one.
                const __m256i up = Descending ? first : _mm256_xor_si256(first, _mm256_set1_epi32(-1));
                lo[c] = _mm256_blendv_epi8(lo[c], mid, up);
                hi[c] = _mm256_blendv_epi8(mid, hi[c], up);
            }
            if (!any) break;
        }
        for (int c = 0; c < 2; ++c) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8 * c), bits[c]);
    }
    if (deepest > *levels) *levels = deepest;
}

// The same, 32 keys at a time in two chains of 16; `count` is a multiple of 16.
template <bool Descending>
KN_WAYS_TARGET_512 void WaysDown32(int32_t lo0, int32_t hi0, const int32_t* keys, size_t count, uint32_t width,
                                   uint32_t* out, int* levels) {
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i narrowest = _mm512_set1_epi32(static_cast<int32_t>(width));
    int deepest = 0;
    for (size_t i = 0; i < count; i += 32) {
        const int chains = count - i > 16 ? 2 : 1;
        __m512i key[2], lo[2], hi[2], bits[2];
        __mmask16 active[2];
        for (int c = 0; c < 2; ++c) {
            key[c] = c < chains ? _mm512_loadu_si512(keys + i + 16 * c) : _mm512_set1_epi32(lo0);
            lo[c] = _mm512_set1_epi32(lo0);
            hi[c] = _mm512_set1_epi32(hi0);
            bits[c] = _mm512_setzero_si512();
            active[c] = c < chains ? 0xFFFF : 0;
        }
        for (int level = 0; level < 32; ++level) {
            const __m512i bit = _mm512_set1_epi32(static_cast<int32_t>(uint32_t{1} << (31 - level)));
            for (int c = 0; c < 2; ++c) {
                // (The zero-masked shifts: the plain ones read an undefined
                // vector that the compiler warns of.)
                const __m512i mid = _mm512_add_epi32(
                    _mm512_add_epi32(_mm512_maskz_srai_epi32(0xFFFF, lo[c], 1), _mm512_maskz_srai_epi32(0xFFFF, hi[c], 1)),
                    _mm512_and_si512(_mm512_and_si512(lo[c], hi[c]), one));
                const __mmask16 first =
                    Descending ? _mm512_cmpgt_epi32_mask(key[c], mid) : _mm512_cmplt_epi32_mask(key[c], mid);
                bits[c] = _mm512_mask_or_epi32(bits[c], static_cast<__mmask16>(first & active[c]), bits[c], bit);
                const __mmask16 narrow = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(hi[c], mid), narrowest);
                const auto stop = static_cast<__mmask16>(level == 31 ? active[c] : narrow & active[c]);
                if (stop) deepest = std::max(deepest, level + 1);
                active[c] = static_cast<__mmask16>(active[c] & ~stop);
                const auto up = static_cast<__mmask16>(Descending ? first : ~first);
                lo[c] = _mm512_mask_mov_epi32(lo[c], up, mid);
                hi[c] = _mm512_mask_mov_epi32(hi[c], static_cast<__mmask16>(~up), mid);
            }
            if (!(active[0] | active[1])) break;
        }
        for (int c = 0; c < chains; ++c) _mm512_storeu_si512(out + i + 16 * c, bits[c]);
    }
    if (deepest > *levels) *levels = deepest;
}
#endif

}  // namespace

template <bool Descending>
void VisObjectList::BucketSort(int64_t width) {
    const size_t n = count;
    if (n < 2) return;
    // Room for the ways' last group of 16.
    const size_t padded = (n + 15) & ~size_t{15};
    try {
        nodes_.resize(n);
        sorted_nodes_.resize(n);
        keys_.resize(padded);
        ways_.resize(n);
        sorted_ways_.resize(n);
    } catch (const std::bad_alloc&) {
        // Drawn in list order this frame.
        ReportAllocFailure("VisObjectList sort", static_cast<int32_t>(std::min<size_t>(n * 40, INT32_MAX)));
        return;
    }
    size_t k = 0;
    if (in_add_order_ && added_.size() >= n && added_[n - 1] == head) {
        for (; k < n; ++k) {
            VisObjectNode* p = added_[n - 1 - k];
            keys_[k] = p->key;
            nodes_[k] = p;
        }
    } else {
        for (VisObjectNode* p = head; p && k < n; p = p->next) {
            keys_[k] = p->key;
            nodes_[k++] = p;
        }
        if (k < n) return;   // a list shorter than its count is drawn as it stands
    }
    // From here the list is in its sorted order.
    in_add_order_ = false;
    added_room_ = 0;
    for (size_t i = n; i < padded; ++i) keys_[i] = min_key;
    // Each key's way replaces it.
    auto* ways = reinterpret_cast<uint32_t*>(keys_.data());
    const auto bucket = static_cast<uint32_t>(width);
    int levels = 1;
#if defined(__x86_64__)
    if (g_wider_ways)
        WaysDown32<Descending>(min_key, max_key, keys_.data(), padded, bucket, ways, &levels);
    else if (g_wide_ways)
        WaysDown<Descending>(min_key, max_key, keys_.data(), n, bucket, ways, &levels);
    else
#endif
        for (size_t i = 0; i < n; ++i) ways[i] = WayDown<Descending>(min_key, max_key, keys_[i], bucket, &levels);
    for (size_t i = 0; i < n; ++i) ways_[i] = ways[i];
    // The buckets drawn first have the larger ways: sort the complements of
    // the ways' `levels` top bits in passes of at most eight bits each, from
    // the lowest digit up; each pass keeps the order of equal digits. Digits
    // as narrow as the passes allow keep the counts short.
    const int passes = (levels + 7) / 8;
    const int digitBits = (levels + passes - 1) / passes;
    const uint32_t digitMask = (uint32_t{1} << digitBits) - 1;
    VisObjectNode** from = nodes_.data();
    VisObjectNode** to = sorted_nodes_.data();
    uint64_t* fromWays = ways_.data();
    uint64_t* toWays = sorted_ways_.data();
    for (int shift = 32 - levels; shift < 32; shift += digitBits) {
        uint32_t start[256];
        std::fill_n(start, digitMask + 1, 0u);
        for (size_t i = 0; i < n; ++i) ++start[(~static_cast<uint32_t>(fromWays[i]) >> shift) & digitMask];
        uint32_t sum = 0;
        for (uint32_t d = 0; d <= digitMask; ++d) {
            const uint32_t c = start[d];
            start[d] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint64_t w = fromWays[i];
            const uint32_t at = start[(~static_cast<uint32_t>(w) >> shift) & digitMask]++;
            to[at] = from[i];
            toWays[at] = w;
        }
        std::swap(from, to);
        std::swap(fromWays, toWays);
    }
    head = from[0];
    for (size_t i = 0; i + 1 < n; ++i) from[i]->next = from[i + 1];
    from[n - 1]->next = nullptr;
}

// Buckets are at least 2 wide: every way ends within 32 halvings.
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
