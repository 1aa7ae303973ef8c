#include "engine/sky/sky.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/oa/iff/mdf.h"
#include "engine/render/colour.h"
#include "engine/render/errors.h"
#include "engine/render/itempoly.h"
#include "engine/render/polyclip.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/render/systems.h"
#include "engine/rendpub.h"
#include "graphics/window.h"
#include "host/host.h"
#include "platform/ferror.h"
#include "platform/profile.h"

SkySettings sky_settings;
Sky sky_object;

namespace {

constexpr double kHalfPi = 1.570796326795;
constexpr double kTwoPi = 6.28318530718;
// The grid is a handful of cells; a settings file asking for more than this
// many columns or rows is held to it.
constexpr int32_t kMaxGridCells = 64;
// Looking this steeply (20.12 forward z) the band would stand on its end.
constexpr int32_t kHazeBandSteepest = 3501;
constexpr double kHazeBandDistance = 600000.0;
constexpr int32_t kRowOffsetCount = kSkyImageHeight + 2;
constexpr int32_t kRowOffsetBytes = kRowOffsetCount * 4;

uint64_t ProfileTicks(uint64_t nanos) { return nanos / 500000; }   // 2000 Hz

// One point of the direction grid and what the cells need of it.
struct GridPoint {
    double zenith;
    int32_t u, v;
};

struct Grid {
    int32_t cols = 0, rows = 0;
    int32_t cw = 0, ch = 0;
    int32_t width = 0, height = 0;   // the window's
    GridPoint p[kMaxGridCells + 1][kMaxGridCells + 1];

    // The window offsets of column line k and row line j: whole cells from
    // the corner, the last line on the window's far edge, so the last column
    // and row of cells take up what the division leaves over.
    int32_t X(int32_t k) const { return k < cols ? k * cw : width; }
    int32_t Y(int32_t j) const { return j < rows ? j * ch : height; }

