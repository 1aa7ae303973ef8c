// plyrcpit.iff, the player's cockpit layout, in the Campaign directory: the
// second cockpit variant (two MFDs and the up-front display). Positions are
// 320x240 screen units; the panel takes the bottom 75 lines (y 165..239).
//
// The cockpit shapes and side views it names are drawn by the art family;
// only the fonts must exist when the entry loads (std8 and tinyfont). The
// helmet's line-drawn symbols (ladders and the "misc" symbols) need line art
// that is not drawn yet: their sections are empty, so the helmet shows only
// its texts.
#include <string>
#include <vector>

#include "legos/cockpit/plyrcpitdata.h"
#include "legos/legowrite.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/demokeys.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr int8_t kTwoMfdVariant = 1;
constexpr int32_t kScreenCentreX = 160;
constexpr int32_t kWorldCentreY = 100;     // the view's centre above the panel
constexpr int32_t kPanelViewCentreY = 70;  // with the panel shown the horizon sits higher
constexpr int32_t kPanelTop = 165;
constexpr int32_t kSideViewBytes = 320 * 240;  // one side-view picture at 320x240
constexpr int32_t kFlightPathLimit = 40;   // flight path marker: at most 40 pixels off centre
constexpr int32_t kNeedleSteps = 64;

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kAmber = 0xFFB000;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kAllModes = 1 | 2 | 4 | 8;  // HOVER, BOBUP, TRANS, CRUISE

// MFDs: 96 x 72 pixels on either side of the panel centre.
constexpr int32_t kMfdWidth = 96, kMfdHeight = 72;
constexpr int32_t kMfdY = kPanelTop + 2;
constexpr int32_t kLeftMfdX = 8, kRightMfdX = 320 - 8 - kMfdWidth;

CockpitFile DemoCockpit() {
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
    // Symbology colours: greens from dim to bright (6-bit), then amber and white.
    for (int i = 0; i < 14; ++i) {
        c.colours[i][0] = 0;
        c.colours[i][1] = static_cast<uint8_t>(24 + 3 * i);
        c.colours[i][2] = 0;
    }
    const uint8_t amber[3] = {63, 44, 0}, white[3] = {63, 63, 63};
    for (int k = 0; k < 3; ++k) {
        c.colours[14][k] = amber[k];
        c.colours[15][k] = white[k];
    }

    // Needle gauges in a row across the middle of the panel, 14-pixel
    // needles. Full scale is the value of one turn; the start step puts the
    // needle's 0 at twelve o'clock (step 48 of 64 points straight up).
    constexpr int32_t kDialY = 222, kDialRadius = 14, kUp = 48;
    c.needleSteps = kNeedleSteps;
    c.dials = {
        {0, 124, kDialY, kDialRadius, kWhite, 1000, kUp},   // altimeter: 1000 ft a turn
        {1, 156, kDialY, kDialRadius, kWhite, 10240, kUp},  // vertical speed: a quarter turn at 20 m/s
        {2, 188, kDialY, kDialRadius, kWhite, 250, kUp},    // airspeed: 250 knots a turn
        {4, 140, 196, kDialRadius, kWhite, 360, kUp},       // heading
        {5, 172, 196, kDialRadius, kWhite, 60, kUp},        // clock: seconds
        {6, 204, 196, kDialRadius, kWhite, 400, kUp},       // radar altimeter: half a turn at 200 ft
    };
    // Numeric readouts under the dials and beside the MFDs.
    c.texts = {
        {0, 116, 234, kAmber, 0},   // altitude, thousands of feet
        {1, 180, 234, kAmber, 0},   // airspeed
        {2, 110, 170, kAmber, 0},   // chaff
        {3, 110, 178, kAmber, 0},   // flares
        {4, 110, 186, kGreen, 0},   // left engine torque
        {5, 196, 186, kGreen, 0},   // right engine torque
        {6, 110, 194, kGreen, 0},   // left engine temperature
        {7, 196, 194, kGreen, 0},   // right engine temperature
        {8, 110, 202, kGreen, 0},   // left engine turbine speed
        {9, 196, 202, kGreen, 0},   // right engine turbine speed
        {10, 196, 170, kGreen, 0},  // rotor speed reference, 100
    };
    // The second variant has no bar gauges.
    // Caution lights in a strip above the dials: 320x240 and 640x480 places.
    constexpr int32_t kLightY = 168, kLightStep = 10, kLightX = 130;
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
    // Attitude indicator: a 40 x 40 instrument at the panel centre, bezel shape 80.
    const int32_t horizon[8] = {140, 176, 39, 39, 20, 20, 80, 16};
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
