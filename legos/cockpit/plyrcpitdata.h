// The plyrcpit.iff entry of the player's cockpit: file names, the panel's
// gauges, the helmet symbology layout and the MFD page layouts, in sections
// that each start with the marker 666. Positions are 320x240 screen units
// unless named 640; colours 0xRRGGBB; names without directory or extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "legos/legowrite.h"

constexpr int32_t kCockpitSectionMarker = 666;
constexpr int kCockpitFonts = 5;
constexpr int kCockpitRegionsMax = 10;
constexpr int kCockpitColours = 16;
constexpr int kCockpitUpfrontMax = 6;

struct CockpitXY {
    int32_t x, y;
};

struct CockpitRegion {
    int32_t x, y, shape;
};

struct CockpitDial {
    uint8_t index;  // 0..6
    int32_t x, y, radius;
    int32_t colour;
    int32_t fullScale;  // the value of one full needle turn
    int32_t startStep;
};

struct CockpitText {
    uint8_t index;  // 0..10
    int32_t x, y, colour;
    int32_t kept;
};

struct CockpitBar {
    uint8_t index;  // 0..5
    int32_t x, y, colour;
    int32_t kept[2];
};

struct CockpitLight {
    uint8_t index;  // 0..11
    int32_t x, y, x640, y640;
};

struct CockpitSegment {
    int32_t x0, y0, x1, y1;
};

struct CockpitLadder {
    uint8_t index;  // 0..4
    int32_t x, y, aux;
    std::vector<CockpitSegment> lines;
    int32_t aux2;
    int32_t modeMask;  // 1 HOVER, 2 BOBUP, 4 TRANS, 8 CRUISE
};

struct CockpitSymbolText {
    uint8_t index;  // 0..11
    int32_t x, y, modeMask;
};

struct CockpitSymbol {
    uint8_t index;  // 0..14
    int32_t x, y, cue;
    std::vector<CockpitSegment> lines;
    int32_t shape;
    int32_t modeMask;
};

struct CockpitFile {
    std::string vgaShapes, vgaSpare, svgaShapes, svgaSpare;
    std::string sideViews[4];  // view 6 and 7 at 320x240, then at 640x480
    int32_t sideViewBufferBytes;
    std::string mask;
    std::string fonts[kCockpitFonts];
    int8_t variant;  // 0 one MFD and the RWR scope; else two MFDs and the up-front display
    int32_t flightPathLimit;
    int32_t unused[4];
    CockpitXY fullViewCentre, panelViewCentre;
    std::vector<CockpitRegion> regions;  // at most 10
    uint8_t colours[kCockpitColours][3];  // 6-bit red, green, blue
    int32_t needleSteps;  // shared by all dials, at most 64
    std::vector<CockpitDial> dials;
    std::vector<CockpitText> texts;
    std::vector<CockpitBar> bars;
    std::vector<CockpitLight> lights;
    CockpitXY rwrScope;  // first variant only
    std::vector<CockpitLadder> ladders;
    std::vector<CockpitSymbolText> symbolTexts;
    std::vector<CockpitSymbol> symbols;
    std::vector<CockpitXY> upfront;  // second variant only, at most 6
    int32_t artHorizon[8];
    int32_t mfd[2][6];  // x, y, width, height, title x, title y; the second in the second variant only
    int32_t fcr[9];
    int32_t mfdUnused[6];
    int32_t tads[11];
    int32_t tadsUnused[2];
    int32_t weapons[12];
    CockpitXY missileUnits[16];
    CockpitXY pods[8];
    CockpitXY damageMarks[6];
    int32_t damageMarkShape;
    int32_t sys[11];
    int32_t sysUnused[9][4];
    int32_t engineBackground[3];  // shape, x, y
    CockpitXY engineBars[7];
    CockpitXY engineTexts[7];
    int32_t engineBarDivisor;
};

LegoEntryWriter CockpitEntry(const CockpitFile& c);