    bool Hidden(int32_t k, int32_t j, double limit) const {
        return p[j][k].zenith > limit && p[j][k + 1].zenith > limit && p[j + 1][k].zenith > limit &&
               p[j + 1][k + 1].zenith > limit;
    }
};

Grid g_grid;

double ZenithAngle(double x, double y, double z) { return std::atan2(std::sqrt(x * x + y * y), z); }

// atan2 in a few multiplications, within 1e-15 of the library's (itself
// within an ulp of the angle), NaN where both sides are 0: the smaller side
// over the larger, t, taken within pi / 8 of 0 (atan t = pi / 4 + atan((t -
// 1) / (t + 1)), one division either way), where atan r = r + r^3 P(r^2)
// with P a fit (Chebyshev, degree 9) good to 1e-16.
inline double RoughAtan2(double y, double x) {
    static constexpr double kFit[10] = {0.022748939747779046, -0.04483218628995374, 0.057362969593526145,
                                        -0.06649607953399717, 0.07691054614825647,  -0.09090852527088297,
                                        0.11111109635603796,  -0.1428571426608229,  0.19999999999898324,
                                        -0.3333333333333325};
    constexpr double kTanEighth = 0.41421356237309503, kQuarter = 0.78539816339744831;
    constexpr double kHalf = 1.5707963267948966, kWhole = 3.1415926535897931;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool steep = ay > ax;
    const double small = steep ? ax : ay, large = steep ? ay : ax;
    const bool far = small > kTanEighth * large;
    const double r = far ? (small - large) / (small + large) : small / large;
    // P in r^2, r^4 and r^8 (Estrin's scheme, a shorter chain than Horner's).
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const double p01 = kFit[0] * r2 + kFit[1], p23 = kFit[2] * r2 + kFit[3], p45 = kFit[4] * r2 + kFit[5];
    const double p67 = kFit[6] * r2 + kFit[7], p89 = kFit[8] * r2 + kFit[9];
    const double p = ((p01 * r4 + p23) * r4 + p45) * r8 + (p67 * r4 + p89);
    double a = r + r * r2 * p;
    if (far) a += kQuarter;
    if (steep) a = kHalf - a;
    if (std::signbit(x)) a = kWhole - a;
    return std::signbit(y) ? -a : a;
}

// What a drawn grid needs of a point: its zenith angle as far as the
// ground's limit goes and its picture coordinates. The library's angles
// lie within kRoughAngle (far more than the rough angles' error) of the
// rough ones, and each step from an angle to a column, a row or the side of
// the limit keeps the order of its input: where both ends of that range give
// the same, so do the library's angles. Elsewhere (a few points in 10^4,
// and straight up or down) the library's angles are worked out.
constexpr double kRoughAngle = 1e-12;

void MapPoint(GridPoint& gp, double x, double y, double z, double limit) {
    const double zenith = RoughAtan2(std::sqrt(x * x + y * y), z);
    const double turn = RoughAtan2(y, x);
    if (std::isfinite(zenith) && std::isfinite(turn)) {
        // The heading (kHalfPi - atan2, a turn added below 0) falls as the
        // angle grows.
        const double h0 = kHalfPi - (turn + kRoughAngle), h1 = kHalfPi - (turn - kRoughAngle);
        const double z0 = zenith - kRoughAngle, z1 = zenith + kRoughAngle;
        if ((h0 < 0) == (h1 < 0) && (z0 > limit) == (z1 > limit)) {
            int32_t u0, v0, u1, v1;
            SkyImageCoordinates(SkyAngles{h0 < 0 ? h0 + kTwoPi : h0, z0}, &u0, &v0);
            SkyImageCoordinates(SkyAngles{h1 < 0 ? h1 + kTwoPi : h1, z1}, &u1, &v1);
            if (u0 == u1 && v0 == v1) {
                gp.zenith = zenith;
                gp.u = u0;
                gp.v = v0;
                return;
            }
        }
    }
    const SkyAngles a = SkyDirectionAngles(x, y, z);
    gp.zenith = a.zenith;
    SkyImageCoordinates(a, &gp.u, &gp.v);
}

#if defined(__x86_64__)
#define KN_SKY_GRID_LANES 1
#define KN_GRID_TARGET __attribute__((target("avx512f,avx512vl")))

bool GridLanesAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
bool g_grid_lanes = GridLanesAvailable();

KN_GRID_TARGET inline __m512d Broadcast(double d) { return _mm512_set1_pd(d); }
// a x + b, multiplied and added apart.
KN_GRID_TARGET inline __m512d FitTerm(double a, __m512d x, double b) {
    return _mm512_add_pd(_mm512_mul_pd(Broadcast(a), x), Broadcast(b));
}

// RoughAtan2 in eight lanes, the same operations in the same order (so the
// same results, lane by lane).
KN_GRID_TARGET inline __m512d RoughAtan2Lanes(__m512d y, __m512d x) {
    const __m512d ax = _mm512_abs_pd(x), ay = _mm512_abs_pd(y);
    const __mmask8 steep = _mm512_cmp_pd_mask(ay, ax, _CMP_GT_OQ);
    const __m512d small = _mm512_mask_blend_pd(steep, ay, ax), large = _mm512_mask_blend_pd(steep, ax, ay);
    const __mmask8 far = _mm512_cmp_pd_mask(small, _mm512_mul_pd(Broadcast(0.41421356237309503), large), _CMP_GT_OQ);
    const __m512d r = _mm512_div_pd(_mm512_mask_sub_pd(small, far, small, large),
                                    _mm512_mask_add_pd(large, far, small, large));
    const __m512d r2 = _mm512_mul_pd(r, r), r4 = _mm512_mul_pd(r2, r2), r8 = _mm512_mul_pd(r4, r4);
    const __m512d p01 = FitTerm(0.022748939747779046, r2, -0.04483218628995374);
    const __m512d p23 = FitTerm(0.057362969593526145, r2, -0.06649607953399717);
    const __m512d p45 = FitTerm(0.07691054614825647, r2, -0.09090852527088297);
    const __m512d p67 = FitTerm(0.11111109635603796, r2, -0.1428571426608229);
    const __m512d p89 = FitTerm(0.19999999999898324, r2, -0.3333333333333325);
    const __m512d high = _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(p01, r4), p23), r4), p45);
    const __m512d p = _mm512_add_pd(_mm512_mul_pd(high, r8), _mm512_add_pd(_mm512_mul_pd(p67, r4), p89));
    __m512d a = _mm512_add_pd(r, _mm512_mul_pd(_mm512_mul_pd(r, r2), p));
    a = _mm512_mask_add_pd(a, far, a, Broadcast(0.78539816339744831));
    a = _mm512_mask_sub_pd(a, steep, Broadcast(1.5707963267948966), a);
    const __m512i sign = _mm512_set1_epi64(INT64_MIN);
    a = _mm512_mask_sub_pd(a, _mm512_test_epi64_mask(_mm512_castpd_si512(x), sign), Broadcast(3.1415926535897931), a);
    return _mm512_castsi512_pd(_mm512_mask_xor_epi64(_mm512_castpd_si512(a),
                                                     _mm512_test_epi64_mask(_mm512_castpd_si512(y), sign),
                                                     _mm512_castpd_si512(a), sign));
}

