// The plyrcpit.iff entry of the player's cockpit: file names, the panel's
// gauges, the helmet symbology layout and the MFD page layouts, in sections
// that each start with the marker 666. Positions are 320x240 screen units
// unless named 640; colours 0xRRGGBB; names without directory or extension.
//
// CockpitFields is the one description of the entry's layout: the data
// builder writes through it and the cockpit component reads through it, so
// the two cannot drift apart.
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
constexpr int kCockpitDials = 7;
constexpr int kCockpitTexts = 11;
constexpr int kCockpitBars = 6;
constexpr int kCockpitLights = 12;
constexpr int kCockpitLadders = 5;
constexpr int kCockpitSymbolTexts = 12;
constexpr int kCockpitSymbols = 15;
constexpr int kCockpitNeedleStepsMax = 64;
constexpr int32_t kArtHorizonMax = 100;         // the drawing pane's right and bottom edges
constexpr int32_t kArtHorizonRadiusMax = 1000;
// More segments than any symbol needs; a larger count is a damaged file.
constexpr int kCockpitLinesMax = 1024;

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

// How a count is stored in the file.
enum class CockpitCount { Long, Byte };

// A line drawing: its count, then x0, y0, x1, y1 per segment.
template <class IO>
void CockpitLines(IO& io, std::vector<CockpitSegment>& lines, const char* section) {
    io.Count(lines, CockpitCount::Long, kCockpitLinesMax, section);
    for (CockpitSegment& s : lines) {
        io.Long(s.x0);
        io.Long(s.y0);
        io.Long(s.x1);
        io.Long(s.y1);
    }
}

