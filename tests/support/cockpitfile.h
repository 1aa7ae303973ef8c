// A small plyrcpit.iff entry of either variant and the files loading it
// opens: its font, GCLUT.LUT, the text tables (misctext.iff) and the
// night-vision palette, written into the current directory (where unset data
// paths point; the text directory must be set to it).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "god/startup.h"
#include "graphics/fontwrite.h"
#include "legos/cockpit/plyrcpitdata.h"
#include "legos/legowrite.h"
#include "platform/langtext.h"
#include <sys/stat.h>

inline CockpitFile TestCockpitEntry(int8_t variant) {
    CockpitFile c{};
    c.vgaShapes = "cp320";
    c.vgaSpare = "x";
    c.svgaShapes = "cp640";
    c.svgaSpare = "x";
    c.sideViews[0] = "sv6";
    c.sideViews[1] = "sv7";
    c.sideViews[2] = "sv6h";
    c.sideViews[3] = "sv7h";
    c.sideViewBufferBytes = 4096;
    c.mask = "mask";
    for (std::string& f : c.fonts) f = "cpfont";
    c.variant = variant;
    c.flightPathLimit = 30;
    c.fullViewCentre = {160, 100};
    c.panelViewCentre = {160, 70};
    c.regions = {{10, 170, 5}, {20, 180, -1}};
    for (int i = 0; i < kCockpitColours; ++i) c.colours[i][1] = static_cast<uint8_t>(i * 4);
    c.needleSteps = 8;
    c.dials = {{2, 100, 200, 10, 0xFFFFFF, 1000, 0}};
    c.texts = {{1, 40, 200, 0xFFFFFF, 7}};
    c.bars = {{0, 60, 230, 0x00FF00, {1, 2}}};
    c.lights = {{9, 80, 170, 160, 340}};
    c.rwrScope = {250, 200};
    c.ladders = {{0, 50, 10, 3, {{0, 0, 0, 80}}, 4, 15}};
    c.symbolTexts = {{5, -60, 30, 15}};
    c.symbols = {{3, 0, 0, 0, {{0, 0, 1, 1}, {1, 1, 2, 2}}, -1, 1}, {9, 1, 2, 0, {}, 70, 8}};
    if (variant != 0) c.upfront = {{120, 200}, {120, 206}};
    for (int i = 0; i < 8; ++i) c.artHorizon[i] = 90 + i;
    for (int i = 0; i < 6; ++i) c.mfd[0][i] = c.mfd[1][i] = 10 * (i + 1);
    c.mfd[1][0] = 200;
    c.engineBarDivisor = 2;
    return c;
}

// misctext.iff with two entries in each of the cockpit's text tables
// (tests/unit/legos/cockpit_texts.cpp, apart from the screen layer's names).
bool CockpitMiscTextImage(std::string* image);

inline bool WriteTestFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The test entry's font, GCLUT.LUT, text tables and night-vision palettes in
// the current directory; the text directory is pointed there.
inline bool WriteCockpitSupportFiles() {
    SetTextDirectory("");
    // The cockpit looks for its font and art where the paths point; an
    // earlier test may have left them at a tree's folders.
    PathFont[0] = PathFlyart[0] = '\0';
    FontDesc font;
    font.height = 5;
    font.background = 0;
    font.glyphs.resize(128);
    for (int c = '0'; c <= 'Z'; ++c) font.glyphs[c] = {true, 3, std::vector<uint8_t>(15, 1)};
    std::string lut(256, '\0');
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<char>(255 - i);
    std::string misc;
    if (!CockpitMiscTextImage(&misc)) return false;
    ::mkdir("palette", 0755);
    return WriteTestFile("cpfont.fnt", FontFileBytes(font)) && WriteTestFile("GCLUT.LUT", lut) &&
           WriteTestFile("misctext.iff", misc) && WriteTestFile("palette/for_pnvs.pal", std::string(768, 0x40)) &&
           WriteTestFile("palette/des_pnvs.pal", std::string(768, 0x40));
}

// plyrcpit.iff at iffPath with the entries given, cpfont.fnt and GCLUT.LUT.
inline void WriteTestCockpitFiles(const std::string& iffPath,
                                  const std::vector<std::pair<std::string, CockpitFile>>& entries) {
    std::vector<LegoFileEntry> lego;
    for (const auto& [key, c] : entries) lego.push_back({key, CockpitEntry(c)});
    std::string image, error;
    ASSERT_TRUE(LegoDataFileImage(lego, &image, &error)) << error;
    ASSERT_TRUE(WriteTestFile(iffPath, image)) << iffPath;
    ASSERT_TRUE(WriteCockpitSupportFiles());
}
