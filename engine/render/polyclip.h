// Homogeneous polygon clipping: polygons of up to 16 vertices, each 16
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

constexpr int32_t kPolyVertMax = 16;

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
// (the count may be below 3). More than 10 vertices in ends the program.
int32_t PolyClipToBox(PolyVertPolygon* p, const ClipBox* box);
// The same clip of a polygon carrying sx, sy, sz, sw, u and v, with the same
// results, value for value, as the form above with that mask.
int32_t PolyClipToBox(TexturedPolygon* p, const ClipBox* box);
// One pass against sign * v[axis] <= sw * bound; the mask carries over.
void ClipToPlane(const PolyVertPolygon* in, PolyVertPolygon* out, int axis, int sign, double bound);
void DumpPolyVertPolygon(const char* name, const PolyVertPolygon* p);
