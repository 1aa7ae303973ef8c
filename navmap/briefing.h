// The mission briefing of the navigation map: the current language's
// briefing chunk laid out in the markup language into the view beside its
// scroll bar, the player's division name for the unit placeholder, scrolling
// and release.
#pragma once

#include <cstdint>

#include "graphics/window.h"
#include "navmap/html.h"
#include "platform/iffpc.h"

constexpr int32_t kBriefWidth = 294;
constexpr int32_t kBriefHeight = 314;

extern HTML_Document BriefData;
// Wrapper.ini [Init] HLead: extra leading of the briefing lines.
extern int32_t HTML_LeadingAdd;
// The briefing scroll offset in pixels.
extern int32_t NavMap_BriefOffset;
// The pixels the briefing is laid out into (the icon layer's buffer, set by
// the map's start-up before the mission scan).
extern uint8_t* NavMap_BriefPixels;

int32_t BriefData_Init(IffChunk* chunk);
void BriefData_Free();
void HTML_DivisionDataFill();
// Takes the scroll value, held to the text's height.
int32_t NavMap_BriefScroll(int32_t value);
// 1 while a briefing is set up for this visit.
int32_t BriefData_Ready();
// The briefing view into the screen window.
void NavMap_BriefDraw(Window* screen);
