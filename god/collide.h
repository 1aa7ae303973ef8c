// Collisions of bodies, missiles and gun tracers with the world's objects,
// and the blast test.
#pragma once

#include <cstdint>

#include "objects/objects.h"

// The eight box corners in world units: x sign outermost, z sign innermost,
// + before -.
void ObjectBoxCorners(const WorldObject* o, FixVector corners[8]);
// 1 when a corner of the moving body lies inside the other object's box.
int BoxHitsObject(const WorldObject* body, const WorldObject* other, const FixVector corners[8], int32_t highZ,
                  int32_t lowZ);
// 1 when the point's move from previous to current, widened by extra, passes
// through the object's box.
int SweptHitsObject(FixVector current, FixVector previous, int32_t extra, const WorldObject* o);
// Where the line from start to end meets the ground.
FixVector GroundImpactPoint(FixVector start, FixVector end);

// Once per frame, after the update list.
void ObjectCollisions();
// Marks, with a pending hit, the objects that a blast of radius r reaches.
void MarkObjectsInBlast(int32_t x, int32_t y, int32_t z, int32_t r);