// The entry's fields in file order. The IO object supplies String, Byte,
// SignedByte, Long (each taking a reference: the writer reads it, the reader
// fills it), Marker(section), Count(vector, kind, most, section),
// Index(byte, limit, section) and Check(ok, section). The reader stops on a
// count or index outside its table, naming the section.
template <class IO>
void CockpitFields(IO& io, CockpitFile& c) {
    io.String(c.vgaShapes);
    io.String(c.vgaSpare);
    io.String(c.svgaShapes);
    io.String(c.svgaSpare);
    for (std::string& s : c.sideViews) io.String(s);
    io.Long(c.sideViewBufferBytes);
    io.String(c.mask);
    for (std::string& f : c.fonts) io.String(f);
    io.SignedByte(c.variant);
    const bool second = c.variant != 0;
    io.Long(c.flightPathLimit);
    for (int32_t& v : c.unused) io.Long(v);
    io.Long(c.fullViewCentre.x);
    io.Long(c.fullViewCentre.y);
    io.Long(c.panelViewCentre.x);
    io.Long(c.panelViewCentre.y);

    io.Marker("Regions");
    io.Count(c.regions, CockpitCount::Long, kCockpitRegionsMax, "Regions");
    for (CockpitRegion& r : c.regions) {
        io.Long(r.x);
        io.Long(r.y);
        io.Long(r.shape);
    }

    io.Marker("IHADSS COLORS");
    for (auto& rgb : c.colours)
        for (uint8_t& v : rgb) io.Byte(v);

    io.Marker("Dials");
    io.Count(c.dials, CockpitCount::Long, kCockpitDials, "Dials");
    io.Long(c.needleSteps);
    io.Check(c.needleSteps <= kCockpitNeedleStepsMax, "Dials");
    for (CockpitDial& d : c.dials) {
        io.Index(d.index, kCockpitDials, "Dials");
        io.Long(d.x);
        io.Long(d.y);
        io.Long(d.radius);
        io.Long(d.colour);
        io.Long(d.fullScale);
        io.Long(d.startStep);
    }

    io.Marker("text");
    io.Count(c.texts, CockpitCount::Long, kCockpitTexts, "text");
    for (CockpitText& t : c.texts) {
        io.Index(t.index, kCockpitTexts, "text");
        io.Long(t.x);
        io.Long(t.y);
        io.Long(t.colour);
        io.Long(t.kept);
    }

    io.Marker("bars");
    io.Count(c.bars, CockpitCount::Long, kCockpitBars, "bars");
    for (CockpitBar& b : c.bars) {
        io.Index(b.index, kCockpitBars, "bars");
        io.Long(b.x);
        io.Long(b.y);
        io.Long(b.colour);
        io.Long(b.kept[0]);
        io.Long(b.kept[1]);
    }

    io.Marker("lights");
    io.Count(c.lights, CockpitCount::Long, kCockpitLights, "lights");
    for (CockpitLight& l : c.lights) {
        io.Index(l.index, kCockpitLights, "lights");
        io.Long(l.x);
        io.Long(l.y);
        io.Long(l.x640);
        io.Long(l.y640);
    }

    io.Marker("RWR");
    if (!second) {
        io.Long(c.rwrScope.x);
        io.Long(c.rwrScope.y);
    }

    io.Marker("ladders");
    io.Count(c.ladders, CockpitCount::Byte, kCockpitLadders, "ladders");
    for (CockpitLadder& l : c.ladders) {
        io.Index(l.index, kCockpitLadders, "ladders");
        io.Long(l.x);
        io.Long(l.y);
        io.Long(l.aux);
        CockpitLines(io, l.lines, "ladders");
        io.Long(l.aux2);
        io.Long(l.modeMask);
    }

    io.Marker("IHADS texts");
    io.Count(c.symbolTexts, CockpitCount::Byte, kCockpitSymbolTexts, "IHADS texts");
    for (CockpitSymbolText& t : c.symbolTexts) {
        io.Index(t.index, kCockpitSymbolTexts, "IHADS texts");
        io.Long(t.x);
        io.Long(t.y);
        io.Long(t.modeMask);
    }

    io.Marker("misc");
    io.Count(c.symbols, CockpitCount::Byte, kCockpitSymbols, "misc");
    for (CockpitSymbol& s : c.symbols) {
        io.Index(s.index, kCockpitSymbols, "misc");
        io.Long(s.x);
        io.Long(s.y);
        io.Long(s.cue);
        CockpitLines(io, s.lines, "misc");
        io.Long(s.shape);
        io.Long(s.modeMask);
    }

    if (second) {
        io.Marker("upfront");
        io.Count(c.upfront, CockpitCount::Long, kCockpitUpfrontMax, "upfront");
        for (CockpitXY& p : c.upfront) {
            io.Long(p.x);
            io.Long(p.y);
        }
    }

    io.Marker("Art Horizon");
    for (int32_t& v : c.artHorizon) io.Long(v);
    // The instrument is drawn in a 101 x 101 scratch picture.
    io.Check(c.artHorizon[2] >= 0 && c.artHorizon[2] <= kArtHorizonMax && c.artHorizon[3] >= 0 &&
                 c.artHorizon[3] <= kArtHorizonMax && c.artHorizon[7] >= 0 && c.artHorizon[7] <= kArtHorizonRadiusMax,
             "Art Horizon");

    io.Marker("mfds");
    for (int32_t& v : c.mfd[0]) io.Long(v);
    if (second)
        for (int32_t& v : c.mfd[1]) io.Long(v);
    for (int32_t& v : c.fcr) io.Long(v);
    for (int32_t& v : c.mfdUnused) io.Long(v);
    for (int32_t& v : c.tads) io.Long(v);
    for (int32_t& v : c.tadsUnused) io.Long(v);
    for (int32_t& v : c.weapons) io.Long(v);
    auto pairs = [&](CockpitXY* p, int n) {
        for (int i = 0; i < n; ++i) {
            io.Long(p[i].x);
            io.Long(p[i].y);
        }
    };
    pairs(c.missileUnits, 16);
    pairs(c.pods, 8);
    pairs(c.damageMarks, 6);
    io.Long(c.damageMarkShape);
    for (int32_t& v : c.sys) io.Long(v);
    for (auto& row : c.sysUnused)
        for (int32_t& v : row) io.Long(v);
    for (int32_t& v : c.engineBackground) io.Long(v);
    pairs(c.engineBars, 7);
    pairs(c.engineTexts, 7);
    io.Long(c.engineBarDivisor);
}

LegoEntryWriter CockpitEntry(const CockpitFile& c);
