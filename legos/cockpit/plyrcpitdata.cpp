#include "legos/cockpit/plyrcpitdata.h"

namespace {

void Lines(LegoEntryWriter* w, const std::vector<CockpitSegment>& lines) {
    w->Long(static_cast<int32_t>(lines.size()));
    for (const CockpitSegment& s : lines) w->Long(s.x0).Long(s.y0).Long(s.x1).Long(s.y1);
}

void Pairs(LegoEntryWriter* w, const CockpitXY* pairs, int n) {
    for (int i = 0; i < n; ++i) w->Long(pairs[i].x).Long(pairs[i].y);
}

void Longs(LegoEntryWriter* w, const int32_t* values, int n) {
    for (int i = 0; i < n; ++i) w->Long(values[i]);
}

}  // namespace

LegoEntryWriter CockpitEntry(const CockpitFile& c) {
    LegoEntryWriter w;
    const bool second = c.variant != 0;
    w.String(c.vgaShapes).String(c.vgaSpare).String(c.svgaShapes).String(c.svgaSpare);
    for (const std::string& s : c.sideViews) w.String(s);
    w.Long(c.sideViewBufferBytes).String(c.mask);
    for (const std::string& f : c.fonts) w.String(f);
    w.Byte(static_cast<uint8_t>(c.variant)).Long(c.flightPathLimit);
    Longs(&w, c.unused, 4);
    Pairs(&w, &c.fullViewCentre, 1);
    Pairs(&w, &c.panelViewCentre, 1);

    w.Long(kCockpitSectionMarker).Long(static_cast<int32_t>(c.regions.size()));  // Regions
    for (const CockpitRegion& r : c.regions) w.Long(r.x).Long(r.y).Long(r.shape);
    w.Long(kCockpitSectionMarker);  // IHADSS COLORS
    for (const auto& rgb : c.colours) w.Byte(rgb[0]).Byte(rgb[1]).Byte(rgb[2]);
    w.Long(kCockpitSectionMarker).Long(static_cast<int32_t>(c.dials.size())).Long(c.needleSteps);  // Dials
    for (const CockpitDial& d : c.dials)
        w.Byte(d.index).Long(d.x).Long(d.y).Long(d.radius).Long(d.colour).Long(d.fullScale).Long(d.startStep);
    w.Long(kCockpitSectionMarker).Long(static_cast<int32_t>(c.texts.size()));  // text
    for (const CockpitText& t : c.texts) w.Byte(t.index).Long(t.x).Long(t.y).Long(t.colour).Long(t.kept);
    w.Long(kCockpitSectionMarker).Long(static_cast<int32_t>(c.bars.size()));  // bars
    for (const CockpitBar& b : c.bars) w.Byte(b.index).Long(b.x).Long(b.y).Long(b.colour).Long(b.kept[0]).Long(b.kept[1]);
    w.Long(kCockpitSectionMarker).Long(static_cast<int32_t>(c.lights.size()));  // lights
    for (const CockpitLight& l : c.lights) w.Byte(l.index).Long(l.x).Long(l.y).Long(l.x640).Long(l.y640);
    w.Long(kCockpitSectionMarker);  // RWR
    if (!second) Pairs(&w, &c.rwrScope, 1);
    w.Long(kCockpitSectionMarker).Byte(static_cast<uint8_t>(c.ladders.size()));  // ladders
    for (const CockpitLadder& l : c.ladders) {
        w.Byte(l.index).Long(l.x).Long(l.y).Long(l.aux);
        Lines(&w, l.lines);
        w.Long(l.aux2).Long(l.modeMask);
    }
    w.Long(kCockpitSectionMarker).Byte(static_cast<uint8_t>(c.symbolTexts.size()));  // IHADS texts
    for (const CockpitSymbolText& t : c.symbolTexts) w.Byte(t.index).Long(t.x).Long(t.y).Long(t.modeMask);
    w.Long(kCockpitSectionMarker).Byte(static_cast<uint8_t>(c.symbols.size()));  // misc
    for (const CockpitSymbol& s : c.symbols) {
        w.Byte(s.index).Long(s.x).Long(s.y).Long(s.cue);
        Lines(&w, s.lines);
        w.Long(s.shape).Long(s.modeMask);
    }
    if (second) {
        w.Long(kCockpitSectionMarker).Long(static_cast<int32_t>(c.upfront.size()));  // upfront
        for (const CockpitXY& p : c.upfront) w.Long(p.x).Long(p.y);
    }
    w.Long(kCockpitSectionMarker);  // Art Horizon
    Longs(&w, c.artHorizon, 8);
    w.Long(kCockpitSectionMarker);  // mfds
    Longs(&w, c.mfd[0], 6);
    if (second) Longs(&w, c.mfd[1], 6);
    Longs(&w, c.fcr, 9);
    Longs(&w, c.mfdUnused, 6);
    Longs(&w, c.tads, 11);
    Longs(&w, c.tadsUnused, 2);
    Longs(&w, c.weapons, 12);
    Pairs(&w, c.missileUnits, 16);
    Pairs(&w, c.pods, 8);
    Pairs(&w, c.damageMarks, 6);
    w.Long(c.damageMarkShape);
    Longs(&w, c.sys, 11);
    for (const auto& row : c.sysUnused) Longs(&w, row, 4);
    Longs(&w, c.engineBackground, 3);
    Pairs(&w, c.engineBars, 7);
    Pairs(&w, c.engineTexts, 7);
    w.Long(c.engineBarDivisor);
    return w;
}
