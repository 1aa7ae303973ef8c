/*
 * Turns a window, a view angle and an aspect into the constants of the projection, and a light
 * direction into shade levels. Setup and LoadProjection both go through SetWindow and
 * SetDepthRange; the depth shift kept there is what DrawList later sorts the frame's records with.
 * For the light, Set or Load stores a unit direction, Localise turns it for one object, and the
 * shade methods read that turned copy, so Localise has to run before an object's surfaces are
 * shaded.
 */
#include "engine/render/view.h"

#include <cstring>

#include "engine/oa/iff/iff.h"
#include "engine/render/rendersys.h"
#include "platform/bytes.h"
#include "platform/fixmath.h"

RenderView render_view;
Light scene_light;

namespace {

// Degrees to a 16-bit binary angle, as the engine converts them.
uint32_t DegreesToAngle(int32_t degrees) {
    // A full turn is 65536: 90 degrees give 0x4000, and the mask wraps 360 to 0 and -90 to 0xC000.
    // The product is 32-bit, so degrees must lie within -32768 to 32767.
    return static_cast<uint32_t>(FixDiv(degrees * 65536, 360 * 65536)) & 0xFFFF;
}

}  // namespace

int32_t DepthShiftOf(int32_t range) {
    const uint32_t r = static_cast<uint32_t>(range);
    // Zero is taken out first because __builtin_ctz is undefined for it. A range of 0x10000 has 16
    // trailing zeros and gives 16.
    if (r == 0) return 1;
    // An odd range has no shift that clears it; the radix sort then makes
    // only its one mandatory pass.
    if (r & 1) return 32;
    return 32 - __builtin_ctz(r);
}

// Range and shift are set together; writing depth_range alone would leave DrawList sorting with
// the old shift.
void RenderView::SetDepthRange(int32_t range) {
    depth_range = range;
    depth_shift = DepthShiftOf(range);
}

void RenderView::Setup(const ViewDescription& d, Fixed viewAspect) {
    // Starting from the identity keeps repeated calls from adding up their turns; the order X, Y,
    // Z matters, as rotations do not commute.
    matrix = kFixIdentity;
    FixMatRotateX(&matrix, static_cast<Angle16>(DegreesToAngle(d.rotate_x)));
    FixMatRotateY(&matrix, static_cast<Angle16>(DegreesToAngle(d.rotate_y)));
    FixMatRotateZ(&matrix, static_cast<Angle16>(DegreesToAngle(d.rotate_z)));
    SetWindow(d.x0, d.y0, d.x1, d.y1, DegreesToAngle(d.view_angle), viewAspect);
    SetDepthRange(d.depth_range);
}

void RenderView::SetWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t angle, Fixed viewAspect) {
    full_x0 = clip_x0 = x0;
    full_y0 = clip_y0 = y0;
    full_x1 = clip_x1 = x1;
    full_y1 = clip_y1 = y1;
    view_angle = angle;
    aspect = viewAspect;
    // The edges are inclusive: 0 to 639 is 640 wide, and centre_x becomes 320 * 256, counted from
    // the window's left edge.
    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    centre_x = (w / 2) * 256;
    centre_y = (h / 2) * 256;
    const FixVector half{static_cast<int32_t>(int64_t{aspect} * (w / 2)), (h / 2) * kFixOne, 0};
    const Fixed diagonal = FixVecLengthExact(&half);
    // The angle spans from the centre to a corner. With 640x480 and aspect 1.0 the half diagonal
    // is 400 pixels, so an angle of 45 degrees gives a focal length of 400.
    focal = FixDiv(diagonal, FixTan(angle));
    focal_by_aspect = FixDiv(focal, aspect);
    const FixVector unit{FixMul(aspect, aspect), kFixOne, 0};
    const Fixed k = FixDiv(diagonal, FixVecLengthExact(&unit));
    angle_by_diagonal = FixDiv(static_cast<Fixed>(angle), k);
}

// A window that misses the current clip gives 0 and changes nothing. Otherwise the new edges are
// limited by the full window, not by the previous clip.
int RenderView::ClipWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x1 < clip_x0 || x0 > clip_x1 || y1 < clip_y0 || y0 > clip_y1) return 0;
    clip_x0 = x0 > full_x0 ? x0 : full_x0;
    clip_y0 = y0 > full_y0 ? y0 : full_y0;
    clip_x1 = x1 < full_x1 ? x1 : full_x1;
    clip_y1 = y1 < full_y1 ? y1 : full_y1;
    // The centre comes from the full window, so clipping does not shift the projected picture.
    centre_x = ((full_x1 - full_x0 + 1) / 2) * 256;
    centre_y = ((full_y1 - full_y0 + 1) / 2) * 256;
    return 1;
}

