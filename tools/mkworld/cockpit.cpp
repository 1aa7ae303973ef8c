// plyrcpit.iff, the player's cockpit layout, in the Campaign directory: the
// second cockpit variant (two MFDs and the up-front display). Positions are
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

constexpr int8_t kTwoMfdVariant = 1;
constexpr int32_t kScreenCentreX = 160;
constexpr int32_t kWorldCentreY = 100;     // the view's centre above the panel
constexpr int32_t kPanelViewCentreY = 70;  // with the panel shown the horizon sits higher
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

CockpitFile BuildDemoCockpit() {
    CockpitFile c{};
    c.vgaShapes = "cpit320";
    c.vgaSpare = "cpit320b";
    c.svgaShapes = "cpit640";
    c.svgaSpare = "cpit640b";
    c.sideViews[0] = "side6";    // left window, 320x240
    c.sideViews[1] = "side7";    // right window, 320x240
    c.sideViews[2] = "side6h";   // the same at 640x480
    c.sideViews[3] = "side7h";
    c.sideViewBufferBytes = kSideViewBytes * 4;  // a 640x480 picture
    c.mask = "cpit320";
    // MFD text and readouts in the small font at 320x240, the larger one at 640x480.
    c.fonts[0] = "tinyfont";
    c.fonts[1] = "tinyfont";
    c.fonts[2] = "std8";
    c.fonts[3] = "std8";
    c.fonts[4] = "std8";
    c.variant = kTwoMfdVariant;
    c.flightPathLimit = kFlightPathLimit;
    c.fullViewCentre = {kScreenCentreX, kWorldCentreY};
    c.panelViewCentre = {kScreenCentreX, kPanelViewCentreY};
    // Symbology colours: greens from bright to dim (6-bit), then amber and white.
    for (int i = 0; i < 14; ++i) {
        c.colours[i][0] = 0;
        c.colours[i][1] = static_cast<uint8_t>(63 - 3 * i);
        c.colours[i][2] = 0;
    }
    const uint8_t amber[3] = {63, 44, 0}, white[3] = {63, 63, 63};
    for (int k = 0; k < 3; ++k) {
        c.colours[14][k] = amber[k];
        c.colours[15][k] = white[k];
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
    // The second variant has no bar gauges.
    // Caution lights in a strip along the top: 320x240 and 640x480 places.
    const uint8_t lit[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};  // damage, autopilot, hold, engines, radar jammer,
                                                        // over-torque, IR and radar missile, system 1
    for (int i = 0; i < static_cast<int>(sizeof lit); ++i) {
        const int32_t x = kLightX + kLightStep * i;
        c.lights.push_back({lit[i], x, kLightY, 2 * x, 2 * kLightY});
    }
    // Helmet texts: the left column (speeds, torque) and the right
    // (heights, weapon), 10 pixels apart, in every symbology mode.
    for (uint8_t i = 0; i < 12; ++i) {
        const bool left = i < 6;
        c.symbolTexts.push_back({i, left ? 70 : 230, 40 + 10 * (left ? i : i - 6), kAllModes});
    }
    // The up-front display: six text lines over the right MFD's top.
    for (int32_t i = 0; i < kCockpitUpfrontMax; ++i) c.upfront.push_back({120, 200 + 6 * i});
    // Attitude indicator: the square at the centre of the stack, bezel shape 80.
    const int32_t horizon[8] = {kAdiX, kAdiY, kAdiSize - 1, kAdiSize - 1, kAdiSize / 2, kAdiSize / 2, 80, 16};
    for (int i = 0; i < 8; ++i) c.artHorizon[i] = horizon[i];
    const int32_t left[6] = {kLeftMfdX, kMfdY, kMfdWidth, kMfdHeight, kLeftMfdX + 30, kMfdY + 2};
    const int32_t right[6] = {kRightMfdX, kMfdY, kMfdWidth, kMfdHeight, kRightMfdX + 30, kMfdY + 2};
    for (int i = 0; i < 6; ++i) {
        c.mfd[0][i] = left[i];
        c.mfd[1][i] = right[i];
    }
    // Page layouts inside an MFD (offsets from its top-left corner); shape
    // numbers are those of the cockpit shape file.
    const int32_t fcr[9] = {81, 0, 0, 82, 48, 68, 60, 48, 0};  // background, marker, sweep origin and length, heading scale
    for (int i = 0; i < 9; ++i) c.fcr[i] = fcr[i];
    const int32_t tads[11] = {83, 40, 30, 84, 48, 36, 4, 64, 85, 70, 64};  // two symbols, zoom name, marker, sensor name
    for (int i = 0; i < 11; ++i) c.tads[i] = tads[i];
    const int32_t weapons[12] = {86, 0, 0, 87, 4, 4, 88, 44, 56, 40, 64, 0};  // background, master arm, gun firing, gun count
    for (int i = 0; i < 12; ++i) c.weapons[i] = weapons[i];
    // Missile units: four per side for stations 1 and 2, A side left of the
    // fuselage picture, B side right.
    for (int i = 0; i < 16; ++i) {
        const int side = (i / 4) % 2, station = i / 8, unit = i % 4;
        c.missileUnits[i] = {side == 0 ? 20 + 6 * station : 76 - 6 * station, 30 + 5 * unit};
    }
    for (int i = 0; i < 8; ++i) c.pods[i] = {i < 4 ? 14 + 6 * i : 82 - 6 * (i - 4), 28};
    for (int i = 0; i < 6; ++i) c.damageMarks[i] = {i < 3 ? 18 + 6 * i : 78 - 6 * (i - 3), 24};
    c.damageMarkShape = 89;
    // SYS page: the 8th value is the list's x, the 11th its line spacing.
    const int32_t sys[11] = {90, 0, 0, 4, 4, 48, 4, 8, 14, 0, 7};
    for (int i = 0; i < 11; ++i) c.sys[i] = sys[i];
    // Engine page: seven bars 12 pixels apart, 100 % is 50 pixels high.
    c.engineBackground[0] = 91;
    for (int i = 0; i < 7; ++i) {
        c.engineBars[i] = {8 + 12 * i, 62};
        c.engineTexts[i] = {4 + 12 * i, 66};
    }
    c.engineBarDivisor = 2;
    return c;
}

}  // namespace

CockpitFile DemoCockpit() { return BuildDemoCockpit(); }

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

std::vector<Keyed<CockpitFile>> Cockpits() { return {{kPlayerCockpit, DemoCockpit()}}; }

}  // namespace mkworld
