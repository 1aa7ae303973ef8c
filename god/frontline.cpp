/*
 * Keeps the front line in one shared structure and answers from it which side a position lies on
 * and how deep it is. The line's points are loaded first, then the extent is measured over them
 * and the map's corners, and a depth has meaning only after both. The side test counts crossings
 * on the way to the reference point, and the extent step uses that same test on the corners. Scans
 * of the table stop at the first segment whose x0 is -1.
 */
#include "god/frontline.h"
#include "god/mission.h"

#include <algorithm>

#include "god/cntrl.h"

FrontLine gFrontLine;

namespace {

// Coordinates come from mission files; differences wrap as 32-bit words.
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

bool RangesOverlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    return std::max(a0, a1) >= std::min(b0, b1) && std::max(b0, b1) >= std::min(a0, a1);
}

// Tests that v / f lies in 0..1 without dividing. With f at 0 the second branch still accepts a v
// of 0, so the caller has to rule out f of 0 itself.
bool WithinF(float v, float f) { return f > 0.0f ? (v >= 0.0f && v <= f) : (v >= f && v <= 0.0f); }

int32_t DistanceToReference(int32_t x, int32_t y) {
    return Distance2D(gFrontLine.referenceX, gFrontLine.referenceY, x, y);
}

void ClearSegments(int first) {
    for (int i = first; i < kFrontLineSegments; ++i) gFrontLine.segments[i] = FrontLineSegment{-1, -1, -1, -1};
}

}  // namespace

void FrontLineReset() { ClearSegments(0); }

void FrontLineLoad(IffChunk* cursor) {
    const Point reference = iffReadPair(cursor);
    gFrontLine.referenceX = reference.x;
    gFrontLine.referenceY = reference.y;
    gFrontLine.depthOffset = iffReadLong(cursor);
    ClearSegments(0);
    int points = 0;
    Point previous{};
    for (;;) {
        const int32_t x = iffReadLong(cursor);
        if (x == -1) break;
        // The first point only opens the line: three points fill segments 0 and 1.
        const Point p{x, iffReadLong(cursor)};
        // A line longer than the table keeps its first 20 segments.
        if (points >= 1 && points <= kFrontLineSegments) {
            gFrontLine.segments[points - 1] = FrontLineSegment{previous.x, previous.y, p.x, p.y};
        }
        previous = p;
        ++points;
    }
}

int32_t SegmentsIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                          int32_t y4) {
    if (!RangesOverlap(x1, x2, x3, x4) || !RangesOverlap(y1, y2, y3, y4)) return 0;
    // The crossing lies alpha / f along the first segment and beta / f along the second. For
    // (0,0)-(4,4) and (0,4)-(4,0), f is -32 and both others -16: each is cut at its middle.
    const float ax = static_cast<float>(Diff(x2, x1));
    const float ay = static_cast<float>(Diff(y2, y1));
    const float bx = static_cast<float>(Diff(x3, x4));
    const float by = static_cast<float>(Diff(y3, y4));
    const float cx = static_cast<float>(Diff(x1, x3));
    const float cy = static_cast<float>(Diff(y1, y3));
    const float alpha = by * cx - bx * cy;
    const float f = ay * bx - ax * by;
    if (!WithinF(alpha, f)) return 0;
    const float beta = ax * cy - ay * cx;
    if (!WithinF(beta, f)) return 0;
    return f == 0.0f ? 0 : 1;
}

uint8_t FrontLineSide(FixVector position) {
    int crossings = 0;
    for (const FrontLineSegment& s : gFrontLine.segments) {
        if (s.x0 == -1) break;
        crossings += SegmentsIntersect(position.x, position.y, gFrontLine.referenceX, gFrontLine.referenceY, s.x0, s.y0,
                                       s.x1, s.y1);
    }
    return (crossings % 2 == 0) ? kFrontLineEnemy : kFrontLineFriendly;
}

int32_t FrontLineDepth(FixVector position) {
    const int32_t d = VecDistance2D(position, FixVector{gFrontLine.referenceX, gFrontLine.referenceY, 0});
    int32_t ratio = 0;
    // The ratio is 16.16. With depth offset 27, extent 1000 and a distance of 500 it is 32768, the
    // span is 100, and the depth comes to 127 - 50 = 77.
    if (gFrontLine.extent != 0) ratio = static_cast<int32_t>((static_cast<int64_t>(d) * 65536) / gFrontLine.extent);
    const int64_t span = static_cast<int64_t>(127) - gFrontLine.depthOffset;
    return static_cast<int32_t>(127 - ((span * ratio) >> 16));
}

void ComputeFrontLineExtent() {
    int32_t e = 0;
    for (const FrontLineSegment& s : gFrontLine.segments) {
        if (s.x0 == -1) break;
        e = std::max(e, DistanceToReference(s.x0, s.y0));
        e = std::max(e, DistanceToReference(s.x1, s.y1));
    }
    // The corners need the finished segments and the WorldSize of this mission.
    const int32_t w = WorldSize;
    const Point corners[4] = {{0, 0}, {w, w}, {0, w}, {w, 0}};
    for (const Point& c : corners) {
        if (FrontLineSide(FixVector{c.x, c.y, 0}) == kFrontLineEnemy) e = std::max(e, DistanceToReference(c.x, c.y));
    }
    gFrontLine.extent = e;
}