// SkyImageCoordinates in lanes (headings already in 0 .. 2 pi).
KN_GRID_TARGET inline void ImageCoordinatesLanes(__m512d heading, __m512d zenith, __m256i* u, __m256i* v) {
    *u = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_mul_pd(
        _mm512_mul_pd(_mm512_div_pd(heading, Broadcast(kTwoPi)), Broadcast(kSkyColumnsPerTurn)), Broadcast(65536.0)));
    const __m512d rows = _mm512_mul_pd(
        _mm512_mul_pd(_mm512_div_pd(zenith, Broadcast(kHalfPi)), Broadcast(kSkyRowsPerQuarter)), Broadcast(65536.0));
    *v = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_maskz_min_pd(0xFF, rows, Broadcast((kSkyImageHeight - 1) * 65536.0)));
}

// MapPoint for `n` (1 .. 8) points at once; the points whose rough angles
// leave the column, row or side open take MapPoint's library angles.
KN_GRID_TARGET void MapPointLanes(GridPoint* const* out, const double* xs, const double* ys, const double* zs,
                                  int32_t n, double limit) {
    const __mmask8 used = static_cast<__mmask8>((1u << n) - 1);
    const __m512d x = _mm512_maskz_loadu_pd(used, xs), y = _mm512_maskz_loadu_pd(used, ys);
    const __m512d z = _mm512_maskz_loadu_pd(used, zs);
    const __m512d zenith =
        RoughAtan2Lanes(_mm512_maskz_sqrt_pd(0xFF, _mm512_add_pd(_mm512_mul_pd(x, x), _mm512_mul_pd(y, y))), z);
    const __m512d turn = RoughAtan2Lanes(y, x);
    const __m512d zero = _mm512_setzero_pd(), angle = Broadcast(kRoughAngle), limits = Broadcast(limit);
    // Finite where x - x is 0 (not for an infinity or NaN).
    __mmask8 ok = _mm512_mask_cmp_pd_mask(used, _mm512_sub_pd(zenith, zenith), zero, _CMP_EQ_OQ) &
                  _mm512_cmp_pd_mask(_mm512_sub_pd(turn, turn), zero, _CMP_EQ_OQ);
    const __m512d h0 = _mm512_sub_pd(Broadcast(kHalfPi), _mm512_add_pd(turn, angle));
    const __m512d h1 = _mm512_sub_pd(Broadcast(kHalfPi), _mm512_sub_pd(turn, angle));
    const __m512d z0 = _mm512_sub_pd(zenith, angle), z1 = _mm512_add_pd(zenith, angle);
    const __mmask8 west0 = _mm512_cmp_pd_mask(h0, zero, _CMP_LT_OQ), west1 = _mm512_cmp_pd_mask(h1, zero, _CMP_LT_OQ);
    ok &= ~(west0 ^ west1) & ~(_mm512_cmp_pd_mask(z0, limits, _CMP_GT_OQ) ^ _mm512_cmp_pd_mask(z1, limits, _CMP_GT_OQ));
    __m256i u0, v0, u1, v1;
    const __m512d turnOf = Broadcast(kTwoPi);
    ImageCoordinatesLanes(_mm512_mask_add_pd(h0, west0, h0, turnOf), z0, &u0, &v0);
    ImageCoordinatesLanes(_mm512_mask_add_pd(h1, west1, h1, turnOf), z1, &u1, &v1);
    ok &= _mm256_cmpeq_epi32_mask(u0, u1) & _mm256_cmpeq_epi32_mask(v0, v1);
    alignas(64) double zeniths[8];
    alignas(32) int32_t us[8], vs[8];
    _mm512_store_pd(zeniths, zenith);
    _mm256_store_si256(reinterpret_cast<__m256i*>(us), u0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(vs), v0);
    for (int32_t i = 0; i < n; ++i) {
        GridPoint& gp = *out[i];
        if (ok >> i & 1) {
            gp.zenith = zeniths[i];
            gp.u = us[i];
            gp.v = vs[i];
        } else {
            MapPoint(gp, xs[i], ys[i], zs[i], limit);
        }
    }
}
#endif

// The window's directions: pixel (x, y) of the buffer looks along
// f forward + (x - cx) s right - (y - cy) s up, f the far distance.
struct WindowRays {
    explicit WindowRays(const RenderCamera* c)
        : f(std::max(c->far_clip, 1)),
          s(f / std::ldexp(1.0, std::clamp(c->focal_shift, 0, 30))),
          cx(c->centre_x >> 8),
          cy(c->centre_y >> 8),
          r(c->matrix.row[0]),
          fw(c->matrix.row[1]),
          up(c->matrix.row[2]) {}
    double f, s, cx, cy;
    const FixVector &r, &fw, &up;
};

