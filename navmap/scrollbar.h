// The scroll bars of the navigation map (the two map bars and the briefing
// bar): thumb from a fraction and back, pointer tracking with click zones
// and dragging, stepping and drawing.
#pragma once

#include <cstdint>

#include "graphics/window.h"
#include "navmap/navcore.h"

// Pointer zones of a bar.
constexpr int32_t kZoneBefore = 0;
constexpr int32_t kZoneThumb = 1;
constexpr int32_t kZoneAfter = 2;
constexpr int32_t kZoneStrayed = 3;
constexpr int32_t kZoneIdle = 7;
constexpr int32_t kBarVertical = 4;
constexpr int32_t kBarHorizontal = 5;

// zq.ini [NAVMAP] ShiftDiff: the step is the thumb length divided by it.
extern int32_t Scroll_ShiftDiff;
// The bar being clicked or dragged, or null.
extern Control_SB* Control_SB_Active;

void Control_SB_Init(Control_SB* bar);
void Control_SB_positionSet(Control_SB* bar, float fraction);
float Control_SB_Fraction(const Control_SB* bar);
int32_t Control_SB_Track(Control_SB* bar, int32_t x, int32_t y, int32_t down);
void Control_SB_Step(Control_SB* bar);
void Control_SB_Draw(const Pane* pane, const Control_SB* bar, uint32_t thumb, uint32_t frame, uint32_t background);

void Thumb_MapCreate();
// textHeight: the laid-out height of the briefing text.
void Thumb_BriefCreate(int32_t textHeight);
void NavMap_ScrollBarsDraw(const Pane* screen);
void NavMap_BriefBarDraw(const Pane* screen);
// The view centre from the map bars, and the view recentred on it.
int32_t NavMap_ScrollFromThumbs();
