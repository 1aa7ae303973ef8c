// The mission score: a kill's points scaled by how much of the realism the
// player switched off, and the debug console's score views.
#include <cstdio>
#include <initializer_list>

#include "god/cntrl.h"
#include "god/flow.h"
#include "god/mission.h"
#include "legos/damage/damg.h"
#include "platform/utils.h"

namespace {

constexpr Fixed kOne = 0x10000;

// Landings sets the base at 1.0, 0.9 or 0.8, and each switched-off option takes its share away.
// With Landings at 2 and the three options off, 0.8 - 0.02 - 0.02 - 0.3 leaves about 0.46.
Fixed RealismFactor() {
    Fixed r = kOne;
    if (Settings.Landings == 1) r = 0xE667;
    else if (Settings.Landings == 2) r = 0xCCCD;
    if (!Settings.RealisticRWR) r -= 0x51E;
    if (!Settings.TADS_FOVRealistic) r -= 0x51E;
    if (!Settings.ObjectDamageRealistic) r -= 0x4CCC;
    return r;
}

// With everything off the losses are 0.04, 0.04, 0.03 and six times 0.01, leaving about 0.83.
Fixed DynamicsFactor() {
    Fixed d = kOne;
    if (!Settings.FullDynamics) d -= 0xA3D;
    if (!Settings.FullyAerobatic) d -= 0xA3D;
    if (!Settings.RealisticCollective) d -= 0x7AE;
    for (int32_t on : {Settings.TranslationalLift, Settings.WeightEffects, Settings.GroundEffect,
                       Settings.AltitudeEffects, Settings.Wind, Settings.Turbulence})
        if (!on) d -= 0x28F;
    return d;
}

Fixed EnemyFactor() {
    constexpr Fixed kLoss[5] = {0, 0xA3D, 0x147A, 0x1EB8, 0x28F5};
    const int32_t q = Settings.EnemyQuality;
    // The range test also guards the table index; a quality outside 1..4 costs nothing, while 4
    // leaves about 0.84.
    return q >= 1 && q <= 4 ? kOne - kLoss[q] : kOne;
}

constexpr int32_t kBorderColumn = 57;

void Row(int32_t row, const char* text) {
    MonoPrintf(0x07, kBorderColumn, row, "|%s", text);
}

}  // namespace

// Zero and negative points pass through unscaled, so easier settings do not soften a penalty. At
// the lowest factors, 0.84 * 0.83 * 0.46 is about 0.32 and 100 points become 32.
int32_t Score_KillFactor(int32_t points) {
    if (points <= 0) return points;
    const Fixed factor = FixMul(FixMul(EnemyFactor(), DynamicsFactor()), RealismFactor());
    return static_cast<int32_t>((static_cast<int64_t>(points) * factor) >> 16);
}

void Score_DebugTablePrint() {
    const GroupCounters& g = gControlBlock.counters;
    char line[64];
    Row(1, " Grp -  S   K   M  ");
    const struct {
        const char* format;
        int group;
    } rows[] = {{"  P  - %03d %03d %03d ", 0}, {"  S  - %03d %03d %03d ", 1}, {"  F  - %03d %03d %03d ", 2},
                {"  E  - %03d %03d %03d ", 3}, {"  C  - %03d %03d %03d ", 6}};
    int32_t row = 2;
    for (const auto& r : rows) {
        std::snprintf(line, sizeof line, r.format, g.S[r.group], g.K[r.group], g.M[r.group]);
        Row(row++, line);
    }
    std::snprintf(line, sizeof line, "SCORE = %03d        ", g.K[kScoreGroup]);
    // The five group rows fill rows 2 to 6, so another group would need this row moved down.
    Row(7, line);
}

void Score_DebugRankPrint() { FlowDebugRankPrint(&gFlowBlock); }
