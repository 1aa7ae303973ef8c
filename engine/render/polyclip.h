// Homogeneous polygon clipping: polygons of up to 10 vertices in, each 16
// doubles of which a mask says which the caller carries, clipped in place
// against an axis-aligned box in clip coordinates (sx, sy, sz over sw).
#pragma once

#include <cstdint>

enum : uint32_t {
    kPvSx = 0x0001, kPvSy = 0x0002, kPvSz = 0x0004, kPvSw = 0x0008,
    kPvX = 0x0010, kPvY = 0x0020, kPvZ = 0x0040, kPvU = 0x0080,
    kPvV = 0x0100, kPvQ = 0x0200, kPvR = 0x0400, kPvG = 0x0800,
    kPvB = 0x1000, kPvNx = 0x2000, kPvNy = 0x4000, kPvNz = 0x8000,
};

// Component indices, in the order of the mask bits.
enum : int {
    kPiSx, kPiSy, kPiSz, kPiSw, kPiX, kPiY, kPiZ, kPiU, kPiV, kPiQ, kPiR, kPiG, kPiB, kPiNx, kPiNy, kPiNz,
};

struct PolyVert {
    double c[16];
    double& operator[](int i) { return c[i]; }
    double operator[](int i) const { return c[i]; }
};

// At most kPolyClipLimit - 6 vertices come in (six planes, each adding one
// vertex to a convex polygon, keep it within kPolyClipLimit).
constexpr int32_t kPolyClipLimit = 16;
constexpr int32_t kPolyClipInMax = kPolyClipLimit - 6;

// A pass keeps at most every vertex inside and adds one at each crossing;
// a crossing needs a vertex on either side, so n vertices give at most
// 3n / 2. A polygon that is not convex can grow so at every plane, and a
// polygon holds the most the six planes can make of kPolyClipInMax.
constexpr int32_t PolyClipWorstCase(int32_t n, int planes) {
    return planes == 0 ? n : PolyClipWorstCase(n * 3 / 2, planes - 1);
}
constexpr int32_t kPolyVertMax = PolyClipWorstCase(kPolyClipInMax, 6);
// The most vertices one pass (ClipToPlane) takes without outgrowing a
// polygon: the largest n whose 3n / 2 fits.
constexpr int32_t kPolyPassInMax = (2 * kPolyVertMax + 1) / 3;
static_assert(kPolyPassInMax * 3 / 2 <= kPolyVertMax && (kPolyPassInMax + 1) * 3 / 2 > kPolyVertMax);

struct PolyVertPolygon {
    int32_t count;
    int32_t mask;
    PolyVert v[kPolyVertMax];
};

struct ClipBox {
    double xmin, xmax, ymin, ymax, zmin, zmax;
};

// A textured polygon's vertex with only the components it carries: screen
// position, depth, w, texture u and v (the first four at the indices
// kPiSx..kPiSw, u at kTiU, v at kTiV).
enum : int { kTiU = 4, kTiV = 5 };

struct TexturedVert {
    double c[6];
    double& operator[](int i) { return c[i]; }
    double operator[](int i) const { return c[i]; }
};

struct TexturedPolygon {
    int32_t count;
    TexturedVert v[kPolyVertMax];
};

// 2: nothing outside (unchanged); 0: wholly outside (count 0); 1: clipped
// (the count may be below 3; a polygon that is not convex may come back with
// more than 16). More than 10 vertices in ends the program.
int32_t PolyClipToBox(PolyVertPolygon* p, const ClipBox* box);
// The same clip of a polygon carrying sx, sy, sz, sw, u and v, with the same
// results, value for value, as the form above with that mask.
int32_t PolyClipToBox(TexturedPolygon* p, const ClipBox* box);
// The same clip leaving its result in whichever of p and spare its last pass
// wrote (p for a polygon left unchanged or wholly outside, count 0), without
// copying it back into p: that polygon. Either may be overwritten.
TexturedPolygon* PolyClipToBox(TexturedPolygon* p, TexturedPolygon* spare, const ClipBox* box);
// The same with the vertices' outcodes known: every and any, the AND and the
// OR of them, bit 0 for x below xmin x w, 1 y below ymin x w, 2 x above
// xmax x w, 3 y above ymax x w, 4 z below zmin x w and 5 z above zmax x w.
TexturedPolygon* PolyClipToBox(TexturedPolygon* p, TexturedPolygon* spare, const ClipBox* box, uint32_t every,
                               uint32_t any);
// The polygon cut at the depth plane z = bound x w into its nearer part (z
// <= bound x w), the polygon the zmax pass of a box whose zmax is bound
// makes of it, and its farther part (z >= bound x w), the one the zmin pass
// of a box whose zmin is bound makes: the same vertices, value for value,
// with each crossing the two share interpolated once. A corner on the plane
// goes to both. More than 10 vertices in ends the program.
void PolySplitAtDepth(const TexturedPolygon* p, TexturedPolygon* nearer, TexturedPolygon* farther, double bound);
// One pass against sign * v[axis] <= sw * bound; the mask carries over.
// More than kPolyPassInMax vertices in ends the program.
void ClipToPlane(const PolyVertPolygon* in, PolyVertPolygon* out, int axis, int sign, double bound);
void DumpPolyVertPolygon(const char* name, const PolyVertPolygon* p);
