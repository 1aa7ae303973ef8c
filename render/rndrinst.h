// The panel instruments drawn by code: the attitude indicator of both cockpit
// variants, the radar-warning scope of the first and the up-front text
// display of the second. Positions are 320x240 panel coordinates from the
// cockpit record, doubled at 640x480.
#pragma once

#include <cstdint>

#include "legos/cockpit/plyrcpit.h"
#include "platform/gvector.h"

constexpr int32_t kRwrScopeShape = 47;
constexpr int32_t kRwrTrackShape = 79;
constexpr int32_t kRwrLockShape = 80;
constexpr int32_t kRwrShownMax = 7;
constexpr int32_t kHorizonSky = 192, kHorizonGround = 207;
constexpr int32_t kHorizonSkyNight = 224, kHorizonGroundNight = 239;
constexpr int32_t kUpFrontTargetNameMax = 25;
// The up-front display's states.
constexpr uint8_t kUpFrontEngine = 0, kUpFrontTarget = 1, kUpFrontStartUp = 2;

void DrawAttitudeIndicator(const PlayerCockpit* c);
void DrawRWRScope(PlayerCockpit* c);
void DrawRWRSymbol(int32_t x, int32_t y, const RwrContact& contact);
// The next of the contact list's highest priorities not yet drawn, marked
// drawn; null when none is left. `first` clears the drawn marks before.
RwrContact* NextRwrContact(PlayerCockpit* c, bool first);
// The target's category as the up-front display and the TADS page name it,
// or null.
const char* TargetCategory(const WorldObject* t);
void DrawUpFront(const PlayerCockpit* c);
// The cockpit update's step of the up-front display: the start-up pattern
// scrolls off until its end frame, then the engine page shows.
void UpdateUpFront(PlayerCockpit* c);
// The player's up-front commands: the next page (engine, target, pattern,
// back to target) and straight to the engine page.
void UpFrontNextPage(PlayerCockpit* c);
void UpFrontEnginePage(PlayerCockpit* c);
// Point i of the horizon table: the horizon's half line at i degrees of roll.
Point HorizonPoint(int32_t degrees);
// Text on the screen pane in capitals, 320x240 units (doubled at 640x480).
void ScreenTextCase(int32_t x, int32_t y, const char* text, const uint8_t* table);
// Frees the attitude indicator's scratch picture.
void FreeInstruments();
