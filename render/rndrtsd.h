// The tactical situation display (a moving map about the own helicopter:
// route, front line, contacts, fire zones) and the fire-control radar page,
// both drawn from the TSD model that the cockpit update rebuilds every frame.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct PlayerCockpit;
struct WorldObject;

constexpr int32_t kTsdWidth = 50, kTsdHeight = 50, kTsdBorder = 11;
// The own-ship point: the middle of the map's bottom edge.
constexpr int32_t kTsdOwnX = kTsdWidth / 2 + kTsdBorder, kTsdOwnY = kTsdHeight + kTsdBorder;
constexpr int32_t kSymbolClassHidden = 11;

// A world point as a TSD position at the current range, from the player's
// position and heading. distance -1 on entry is measured; both come back
// (distance in world units / 128, the bearing shifted by -128).
Point WorldToTSD(FixVector p, int32_t* distance, Angle* bearing, int32_t computeBearing);
// A TSD position back to the world (z 0).
FixVector TSDToWorld(int32_t x, int32_t y);
int32_t ContactSymbolClass(const WorldObject* o);
// The radar-warning number of a ground emitter, -1 for none.
int32_t RWRSymbolNumber(const WorldObject* o);

void UpdateTSD(PlayerCockpit* c, const WorldObject* player);
void UpdateTSDWaypoints(PlayerCockpit* c);
void UpdateTSDContacts(PlayerCockpit* c);
void UpdateFrontLine(PlayerCockpit* c);
void UpdateFireZoneCorners(PlayerCockpit* c);

void DrawTSDPage(PlayerCockpit* c);
void DrawFCRPage(PlayerCockpit* c);
void DottedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void DotMark(int32_t x, int32_t y);