int RenderView::LoadProjection(IFFFile& file, Fixed viewAspect, int32_t width, int32_t height) {
    if (!file.FindChunk("PROJ", 0)) return 0;
    uint8_t b[22] = {};
    if (file.ChunkSize() < sizeof b || file.Read(b, sizeof b) != static_cast<int64_t>(sizeof b)) return 0;
    const int32_t left = static_cast<int32_t>(Le32(b));
    const int32_t topEdge = static_cast<int32_t>(Le32(b + 4));
    const int32_t right = static_cast<int32_t>(Le32(b + 8));
    const int32_t bottom = static_cast<int32_t>(Le32(b + 12));
    const uint32_t angle = Le16(b + 16);
    const int32_t range = static_cast<int32_t>(Le32(b + 18));
    // Scales from a 1024 by 768 grid, rounding to the nearest pixel: 1024 across at width 640
    // gives 1280, then 640. The caller takes 1 off right and bottom because SetWindow wants
    // inclusive edges.
    auto across = [&](int32_t v) { return static_cast<int32_t>(((int64_t{v} * width * 4 >> 11) + 1) >> 1); };
    auto down = [&](int32_t v) { return static_cast<int32_t>(((int64_t{v} * height * 4 / 1536) + 1) >> 1); };
    SetWindow(across(left), down(topEdge), across(right) - 1, down(bottom) - 1, angle, viewAspect);
    // The unsigned product wraps without undefined behaviour. Its ten added zero bits keep the
    // depth shift at 22 or less.
    SetDepthRange(static_cast<int32_t>(static_cast<uint32_t>(range) * 1024u));
    return 1;
}

void RenderView::DrawList(const DrawRecord* target) {
    frame_arena.Sort(depth_shift);
    // The clip goes into a copy, so the caller's target record keeps its own rectangle.
    DrawRecord record = *target;
    record.x0 = clip_x0;
    record.y0 = clip_y0;
    record.x1 = clip_x1;
    record.y1 = clip_y1;
    frame_arena.DrawAll(&record);
}

// ---------------------------------------------------------------- Light

void Light::Set(int32_t x, int32_t y, int32_t z, uint8_t level) {
    direction = FixVector{x >> 6, y >> 6, z >> 6};
    FixVecNormalizeExact(&direction);
    intensity = static_cast<Fixed>(level) << 16;
}

int Light::Load(IFFFile& file) {
    if (!file.FindChunk("LITE", 0)) return 0;
    uint8_t b[13] = {};
    if (file.ChunkSize() < sizeof b || file.Read(b, sizeof b) != static_cast<int64_t>(sizeof b)) return 0;
    Set(static_cast<int32_t>(Le32(b)), static_cast<int32_t>(Le32(b + 4)),
        static_cast<int32_t>(Le32(b + 8)), b[12]);
    return 1;
}

void Light::Localise(const FixMatrix* objectMatrix) {
    // The turned vector is brought back to unit length before its x * y product is stored; the
    // shade methods need both to match.
    FixMatMulVec(objectMatrix, &local, &direction);
    FixVecNormalizeExact(&local);
    local_product = FixMul(local.x, local.y);
}

namespace {

int32_t LevelOf(Fixed c, Fixed intensity) {
    if (c <= 0) return 0;
    // Both factors carry 16 fraction bits, so the shift by 32 leaves a whole level: 0.5 at level
    // 200 gives 100.
    const int64_t level = (int64_t{c} * intensity) >> 32;
    return level > 255 ? 255 : static_cast<int32_t>(level);
}

}  // namespace

int32_t Light::ShadeLevel(const WinogradPair* surface, int backFace) const {
    // x and y go in swapped: (a + y)(b + x) - ab - xy equals ax + by, which is why both sides
    // carry the product of their first two values.
    const WinogradPair l{local.y, local.x, local.z, local_product};
    Fixed c = FixDotWinograd(surface, &l);
    // Negated before LevelOf, which turns anything not above zero into level 0.
    if (backFace) c = -c;
    return LevelOf(c, intensity);
}

int32_t Light::ShadeLevelScaled(const WinogradPair* surface, int backFace) const {
    const WinogradPair l{local.y, local.x, local.z, local_product};
    Fixed c = FixDotWinogradSign(surface, &l);
    if (backFace) c = -c;
    // The magnitude scales without changing the sign; a zero p2 means no scaling rather than a
    // black surface.
    if (surface->p2 != 0) c = FixMul(c, surface->p2 < 0 ? -surface->p2 : surface->p2);
    return LevelOf(c, intensity);
}
