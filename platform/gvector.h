// The game code's value types and its by-value vector and angle operations.
// World axes: x and y horizontal, z up. Body frame: x right, y forward, z up.
// Heading 0 points along +y and grows clockwise seen from above; positive
// pitch lowers the nose; positive roll lowers the right side.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

// World positions in world units; velocities and directions in 16.16.
struct FixVector {
    int32_t x, y, z;
};

// Same three-word layout as FixVector.
struct FixAngles {
    Angle heading, pitch, roll;
};

// Three rows of three values, row-major; 16.16, or 20.12 for the camera.
// Left unset by default construction.
struct FixMatrix {
    FixVector row[3];
};

struct Point {
    int32_t x, y;
};

struct Rect {
    int32_t x0, y0, x1, y1;
};

FixVector VecSet(int32_t x, int32_t y, int32_t z);
FixVector VecSet2(int32_t x, int32_t y, int32_t z);
FixVector VecZero();
FixVector VecZero2();
FixVector VecZero3();
FixVector VecIntToFix(int32_t x, int32_t y, int32_t z);
FixVector VecIntToFix2(int32_t x, int32_t y, int32_t z);
FixVector VecFixToInt(FixVector v);
FixVector VecAdd(FixVector a, FixVector b);
FixVector VecSub(FixVector a, FixVector b);
FixVector VecScale(FixVector v, Fixed factor);
FixVector VecScaleInt(FixVector v, int32_t n);
int32_t VecEqual(FixVector a, FixVector b);
// Shift-and-add estimate: within about 0.1 % for lengths of a few thousand
// units and more; small vectors come out long ((3, 4, 0) gives 10).
int32_t VecLength(int32_t x, int32_t y, int32_t z);
// floor(sqrt(x*x + y*y + z*z)), saturated to 0x7FFFFFFF.
int32_t VecLengthExact(int32_t x, int32_t y, int32_t z);
FixVector VecNormalize(FixVector v);
int32_t VecDistance2D(FixVector a, FixVector b);
int32_t Distance2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t Max3(int32_t a, int32_t b, int32_t c);
int32_t FixAbs(int32_t x);
Point PointSet(int32_t x, int32_t y);
Rect RectSet(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
Rect RectInit(Point p, Point q);

FixVector VecRotateXY(FixVector v, Angle a);
FixVector VecRotateXY2(FixVector v, Angle a);
FixVector VecRotateXY3(FixVector v, Angle a);
FixVector VecRotateYZ(FixVector v, Angle a);
FixVector VecRotateYZ2(FixVector v, Angle a);
FixVector VecRotateYZ3(FixVector v, Angle a);
FixVector VecBodyToWorld(FixVector v, FixAngles angles);
FixVector VecRotateAngles(FixVector v, FixAngles angles);
FixVector VecWorldToBody(FixVector v, FixAngles angles);

FixAngles AnglesFromDegrees(int32_t heading, int32_t pitch, int32_t roll);
// Reads only the forward axis and the z components of right and up.
FixAngles AnglesFromDirection(FixVector right, FixVector forward, FixVector up);
FixAngles AnglesAddPitch(FixAngles angles, Angle d);
FixAngles AnglesAddHeading(FixAngles angles, Angle d);
FixAngles AnglesTurnHeading(FixAngles angles, Angle d);

// Heading of the direction (dx, dy): 0 along +dy, growing towards +dx.
Angle AngleFromXY(int32_t dx, int32_t dy);
Angle AngleATan2(int32_t dx, int32_t dy);
Angle AngleATan(Fixed ratio);
Angle AngleASin(Fixed x);
Angle AngleACos(Fixed x);
Angle AngleAbs(Angle a);
Fixed AngleToFixDegrees(Angle a);
int32_t AngleToDegrees(Angle a);
Angle AngleBearingTo(FixAngles own, FixVector ownPos, FixVector targetPos);
Angle AngleBearingAbs(FixAngles own, FixVector ownPos, FixVector targetPos);
Angle AngleElevationTo(FixAngles own, FixVector ownPos, FixVector targetPos);

// The simulation's random draw: r % n for n > 0, else the raw 0..32767.
// file and line identify the caller in debugging builds and are not used.
int32_t DebugRandom(int32_t n, const char* file, int line);
// The raw value of the last DebugRandom draw; the frame renderer reseeds the
// generator with it after each frame.
extern int32_t LastRawRandom;
