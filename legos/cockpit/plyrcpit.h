// The player cockpit component: one slot holding the cockpit layout read
// from plyrcpit.iff and the live state of the panel, the helmet display and
// the mode selectors. The renderers (render/rndrcpit, render/rndrihad) read it
// through the player's component pointer.
#pragma once

#include <cstdint>

#include "legos/cockpit/plyrcpitdata.h"
#include "legos/lego.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"

struct WorldObject;
struct PlayerMovement;
struct PlayerDetection;

// Needle end points precomputed per step.
struct DialGauge {
    int32_t x, y;  // x 0: not drawn
    Point points[kCockpitNeedleStepsMax];
    int32_t radius;
    int32_t colour;     // nearest palette entry
    int32_t step;       // 0 .. steps - 1
    int32_t fullScale;  // the value of one needle turn
};

struct TextReadout {
    int32_t x, y;  // x 0 or -1: not drawn
    int32_t colour;
    int32_t value;
    int32_t kept;
};

struct BarGauge {
    int32_t x, y;  // x 0: not drawn
    int32_t colour;
    int32_t value;
    int32_t kept[2];
};

struct CautionLight {
    int32_t x, y;        // 320x240
    int32_t x640, y640;  // x640 -1: no such light
    int32_t state;       // 0 off
};

// A helmet element's line drawing, relative to the element's position.
struct SymbolLines {
    int32_t count;
    CockpitSegment* list;
};

// Symbology flight modes; elements carry a mask of the modes they show in.
constexpr uint8_t kSymbologyHover = 1;
constexpr uint8_t kSymbologyBobup = 2;
constexpr uint8_t kSymbologyTrans = 4;
constexpr uint8_t kSymbologyCruise = 8;

struct IHADSSLadder {
    int32_t x, y;
    int32_t colour;
    int32_t value;
    int32_t aux;
    SymbolLines* lines;
    int32_t aux2;
    int32_t modeMask;
};

struct IHADSSText {
    int32_t x, y;
    int32_t unused;
    int32_t value;
    int32_t colour;
    int32_t modeMask;
};

struct IHADSSSymbol {
    int32_t x, y;
    int32_t value, value2;
    int32_t unused[2];
    int32_t colour;
    int32_t cue;
    int32_t visible;
    SymbolLines* lines;
    int32_t shape;
    int32_t modeMask;
};

// A radar-warning contact as the cockpit update lists it for the scope.
struct RwrContact {
    int32_t x, y;  // offset from the scope position
    int32_t number;
    int32_t priority;
    int32_t drawn;
    WorldObject* object;
};
constexpr int kRwrContactsMax = 399;

struct CockpitMfd {
    int32_t x, y, width, height, titleX, titleY;
    uint8_t index;
    uint8_t page;  // 0 SYS, 1 TADS, 2 weapons, 3 ASE, 4 FCR, 5 TSD, 6 engine
};

// The TADS sight as the cockpit update keeps it for the TADS page.
struct TadsSight {
    FixVector position;
    FixAngles angles;        // heading, pitch, roll
    FixVector target;        // the target's position, the player's without one
    int32_t laserBox;        // the laser-range box size, 0 without a target
    WorldObject* lastTarget;
    int32_t slew[2];         // cleared whenever the target changes
};

// The TSD model, rebuilt every frame by the cockpit update: positions in
// MFD units.
constexpr int kTsdWaypoints = 16;
constexpr int kTsdContacts = 256;
constexpr int kTsdFrontLinePoints = 21;
struct TsdWaypoint {
    Angle bearing;
    int32_t distance;  // world units / 128
    int32_t x, y;
};
struct TsdContact {
    int32_t x, y;
    uint8_t symbolClass;  // 11: not shown
    uint8_t side;
    int32_t isTarget;
    int32_t visibility;  // 0 ground, 1 air outside the forward cone, 2 air inside it
    int32_t number;
    WorldObject* object;
};
struct FireZoneOutline {
    CockpitXY world[4];
    CockpitXY tsd[4];
    CockpitXY label;
};
struct TsdModel {
    int32_t width, height, border;
    CockpitXY frontLine[kTsdFrontLinePoints];  // x -1 ends the line
    TsdWaypoint waypoints[kTsdWaypoints];
    int32_t lastWaypoint;  // -1 without a route
    TsdContact contacts[kTsdContacts];
    int32_t contactCount;
    FireZoneOutline zones[10];
    int32_t dragging;
    CockpitXY dragStart, dragEnd;
    CockpitXY dragAnchor;  // the last right press that hit no button
};

