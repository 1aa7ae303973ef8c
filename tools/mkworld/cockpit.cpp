// plyrcpit.iff, the player's cockpit layout, in the Campaign directory: both
// cockpit variants, the second (two MFDs and the up-front display) and the
// first (one MFD, the radar-warning scope and bar gauges). Positions are
// 320x240 screen units; the panel takes the bottom 75 lines (y 165..239).
//
// The cockpit shapes, side views and GCLUT.LUT it names are drawn by the
// cockpit art family (cockpitart.cpp) from the same layout.
#include <string>
#include <vector>

#include "legos/cockpit/plyrcpitdata.h"
#include "legos/legowrite.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/demokeys.h"
#include "tools/mkworld/world.h"
#include "tools/mkworld/cockpitlayout.h"

namespace mkworld {
namespace {

constexpr int8_t kOneMfdVariant = 0, kTwoMfdVariant = 1;
constexpr int32_t kScreenCentreX = 160;
// With the panel shown the helmet window is screen rows 0..108, without it
// rows 66..174: these centres put both 70 rows below the window's top, so
// the one symbology layout (y -70..+38) fits either.
constexpr int32_t kWorldCentreY = 136;
constexpr int32_t kPanelViewCentreY = 70;
constexpr int32_t kSideViewBytes = 320 * 240;  // one side-view picture at 320x240
constexpr int32_t kFlightPathLimit = 40;   // flight path marker: at most 40 pixels off centre
constexpr int32_t kNeedleSteps = 64;

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kAmber = 0xFFB000;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kAllModes = 1 | 2 | 4 | 8;  // HOVER, BOBUP, TRANS, CRUISE

}  // namespace

// The instrument stack between the MFDs, shared with the panel art.
const int32_t kLowerDialX[4] = {120, 146, 172, 198};

namespace {

CockpitFile BuildDemoCockpit(int8_t variant) {
    CockpitFile c{};
    const bool two = variant != kOneMfdVariant;
    // Each variant has its own panel picture; the side views are shared.
    c.vgaShapes = two ? "cpit320" : "cpone320";
    c.vgaSpare = "cpit320b";
    c.svgaShapes = two ? "cpit640" : "cpone640";
    c.svgaSpare = "cpit640b";
    c.sideViews[0] = "side6";    // left window, 320x240
    c.sideViews[1] = "side7";    // right window, 320x240
    c.sideViews[2] = "side6h";   // the same at 640x480
    c.sideViews[3] = "side7h";
    c.sideViewBufferBytes = kSideViewBytes * 4;  // a 640x480 picture
    c.mask = "cpit320";
    // MFD text and readouts in the small font at 320x240, the larger one at
    // 640x480. Font 2 is small at both: the helmet's second text style at
    // 320x240 (the distance's "KM" follows 17 pixels on) and the weapons
    // page's gun count at 640x480 (a digit every 4 pixels).
    c.fonts[0] = "tinyfont";
    c.fonts[1] = "tinyfont";
    c.fonts[2] = "tinyfont";
    c.fonts[3] = "std8";
    c.fonts[4] = "std8";
    c.variant = variant;
    c.flightPathLimit = kFlightPathLimit;
    c.fullViewCentre = {kScreenCentreX, kWorldCentreY};
    c.panelViewCentre = {kScreenCentreX, kPanelViewCentreY};
    // Symbology colours, 6-bit: full green at both ends of the steps (the
    // start-up shows 15, the flight starts at 0), dimming greens between.
    for (int i = 0; i < kCockpitColours; ++i) {
        c.colours[i][0] = 0;
        c.colours[i][1] = static_cast<uint8_t>(i == 15 ? 63 : 63 - 3 * i);
        c.colours[i][2] = 0;
    }

    // The instrument stack between the MFDs (x 100..220): the caution strip
    // on top, the attitude indicator in the middle flanked by airspeed and
    // radar altitude, four dials along the bottom, the readout columns at
    // the sides. The start step puts a needle's 0 at twelve o'clock (step 48
    // of 64 points straight up).
    constexpr int32_t kUp = 48;
    c.needleSteps = kNeedleSteps;
    c.dials = {
        {2, kAirspeedDialX, kUpperDialY, kDialRadius, kWhite, 250, kUp},  // airspeed: 250 knots a turn
        {6, kRadarDialX, kUpperDialY, kDialRadius, kWhite, 400, kUp},     // radar altitude: half a turn at 200 ft
        {0, kLowerDialX[0], kLowerDialY, kDialRadius, kWhite, 1000, kUp},   // altimeter: 1000 ft a turn
        {1, kLowerDialX[1], kLowerDialY, kDialRadius, kWhite, 10240, kUp},  // vertical speed
        {4, kLowerDialX[2], kLowerDialY, kDialRadius, kWhite, 360, kUp},    // heading
        {5, kLowerDialX[3], kLowerDialY, kDialRadius, kWhite, 60, kUp},     // clock: seconds
    };
    c.texts = {
        {0, kRadarDialX - 4, kUpperDialY + 13, kAmber, 0},   // altitude, thousands of feet
        {1, kAirspeedDialX - 6, kUpperDialY + 13, kAmber, 0},  // airspeed
        {2, kLeftReadoutX, 176, kAmber, 0},    // chaff
        {3, kLeftReadoutX, 184, kAmber, 0},    // flares
        {4, kLeftReadoutX, 194, kGreen, 0},    // left engine torque
        {6, kLeftReadoutX, 201, kGreen, 0},    // left engine temperature
        {8, kLeftReadoutX, 208, kGreen, 0},    // left engine turbine speed
        {10, kRightReadoutX, 176, kGreen, 0},  // rotor speed
        {5, kRightReadoutX, 194, kGreen, 0},   // right engine torque
        {7, kRightReadoutX, 201, kGreen, 0},   // right engine temperature
        {9, kRightReadoutX, 208, kGreen, 0},   // right engine turbine speed
    };
    // Bar gauges, first variant only: left and right torque, temperature
    // and turbine speed side by side.
    if (!two)
        for (uint8_t i = 0; i < 6; ++i) c.bars.push_back({i, kBarX + kBarStep * i, kBarBaseY, kGreen, {0, 0}});
    c.rwrScope = {kRwrScopeX, kRwrScopeY};
    // Caution lights in a strip along the top: 320x240 and 640x480 places.
    const uint8_t lit[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};  // damage, autopilot, hold, engines, radar jammer,
                                                        // over-torque, IR and radar missile, system 1
    for (int i = 0; i < static_cast<int>(sizeof lit); ++i) {
        const int32_t x = kLightX + kLightStep * i;
        c.lights.push_back({lit[i], x, kLightY, 2 * x, 2 * kLightY});
    }
    // Helmet symbology, relative to the view centre: the window runs from
    // 70 above it to 38 below, 80 either side. The heading tape on top; the
    // mode and status texts under it (placed by the display itself); the
    // height bar and the vertical speed scale at the right with the height
    // and route readouts between them; speed, torque and the sensor lines at
    // the left; the weapon's name under the fixed aircraft symbol, its
    // inhibit and the trim ball along the bottom: the middle rows between
    // them stay clear for the flight path symbol, which rests some 20 under
    // the middle on the ground (the nose-up stance). The horizon line stops
    // short of the readouts at either side.
    const std::vector<CockpitSegment> heightScale = {{0, -40, 0, 40}, {0, -40, 2, -40}, {0, -20, 2, -20},
                                                     {0, 0, 3, 0},    {0, 20, 2, 20},   {0, 40, 2, 40}};
    // The vertical speed caret moves up to 40 pixels from the middle (1600
    // ft/min): its scale spans the same, raised 2 like the height bar's so
    // that its foot stays in the window.
    const std::vector<CockpitSegment> climbScale = {{0, -40, 0, 40}, {0, -40, 2, -40}, {0, -20, 2, -20},
                                                    {0, 0, 3, 0},    {0, 20, 2, 20},   {0, 40, 2, 40}};
    std::vector<CockpitSegment> rungs;
    for (int32_t deg : {30, 45, 60, 75}) {
        const int32_t up = -deg * 16 / 3, gap = 10, len = 22 + deg / 5;
        rungs.push_back({-gap - len, up, -gap, up});
        rungs.push_back({gap, up, gap + len, up});
        rungs.push_back({-gap, up, -gap, up + 3});
        rungs.push_back({gap, up, gap, up + 3});
        // Below the horizon: dashed rungs, two pieces a side.
        rungs.push_back({-gap - len, -up, -gap - len / 2 - 2, -up});
        rungs.push_back({-gap - len / 2 + 2, -up, -gap, -up});
        rungs.push_back({gap, -up, gap + len / 2 - 2, -up});
        rungs.push_back({gap + len / 2 + 2, -up, gap + len, -up});
    }
    constexpr int32_t kNotHover = kAllModes & ~1;
    c.ladders = {
        {0, 42, -2, 0, heightScale, 0, kAllModes},  // height above ground: 200 ft at the top
        {1, 0, -60, 0, {}, 0, kAllModes},           // heading tape
        {3, 78, -2, 0, climbScale, 0, kAllModes},   // vertical speed
        {4, 0, 0, 0, rungs, 0, kNotHover},          // pitch ladder
    };
    c.symbolTexts = {
        {0, 48, -2, kAllModes},   // height above ground, beside its bar
        {1, 48, -26, 8 | 4},      // altitude
        {2, -68, -2, kAllModes},  // airspeed
        {3, -68, -26, kAllModes}, // torque
        {4, -78, 21, kAllModes},  // sight
        {5, -70, 14, kAllModes},  // target range
        {6, -78, 28, kAllModes},  // time of flight or launch mode
        {7, -16, 7, kAllModes},   // weapon: above where the flight path rests on the ground
        {8, -24, 28, kAllModes},  // weapon inhibit
        {9, 48, 14, 8 | 4},       // waypoint
        {10, 48, 28, 8 | 4},      // distance to go
        {11, 48, 21, 8 | 4},      // time to go
    };
    const std::vector<CockpitSegment> box = {{-4, -4, 4, -4}, {4, -4, 4, 4}, {4, 4, -4, 4}, {-4, 4, -4, -4}};
    const std::vector<CockpitSegment> fixed = {{-12, 0, -4, 0}, {-4, 0, -2, 2}, {-2, 2, 0, 0},
                                               {0, 0, 2, 2},   {2, 2, 4, 0},   {4, 0, 12, 0}};
    const std::vector<CockpitSegment> horizonLine = {{-36, 0, -14, 0}, {14, 0, 36, 0}};
    const std::vector<CockpitSegment> ring = {{-2, -1, -1, -2}, {-1, -2, 1, -2}, {1, -2, 2, -1}, {2, -1, 2, 1},
                                              {2, 1, 1, 2},     {1, 2, -1, 2},   {-1, 2, -2, 1}, {-2, 1, -2, -1}};
    std::vector<CockpitSegment> flightPath = ring;
    flightPath.push_back({-6, 0, -3, 0});
    flightPath.push_back({3, 0, 6, 0});
    flightPath.push_back({0, -3, 0, -5});
    // The sensor's field of regard: +/-12 pixels wide, 8 high.
    const std::vector<CockpitSegment> regard = {{-13, -4, 13, -4}, {13, -4, 13, 5}, {13, 5, -13, 5},
                                                {-13, 5, -13, -4}, {0, -4, 0, -2}};
    const std::vector<CockpitSegment> loadScale = {{0, -21, 0, 21}, {0, 7, 2, 7}, {0, -21, 2, -21}, {0, 21, 2, 21}};
    const std::vector<CockpitSegment> ball = {{-1, -1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -1, -1}};
    // The rocket steering cursor: aligned and slow 0..4, unaligned and slow
    // 5..19, aligned and fast 20..25, unaligned and fast 26..37.
    std::vector<CockpitSegment> rocket = {{-6, 0, -2, 0}, {2, 0, 6, 0}, {0, -6, 0, -2}, {0, 2, 0, 6}, {0, 0, 0, 0}};
    for (int k = 0; k < 15; ++k) rocket.push_back({-8 + k, -8 + (k % 2), -7 + k, -8 + (k % 2)});
    for (int k = 0; k < 6; ++k) rocket.push_back({-6 + 2 * k, -3, -5 + 2 * k, -3});
    for (int k = 0; k < 12; ++k) rocket.push_back({-9 + (k % 6) * 3, k < 6 ? -9 : 9, -8 + (k % 6) * 3, k < 6 ? -9 : 9});
    c.symbols = {
        {0, 0, 0, 0, box, -1, kAllModes},              // target designator
        {1, 0, 0, 0, horizonLine, -1, 4},              // horizon line
        {2, 0, 0, 0, fixed, -1, kAllModes},            // fixed aircraft symbol
        {3, 0, 0, 0, {}, -1, 1 | 2 | 4},               // velocity vector
        {4, 0, 0, 0, ring, -1, 1 | 2},                 // acceleration cue
        {7, 0, 0, 0, {}, -1, kAllModes},               // missile constraint box
        {8, 0, 0, 0, rocket, -1, kAllModes},           // rocket steering cursor
        {9, 0, 0, 0, {}, 68, kAllModes},               // air-to-air cue
        {10, 0, -20, 0, regard, -1, kAllModes},        // sensor line of sight, under the bank scale
        {11, -76, -8, 0, loadScale, -1, 8},            // load meter
        {12, 0, 0, 0, flightPath, 70, 8 | 4},          // flight path
        {13, 0, 36, 0, ball, -1, kAllModes},           // trim ball
        {14, 0, 0, 0, box, -1, 2},                     // bob-up box
    };
    // The up-front display (second variant): its text lines on the glare shield.
    if (two)
        for (int32_t i = 0; i < kUpfrontLines; ++i) c.upfront.push_back({kUpfrontX + 3, kUpfrontY + 2 + 6 * i});
    // Attitude indicator: the square at the centre of the stack, bezel shape 86.
    const int32_t horizon[8] = {kAdiX, kAdiY, kAdiSize - 1, kAdiSize - 1, kAdiSize / 2, kAdiSize / 2, 86, 16};
    for (int i = 0; i < 8; ++i) c.artHorizon[i] = horizon[i];
    // The page titles sit at the top left of each MFD (MFD units), clear of
    // the mouse pointer, which rests three pixels inside the left MFD's
    // top-left corner until the player moves it.
    const int32_t left[6] = {kLeftMfdX, kMfdY, kMfdWidth, kMfdHeight, 8, 2};
    const int32_t right[6] = {kRightMfdX, kMfdY, kMfdWidth, kMfdHeight, 8, 2};
    for (int i = 0; i < 6; ++i) {
        c.mfd[0][i] = left[i];
        c.mfd[1][i] = two ? right[i] : 0;
    }
    // Page layouts in MFD units (72 x 72); shape numbers are those of the
    // cockpit shape file. FCR: scale picture, target marker, sweep origin and
    // length, heading tape centre.
    const int32_t fcr[9] = {kFcrScaleShape, 0, 0, kFcrMarkerShape, 36, 62, 27, 36, 0};
    for (int i = 0; i < 9; ++i) c.fcr[i] = fcr[i];
    // TADS: the cross at the picture's centre, the field of regard, the
    // zoom name, the target marker, the sensor name (the names along the
    // bottom).
    const int32_t tads[11] = {kTadsCrossShape, 36, 36, kTadsFieldShape, kTadsFieldX, kTadsFieldY,
                              4, 64, kTadsMarkerShape, 54, 64};
    for (int i = 0; i < 11; ++i) c.tads[i] = tads[i];
    // Weapons: the planform, master arm at the top right, the gun's firing
    // flash and round count under the nose, below the missile racks.
    const int32_t weapons[12] = {kWeaponsShape, 0, 0, kMasterArmShape, 58, 2, kGunFiringShape, 33, 44, 34, 46, 0};
    for (int i = 0; i < 12; ++i) c.weapons[i] = weapons[i];
    // Missile units: a 2 x 2 rack per side for stations 1 (inner) and 2
    // (outer), side A left of the fuselage, side B right. A unit's letters
    // (L over R, rows y - 2 to y + 7) stand at its position and its missile
    // right of them: eight pixels a unit and eleven a row keep every letter
    // and every missile apart, so the pilot can count them, and side B's
    // outer missiles end at the MFD's last column. The upper
    // row hangs from the stub wings' line (row 30) by the missiles' tips,
    // its letters a row clear of the line.
    for (int i = 0; i < 16; ++i) {
        const int side = (i / 4) % 2, station = i / 8, unit = i % 4;
        const int32_t x = side == 0 ? 17 - 16 * station : 41 + 16 * station;
        c.missileUnits[i] = {x + 8 * (unit % 2), 34 + 11 * (unit / 2)};
    }
    // Rocket pods by station (1, 2) and side: "RC" and the count over the
    // pod, "RC" in the rows just below the stub wings' line (row 30) so the
    // line does not run through it; the type-8 racks of station 3 (the
    // wingtips) low at either side, below the outer missiles' letters, their
    // units stacked two pixels apart.
    // Station 0 (the gun) has none.
    for (int i = 0; i < 8; ++i) {
        const int side = i / 4, station = i % 4;
        c.pods[i] = station == 3 ? CockpitXY{side == 0 ? 4 : 67, 55}
                                 : CockpitXY{side == 0 ? 40 - 15 * station : 30 + 15 * station, 37};
    }
    for (int i = 0; i < 6; ++i) {
        const int side = i / 3, station = i % 3 + 1;
        c.damageMarks[i] = {side == 0 ? 34 - 8 * station : 38 + 8 * station, 26};
    }
    c.damageMarkShape = kDamageMarkShape;
    // SYS page: the list's x (8th value) and its line spacing (11th). The
    // lines stand six apart, a blank row between them in the five-row small
    // font; the second variant's nine (the radar among them) start higher to
    // end above the fuel line.
    const int32_t sys[11] = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 6};
    for (int i = 0; i < 11; ++i) c.sys[i] = sys[i];
    // Engine page: seven bars 10 pixels apart, their readouts below on two
    // staggered rows: the five-row digits with a blank row under the bars'
    // foot, between the two rows and above the fuel line (row 67), so no
    // value runs into its neighbour.
    c.engineBackground[0] = kEngineShape;
    for (int i = 0; i < 7; ++i) {
        c.engineBars[i] = {kEngineBarX + kEngineBarStep * i, kEngineBarY};
        c.engineTexts[i] = {1 + 10 * i, i % 2 == 0 ? kEngineBarY + 2 : kEngineBarY + 8};
    }
    c.engineBarDivisor = 3;
    return c;
}

}  // namespace

CockpitFile DemoCockpit() { return BuildDemoCockpit(kTwoMfdVariant); }
CockpitFile DemoCockpitOne() { return BuildDemoCockpit(kOneMfdVariant); }

namespace {

bool WriteCockpit(const Tree& tree, std::string* error) {
    std::vector<LegoFileEntry> entries;
    for (const Keyed<CockpitFile>& k : Cockpits()) entries.push_back({k.key, CockpitEntry(k.data)});
    std::string image;
    return LegoDataFileImage(entries, &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, "plyrcpit.iff"), image, error);
}

const RegisterFamily kCockpit("cockpit", WriteCockpit);

}  // namespace

std::vector<Keyed<CockpitFile>> Cockpits() {
    return {{kPlayerCockpit, DemoCockpit()}, {kPlayerCockpitOne, DemoCockpitOne()}};
}

}  // namespace mkworld