// The view directions at the cell corners: the far clip ahead, the window's
// pixel offsets from the projection centre scaled out to it. With the image,
// `limit` is the ground's (MapPoint); without it, the zenith angles are
// compared with others too.
void BuildGrid(const RenderCamera* c, bool withImage, double limit) {
    Grid& g = g_grid;
    g.cols = std::clamp(sky_settings.num_cols, 1, kMaxGridCells);
    g.rows = std::clamp(sky_settings.num_rows, 1, kMaxGridCells);
    g.width = c->window_width;
    g.height = c->window_height;
    g.cw = g.width / g.cols;
    g.ch = g.height / g.rows;
    const WindowRays w(c);
    const double f = w.f, s = w.s, cx = w.cx, cy = w.cy;
    const FixVector &r = w.r, &fw = w.fw, &up = w.up;
#if KN_SKY_GRID_LANES
    // Eight points at a time, across the ends of the grid's rows.
    const bool lanes = withImage && g_grid_lanes;
    alignas(64) double xs[8], ys[8], zs[8];
    GridPoint* points[8];
    int32_t held = 0;
#endif
    for (int32_t j = 0; j <= g.rows; ++j) {
        const double py = (c->window_y0 + g.Y(j) - cy) * s;
        for (int32_t k = 0; k <= g.cols; ++k) {
            const double px = (c->window_x0 + g.X(k) - cx) * s;
            const double x = f * fw.x + px * r.x - py * up.x;
            const double y = f * fw.y + px * r.y - py * up.y;
            const double z = f * fw.z + px * r.z - py * up.z;
            GridPoint& gp = g.p[j][k];
#if KN_SKY_GRID_LANES
            if (lanes) {
                xs[held] = x;
                ys[held] = y;
                zs[held] = z;
                points[held] = &gp;
                if (++held == 8) {
                    MapPointLanes(points, xs, ys, zs, 8, limit);
                    held = 0;
                }
                continue;
            }
#endif
            if (withImage)
                MapPoint(gp, x, y, z, limit);
            else
                gp.zenith = ZenithAngle(x, y, z);
        }
    }
#if KN_SKY_GRID_LANES
    if (held) MapPointLanes(points, xs, ys, zs, held, limit);
#endif
}

// Directions beyond the ground's limit (a zenith angle past it), when the
// limit lies below the horizontal: the cone around straight down inside
// which the ground lies nearer than the far distance. The ground draws over
// those pixels, as it does over the cells wholly beyond the limit. The cone
// is convex, so a rectangle of the window lies inside it when its four
// corners do.
class BelowLimit {
public:
    BelowLimit(const RenderCamera* c, double limit) {
        if (!(limit > kHalfPi && limit < 3.14159)) return;
        const double t = std::tan(3.141592653589793 - limit);
        // A hair narrower than the cone, against the rounding of the test.
        t2_ = t * t * (1.0 - 1e-9);
        const WindowRays w(c);
        const double px = (c->window_x0 - w.cx) * w.s, py = (c->window_y0 - w.cy) * w.s;
        const double right[3] = {double(w.r.x), double(w.r.y), double(w.r.z)};
        const double upward[3] = {double(w.up.x), double(w.up.y), double(w.up.z)};
        const double forward[3] = {double(w.fw.x), double(w.fw.y), double(w.fw.z)};
        for (int i = 0; i < 3; ++i) {
            base_[i] = w.f * forward[i] + px * right[i] - py * upward[i];
            across_[i] = w.s * right[i];
            down_[i] = -w.s * upward[i];
        }
        usable_ = true;
    }

    // Rows first .. end - 1 of the window's columns x0 .. x1 that are left to
    // the ground: a run at the bottom or at the top (the camera upside down),
    // or none (first = end = y1). Each pixel's square is widened by two
    // pixels all round, for where the ground's own pixel centres fall.
    void Rows(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t* first, int32_t* end) const {
        *first = *end = y1;
        if (!usable_ || y1 <= y0) return;
        const double l = x0 - kMargin, r = x1 + kMargin;
        auto both = [&](double y) { return Inside(l, y) && Inside(r, y); };
        if (both(y1 - 1 + kMargin)) {
            // The lowest rows: from the first row whose top corners lie inside.
            int32_t lo = y0, hi = y1 - 1;
            if (!both(hi - kMargin)) return;
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo) / 2;
                if (both(mid - kMargin))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            *first = lo;
        } else if (both(y0 - kMargin)) {
            // The highest rows: to the last row whose bottom corners lie inside.
            int32_t lo = y0, hi = y1 - 1;
            if (!both(lo + kMargin)) return;
            while (lo < hi) {
                const int32_t mid = hi - (hi - lo) / 2;
                if (both(mid + kMargin))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            *first = y0;
            *end = lo + 1;
        }
    }

private:
    static constexpr double kMargin = 2.0;

    bool Inside(double x, double y) const {
        const double dx = base_[0] + x * across_[0] + y * down_[0];
        const double dy = base_[1] + x * across_[1] + y * down_[1];
        const double dz = base_[2] + x * across_[2] + y * down_[2];
        return dz < 0 && dx * dx + dy * dy < dz * dz * t2_;
    }

