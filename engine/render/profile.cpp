/*
 * Defines the shared measuring counters and clock pointer, and classes a render object by its
 * run-time type.
 */
#include "engine/render/profile.h"

#include "engine/oa/oa/vfxoa.h"
#include "engine/render/rprim.h"
#include "engine/shadow/shadow.h"
#include "engine/sky/sky.h"

RenderCounts render_counts;
RenderStageTimes render_stage_times;
RenderProfileClock render_profile_clock = nullptr;

RenderClass RenderClassOf(RenderObject* object) {
    if (dynamic_cast<RPrimPolygon*>(object)) return kClassTerrain;
    if (dynamic_cast<VFX_OA_Ref*>(object)) return kClassObject;
    if (dynamic_cast<Shadow*>(object)) return kClassShadow;
    if (dynamic_cast<Sky*>(object)) return kClassSky;
    // A null object fails every cast and also lands here.
    return kClassBitmap;
}