struct PlayerCockpit {
    int32_t CockpitVariant;  // 0 one MFD, bars and the RWR scope; else two MFDs and the up-front display
    DialGauge dials[kCockpitDials];
    TextReadout texts[kCockpitTexts];
    BarGauge bars[kCockpitBars];
    CautionLight lights[kCockpitLights];
    // Up-front display.
    uint8_t upfrontState;
    int32_t upfrontEndFrame;
    int32_t upfrontScroll;
    int32_t upfrontCount;
    CockpitXY upfront[kCockpitUpfrontMax];
    const char* upfrontTexts[kCockpitUpfrontMax];
    // Radar warning scope (first variant).
    int32_t rwrCount;
    RwrContact rwrContacts[kRwrContactsMax];
    CockpitXY rwrScope;
    // Helmet display.
    IHADSSSymbol symbols[kCockpitSymbols];
    IHADSSLadder ladders[kCockpitLadders];
    IHADSSText symbolTexts[kCockpitSymbolTexts];
    CockpitMfd mfds[2];
    int32_t mfdRects[2][4];  // x0, y0, x1, y1 of each MFD, refreshed for the pointer every frame
    int32_t fcr[9];
    int32_t tads[11];
    int32_t tadsCounter;
    int32_t tadsSensor;  // 0 DTV, 1 DVO, 2 FLIR
    TadsSight sight;
    int32_t weapons[12];
    CockpitXY missileUnits[16], pods[8], damageMarks[6];
    int32_t damageMarkShape;
    int32_t sys[11];
    uint8_t sysStates[9];
    int32_t engineBackground[3];
    CockpitXY engineBars[7], engineTexts[7];
    int32_t engineBarDivisor;
    // Range scales of the TSD and ASE pages, their selected range and the
    // TSD's filter and fire zones.
    int32_t tsdRanges[5];
    int32_t tsdRange;
    int32_t aseRanges[5];
    int32_t aseRange;
    int32_t tsdFilter;
    int32_t fireZoneStates[10];
    WorldObject* fireZones[10][16];  // the stored priority fire zones' targets
    int32_t pfzSelection;  // -1 none, 0-9 a stored zone, 10 the ad-hoc list
    int32_t tsdRangeButton[4];
    int32_t tsdFilterButton[4];
    int32_t currentWaypoint;
    TsdModel tsd;
    // Selectors.
    uint8_t SymbologyMode;  // 1 HOVER, 2 BOBUP, 4 TRANS, 8 CRUISE
    uint8_t WeaponCueMode;  // 0 none, 1 air-to-air, 2 guided missile, 3 rockets
    FixVector bobupPosition;
    Angle bobupHeading;
    uint8_t cockpitMode;  // 0 NAV, 1 INDIRECT, 2 DIRECT, 3 ATA
    int32_t artHorizon[8];
    int32_t automaticAse;
    int32_t missileWarning[2];  // set by missile guidance, cleared every update
    LegoLink link;
};

extern PlayerCockpit CockpitHelicopterPlayer;

// (v + 0x8000) >> 16: a 16.16 value to the nearest whole number, halves up.
inline int32_t FixRound(Fixed v) { return (v + 0x8000) >> 16; }

void Cockpit_Init();
// The entry named by the record's next string; null when the slot is taken.
PlayerCockpit* Cockpit_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void Cockpit_Load(PlayerCockpit* slot, LegoKey key, int32_t number, const char* kindTag);
// The per-frame step: the MFD pointer input, then the panel's needles,
// readouts, bars and lights, the helmet display, the TADS sight, the TSD
// model, the SYS states and the RWR or ASE contacts; the missile warnings
// are cleared.
void Cockpit_Update(PlayerCockpit* slot, WorldObject* player, PlayerMovement* movement, PlayerDetection* detection);
void Cockpit_Free(PlayerCockpit* slot);

// ---------------------------------------------------------------- the per-frame values
// Needle step of dial i (0 altitude, 1 vertical speed, 2 airspeed, 4
// heading, 5 seconds, 6 height above ground).
void UpdateDialGauge(PlayerCockpit* c, int i, const WorldObject* player, const PlayerMovement* m);
void UpdateTextReadout(PlayerCockpit* c, int i, const PlayerMovement* m);
void UpdateBarGauge(PlayerCockpit* c, int i, const PlayerMovement* m);
void UpdateCautionLight(PlayerCockpit* c, int i, const WorldObject* player, const PlayerMovement* m);
// The weapon cue of the helmet display from the selected station's weapon.
void UpdateWeaponCue(PlayerCockpit* c, const WorldObject* player);
// The RWR scope's contacts from the detection component's warning list.
void BuildRWRContacts(PlayerCockpit* c, const WorldObject* player);
// A contact's place on the RWR scope from its range and bearing.
CockpitXY RWRScopeOffset(int32_t range, Angle bearing);

// ---------------------------------------------------------------- pointer and modes
// 1 when (px, py) lies in the rectangle, bounds included, whichever corner
// is the larger.
int32_t PointInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t px, int32_t py);
// The frame's pointer (the recorded one during playback) handed to the MFD
// under it.
void Cockpit_MFDInput(PlayerCockpit* c);
// The same for a pointer at (x, y) in 320x240 units with the frame's button
// events (0 none, 1 left pressed, 2 left held, 4 right pressed, 8 right
// held, 16 both pressed).
void CockpitPointerInput(PlayerCockpit* c, int32_t x, int32_t y, int32_t events);
// A priority fire zone from the TSD drag rectangle (too small a drag, or no
// free zone, makes none).
void CreateFireZone(PlayerCockpit* c);
// Cockpit mode 0 NAV, 1 INDIRECT, 2 DIRECT, 3 ATA with its pages, sensors
// and symbology.
void Cockpit_ModeSet(PlayerCockpit* c, int32_t mode);
void Cockpit_PFZPrev(PlayerCockpit* c);
void Cockpit_PFZNext(PlayerCockpit* c);
// The 16 targets of the player's stored fire zone 0..9; null when the zone
// is free.
const WorldObject* const* Cockpit_PFZList(int32_t zone);
// Reads the section marker; any value but 666 is fatal 601 naming the section.
void CheckSectionMarker(IffChunk* reader, const char* sectionName);
// A line drawing from its segments; null for none.
SymbolLines* LoadLineList(const std::vector<CockpitSegment>& segments);
// The cockpit of the player helicopter, or null when it has none.
PlayerCockpit* PlayerCockpitOf(const WorldObject* player);