    bool usable_ = false;
    double t2_ = 0;
    double base_[3] = {}, across_[3] = {}, down_[3] = {};
};

bool UsableBuffer(const RenderCamera* c) {
    return c->pixels && c->row_pitch > 0 && c->buffer_height > 0 && c->window_width > 0 && c->window_height > 0;
}

// The haze band's texture, loaded on first use; null (and the haze switched
// off for good) when the cache or the resource file cannot give it.
TextureSlot* HazeBandTexture(Sky* sky) {
    TextureCache& cache = render_system.texture_cache;
    TextureSlot* slot = cache.Acquire(3, kHazeBandTexture);
    if (!slot) {
        render_system.Log("Failure requesting haze band texture");
        sky->haze = 0;
        return nullptr;
    }
    if (slot->name) return slot;
    MDF* mdf = render_system.mdf;
    const uint32_t size = mdf ? mdf->ChunkSize(kHazeBandTexture) : 0;
    FILE* stream = mdf ? mdf->SeekChunk(kHazeBandTexture, 0) : nullptr;
    TexturePool* pool = cache.PoolOf(slot);
    if (!stream || !pool) {
        render_system.Log("Failure loading haze band texture");
        cache.Release(slot);
        sky->haze = 0;
        return nullptr;
    }
    TextureCache::LoadRaw(slot, stream, size);
    // Named after the load, so the slot is found again next frame.
    char* own = pool->names_for(slot);
    std::memcpy(own, kHazeBandTexture, 9);
    slot->name = own;
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- geometry

double SkyDeclinationLimit(const FixVector& position, int32_t farClip) {
    const double z = position.z, f = farClip;
    if (std::fabs(z) >= f) return 3.141593;
    const double s = std::trunc(std::sqrt(f * f - z * z));
    return std::atan2(s, -z);
}

SkyAngles SkyDirectionAngles(double x, double y, double z) {
    SkyAngles a;
    a.heading = kHalfPi - std::atan2(y, x);
    if (a.heading < 0) a.heading += kTwoPi;
    a.zenith = ZenithAngle(x, y, z);
    return a;
}

FixVector SkyAnglesDirection(double heading, double zenith) {
    const double h = std::sin(zenith) * 512.0 * 65536.0;
    return FixVector{static_cast<int32_t>(std::sin(heading) * h), static_cast<int32_t>(std::cos(heading) * h),
                     static_cast<int32_t>(std::cos(zenith) * 512.0 * 65536.0)};
}

void SkyImageCoordinates(const SkyAngles& a, int32_t* u, int32_t* v) {
    *u = static_cast<int32_t>(a.heading / kTwoPi * kSkyColumnsPerTurn * 65536.0);
    const double rows = a.zenith / kHalfPi * kSkyRowsPerQuarter * 65536.0;
    *v = static_cast<int32_t>(std::min(rows, (kSkyImageHeight - 1) * 65536.0));
}

bool SetSkyGridLanes(bool on) {
#if KN_SKY_GRID_LANES
    const bool was = g_grid_lanes;
    g_grid_lanes = on && GridLanesAvailable();
    return was;
#else
    (void)on;
    return false;
#endif
}

// ---------------------------------------------------------------- set-up

Sky::~Sky() { UnloadImage(); }

void Sky::Configure(const char* iniFile) {
    ini_name = iniFile ? iniFile : "";
    const char* ini = ini_name.c_str();
    SkySettings& s = sky_settings;
    s.num_cols = GetPrivateProfileInt("SkySystem", "NumCols", 10, ini);
    s.num_rows = GetPrivateProfileInt("SkySystem", "NumRows", 6, ini);
    s.sky_colour = static_cast<uint8_t>(GetPrivateProfileInt("SkySystem", "SkyColor", 0, ini));
    s.haze_colour = static_cast<uint8_t>(GetPrivateProfileInt("SkySystem", "HazeColor", 0, ini));
    s.haze_above = GetPrivateProfileInt("SkySystem", "HazeWidthAboveHor", 60000, ini);
    s.haze_below = GetPrivateProfileInt("SkySystem", "HazeWidthBelowHor", 60000, ini);
    char text[128];
    GetPrivateProfileString("SkySystem", "MaxDeclination", "1.8", text, sizeof text, ini);
    declination = std::atof(text);
    coarse = GetPrivateProfileInt("SkySystem", "Coarse", 0, ini) ? 32 : 0;
    SetFile(nullptr);
}

void Sky::SetFile(const char* name) {
    if (name) {
        file_name = name;
    } else {
        char text[260];
        GetPrivateProfileString("SkySystem", "SkyFile", "", text, sizeof text, ini_name.c_str());
        file_name = text;
    }
    UnloadImage();
}

void Sky::LoadImage() {
    UnloadImage();
    FILE* f = file_name.empty() ? nullptr : host::OpenFile(file_name.c_str(), "rb");
    // Only a whole picture is drawn: a sky file that is missing, no plain
    // file or not of the picture's size leaves the plain sky, and the log
    // says why, as for the other pictures the run flies on without.
    uint64_t size = 0;
    const bool whole = f && host::PlainFileSize(f, &size) && size == static_cast<uint64_t>(kSkyImageBytes);
    uint8_t* block = whole ? static_cast<uint8_t*>(std::malloc(kRowOffsetBytes + kSkyImageBytes)) : nullptr;
    uint8_t* pixels = block ? block + kRowOffsetBytes : nullptr;
    const bool read = pixels && std::fread(pixels, 1, kSkyImageBytes, f) == static_cast<size_t>(kSkyImageBytes);
    if (f) std::fclose(f);
    if (!read) {
        std::free(block);
        if (!file_name.empty() && whole)
            ErrorLogNote("Sky: picture %s cannot be read: the sky is drawn plain", file_name.c_str());
        else if (!file_name.empty())
            ErrorLogFileNote("Sky: picture", file_name.c_str(), "", "the sky is drawn plain");
        image_mode = 0;
        loaded = 0;
        return;
    }
    for (int32_t i = 0; i < kRowOffsetCount; ++i) {
        const uint32_t offset = kRowOffsetBytes + std::min(i, kSkyImageHeight - 1) * kSkyImageWidth;
        std::memcpy(block + 4 * i, &offset, 4);
    }
    host::MemoryCharge(kRowOffsetBytes + kSkyImageBytes);
    image = block;
    loaded = 1;
}

void Sky::UnloadImage() {
    if (image) {
        std::free(image);
        host::MemoryCharge(-(kRowOffsetBytes + kSkyImageBytes));
    }
    image = nullptr;
    loaded = 0;
}

// ---------------------------------------------------------------- frame

void Sky::PreRender(RenderCamera* camera) {
    // Behind everything the camera sees.
    sky_object.depthKey = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * camera->far_clip, INT32_MAX));
    camera->list1.Add(&sky_object);
}

