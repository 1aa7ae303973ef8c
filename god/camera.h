// The camera and view system: the view state, the per-frame placement of the
// main camera, and the view commands with their cycling through missiles,
// objects and targets.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;

struct ViewState {
    uint8_t view;  // 1..17; 1-7 are the cockpit views
    WorldObject* followed;
    FixVector position;
    FixVector offset;  // x sideways, y forwards, z up
    FixVector deathPosition;  // x = -1: none
    FixAngles angles;
    FixAngles angleOffset;
    FixAngles deathAngles;
    FixVector deathExtents;
    int32_t MissileCam;
    int32_t IncomingMissileCam;
    int32_t IncomingMissileRange;
    int32_t trackedMissile;  // -1 none, -5 once that missile was killed
    int32_t DeathCam;
    int32_t objectSize;
    int32_t savedSpeech;
    Fixed timer;
    int32_t zoomExponent;
    int32_t zoomMinimum, zoomMaximum;
    int32_t baseDistance;
    int32_t baseLimit;
    // The cockpit view (1..7) or the chase view a timed death view came from
    // and goes back to when it ends, with that view's look (and the chase
    // view's distance).
    uint8_t returnView;
    FixAngles returnOffset;
    FixVector returnPlacement;
    int32_t returnZoom;
};

extern ViewState View;

constexpr uint8_t kCockpitView = 1;
constexpr uint8_t kTadsView = 5;  // F3: the sight camera
constexpr uint8_t kChaseView = 8;
constexpr uint8_t kGroundObserverView = 9;
constexpr uint8_t kDeathView = 10;
constexpr uint8_t kMissileView = 11;
constexpr uint8_t kIncomingMissileView = 12;
constexpr uint8_t kObjectOrbitView = 13;
constexpr uint8_t kTargetOrbitView = 14;
constexpr uint8_t kTargetFromPlayerView = 15;
constexpr uint8_t kPlayerFromTargetView = 16;
constexpr uint8_t kFreeCameraView = 17;

// The cockpit views 1..7 shake with the cockpit and keep speech on.
constexpr bool IsCockpitView(int32_t view) { return view >= 1 && view <= 7; }
// The views a kill's death view goes back to: the player's own, the
// cockpit views and the chase view.
constexpr bool IsReturnView(int32_t view) { return IsCockpitView(view) || view == kChaseView; }

// Mission-load set-up: the cockpit view on the player and the [CAMERAS]
// options of the build's settings file.
void InitCamera();
// Places the main camera for this frame; a view that lost what it shows goes
// back to the cockpit.
void UpdateCamera();
// The view commands 22..27, 89..93 and 106..129.
void ViewCommand(int32_t command);
// The free camera at the place the last view left it.
void FreeCameraEntry();

// The death view on the wreck the death position, angles and extents
// describe. A camera already following the dead object stays where it is;
// otherwise it stands behind and above the wreck, turned to its side.
// `seconds` is how long it shows, 0 for as long as nothing else ends it.
void DeathViewEntry(bool followed, int32_t seconds);

// How an entry measures the followed object: the view commands take the
// largest half-extent, the automatic switches the larger horizontal one.
enum class ViewSize { Largest, Horizontal };
// An outside view (8..16) of `followed`; the automatic missile switches use it
// and then set the tracked missile.
void ViewOutsideEntry(uint8_t view, WorldObject* followed, ViewSize size);

// Cycling. The missile ones give a missile slot 0..49 or -1, the object ones
// an object-list index; each starts over when `view` is not the current one.
int32_t NextIncomingMissile(int32_t view);
int32_t NextOwnMissile(int32_t view);
int32_t NextObjectByClass(int32_t view);
int32_t PrevObjectByClass(int32_t view);
// Moves the player's current target through the active sensor's list.
void NextTarget(int32_t view);
void PrevTarget(int32_t view);

// The camera's distance behind an outside view's object: base distance x 1.1
// to the zoom exponent.
int32_t ViewZoomDistance();
