// What a measuring tool reads about the renders: time per stage and counts of
// the work done. Nothing in the game reads them; the counts are plain adds,
// and no clock is read unless a tool has installed one.
#pragma once

#include <cstdint>

class RenderObject;

struct RenderCounts {
    uint64_t polygons_emitted;   // terrain polygons listed, object polygons handed to the fill
    uint64_t polygons_drawn;     // polygons that reached the scan converter
    uint64_t spans;
    uint64_t pixels;             // pixels written by the spans
    uint64_t texture_acquires;
    uint64_t texture_fills;
    uint64_t texture_decompressions;
    uint64_t mesh_loads;
    uint64_t morphs;
    uint64_t purges;             // terrain meshes let go by age
    uint64_t appearance_loads;
};
extern RenderCounts render_counts;

// The drawn classes of the render lists.
enum RenderClass { kClassSky, kClassTerrain, kClassObject, kClassShadow, kClassBitmap, kRenderClasses };
constexpr int kMaxProfiledSystems = 8;

// Nanoseconds per stage of the last render; filled only while a clock is set.
struct RenderStageTimes {
    uint64_t pre[kMaxProfiledSystems];   // each pre-render system in the order it ran
    int32_t pre_count;
    uint64_t sort;
    uint64_t draw[kRenderClasses];
    uint64_t post;
    uint64_t compact;                    // texture release and heap compaction
};
extern RenderStageTimes render_stage_times;

using RenderProfileClock = uint64_t (*)();
// Null in the game. A tool sets a monotonic clock in nanoseconds.
extern RenderProfileClock render_profile_clock;
inline uint64_t RenderProfileNow() { return render_profile_clock ? render_profile_clock() : 0; }
RenderClass RenderClassOf(RenderObject* object);