void Sky::PostRender(RenderCamera*) { next_vertex = 0; }

void Sky::DrawFrontToBack(RenderCamera* camera) {
    const uint64_t start = host::clock::NowNanos();
    declination = SkyDeclinationLimit(camera->position, camera->far_clip);
    if (image_mode && !loaded) LoadImage();
    if (image_mode) {
        sky_settings.release_countdown = kSkyImageKeepFrames;
        DrawImage(camera);
    } else {
        DrawFlat(camera);
        if (loaded && --sky_settings.release_countdown <= 0) {
            UnloadImage();
            sky_settings.release_countdown = kSkyImageKeepFrames;
        }
    }
    const uint64_t spent = host::clock::NowNanos() - start;
    render_times.sky += spent;
    render_system.Log("Sky ticks: %u", static_cast<unsigned>(ProfileTicks(spent)));
}

void Sky::DrawImage(RenderCamera* camera) {
    if (!UsableBuffer(camera) || !image) return;
    BuildGrid(camera, true, declination);
    const Grid& g = g_grid;
    Window window{camera->pixels, camera->row_pitch - 1, camera->buffer_height - 1, nullptr, 0};
    // Cells are laid out from the window's corner (the whole grid lies inside
    // the window, so the cells need no clipping).
    Pane pane{&window, camera->window_x0, camera->window_y0, camera->window_x1, camera->window_y1};
    const TextureEntry texture{image, static_cast<uint32_t>(kSkyImageWidth), static_cast<uint32_t>(kSkyImageHeight),
                               nullptr};
    const int32_t mode = 0x400 | coarse;
    constexpr int32_t kHalfTurn = 512 * 65536, kTurn = 1024 * 65536;
    constexpr int32_t kLastColumn = (kSkyImageWidth - 1) * 65536;
    const BelowLimit below(camera, declination);
    for (int32_t j = 0; j < g.rows; ++j) {
        for (int32_t k = 0; k < g.cols; ++k) {
            if (g.Hidden(k, j, declination)) continue;
            const GridPoint* corner[4] = {&g.p[j][k], &g.p[j][k + 1], &g.p[j + 1][k + 1], &g.p[j + 1][k]};
            const int32_t x0 = g.X(k), x1 = g.X(k + 1) - 1, y0 = g.Y(j), y1 = g.Y(j + 1);
            ItemVertex v[4] = {{x0, y0, 0, corner[0]->u, corner[0]->v, 0},
                               {x1, y0, 0, corner[1]->u, corner[1]->v, 0},
                               {x1, y1, 0, corner[2]->u, corner[2]->v, 0},
                               {x0, y1, 0, corner[3]->u, corner[3]->v, 0}};
            // A cell across north: the low side reads the repeated columns.
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b) {
                    if (v[a].u - v[b].u > kHalfTurn)
                        v[b].u += kTurn;
                    else if (v[b].u - v[a].u > kHalfTurn)
                        v[a].u += kTurn;
                }
            // Near the zenith a cell can span more than a quarter turn; the
            // repeat does not reach that far.
            for (ItemVertex& e : v) e.u = std::min(e.u, kLastColumn);
            if (coarse) {
                RenderPolygonUnclipped(&pane, v, 4, mode, 0, &texture, nullptr, nullptr);
            } else {
                // The cell's rows the ground covers are left to it.
                int32_t first, end;
                below.Rows(x0, x1, y0, y1, &first, &end);
                if (first == y0)
                    RenderTexturedRectangleRows(&pane, v, &texture, end - y0, y1 - y0);
                else
                    RenderTexturedRectangleRows(&pane, v, &texture, 0, first - y0);
            }
        }
    }
}

