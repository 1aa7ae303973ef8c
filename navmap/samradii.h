// The threat rings of the navigation map: a circle at its engagement range
// around every enemy air-defence unit of a known type, built once per map
// visit from the world objects and drawn into the picture layer.
#pragma once

#include <cstdint>

#include "graphics/window.h"

constexpr int32_t kSamThreatTypes = 9;
constexpr int32_t kSamThreats = 337;
constexpr int32_t kSamMapGroupBit = 0x100;

struct SAM_ThreatType {
    int32_t kind;
    int32_t subtype;
    int32_t range;     // world units
    int32_t dark;      // 1: dark red, 0: red
    int32_t radius;    // view pixels at the current zoom
};

struct SAM_Threat {
    int32_t used;
    const SAM_ThreatType* type;
    int32_t worldX, worldY;
    int32_t viewX, viewY;
};

extern SAM_ThreatType SAM_ThreatTypes[kSamThreatTypes];
extern SAM_Threat SAM_Threats[kSamThreats];

void SAM_ThreatDeleteAll();
int32_t SAM_ThreatBuild();
void SAM_WorldUnits2IconUnits();
void SAM_ThreatsDraw(const Pane* pane);
// A midpoint ellipse outline plotted pixel by pixel (clipped by the pane).
void EllipseDraw(const Pane* pane, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t colour);
