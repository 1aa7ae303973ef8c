// The front line: a polyline of up to 20 segments dividing the map into
// friendly and enemy ground, with a reference point on the enemy side. A
// position is on enemy ground when the segment from it to the reference point
// crosses the line an even number of times (no line at all: everywhere).
#pragma once

#include <cstdint>

#include "platform/gvector.h"
#include "platform/iffpc.h"

constexpr int kFrontLineSegments = 20;
// Side values of FrontLineSide.
constexpr uint8_t kFrontLineFriendly = 0;
constexpr uint8_t kFrontLineEnemy = 2;

struct FrontLineSegment {
    int32_t x0, y0, x1, y1;   // x0 = -1: no segment, and none after it
};

struct FrontLine {
    int32_t referenceX, referenceY;   // a point on the enemy side
    int32_t depthOffset;              // depth value at the extent
    int32_t extent;                   // farthest enemy ground from the reference point
    FrontLineSegment segments[kFrontLineSegments];
};

extern FrontLine gFrontLine;

// Mission set-up before the chunks: no segments.
void FrontLineReset();
// Mission set-up, LINE chunk at the cursor: reference point, depth offset,
// then points (x, y) up to one whose x is -1. Segment i runs from point i to
// point i + 1; the rest hold -1. Points beyond the 21st are read and dropped.
void FrontLineLoad(IffChunk* cursor);
// After the LINE chunk: the extent over the line's points and those corners
// of the map (0..WorldSize, god/mission.h) that lie on enemy ground.
void ComputeFrontLineExtent();

// 2 on the reference point's (enemy) side, 0 otherwise; z is ignored.
uint8_t FrontLineSide(FixVector position);
// 127 at the reference point, the depth offset at the extent, linear in
// between and beyond (it may turn negative); 127 everywhere for extent 0.
int32_t FrontLineDepth(FixVector position);
// 1 when segment (x1, y1)-(x2, y2) meets segment (x3, y3)-(x4, y4), touching
// ends included; parallel and collinear segments never meet.
int32_t SegmentsIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                          int32_t y4);