namespace {

// The colour of a flat cell, or -1 for a cell the ground hides.
int32_t FlatCellColour(const Grid& g, int32_t k, int32_t j, double limit, bool haze) {
    if (g.Hidden(k, j, limit)) return -1;
    const bool below = haze && g.p[j][k].zenith > kHalfPi && g.p[j][k + 1].zenith > kHalfPi &&
                       g.p[j + 1][k].zenith > kHalfPi && g.p[j + 1][k + 1].zenith > kHalfPi;
    return below ? sky_settings.haze_colour : sky_settings.sky_colour;
}

// Cell by cell, each row of a cell checked against the buffer (a check that
// fails ends the program).
void FillFlatCellsOneByOne(const RenderCamera* camera, const Grid& g, double limit, bool haze) {
    uint8_t* const first = camera->pixels;
    uint8_t* const end = camera->pixels + static_cast<intptr_t>(camera->row_pitch) * camera->buffer_height;
    for (int32_t j = 0; j < g.rows; ++j) {
        for (int32_t k = 0; k < g.cols; ++k) {
            const int32_t colour = FlatCellColour(g, k, j, limit, haze);
            if (colour < 0) continue;
            const int32_t width = g.X(k + 1) - g.X(k);
            for (int32_t y = g.Y(j); y < g.Y(j + 1); ++y) {
                uint8_t* prow = first + static_cast<intptr_t>(camera->window_y0 + y) * camera->row_pitch +
                                camera->window_x0 + g.X(k);
                if (prow < first) EngineAssertFailed("", "prow >= cam->GetBuffer().pixels", __LINE__, __FILE__);
                if (prow + width > end)
                    EngineAssertFailed("",
                                       "prow+col_width <= "
                                       "cam->GetBuffer().pixels+cam->GetBuffer().byte_width*cam->GetBuffer().h",
                                       __LINE__, __FILE__);
                std::memset(prow, colour, static_cast<size_t>(width));
            }
        }
    }
}

// The same pixels when the whole grid lies inside the buffer: neighbouring
// cells of one colour are filled as one run per pixel row.
void FillFlatCells(const RenderCamera* camera, const Grid& g, double limit, bool haze) {
    const int64_t pitch = camera->row_pitch;
    const int64_t low = int64_t{camera->window_y0} * pitch + camera->window_x0;
    const int64_t high = (int64_t{camera->window_y0} + g.height - 1) * pitch + camera->window_x0 + g.width;
    if (low < 0 || high > pitch * camera->buffer_height) {
        FillFlatCellsOneByOne(camera, g, limit, haze);
        return;
    }
    int32_t colours[kMaxGridCells];
    for (int32_t j = 0; j < g.rows; ++j) {
        for (int32_t k = 0; k < g.cols; ++k) colours[k] = FlatCellColour(g, k, j, limit, haze);
        uint8_t* const top = camera->pixels + low + int64_t{g.Y(j)} * pitch;
        for (int32_t k = 0; k < g.cols;) {
            int32_t e = k + 1;
            while (e < g.cols && colours[e] == colours[k]) ++e;
            if (colours[k] >= 0)
                for (int32_t r = 0; r < g.Y(j + 1) - g.Y(j); ++r)
                    std::memset(top + r * pitch + g.X(k), colours[k], static_cast<size_t>(g.X(e) - g.X(k)));
            k = e;
        }
    }
}

}  // namespace

void Sky::DrawFlat(RenderCamera* camera) {
    if (UsableBuffer(camera)) {
        BuildGrid(camera, false, declination);
        FillFlatCells(camera, g_grid, declination, haze != 0);
    }
    if (haze) DrawHazeBand(camera);
}

void Sky::DrawHazeBand(RenderCamera* camera) {
    if (!UsableBuffer(camera)) return;
    const FixVector& fw = camera->matrix.row[1];
    if (std::abs(fw.z) >= kHazeBandSteepest) return;
    const double theta = std::acos(std::clamp(camera->cone_cosine, -1.0, 1.0));
    const double fx = kHazeBandDistance * fw.x / 4096.0, fy = kHazeBandDistance * fw.y / 4096.0;
    auto side = [&](double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        return FixVector{camera->position.x + static_cast<int32_t>(fx * c - fy * s),
                         camera->position.y + static_cast<int32_t>(fx * s + fy * c), 0};
    };
    // A is the left-hand side of the view (turned anticlockwise seen from
    // above), so the polygon runs clockwise on the screen.
    const FixVector a = side(theta), b = side(-theta);
    const int32_t top = camera->position.z + sky_settings.haze_above;
    const int32_t bottom = camera->position.z - sky_settings.haze_below;
    struct Corner {
        FixVector p;
        double u, v;
    };
    const Corner corners[4] = {{{a.x, a.y, top}, 8191, 1},
                               {{b.x, b.y, top}, 8191, 255},
                               {{b.x, b.y, bottom}, 1, 255},
                               {{a.x, a.y, bottom}, 1, 1}};
    const double f = std::ldexp(1.0, std::clamp(camera->focal_shift, 0, 30));
    // Only the four corners are written (the polygon has room for what the
    // clipper could make of any polygon).
    TexturedPolygon poly;
    poly.count = 4;
    for (int i = 0; i < 4; ++i) {
        const ProjectedPoint q = camera->ToCameraSpace(corners[i].p);
        // A band corner at or behind the eye (a camera with a very wide
        // view) cannot be projected.
        if (q.depth < 1) return;
        TexturedVert& v = poly.v[i];
        v[kPiSx] = q.x;
        v[kPiSy] = q.y;
        v[kPiSz] = q.depth;
        v[kPiSw] = q.depth / f;
        v[kTiU] = corners[i].u;
        v[kTiV] = corners[i].v;
    }
    const double cx = camera->centre_x >> 8, cy = camera->centre_y >> 8;
    const ClipBox box{camera->window_x0 - cx, camera->window_x1 - cx + 1, camera->window_y0 - cy,
                      camera->window_y1 - cy + 1, -2e9, 2e9};
    if (PolyClipToBox(&poly, &box) == 0 || poly.count < 3) return;

    TextureSlot* slot = HazeBandTexture(this);
    if (!slot) return;
    // The terrain may have taken the frame's last vertices; the band then
    // waits for the next frame.
    ScreenVertex* sv = TakeScreenVertices(poly.count);
    if (!sv) {
        render_system.texture_cache.Release(slot);
        return;
    }
    for (int32_t i = 0; i < poly.count; ++i) {
        const TexturedVert& v = poly.v[i];
        ScreenVertex& o = sv[i];
        o.x = static_cast<int32_t>((v[kPiSx] / v[kPiSw] + 0.5) * 256.0) + camera->centre_x;
        o.y = static_cast<int32_t>((v[kPiSy] / v[kPiSw] - 0.5) * 256.0) + camera->centre_y;
        o.z = 0;
        o.u = static_cast<int32_t>(v[kTiU]);
        o.v = static_cast<int32_t>(v[kTiV]);
    }
    RPrimPolygon band;
    band.render_mode = kRenderAffine;
    band.flags = 0;
    band.texture = slot;
    band.count = poly.count;
    band.vertices = sv;
    band.colourTable = IdentityColourTable();
    band.Draw(camera);
}

// ---------------------------------------------------------------- the engine's entries

void SkySystemInit(const char* iniFile) { sky_object.Configure(iniFile); }
void SkyPreRender(RenderCamera* camera) { Sky::PreRender(camera); }
void SkyPostRender(RenderCamera* camera) { Sky::PostRender(camera); }

void RendPub_SetSkyFile(const char* name) { sky_object.SetFile(name ? name : ""); }
void RendPub_SetSkyImage(int32_t flag) { sky_object.image_mode = flag ? 1 : 0; }
int32_t RendPub_GetSkyImage() { return sky_object.image_mode; }
int32_t RendPub_GetSkyCoarse() { return sky_object.coarse; }
void RendPub_SetSkyCoarse(int32_t flag) { sky_object.coarse = flag ? 32 : 0; }
uint8_t RendPub_GetSkyColor() { return sky_settings.sky_colour; }
void RendPub_SetSkyColor(int32_t colour) { sky_settings.sky_colour = static_cast<uint8_t>(colour); }
int32_t RendPub_GetSkyHaze() { return sky_object.haze; }
void RendPub_SetSkyHaze(int32_t flag) { sky_object.haze = static_cast<uint8_t>(flag); }
