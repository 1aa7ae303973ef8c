// The player cockpit: plyrcpit.iff read back through the field walk it was
// written with, its malformed entries, and the panel drawn from the demo
// cockpit into a screen window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "god/camera.h"
#include "god/cntrl.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/lego.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/kindrec.h"
#include "objects/missile.h"
#include "god/typetabs.h"
#include "objects/objects.h"
#include "objects/player.h"
#include "platform/langtext.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"
#include "render/rndrinst.h"
#include "render/pnvs.h"
#include "graphics/driver.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "engine/rendpub.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/plyrdtct.h"
#include "tests/support/cockpitfile.h"
#include "god/flow.h"
#include "tools/mkworld/mission.h"
#include "tests/support/demotree.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

class CockpitFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        dir_.mkdir("iff");
        LegoSetDataDirectory("iff\\");
        SetTextDirectory("");
        PathFont[0] = PathFlyart[0] = '\0';
        Cockpit_Init();
    }
    void TearDown() override {
        ResetCockpitRender();
        LegoSetDataDirectory("..\\data\\iff\\");
        SetTextDirectory("..\\data\\iff\\");
    }
    void Load(const CockpitFile& c) {
        WriteTestCockpitFiles("iff/plyrcpit.iff", {{"CPIT", c}});
        Cockpit_Load(&CockpitHelicopterPlayer, LegoKeyOf("CPIT"), 3, "PLYR");
    }
    TempDir dir_;
};

TEST_F(CockpitFileTest, SecondVariantEntryFillsTheRecord) {
    const CockpitFile f = TestCockpitEntry(1);
    Load(f);
    const PlayerCockpit& c = CockpitHelicopterPlayer;
    EXPECT_EQ(c.CockpitVariant, 1);
    EXPECT_EQ(c.upfrontCount, 2);
    EXPECT_EQ(c.upfront[1].y, 206);
    EXPECT_EQ(c.upfrontState, 2);
    EXPECT_EQ(c.mfds[1].x, 200);
    EXPECT_EQ(c.mfds[1].page, 5);
    EXPECT_EQ(c.mfds[0].page, 2);
    EXPECT_EQ(c.texts[1].x, 40);
    EXPECT_EQ(c.texts[1].kept, 7);
    EXPECT_EQ(c.bars[0].y, 230);
    // Light 9 is listed; the rest keep x640 = -1 and are never drawn.
    EXPECT_EQ(c.lights[9].x640, 160);
    EXPECT_EQ(c.lights[0].x640, -1);
    ASSERT_NE(c.ladders[0].lines, nullptr);
    EXPECT_EQ(c.ladders[0].lines->count, 1);
    EXPECT_EQ(c.ladders[0].lines->list[0].y1, 80);
    EXPECT_EQ(c.symbols[9].lines, nullptr);  // a count of 0 gives no list
    EXPECT_EQ(c.symbols[9].shape, 70);
    EXPECT_EQ(c.symbols[3].modeMask, 7);     // forced, whatever the file says
    EXPECT_EQ(c.symbolTexts[5].x, -60);
    EXPECT_EQ(c.artHorizon[7], 97);
    EXPECT_EQ(c.SymbologyMode, kSymbologyTrans);
    EXPECT_EQ(c.tsdRanges[4], 1000);
    EXPECT_EQ(c.pfzSelection, -1);
    EXPECT_EQ(c.automaticAse, 1);
    EXPECT_EQ(CockpitRender.regionCount, 2);
    EXPECT_EQ(CockpitRender.regions[0].shape, 5);
    EXPECT_EQ(CockpitRender.regions[5].shape, -1);
    EXPECT_EQ(CockpitRender.ihadssColours[3][1], 12);
    EXPECT_EQ(CockpitRender.panelViewCentre.y, 70);
    EXPECT_STREQ(CockpitRender.vgaName, "cp320.shp");
    EXPECT_NE(CockpitRender.fonts[4], nullptr);
    EXPECT_NE(CockpitRender.gclut[2], nullptr);
}

TEST_F(CockpitFileTest, FirstVariantEntryHasTheRwrScopeAndNoSecondMfd) {
    Load(TestCockpitEntry(0));
    const PlayerCockpit& c = CockpitHelicopterPlayer;
    EXPECT_EQ(c.CockpitVariant, 0);
    EXPECT_EQ(c.rwrScope.x, 250);
    EXPECT_EQ(c.rwrScope.y, 200);
}

// Needle end points: step k of S at 360 / S degrees from the start step.
TEST_F(CockpitFileTest, NeedlePointsGoRoundTheDial) {
    Load(TestCockpitEntry(1));
    const DialGauge& d = CockpitHelicopterPlayer.dials[2];
    EXPECT_EQ(d.points[0].x, 110);
    EXPECT_EQ(d.points[0].y, 200);
    EXPECT_EQ(d.points[2].x, 100);  // 90 degrees: straight down on the screen
    EXPECT_EQ(d.points[2].y, 210);
    EXPECT_EQ(d.points[4].x, 90);
    EXPECT_EQ(d.points[6].y, 190);
}

TEST_F(CockpitFileTest, ASecondCreateFindsTheSlotTakenAndStaysInStep) {
    WriteTestCockpitFiles("iff/plyrcpit.iff", {{"CPIT", TestCockpitEntry(1)}});
    IffData d;
    d.str("CPIT").i32(1234);
    const std::string image = IffWriter().chunk("REC ", d).image();
    std::vector<uint8_t> bytes(image.begin(), image.end());
    IffForm form = iffFormFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), "m.iff");
    IffChunk c1 = iffOpenForm(form);
    EXPECT_EQ(Cockpit_Create(&c1, 0, "PLYR", nullptr), &CockpitHelicopterPlayer);
    IffChunk c2 = iffOpenForm(form);
    EXPECT_EQ(Cockpit_Create(&c2, 0, "PLYR", nullptr), nullptr);
    EXPECT_EQ(iffReadLong(&c2), 1234);
}

struct BadEntry {
    const char* name;
    void (*spoil)(CockpitFile&);
};

TEST_F(CockpitFileTest, CountsAndIndexesBeyondTheirTablesStopNamingTheSection) {
    const BadEntry cases[] = {
        {"Regions", [](CockpitFile& c) { c.regions.assign(11, CockpitRegion{}); }},
        {"Dials", [](CockpitFile& c) { c.dials[0].index = 7; }},
        {"Dials", [](CockpitFile& c) { c.needleSteps = 65; }},
        {"text", [](CockpitFile& c) { c.texts[0].index = 11; }},
        {"bars", [](CockpitFile& c) { c.bars[0].index = 6; }},
        {"lights", [](CockpitFile& c) { c.lights[0].index = 12; }},
        {"ladders", [](CockpitFile& c) { c.ladders[0].index = 5; }},
        {"IHADS texts", [](CockpitFile& c) { c.symbolTexts[0].index = 12; }},
        {"misc", [](CockpitFile& c) { c.symbols[0].index = 15; }},
        {"upfront", [](CockpitFile& c) { c.upfront.assign(7, CockpitXY{}); }},
        {"Art Horizon", [](CockpitFile& c) { c.artHorizon[2] = 101; }},
        {"Art Horizon", [](CockpitFile& c) { c.artHorizon[3] = -1; }},
        {"Art Horizon", [](CockpitFile& c) { c.artHorizon[7] = 1 << 20; }},
        {"file names", [](CockpitFile& c) { c.fonts[2] = "..\\..\\etc"; }},
    };
    for (const BadEntry& b : cases) {
        CockpitFile f = TestCockpitEntry(1);
        b.spoil(f);
        EXPECT_EXIT({ fatal_capture::Capture(); Load(f); }, ::testing::ExitedWithCode(1), b.name) << b.name;
    }
}

// A first-variant reader meets the second variant's sections: the marker
// after the two RWR values is not where it should be.
TEST_F(CockpitFileTest, AVariantByteThatLiesStopsAtTheNextMarker) {
    std::vector<LegoFileEntry> lego{{"CPIT", CockpitEntry(TestCockpitEntry(1))}};
    std::string bytes = lego[0].fields.Bytes();
    const size_t variantAt = bytes.find(std::string("cpfont\0", 7) + std::string(1, '\1'));
    ASSERT_NE(variantAt, std::string::npos);
    // The variant byte follows the last font name.
    size_t at = 0;
    for (int i = 0; i < 5; ++i) at = bytes.find(std::string("cpfont\0", 7), at) + 7;
    bytes[at] = 0;
    std::string image, error;
    LegoEntryWriter raw;
    for (char ch : bytes) raw.Byte(static_cast<uint8_t>(ch));
    ASSERT_TRUE(LegoDataFileImage({{"CPIT", raw}}, &image, &error)) << error;
    WriteTestCockpitFiles("iff/other.iff", {{"CPIT", TestCockpitEntry(1)}});
    WriteTestFile("iff/plyrcpit.iff", image);
    EXPECT_EXIT(
        {
            fatal_capture::Capture();
            Cockpit_Load(&CockpitHelicopterPlayer, LegoKeyOf("CPIT"), 3, "PLYR");
        },
        ::testing::ExitedWithCode(1), "ladders");
}

// ---------------------------------------------------------------- the demo cockpit drawn

class CockpitPanelTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        std::snprintf(PathFont, sizeof PathFont, "..\\data\\fonts");
        std::snprintf(PathFlyart, sizeof PathFlyart, "..\\data\\art");
        LegoSetDataDirectory("..\\data\\iff\\");
        pixels_.assign(320 * 240, 0);
        window_ = Window{pixels_.data(), 319, 239, nullptr, 0};
        pane_ = Pane{&window_, 0, 0, 319, 239};
        savedWindow_ = Graphics.window;
        savedPane_ = Graphics.pane;
        Graphics.window = &window_;
        Graphics.pane = &pane_;
        Graphics.direct = 0;
        Graphics.FixedColours[kFixedGreen] = 250;
        Graphics.FixedColours[kFixedRed] = 241;
        Graphics.FixedColours[kFixedSymbology] = 240;
        for (int i = 0; i < 256; ++i)
            Graphics.TextColourTables[kTextWhite][i] = Graphics.TextColourTables[kTextSymbology][i] =
                static_cast<uint8_t>(i);
        // The cockpit loads the tree's fonts, art and text tables, not what
        // an earlier test's cockpit left loaded.
        ResetCockpitRender();
        Cockpit_Init();
        Cockpit_Load(&CockpitHelicopterPlayer, LegoKeyOf("PCPT"), 0, "PLYR");
        slot_.cockpit = &CockpitHelicopterPlayer;
        // The player's object starts empty, whatever an earlier test left in it.
        ObjectList[0] = WorldObject{};
        ObjectList[0].kind = KIND_PLAYER;
        ObjectList[0].kindSlot = &slot_.head;
        View.followed = &ObjectList[0];
        View.view = 1;
        Gmst.displayFlag = 1;
    }
    void TearDown() override {
        ResetCockpitRender();
        ObjectList[0] = WorldObject{};
        View.followed = nullptr;
        Graphics.window = savedWindow_;
        Graphics.pane = savedPane_;
        DemoTreeTest::TearDown();
    }
    int32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * 320 + x]; }
    // Pixels of the colour in the rectangle.
    int Count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) const {
        int n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) n += At(x, y) == colour;
        return n;
    }
    std::vector<uint8_t> pixels_;
    Window window_{};
    Pane pane_{};
    Window* savedWindow_ = nullptr;
    Pane* savedPane_ = nullptr;
    PlayerSlot slot_{};
};

TEST_F(CockpitPanelTest, PanelCoversTheBottomAndLeavesTheWorldAbove) {
    std::fill(pixels_.begin(), pixels_.end(), 77);
    RenderCockpit();
    // The world view untouched but for the up-front display's housing on
    // the glare shield, above the middle of the panel.
    EXPECT_EQ(Count(0, 0, 319, 149, 77), 320 * 150);
    EXPECT_EQ(Count(0, 150, 101, 164, 77), 102 * 15);
    EXPECT_EQ(Count(218, 150, 319, 164, 77), 102 * 15);
    EXPECT_EQ(Count(0, 165, 319, 239, 77), 0);        // the panel drawn whole
}

TEST_F(CockpitPanelTest, ReadoutsLightsAndNeedlesShowTheirValuesAtTheirPlaces) {
    PlayerCockpit& c = CockpitHelicopterPlayer;
    RenderCockpit();
    const TextReadout& airspeed = c.texts[1];
    auto window = [&] {
        std::vector<int32_t> v;
        for (int32_t y = airspeed.y; y <= airspeed.y + 5; ++y)
            for (int32_t x = airspeed.x; x <= airspeed.x + 11; ++x) v.push_back(At(x, y));
        return v;
    };
    const std::vector<int32_t> zeros = window();
    EXPECT_GT(Count(airspeed.x, airspeed.y, airspeed.x + 11, airspeed.y + 5, 240), 20);  // "000" in the font's ink
    c.texts[1].value = 188;
    c.lights[9].state = 1;
    c.dials[2].step = 16;  // a quarter turn from twelve o'clock: three o'clock
    RenderCockpit();
    EXPECT_NE(window(), zeros);
    const CautionLight& l = c.lights[9];
    EXPECT_EQ(Count(l.x, l.y, l.x + 7, l.y + 3, 241), 32);  // lamp 9 lit red
    const CautionLight& off = c.lights[0];
    EXPECT_EQ(Count(off.x, off.y, off.x + 7, off.y + 3, 241), 0);
    const DialGauge& d = c.dials[2];
    EXPECT_EQ(At(d.points[16].x, d.points[16].y), kNeedleColour);
    EXPECT_GT(d.points[16].x, d.x);
    EXPECT_EQ(d.points[16].y, d.y);
}

TEST_F(CockpitPanelTest, SideViewsShowNoInstruments) {
    PlayerCockpit& c = CockpitHelicopterPlayer;
    c.dials[2].step = 16;
    View.view = 6;
    std::fill(pixels_.begin(), pixels_.end(), 77);
    RenderCockpit();
    const DialGauge& d = c.dials[2];
    EXPECT_NE(At(d.points[16].x, d.points[16].y), kNeedleColour);
    EXPECT_GT(Count(0, 0, 319, 239, 77), 0);  // the window is open between the posts
}

TEST_F(CockpitPanelTest, ShakeStaysWithinItsAmplitudeUntilItsEnd) {
    GameTime = 0;
    StartCockpitShake(3, 240);  // three pixels for one second
    for (int i = 0; i < 20; ++i) {
        CockpitShake();
        EXPECT_LE(std::abs(CockpitRender.shakeX), 3);
        EXPECT_LE(std::abs(CockpitRender.shakeY), 3);
    }
    GameTime = 1 << 16;
    CockpitShake();
    EXPECT_EQ(CockpitRender.shakeX, 0);
    EXPECT_EQ(CockpitRender.shakeEnd, 0);
}

TEST_F(CockpitPanelTest, SymbologyColourStepsWrapAndFillSlot240) {
    SetSymbologyColour(15);
    SymbologyColourUp();
    EXPECT_EQ(SymbologyColour, 0);
    EXPECT_EQ(WorldPalette[3 * 240 + 1], CockpitRender.ihadssColours[0][1]);
    SymbologyColourDown();
    EXPECT_EQ(SymbologyColour, 15);
    EXPECT_EQ(WorldPalette[3 * 240], CockpitRender.ihadssColours[15][0]);
}


// ---------------------------------------------------------------- the helmet display

class HelmetTest : public CockpitPanelTest {
protected:
    void SetUp() override {
        CockpitPanelTest::SetUp();
        // No missile of an earlier test in flight: the launch mode shows.
        FreeKindSlots(MissileSlots, kMissileSlots);
    }
    void TearDown() override {
        FreeKindSlots(MissileSlots, kMissileSlots);
        CockpitPanelTest::TearDown();
    }
    void Render() {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        RenderIHADSS();
    }
    // The helmet in the transition mode drawn at a pitch and roll (degrees)
    // without the pitch ladder and with it, the texts' ink in a colour of its
    // own (kLadderInk): returns the frame without it, pixels_ holds the other.
    static constexpr uint8_t kLadderInk = 77;
    std::vector<uint8_t> RenderLadderAt(double pitch, double roll) {
        constexpr double kToAngle = 4294967296.0 / 360.0;
        uint8_t* const table = Graphics.TextColourTables[kTextSymbology];
        table[240] = kLadderInk;
        c_.SymbologyMode = kSymbologyTrans;
        ObjectList[0].orientation = FixAngles{0, static_cast<Angle>(static_cast<int64_t>(pitch * kToAngle)),
                                              static_cast<Angle>(static_cast<int64_t>(roll * kToAngle))};
        const uint32_t ladderModes = c_.ladders[4].modeMask;
        c_.ladders[4].modeMask = 0;
        Render();
        const std::vector<uint8_t> without = pixels_;
        c_.ladders[4].modeMask = ladderModes;
        Render();
        table[240] = 240;
        ObjectList[0].orientation = FixAngles{};
        return without;
    }
    PlayerCockpit& c_ = CockpitHelicopterPlayer;
};

// A symbol coordinate lands at the view centre plus the coordinate: the
// heading tape's centre tick sits 60 pixels above the panel view's centre.
TEST_F(HelmetTest, HeadingTapeCentreTickSitsAtTheViewCentre) {
    c_.ladders[1].value = 0;
    Render();
    const CockpitXY centre = CockpitViewCentre();
    EXPECT_EQ(At(centre.x, centre.y - 60), 240);
    EXPECT_EQ(At(centre.x, centre.y - 58), 240);
    EXPECT_EQ(At(centre.x + 1, centre.y - 59), 0);
}

TEST_F(HelmetTest, ModeMasksChooseWhatShows) {
    const IHADSSText& distance = c_.symbolTexts[10];  // cruise and transition only
    const CockpitXY centre = CockpitViewCentre();
    const int32_t x = centre.x + distance.x, y = centre.y + distance.y;
    c_.SymbologyMode = kSymbologyTrans;
    Render();
    EXPECT_GT(Count(x, y, x + 24, y + 8, 240), 0);
    c_.SymbologyMode = kSymbologyHover;
    Render();
    EXPECT_EQ(Count(x, y, x + 24, y + 8, 240), 0);
}

// Four pixels on, four off, the phase starting afresh with every line.
TEST_F(HelmetTest, DashedLinesStartTheirPhaseAtEachLine) {
    Render();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    const CockpitXY centre = CockpitViewCentre();
    SymDashedLine(-60, 20, -45, 20);
    SymDashedLine(-60, 22, -45, 22);
    for (int row : {20, 22})
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(At(centre.x - 60 + i, centre.y + row), (i / 4) % 2 == 0 ? 240 : 0) << row << " " << i;
}

TEST_F(HelmetTest, VelocityVectorPointsWhereTheHelicopterMoves) {
    PlayerMovement m{};
    m.velocity = {4000 << 16, 2000 << 16, 0};  // 10 pixels right, 10 up
    ObjectList[0].orientation = FixAngles{0, 0, 0};
    UpdateIHADSSSymbol(&c_, 3, &ObjectList[0], &m);
    Render();
    const CockpitXY centre = CockpitViewCentre();
    EXPECT_EQ(At(centre.x + 10, centre.y - 10), 240);
    EXPECT_EQ(At(centre.x + 5, centre.y - 5), 240);
}

TEST_F(HelmetTest, LaddersAndTextsTakeTheFlightModelsValues) {
    PlayerMovement m{};
    m.heightAboveGround = 120 * 39 + 250;  // 120 ft of clearance under the gear
    m.radarAltitude = 120;
    m.indicatedAirspeed = 85;
    m.velocity = {0, 0, 5 << 16};
    ObjectList[0].orientation = FixAngles{90 * 11930464u, 0, 0};
    Cockpit_Update(&c_, &ObjectList[0], &m, nullptr);
    EXPECT_EQ(c_.ladders[0].value, 120);
    EXPECT_EQ(c_.symbolTexts[0].value, 120);
    EXPECT_EQ(c_.ladders[1].value, 90);
    EXPECT_EQ(c_.symbolTexts[2].value, 85);
    // 5 units a second: 5 / 128 m/s, 7.7 ft/min.
    EXPECT_EQ(c_.ladders[3].value, 8);
}

// The load meter's limit bars reach the aerodynamic table's limits.
TEST_F(HelmetTest, LoadMeterLimitsComeFromTheAeroTable) {
    PlayerMovement m{};
    m.loadFactor = 1 << 16;
    c_.SymbologyMode = kSymbologyCruise;
    UpdateIHADSSSymbol(&c_, 11, &ObjectList[0], &m);
    const CockpitXY centre = CockpitViewCentre();
    const IHADSSSymbol& s = c_.symbols[11];
    const int32_t x = centre.x + s.x - 4, y = centre.y + s.y;
    const Fixed upper = gAeroTable.Fix(AERO_LOAD_UPPER), lower = gAeroTable.Fix(AERO_LOAD_LOWER);
    gAeroTable.SetFix(AERO_LOAD_UPPER, 3 << 16);  // 21 pixels: the bar y - 21 .. y - 14
    gAeroTable.SetFix(AERO_LOAD_LOWER, -(1 << 16));
    Render();
    EXPECT_EQ(At(x, y - 15), 240);
    EXPECT_EQ(At(x, y - 9), 0);
    EXPECT_EQ(At(x, y + 12), 0);
    gAeroTable.SetFix(AERO_LOAD_UPPER, 2 << 16);  // 14: y - 21 .. y - 7
    gAeroTable.SetFix(AERO_LOAD_LOWER, -(1 << 15));  // -4: y + 11 .. y + 21
    Render();
    EXPECT_EQ(At(x, y - 9), 240);
    EXPECT_EQ(At(x, y + 12), 240);
    gAeroTable.SetFix(AERO_LOAD_UPPER, upper);
    gAeroTable.SetFix(AERO_LOAD_LOWER, lower);
}

TEST_F(HelmetTest, PowerIsTheRampedPowerAgainstTheTypesFullPower) {
    HelicopterType type{};
    type.maxPower = 2000 << 16;
    PlayerMovement m{};
    m.typeRecord = &type;
    m.torque = 1990 << 16;  // 99.5 %, shown as 99: boxed
    UpdateIHADSSText(&c_, 3, &ObjectList[0], &m);
    EXPECT_EQ(c_.symbolTexts[3].value, 99);
    type.maxPower = 1000;  // too small a rate to divide by
    UpdateIHADSSText(&c_, 3, &ObjectList[0], &m);
    EXPECT_EQ(c_.symbolTexts[3].value, 0);
}

// Text 6: the earliest of the player's guided missiles in flight gives its
// time of flight; without one, the launch mode.
TEST_F(HelmetTest, MissileTimeOfFlightReplacesTheLaunchMode) {
    const IHADSSText& t = c_.symbolTexts[6];
    const CockpitXY centre = CockpitViewCentre();
    auto ink = [&] { return Count(centre.x + t.x - 2, centre.y + t.y - 1, centre.x + t.x + 60, centre.y + t.y + 8, 240); };
    c_.SymbologyMode = kSymbologyCruise;
    Render();
    const int launchMode = ink();
    WeaponType hellfire{};
    hellfire.typeNumber = 7;
    hellfire.effect[9] = 100;
    WorldObject target{}, early{}, late{};
    target.kind = KIND_SGOB;
    early.creationTime = 5 << 16;
    late.creationTime = 9 << 16;
    MissileGuidance g[2]{};
    g[0] = MissileGuidance{&hellfire, &ObjectList[0], &target, nullptr, 0, 0, 0, {}, 1234, 0, 0, 0, 0, 0, 0, 0, {}, {}};
    g[1] = g[0];
    g[1].targetDistance = 99999;
    MissileSlots[3] = MissileSlot{{}, nullptr, &g[1], nullptr, &late, 3};
    MissileSlots[7] = MissileSlot{{}, nullptr, &g[0], nullptr, &early, 7};
    Render();
    const int tof = ink();  // "TOF:12"
    EXPECT_GT(tof, 0);
    EXPECT_NE(tof, launchMode);
    hellfire.effect[9] = 0;  // no speed: no time to show
    Render();
    EXPECT_EQ(ink(), launchMode);
}

// The launch-mode key pressed twice: the helmet's launch-mode text reads
// "LOBL LAUNCH", then "LOAL LAUNCH", then "LOBL LAUNCH" again, each compared
// glyph for glyph with the string drawn in the helmet's font.
TEST_F(HelmetTest, TheLaunchModeKeyPressedTwiceReadsLoalThenLobl) {
    HeliWeaponControl weapons{};
    slot_.weapons = &weapons;
    const IHADSSText& t = c_.symbolTexts[6];
    const CockpitXY centre = CockpitViewCentre();
    // The ink in the rectangle, cut to its bounding box.
    auto inkIn = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int32_t left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                if (At(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        std::vector<std::string> rows;
        for (int32_t y = top; y <= bottom; ++y) {
            std::string row;
            for (int32_t x = left; x <= right; ++x) row += At(x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    };
    int32_t width = 0;
    for (const char* ch = "LOBL LAUNCH"; *ch; ++ch) width += FontCharWidth(CockpitRender.fonts[1], *ch);
    const int32_t height = FontHeight(CockpitRender.fonts[1]);
    // The text's own rows and columns: symbols nearby stay out.
    auto shown = [&] {
        c_.SymbologyMode = kSymbologyCruise;
        Render();
        const int32_t x = centre.x + t.x, y = centre.y + t.y;
        return inkIn(x, y, x + width - 1, y + height - 1);
    };
    auto drawn = [&](const char* text) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        FontDrawString(&pane_, 10, 10, CockpitRender.fonts[1], text, Graphics.TextColourTables[kTextSymbology]);
        return inkIn(0, 0, 150, 40);
    };
    auto press = [] {
        InputRecord r{};
        r.command[r.count++] = 146;
        DispatchCommands(r);
    };
    const auto lobl = drawn("LOBL LAUNCH"), loal = drawn("LOAL LAUNCH");
    ASSERT_NE(lobl, loal);
    EXPECT_EQ(shown(), lobl);
    press();
    EXPECT_EQ(weapons.launchMode, 1);
    EXPECT_EQ(shown(), loal);
    press();
    EXPECT_EQ(shown(), lobl);
    slot_.weapons = nullptr;
}

// The waypoint texts and the heading tape's chevron read the TSD model's
// record of the current route point: its distance is in world units / 128.
TEST_F(HelmetTest, WaypointTextsAndChevronFollowTheTsdRecord) {
    PlayerMovement m{};
    m.velocity = {0, 100 << 16, 0};  // 100 units a second
    c_.tsd.lastWaypoint = 2;
    c_.currentWaypoint = 1;
    c_.tsd.waypoints[1].distance = 2500;  // 2.5 km
    UpdateIHADSSText(&c_, 9, &ObjectList[0], &m);
    UpdateIHADSSText(&c_, 10, &ObjectList[0], &m);
    UpdateIHADSSText(&c_, 11, &ObjectList[0], &m);
    EXPECT_EQ(c_.symbolTexts[9].value, 2);
    EXPECT_EQ(c_.symbolTexts[10].value, 25);
    EXPECT_EQ(c_.symbolTexts[11].value, 2500 * 128 / 100);
    c_.currentWaypoint = 3;  // past the route's end: no distance, no time
    UpdateIHADSSText(&c_, 10, &ObjectList[0], &m);
    UpdateIHADSSText(&c_, 11, &ObjectList[0], &m);
    EXPECT_EQ(c_.symbolTexts[10].value, 0);
    EXPECT_EQ(c_.symbolTexts[11].value, 0);

    struct Case {
        int degrees;  // the record's bearing
        int offset;   // the chevron's tip from the tape's centre
    } cases[] = {{0, 0}, {30, 9}, {315, -13}, {120, 27}, {200, -27}};
    const CockpitXY centre = CockpitViewCentre();
    const int32_t y = centre.y - 60;  // the tape's line
    c_.ladders[1].value = 0;
    c_.currentWaypoint = 1;
    for (const Case& k : cases) {
        c_.tsd.waypoints[1].bearing = static_cast<Angle>(k.degrees * 11930464u);
        Render();
        const int32_t wx = centre.x + k.offset;
        EXPECT_EQ(At(wx - 2, y + 3), 240) << k.degrees;
        EXPECT_EQ(At(wx + 2, y + 3), 240) << k.degrees;
        EXPECT_EQ(At(wx, y + 3), 0) << k.degrees;
    }
    c_.tsd.lastWaypoint = -1;  // no route: no chevron
    Render();
    EXPECT_EQ(Count(centre.x - 30, y + 3, centre.x + 30, y + 3, 240), 0);
}

// Time to go: the route point's distance over the speed; at rest the speed
// counts as 10 units a second, so the time is long, shown as 99:59 past
// 100 minutes.
TEST_F(HelmetTest, TimeToGoAtRestCountsTenUnitsASecond) {
    struct Case {
        int32_t distance;  // TSD units (128 world units)
        Fixed speed;       // world units a second
        int32_t seconds;
    } cases[] = {
        {5700, 0, 5700 * 128 / 10},        // 5.7 km on the pad: 20 h 16 min
        {10, 0, 128},                      // 10 m at rest: 2:08
        {5700, 1280 << 16, 570},           // 10 m/s: 9:30
        {0, 0, 0},                         // at the point
    };
    PlayerMovement m{};
    c_.tsd.lastWaypoint = 0;
    c_.currentWaypoint = 0;
    for (const Case& k : cases) {
        c_.tsd.waypoints[0].distance = k.distance;
        m.velocity = {0, k.speed, 0};
        UpdateIHADSSText(&c_, 11, &ObjectList[0], &m);
        EXPECT_EQ(c_.symbolTexts[11].value, k.seconds) << k.distance;
    }
    // The readout of a time of 100 minutes or more is the same as 99:59's.
    auto readout = [&](int32_t seconds) {
        c_.symbolTexts[11].value = seconds;
        Render();
        const CockpitXY centre = CockpitViewCentre();
        const IHADSSText& t = c_.symbolTexts[11];
        std::vector<int32_t> area;
        for (int32_t y = centre.y + t.y; y < centre.y + t.y + 6; ++y)
            for (int32_t x = centre.x + t.x; x < centre.x + t.x + 24; ++x) area.push_back(At(x, y));
        return area;
    };
    c_.SymbologyMode = kSymbologyTrans;
    const std::vector<int32_t> capped = readout(99 * 60 + 59);
    EXPECT_GT(std::count(capped.begin(), capped.end(), 240), 0);
    EXPECT_EQ(readout(5700 * 128 / 10), capped);
    EXPECT_NE(readout(570), capped);
    c_.tsd.lastWaypoint = -1;
}

// The height above ground is read in feet: shown up to 1420 ft, its bar
// 2.5 ft a pixel up to 200 ft.
TEST_F(HelmetTest, HeightReadoutAndBarAreInFeet) {
    struct Case {
        int32_t feet;
        bool text;     // text 0 drawn
        int32_t bar;   // bar height in pixels, -1 none
    } cases[] = {{0, true, 0}, {100, true, 40}, {200, true, 80}, {201, true, 80}, {202, true, -1}, {1420, true, -1},
                   {1421, false, -1}};
    c_.SymbologyMode = kSymbologyTrans;
    const CockpitXY centre = CockpitViewCentre();
    const IHADSSLadder& l = c_.ladders[0];
    const IHADSSText& t = c_.symbolTexts[0];
    for (const Case& k : cases) {
        PlayerMovement m{};
        m.radarAltitude = k.feet;
        m.heightAboveGround = k.feet * 39 + 250;
        UpdateIHADSSLadder(&c_, 0, &ObjectList[0], &m);
        UpdateIHADSSText(&c_, 0, &ObjectList[0], &m);
        Render();
        EXPECT_EQ(Count(centre.x + t.x, centre.y + t.y, centre.x + t.x + 16, centre.y + t.y + 5, 240) > 0, k.text)
            << k.feet;
        // The bar's middle column, left of the scale's line, from its foot up.
        const int32_t bx = centre.x + l.x - 1 + 1, foot = centre.y + l.y + 40;
        int32_t h = -1;
        if (At(bx - 1, foot) == 240) {
            h = 0;
            while (At(bx - 1, foot - h - 1) == 240) ++h;
        }
        EXPECT_EQ(h, k.bar) << k.feet;
    }
}

// The rocket steering cursor stands off the target's point by the
// launcher's aiming elevation, 5.33 pixels a degree before the halving.
TEST_F(HelmetTest, RocketCursorMovesWithTheLaunchersElevation) {
    static CameraView ahead;
    ahead = CameraView{};
    ahead.matrix[0][0] = ahead.matrix[1][1] = ahead.matrix[2][2] = 4096;
    ahead.nearClip = 1;
    ahead.focalShift = 8;
    const CockpitXY centre = CockpitViewCentre();
    ahead.centreX = centre.x << 8;
    ahead.centreY = centre.y << 8;
    ScreenLayerHooks.cameraView = [](const void*, CameraView* out) {
        *out = ahead;
        return true;
    };
    PlayerDetection d{};
    WorldObject target{};
    target.kind = KIND_SGOB;
    target.position = {0, 100000, 0};  // straight ahead: the view centre
    d.currentTarget = &target;
    slot_.detection = &d;
    HeliWeaponControl w{};
    w.status = 0;
    slot_.weapons = &w;
    c_.WeaponCueMode = 3;
    // The cursor stops short of a text it crosses: the weapon's name, under
    // the middle, is left out.
    const int32_t nameModes = c_.symbolTexts[7].modeMask;
    c_.symbolTexts[7].modeMask = 0;
    UpdateIHADSSSymbol(&c_, 0, &ObjectList[0], nullptr);  // the target designator places the target
    UpdateIHADSSSymbol(&c_, 8, &ObjectList[0], nullptr);
    struct Case {
        Angle elevation;
        int32_t dy;  // the cursor's centre below the target
    } cases[] = {
        {0, 0},
        {static_cast<Angle>(6 * 11930464), 16},    // 6 degrees: 32 pixels, halved
        {static_cast<Angle>(-6 * 11930464), -16},
        {static_cast<Angle>(3 * 11930464), 8},     // 16 pixels, halved
        {kAngle180, 0},                             // not aimed this frame
    };
    for (const Case& k : cases) {
        w.rocketElevation = k.elevation;
        Render();
        const int32_t y = centre.y + k.dy;
        EXPECT_EQ(At(centre.x, y), 240) << k.dy;
        EXPECT_EQ(At(centre.x + 4, y), 240) << k.dy;
        EXPECT_EQ(At(centre.x, y + 4), 240) << k.dy;
    }
    c_.symbolTexts[7].modeMask = nameModes;
    ScreenLayerHooks.cameraView = nullptr;
    slot_.detection = nullptr;
    slot_.weapons = nullptr;
    c_.WeaponCueMode = 0;
}

// Whatever symbol crosses a text, the text's letters and a pixel round them
// show what they show without it: the target designator and the Hellfire
// constraint box (lock-on before launch, 10 a side) brought onto each text
// near them by the target's screen point, and the flight path symbol's stem
// under the weapon's name. Each case is drawn with the crossing symbol on
// the text and with it away from the texts (the target above the view
// centre, the flight path symbol right of it), over a world of one colour.
TEST_F(HelmetTest, TextsStayClearOfTheSymbolsThatCrossThem) {
    static CameraView view;
    view = CameraView{};
    view.matrix[0][0] = view.matrix[1][1] = view.matrix[2][2] = 4096;
    view.nearClip = 1;
    view.focalShift = 8;
    ScreenLayerHooks.cameraView = [](const void*, CameraView* out) {
        *out = view;
        return true;
    };
    PlayerDetection d{};
    WorldObject target{};
    target.kind = KIND_SGOB;
    target.position = {0, 100000, 0};  // straight ahead: at the camera's centre
    d.currentTarget = &target;
    slot_.detection = &d;
    HeliWeaponControl w{};
    w.status = 0;
    w.launchMode = 0;
    w.currentStation = 0;
    for (int32_t t = 1; t < CockpitRender.weaponNames.count && !w.stations[0].weaponType; ++t)
        if (std::string(CockpitRender.weaponNames[t]).find("HELLFIRE") != std::string::npos)
            w.stations[0].weaponType = static_cast<uint8_t>(t);
    ASSERT_NE(w.stations[0].weaponType, 0) << "no Hellfire among the weapon names";
    slot_.weapons = &w;
    c_.WeaponCueMode = 2;
    c_.SymbologyMode = kSymbologyTrans;  // the flight path symbol shows
    const CockpitXY centre = CockpitViewCentre();
    const void* font = CockpitRender.fonts[1];
    ASSERT_NE(font, nullptr);
    // The screen box of text i (its letters, blanks left out) grown by a pixel.
    struct Box {
        int32_t x0, y0, x1, y1;
    };
    auto boxOf = [&](int i, const std::string& text) {
        const IHADSSText& t = c_.symbolTexts[i];
        int32_t x = centre.x + t.x, first = -1, last = -1;
        for (char ch : text) {
            const int32_t cw = FontCharWidth(font, static_cast<unsigned char>(ch));
            if (ch != ' ') {
                if (first < 0) first = x;
                last = x + cw - 1;
            }
            x += cw;
        }
        return Box{first - 1, centre.y + t.y - 1, last + 1, centre.y + t.y + FontHeight(font)};
    };
    char sight[16];
    std::snprintf(sight, sizeof sight, "%12s", "TADS ACQ");
    const std::string name = CockpitRender.weaponNames[w.stations[0].weaponType];
    const std::string inhibit = CockpitRender.inhibitTexts[0];
    struct Case {
        const char* what;
        int text;
        std::string shown;
        int32_t dx, dy;        // the target's screen point from the view centre; 0, 0: the boxes stay away
        int32_t pathX, pathY;  // the flight path symbol from the symbols' origin when the boxes stay away
    } cases[] = {
        {"the boxes on the weapon's name", 7, name, -6, 9, 0, 30},
        {"the boxes on the inhibit", 8, inhibit, -14, 30, 0, 30},
        {"the boxes on the sight", 4, sight, -40, 22, 0, 30},
        {"the boxes on the launch mode", 6, "LOBL LAUNCH", -40, 30, 0, 30},
        {"the flight path symbol on the weapon's name", 7, name, 0, 0, -12, 12},
    };
    const int32_t originX = centre.x - 80, originY = centre.y;
    for (const Case& k : cases) {
        auto draw = [&](bool on) {
            const bool boxes = on && (k.dx || k.dy), path = on && !boxes;
            view.centreX = (centre.x + (boxes ? k.dx : 0)) << 8;
            view.centreY = (centre.y + (boxes ? k.dy : -20)) << 8;
            for (int i : {0, 7, 12}) UpdateIHADSSSymbol(&c_, i, &ObjectList[0], nullptr);
            c_.symbols[12].x = originX + (path ? k.pathX : 30);
            c_.symbols[12].y = originY + (path ? k.pathY : 0);
            std::fill(pixels_.begin(), pixels_.end(), 3);
            RenderIHADSS();
            return pixels_;
        };
        const std::vector<uint8_t> away = draw(false), on = draw(true);
        EXPECT_NE(on, away) << k.what << ": the symbol did not move";
        const Box b = boxOf(k.text, k.shown);
        ASSERT_GT(b.x1, b.x0) << k.what;
        // The symbology's pixels alone: the dark edge that keeps a symbol
        // readable may stand a pixel off a text.
        int ink = 0, changed = 0;
        for (int32_t y = b.y0; y <= b.y1; ++y)
            for (int32_t x = b.x0; x <= b.x1; ++x) {
                const size_t at = static_cast<size_t>(y) * 320 + x;
                ink += away[at] == 240;
                changed += (on[at] == 240) != (away[at] == 240);
            }
        EXPECT_GT(ink, 10) << k.what << ": no text at its place";
        EXPECT_EQ(changed, 0) << k.what << ": pixels of the text or round it changed";
    }
    ScreenLayerHooks.cameraView = nullptr;
    slot_.detection = nullptr;
    slot_.weapons = nullptr;
    c_.WeaponCueMode = 0;
}

// A text drawn in the middle of the symbology (the heading tape's numbers,
// drawn with the tape) still stands over a symbol drawn after it: the target
// designator swept across the tape's "03" leaves its letters and a pixel
// round them as they are with the designator away.
TEST_F(HelmetTest, ATapesNumberStaysClearOfASymbolDrawnAfterIt) {
    static CameraView view;
    view = CameraView{};
    view.matrix[0][0] = view.matrix[1][1] = view.matrix[2][2] = 4096;
    view.nearClip = 1;
    view.focalShift = 8;
    ScreenLayerHooks.cameraView = [](const void*, CameraView* out) {
        *out = view;
        return true;
    };
    PlayerDetection d{};
    WorldObject target{};
    target.kind = KIND_SGOB;
    target.position = {0, 100000, 0};  // straight ahead: at the camera's centre
    d.currentTarget = &target;
    slot_.detection = &d;
    c_.SymbologyMode = kSymbologyHover;
    c_.ladders[1].value = 0;  // north: "03" stands 9 units right of the centre tick
    const CockpitXY centre = CockpitViewCentre();
    const void* font = CockpitRender.fonts[1];
    ASSERT_NE(font, nullptr);
    const int32_t x0 = centre.x + 6, y0 = centre.y - 69;
    const int32_t x1 = x0 + FontCharWidth(font, '0') + FontCharWidth(font, '3') - 1, y1 = y0 + FontHeight(font) - 1;
    // The designator with the target's screen point at x, y.
    auto draw = [&](int32_t x, int32_t y) {
        view.centreX = x << 8;
        view.centreY = y << 8;
        UpdateIHADSSSymbol(&c_, 0, &ObjectList[0], nullptr);
        std::fill(pixels_.begin(), pixels_.end(), 3);
        RenderIHADSS();
        std::vector<uint8_t> box;
        for (int32_t yy = y0 - 1; yy <= y1 + 1; ++yy)
            for (int32_t xx = x0 - 1; xx <= x1 + 1; ++xx) box.push_back(pixels_[static_cast<size_t>(yy) * 320 + xx]);
        return box;
    };
    const std::vector<uint8_t> away = draw(centre.x, centre.y + 20);
    const std::vector<uint8_t> awayFrame = pixels_;
    int ink = 0;
    for (uint8_t p : away) ink += p == 240;
    ASSERT_GT(ink, 6) << "no number on the tape at its place";
    int crossed = 0;
    for (int32_t dy = -12; dy <= 12; dy += 2)
        for (int32_t dx = -12; dx <= 12; dx += 2) {
            const std::vector<uint8_t> on = draw(x0 + dx, y0 + dy);
            if (pixels_ == awayFrame) continue;
            ++crossed;
            EXPECT_EQ(on, away) << "the designator at " << dx << ", " << dy << " from the number";
        }
    EXPECT_GT(crossed, 0) << "the designator never showed";
    ScreenLayerHooks.cameraView = nullptr;
    slot_.detection = nullptr;
}

// A pitch ladder number goes with its rung: with the rung beyond the
// helmet's window, its number, still inside, stood alone on the heading
// tape's row and read as a heading. The ladder is drawn over a sweep of
// pitches (every quarter degree from 40 down to 40 up) level and in banks
// of 20 and 40 degrees, and again without it, the texts' ink in a colour of
// its own: every pixel of a number the ladder added has a pixel of the
// lines it added within 20 (in this sweep a number stands up to 15 above or
// below its rung, and is up to 13 wide).
TEST_F(HelmetTest, APitchLadderNumberShowsOnlyWithItsRung) {
    constexpr uint8_t kInk = kLadderInk;
    ASSERT_TRUE(c_.ladders[4].modeMask & kSymbologyTrans);
    int numbers = 0;
    for (const double roll : {0.0, 20.0, -40.0})
        for (int quarter = -160; quarter <= 160; ++quarter) {
            const std::vector<uint8_t> without = RenderLadderAt(quarter / 4.0, roll);
            auto added = [&](int32_t x, int32_t y, uint8_t colour) {
                const size_t at = static_cast<size_t>(y) * 320 + x;
                return pixels_[at] == colour && without[at] != colour;
            };
            bool bad = false;
            for (int32_t y = 0; y < 240 && !bad; ++y)
                for (int32_t x = 0; x < 320 && !bad; ++x) {
                    if (!added(x, y, kInk)) continue;
                    ++numbers;
                    bool rung = false;
                    for (int32_t ny = std::max(y - 20, 0); ny <= std::min(y + 20, 239) && !rung; ++ny)
                        for (int32_t nx = std::max(x - 20, 0); nx <= std::min(x + 20, 319) && !rung; ++nx)
                            rung = added(nx, ny, 240);
                    if (!rung) {
                        bad = true;
                        ADD_FAILURE() << "pitch " << quarter / 4.0 << ", roll " << roll
                                      << ": a ladder number without its rung at " << x << "," << y;
                    }
                }
        }
    EXPECT_GT(numbers, 100) << "the ladder's numbers never showed";
}

// Every pitch ladder number shows beside its rung: with the helicopter
// level and pitched to bring that rung near the view's middle (the ladder
// moves 16/3 pixels a degree), each number at the left stands at its place
// in at least one pitch of the few tried (one may give way to a readout at
// another; level, those at the right from 45 degrees cross the height
// scale). The numbers of 45 degrees and more stand 11 to 21 pixels from
// their rungs; judged from the number's own box they were always left out.
TEST_F(HelmetTest, EveryPitchLadderNumberShowsBesideItsRung) {
    const CockpitXY centre = CockpitViewCentre();
    struct Number {
        int32_t x, y, degrees;
    } numbers[] = {
        {-38, -154, 30}, {-41, 154, -30}, {-43, -229, 45}, {-46, 229, -45},
        {-48, -304, 60}, {-51, 304, -60}, {-53, -379, 75}, {-56, 379, -75},
    };
    for (const Number& n : numbers) {
        int shown = 0;
        for (int32_t d = -4; d <= 4 && !shown; d += 2) {
            const int32_t pitch = n.degrees + d;
            const std::vector<uint8_t> without = RenderLadderAt(-pitch, 0.0);
            const int32_t x = centre.x + n.x, y = centre.y + n.y + pitch * 16 / 3;
            for (int32_t yy = y - 3; yy <= y + 7; ++yy)
                for (int32_t xx = x - 2; xx <= x + 14; ++xx) {
                    const size_t at = static_cast<size_t>(yy) * 320 + static_cast<size_t>(xx);
                    shown += pixels_[at] == kLadderInk && without[at] != kLadderInk;
                }
        }
        EXPECT_GT(shown, 0) << "the number " << n.degrees << " at " << n.x << " never showed";
    }
}

// The flight path symbol: five pixels a degree of sideslip or climb out to
// ten degrees, the cockpit file's limit beyond.
// Beside the symbology, where any pixel of a piece's edge is nearly as
// bright as it, the whole edge turns black, what stands out included (one
// by one, the edge broke into dots over a dithered sky); over a world that
// stands out nothing turns black; nothing else changes. The world under the
// display is stripes of two colours, with pixels of the symbology's own
// colour set where the pass's rows of bits meet (the pane and its ring of one
// pixel start at column 79: words end at 142 and 206), on its edges, and
// just outside the ring (which must not count). The display is drawn twice
// over the same world: once with the first stripe colour dark, once as
// bright as the symbology; what differs between the two is the pass's work
// alone, whatever else the display draws.
// The readability pass's palette: the symbology's green, a dark blue that
// stands over 10:1 from it, the black its edges turn, and every other entry
// black, whatever palette an earlier test left (the display draws in some
// of them, and one as bright as the symbology would turn edges black over
// the dark world too); a test sets its light colour itself.
class HelmetReadabilityTest : public HelmetTest {
protected:
    static constexpr uint8_t kStrong = 20, kBlack = 5, kOwn = 240;
    void SetUp() override {
        HelmetTest::SetUp();
        std::memcpy(saved_, WorldPalette, sizeof saved_);
        std::memset(WorldPalette, 0, sizeof saved_);
        black_ = Graphics.FixedColours[kFixedBlack];
        Graphics.FixedColours[kFixedBlack] = kBlack;
        Set(kOwn, 0, 63, 0);
        Set(kStrong, 0, 0, 16);
    }
    void TearDown() override {
        std::memcpy(WorldPalette, saved_, sizeof saved_);
        Graphics.FixedColours[kFixedBlack] = black_;
        HelmetTest::TearDown();
    }
    static void Set(int i, uint8_t r, uint8_t g, uint8_t b) {
        WorldPalette[3 * i] = r;
        WorldPalette[3 * i + 1] = g;
        WorldPalette[3 * i + 2] = b;
    }
    uint8_t saved_[768] = {};
    int32_t black_ = 0;
};

TEST_F(HelmetReadabilityTest, ReadabilityBlackensTheWholeEdgeOfAPieceBesideWeakPixels) {
    constexpr uint8_t kStripe = 10;
    const auto set = Set;
    std::vector<uint8_t> before(pixels_.size());
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) before[static_cast<size_t>(y) * 320 + x] = (x / 3 + y) % 4 ? kStripe : kStrong;
    const std::pair<int32_t, int32_t> seeds[] = {{142, 50}, {143, 50}, {206, 30}, {207, 31}, {79, 5},
                                                 {241, 60}, {160, 0},  {160, 109}, {78, 70},  {242, 80}};
    for (auto [x, y] : seeds) before[static_cast<size_t>(y) * 320 + x] = kOwn;
    auto draw = [&](uint8_t stripe) {
        set(kStripe, stripe, stripe, stripe);
        pixels_ = before;
        RenderIHADSS();
        return pixels_;
    };
    const std::vector<uint8_t> dark = draw(4);     // over 10:1: stays
    const std::vector<uint8_t> bright = draw(63);  // 1.4:1: turns black beside the symbology

    const int32_t left = 79, right = 241, top = 0, bottom = 109;
    auto inside = [&](int32_t x, int32_t y) { return x >= left && x <= right && y >= top && y <= bottom; };
    auto at = [&](const std::vector<uint8_t>& p, int32_t x, int32_t y) { return p[static_cast<size_t>(y) * 320 + x]; };
    auto besideOwn = [&](int32_t x, int32_t y) {
        for (int32_t ny = y - 1; ny <= y + 1; ++ny)
            for (int32_t nx = x - 1; nx <= x + 1; ++nx)
                if ((nx != x || ny != y) && inside(nx, ny) && at(dark, nx, ny) == kOwn) return true;
        return false;
    };
    int blackened = 0, strongBlackened = 0;
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t was = at(dark, x, y), now = at(bright, x, y);
            EXPECT_NE(was, kBlack) << "a pixel standing out turned black at " << x << "," << y;
            // Every piece's edge over the stripes holds pixels of both: all
            // of it turns, the display's own dark pixels in it too.
            const bool turns = inside(x, y) && was != kOwn && besideOwn(x, y);
            if (turns) {
                ++blackened;
                strongBlackened += was == kStrong;
                EXPECT_EQ(now, kBlack) << "a pixel of a weak edge left beside the symbology at " << x << "," << y;
            } else {
                EXPECT_EQ(now, was) << (inside(x, y) ? "a pixel away from the symbology or standing out changed at "
                                                     : "a pixel outside the pane and its ring changed at ")
                                    << x << "," << y;
            }
        }
    EXPECT_GT(blackened, 100);
    EXPECT_GT(strongBlackened, 20);
    int seedsLeft = 0;
    for (auto [x, y] : seeds) seedsLeft += inside(x, y) && at(dark, x, y) == kOwn;
    EXPECT_GE(seedsLeft, 6);
}

// A status line of two words is drawn in one style: with one light pixel
// beside its first letter only (the rest of the world dark, standing out),
// the dark edge the readability pass gives it runs round both words, not
// round the first alone ("WRONG" edged and "TARGET" beside it not).
TEST_F(HelmetReadabilityTest, AStatusLineOfTwoWordsIsEdgedWhole) {
    constexpr uint8_t kDark = kStrong, kLight = 10;
    Set(kLight, 63, 63, 63);
    HeliWeaponControl w{};
    w.status = 10;
    slot_.weapons = &w;
    const std::string line = CockpitRender.inhibitTexts[10];
    ASSERT_NE(line.find(' '), std::string::npos) << "the status line is one word: " << line;
    const IHADSSText& t = c_.symbolTexts[8];
    ASSERT_TRUE(t.modeMask & c_.SymbologyMode);
    const CockpitXY centre = CockpitViewCentre();
    const void* font = CockpitRender.fonts[1];
    ASSERT_NE(font, nullptr);
    // The letters' columns: the first word's first and the last word's.
    int32_t x = centre.x + t.x, first = -1, lastWordFirst = -1, last = -1;
    bool blank = true;
    for (char ch : line) {
        const int32_t cw = FontCharWidth(font, static_cast<unsigned char>(ch));
        if (ch != ' ') {
            if (first < 0) first = x;
            if (blank) lastWordFirst = x;
            last = x + cw - 1;
        }
        blank = ch == ' ';
        x += cw;
    }
    const int32_t top = centre.y + t.y, bottom = top + FontHeight(font) - 1;
    std::vector<uint8_t> world(pixels_.size(), kDark);
    world[static_cast<size_t>(top + 2) * 320 + first - 1] = kLight;
    pixels_ = world;
    RenderIHADSS();
    slot_.weapons = nullptr;
    // Beside the last word's letters: every pixel that is not the
    // symbology's is black.
    int beside = 0, blackened = 0;
    for (int32_t y = top - 1; y <= bottom + 1; ++y)
        for (int32_t xx = lastWordFirst - 1; xx <= last + 1; ++xx) {
            const uint8_t p = pixels_[static_cast<size_t>(y) * 320 + xx];
            bool own = false;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                for (int32_t nx = xx - 1; nx <= xx + 1; ++nx)
                    own = own || pixels_[static_cast<size_t>(ny) * 320 + nx] == kOwn;
            if (p == kOwn || !own) continue;
            ++beside;
            blackened += p == kBlack;
        }
    EXPECT_GT(beside, 10) << "no last word of \"" << line << "\" drawn";
    EXPECT_EQ(blackened, beside) << "the last word of \"" << line << "\" is not edged as its first";
}

TEST_F(HelmetTest, FlightPathSymbolMovesFivePixelsADegreeUpToItsLimit) {
    const int32_t limit = CockpitRender.flightPathLimit;
    ASSERT_GT(limit, 0);
    struct Case {
        int degrees;
        int32_t offset;
    } cases[] = {{0, 0}, {4, 20}, {10, 50}, {11, limit}, {-10, -50}, {-30, -limit}};
    PlayerMovement m{};
    const CockpitXY centre = CockpitViewCentre();
    const int32_t originX = centre.x - 80, originY = centre.y;  // the symbols' origin
    for (const Case& k : cases) {
        m.sideslipAngle = static_cast<Angle>(k.degrees * 11930464);
        m.flightPathAngle = static_cast<Angle>(-k.degrees * 11930464);
        UpdateIHADSSSymbol(&c_, 12, &ObjectList[0], &m);
        EXPECT_NEAR(c_.symbols[12].x - originX, k.offset, 1) << k.degrees;
        EXPECT_NEAR(c_.symbols[12].y - originY, -k.offset, 1) << k.degrees;
    }
}

// Turning the head moves the aircraft-referenced symbols and leaves the
// heading tape where it is on the display.
TEST_F(HelmetTest, HeadTurnMovesTheAircraftSymbolsNotTheTape) {
    auto tape = [&] {
        const CockpitXY centre = CockpitViewCentre();
        std::vector<int32_t> row;
        for (int32_t y = centre.y - 70; y <= centre.y - 56; ++y)
            for (int32_t x = centre.x - 30; x <= centre.x + 30; ++x) row.push_back(At(x, y));
        return row;
    };
    c_.SymbologyMode = kSymbologyTrans;
    PlayerMovement m{};
    Cockpit_Update(&c_, &ObjectList[0], &m, nullptr);  // the symbols of the mode shown
    for (int view : {2, 3, 4}) {
        View.view = view;
        View.angleOffset = FixAngles{0, 0, 0};
        Render();
        const std::vector<uint8_t> ahead = pixels_;
        const std::vector<int32_t> tapeAhead = tape();
        View.angleOffset = FixAngles{static_cast<Angle>(-20 * 11930464), static_cast<Angle>(5 * 11930464), 0};
        Render();
        EXPECT_EQ(tape(), tapeAhead) << view;
        EXPECT_NE(pixels_, ahead) << view;
    }
    View.angleOffset = FixAngles{0, 0, 0};
    View.view = 1;
}

// The target range uses the target itself with the TADS and the place the
// radar last painted it with the fire-control radar.
// Every word the helmet tells the player by, drawn at both sizes as the
// helmet draws it: the boxed target's name (every unit of every demo
// mission), OBJECTIVE under it, OBJ LEFT n or OBJECTIVES MET, and every
// weapon status. Each must be found whole inside the helmet's pane, its ink
// exactly as the font draws the text alone and a clear pixel all round it
// (not cut at the pane's edge, not run into the heading tape's numbers).
class HelmetWordsTest : public HelmetTest {
protected:
    void SetUp() override {
        HelmetTest::SetUp();
        savedLeft_ = gFlowObjectivesLeft;
        gFlowObjectivesLeft = FlowObjectivesLeft{};
        std::memset(&gControlBlock.counters, 0, sizeof gControlBlock.counters);
        for (int i = 1; i < 8; ++i) ObjectList[i] = WorldObject{};
        target_ = &ObjectList[5];
        target_->kind = KIND_SGOB;
        target_->state = STATE_ACTIVE;
        target_->group = kGroup;
        detection_.currentTarget = target_;
        slot_.detection = &detection_;
        slot_.weapons = &weapons_;
        weapons_.stationCount = 1;
        weapons_.currentStation = 0;
        weapons_.stations[0].weaponType = 8;
        weapons_.stations[0].primaryAmmo = 2;
        Gmst.MasterArm = 1;
        c_.SymbologyMode = 4;   // TRANS: the tape, the ladder and the route readouts all up
        c_.ladders[1].value = 3;   // the tape's labels close to the name's row: 30 33 N
    }
    void TearDown() override {
        slot_.detection = nullptr;
        slot_.weapons = nullptr;
        for (int i = 1; i < 8; ++i) ObjectList[i] = WorldObject{};
        gFlowObjectivesLeft = savedLeft_;
        Gmst.MasterArm = 0;
        HelmetTest::TearDown();
    }
    // The mission needs `left` more kills of the target's group; 0: met.
    void Needs(int left) {
        gFlowObjectivesLeft.required = 1u << kGroup;
        gFlowObjectivesLeft.groups = left > 0 ? 1u << kGroup : 0;
        gFlowObjectivesLeft.shortfall[kGroup] = left;
    }
    // The helmet drawn into a window of the size; its pixels and the pane.
    std::vector<uint8_t> Draw(bool hi, Pane* pane) {
        std::vector<uint8_t> px(hi ? 640 * 480 : 320 * 240, 0);
        Window w{px.data(), hi ? 639 : 319, hi ? 479 : 239, nullptr, 0};
        Pane whole{&w, 0, 0, w.maxX, w.maxY};
        Graphics.window = &w;
        Graphics.pane = &whole;
        Window* saved = CockpitRender.ihadssPane->window;
        CockpitRender.ihadssPane->window = &w;
        RenderIHADSS();
        *pane = *CockpitRender.ihadssPane;
        CockpitRender.ihadssPane->window = saved;
        Graphics.window = &window_;
        Graphics.pane = &pane_;
        CockpitCurrentShapes();
        return px;
    }
    // Where the word, in the helmet's first style, stands whole in the pane of
    // the drawn helmet: its ink exactly as the font draws it alone, clear of
    // any other ink a pixel above and below and two at either side (more than
    // the font's letter spacing, so a word run into another is not whole).
    // The top-left corners of its box.
    static std::vector<std::pair<int32_t, int32_t>> WordAt(const std::vector<uint8_t>& px, bool hi, const Pane& pane,
                                                           const std::string& word) {
        std::vector<std::pair<int32_t, int32_t>> found;
        const void* font = CockpitRender.fonts[hi ? 3 : 1];
        if (!font) return found;
        constexpr int32_t kW = 700, kH = 40;
        std::vector<uint8_t> alone(kW * kH, 0);
        Window w{alone.data(), kW - 1, kH - 1, nullptr, 0};
        Pane p{&w, 0, 0, kW - 1, kH - 1};
        FontDrawString(&p, 4, 4, font, word.c_str(), Graphics.TextColourTables[kTextSymbology]);
        int32_t x0 = kW, y0 = kH, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (alone[y * kW + x]) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        if (x1 < 0) return found;
        const int32_t width = hi ? 640 : 320, height = hi ? 480 : 240;
        const int32_t bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        // The pixels to compare, the ink first (most places fail on it).
        struct Want {
            int32_t x, y;
            uint8_t value;
        };
        std::vector<Want> ink, clear;
        for (int32_t y = -1; y <= bh; ++y)
            for (int32_t x = -2; x <= bw + 1; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < bw && y < bh;
                const uint8_t v = inside ? alone[(y0 + y) * kW + x0 + x] : 0;
                (v ? ink : clear).push_back({x, y, v});
            }
        ink.insert(ink.end(), clear.begin(), clear.end());
        for (int32_t oy = pane.y0; oy + bh - 1 <= pane.y1; ++oy)
            for (int32_t ox = pane.x0; ox + bw - 1 <= pane.x1; ++ox) {
                bool same = true;
                for (size_t i = 0; same && i < ink.size(); ++i) {
                    const int32_t sx = ox + ink[i].x, sy = oy + ink[i].y;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    same = px[static_cast<size_t>(sy) * width + sx] == ink[i].value;
                }
                if (same) found.emplace_back(ox, oy);
            }
        return found;
    }
    // Whether the text reads whole: each of its words whole, and each word
    // after the one before it, on its row or on a row below (a text may go on
    // over the next rows, broken between its words).
    static bool ReadsWhole(const std::vector<uint8_t>& px, bool hi, const Pane& pane, const std::string& text) {
        std::vector<std::vector<std::pair<int32_t, int32_t>>> words;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t space = std::min(text.find(' ', at), text.size());
            if (space > at) words.push_back(WordAt(px, hi, pane, text.substr(at, space - at)));
            at = space + 1;
        }
        // The places each word can end a reading of the words up to it at.
        std::vector<std::pair<int32_t, int32_t>> reach = words.empty() ? decltype(reach){} : words[0];
        for (size_t i = 1; i < words.size(); ++i) {
            std::vector<std::pair<int32_t, int32_t>> next;
            for (const auto& b : words[i])
                for (const auto& a : reach)
                    if ((b.second == a.second && b.first > a.first) || b.second > a.second) {
                        next.push_back(b);
                        break;
                    }
            reach = next;
        }
        return !words.empty() && !reach.empty();
    }
    static constexpr int kGroup = 20;
    PlayerDetection detection_{};
    HeliWeaponControl weapons_{};
    WorldObject* target_ = nullptr;
    FlowObjectivesLeft savedLeft_{};
};

TEST_F(HelmetWordsTest, EveryWordReadsWholeInThePaneAtBothSizes) {
    std::vector<std::string> names;
    for (const MissionDesc& m : {mkworld::DemoMission(), mkworld::AmbushMission(), mkworld::NightMission()})
        for (const ObjectDesc& o : m.objects)
            if (o.chunk != "PLYA" && o.chunk != "PLYL" && !o.tail.name.empty() &&
                std::find(names.begin(), names.end(), o.tail.name) == names.end())
                names.push_back(o.tail.name);
    ASSERT_GT(names.size(), 10u);
    std::string upper;
    for (const bool hi : {false, true}) {
        SCOPED_TRACE(hi ? "640x480" : "320x240");
        Pane pane{};
        // Each name boxed, an objective with kills left and met.
        for (const std::string& name : names) {
            std::snprintf(target_->name, sizeof target_->name, "%s", name.c_str());
            upper = name;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            for (const int left : {2, 0}) {
                Needs(left);
                const std::vector<uint8_t> px = Draw(hi, &pane);
                EXPECT_TRUE(ReadsWhole(px, hi, pane, upper)) << upper;
                EXPECT_EQ(ReadsWhole(px, hi, pane, "OBJECTIVE"), left > 0) << upper;
                EXPECT_TRUE(ReadsWhole(px, hi, pane, left > 0 ? "OBJ LEFT 2" : "OBJECTIVES MET")) << upper;
            }
        }
        // The counts, with no target boxed.
        detection_.currentTarget = nullptr;
        for (const int left : {1, 3, 9, 12}) {
            Needs(left);
            const std::string text = "OBJ LEFT " + std::to_string(left);
            EXPECT_TRUE(ReadsWhole(Draw(hi, &pane), hi, pane, text)) << text;
        }
        detection_.currentTarget = target_;
        // The weapon's status, every one the table holds.
        ASSERT_GT(CockpitRender.inhibitTexts.count, 10);
        for (int32_t status = 0; status < CockpitRender.inhibitTexts.count; ++status) {
            const char* word = CockpitRender.inhibitTexts[status];
            if (!*word || std::strcmp(word, " ") == 0) continue;
            weapons_.status = static_cast<uint8_t>(status);
            EXPECT_TRUE(ReadsWhole(Draw(hi, &pane), hi, pane, word)) << word;
        }
    }
}

// The route readouts of the demo's cockpit, the waypoint (W03) and its
// distance (02.0 KM), read whole in the forward-flight symbologies, cruise
// and transition, where the autopilot flies the route, at both sizes; the
// hover and bob-up symbologies leave them out.
TEST_F(HelmetWordsTest, TheRouteReadoutsReadInCruiseAndTransitionAtBothSizes) {
    const uint8_t savedMode = c_.SymbologyMode;
    c_.symbolTexts[9].value = 3;
    c_.symbolTexts[10].value = 20;
    c_.symbolTexts[11].value = 95;
    struct Case {
        const char* name;
        uint8_t mode;
        bool route;
    } cases[] = {{"cruise", kSymbologyCruise, true},
                 {"transition", kSymbologyTrans, true},
                 {"hover", kSymbologyHover, false},
                 {"bob-up", kSymbologyBobup, false}};
    for (const bool hi : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hi ? " at 640x480" : " at 320x240"));
            c_.SymbologyMode = c.mode;
            Pane pane{};
            const std::vector<uint8_t> px = Draw(hi, &pane);
            EXPECT_EQ(ReadsWhole(px, hi, pane, "W03"), c.route) << "the waypoint";
            EXPECT_EQ(ReadsWhole(px, hi, pane, "KM"), c.route) << "the distance's unit";
        }
    c_.SymbologyMode = savedMode;
}

// A status text keeps every symbol two units clear of its letters (its dark
// edge and a unit beyond): a line or a box's corner ending on the edge read
// as a stroke of the letter beside it, the constraint box's corner after
// "LAUNCH" among them. The target's screen point is swept a unit at a time
// over the status texts under the middle (the weapon's name, the sight, the
// launch mode, the inhibit, the route readouts), taking the target
// designator and the Hellfire's constraint box with it, at both sizes; the
// texts' ink in a colour of its own. Every pixel within two units of a
// text's ink shows what it shows with the boxes away.
TEST_F(HelmetWordsTest, AStatusTextKeepsEverySymbolTwoUnitsClearAtBothSizes) {
    static CameraView view;
    view = CameraView{};
    view.matrix[0][0] = view.matrix[1][1] = view.matrix[2][2] = 4096;
    view.nearClip = 1;
    view.focalShift = 8;
    ScreenLayerHooks.cameraView = [](const void*, CameraView* out) {
        *out = view;
        return true;
    };
    target_->position = {0, 100000, 0};  // straight ahead: at the camera's centre
    weapons_ = HeliWeaponControl{};
    weapons_.status = 0;
    weapons_.launchMode = 0;
    weapons_.currentStation = 0;
    for (int32_t t = 1; t < CockpitRender.weaponNames.count && !weapons_.stations[0].weaponType; ++t)
        if (std::string(CockpitRender.weaponNames[t]).find("HELLFIRE") != std::string::npos)
            weapons_.stations[0].weaponType = static_cast<uint8_t>(t);
    ASSERT_NE(weapons_.stations[0].weaponType, 0) << "no Hellfire among the weapon names";
    c_.WeaponCueMode = 2;
    c_.SymbologyMode = kSymbologyTrans;
    c_.symbolTexts[9].value = 3;
    c_.symbolTexts[10].value = 20;
    constexpr uint8_t kTextInk = 77;
    uint8_t* const table = Graphics.TextColourTables[kTextSymbology];
    table[240] = kTextInk;
    const CockpitXY centre = CockpitViewCentre();
    for (const bool hi : {false, true}) {
        SCOPED_TRACE(hi ? "640x480" : "320x240");
        const int32_t s = hi ? 2 : 1, width = hi ? 640 : 320, height = hi ? 480 : 240;
        Pane pane{};
        // The target's screen point dx, dy units from the view centre.
        auto draw = [&](int32_t dx, int32_t dy) {
            view.centreX = (s * (centre.x + dx)) << 8;
            view.centreY = (s * (centre.y + dy)) << 8;
            for (int i : {0, 7, 12}) UpdateIHADSSSymbol(&c_, i, &ObjectList[0], nullptr);
            c_.symbols[12].x = centre.x - 50;   // the flight path symbol away from the texts
            c_.symbols[12].y = centre.y;
            return Draw(hi, &pane);
        };
        const std::vector<uint8_t> away = draw(0, -20);
        // The band: every pixel within two units of the status texts' ink
        // (1), and the ring two units beyond it (2), where the sweep must
        // bring the boxes for the test to read anything.
        std::vector<uint8_t> band(away.size(), 0);
        int ink = 0;
        for (int32_t y = s * (centre.y + 4); y <= s * (centre.y + 42); ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (away[static_cast<size_t>(y) * width + x] != kTextInk) continue;
                ++ink;
                for (int32_t by = std::max(0, y - 4 * s); by <= std::min(height - 1, y + 4 * s); ++by)
                    for (int32_t bx = std::max(0, x - 4 * s); bx <= std::min(width - 1, x + 4 * s); ++bx) {
                        uint8_t& b = band[static_cast<size_t>(by) * width + bx];
                        const bool inner = std::abs(by - y) <= 2 * s && std::abs(bx - x) <= 2 * s;
                        b = inner ? 1 : (b == 1 ? 1 : 2);
                    }
            }
        ASSERT_GT(ink, 100) << "no status text under the middle";
        std::vector<size_t> inner, ring;
        for (size_t i = 0; i < band.size(); ++i) {
            if (band[i] == 1) inner.push_back(i);
            if (band[i] == 2) ring.push_back(i);
        }
        int near = 0, failures = 0;
        for (int32_t dy = -2; dy <= 44 && failures < 5; ++dy)
            for (int32_t dx = -52; dx <= 12 && failures < 5; ++dx) {
                const std::vector<uint8_t> on = draw(dx, dy);
                for (size_t i : ring)
                    if ((on[i] == 240) != (away[i] == 240)) {
                        ++near;
                        break;
                    }
                for (size_t i : inner)
                    if ((on[i] == 240) != (away[i] == 240) || (on[i] == kTextInk) != (away[i] == kTextInk)) {
                        ++failures;
                        ADD_FAILURE() << "the target at " << dx << ", " << dy << " from the view centre: pixel " << i % width
                                      << ", " << i / width << " within two units of a text changed";
                        break;
                    }
            }
        EXPECT_GT(near, 50) << "the boxes never came near a text";
    }
    table[240] = 240;
    ScreenLayerHooks.cameraView = nullptr;
    c_.WeaponCueMode = 0;
}

// The time compression the world runs at shows as "2X", "4X" or "8X" over
// the status texts, in the cockpit view with the panel and in the TADS view,
// at both sizes, and nothing at 1X: the factor T and the autopilot change,
// whatever the mission file started with.
TEST_F(HelmetWordsTest, TheTimeCompressionShowsWhileTheWorldRunsFaster) {
    const int16_t savedLive = TimeCompression, savedLoaded = Gmst.timeCompression;
    // The mission file started at 4X: only the live factor counts.
    Gmst.timeCompression = 4;
    for (const bool hi : {false, true})
        for (const int view : {1, 5})
            for (const int16_t live : {int16_t{1}, int16_t{2}, int16_t{4}, int16_t{8}}) {
                SCOPED_TRACE(std::string(hi ? "640x480" : "320x240") + (view == 1 ? " cockpit" : " TADS") + " live " +
                             std::to_string(live));
                View.view = view;
                Gmst.displayFlag = view == 1;
                TimeCompression = live;
                Pane pane{};
                const std::vector<uint8_t> px = Draw(hi, &pane);
                // Over the cockpit mode's name, right of the middle.
                const CockpitXY centre = CockpitViewCentre();
                const int32_t k = hi ? 2 : 1, width = hi ? 640 : 320;
                const int32_t x = k * (centre.x + 50), y = k * (centre.y - 56);
                if (live == 1) {
                    int ink = 0;
                    for (int32_t yy = y - k; yy <= y + 7 * k; ++yy)
                        for (int32_t xx = x - k; xx <= x + 12 * k; ++xx)
                            ink += px[static_cast<size_t>(yy) * width + xx] == 240;
                    EXPECT_EQ(ink, 0) << "a factor shows at 1X";
                    continue;
                }
                const std::string text = std::to_string(live) + "X";
                const auto at = WordAt(px, hi, pane, text);
                ASSERT_EQ(at.size(), 1u) << text;
                EXPECT_NEAR(at[0].first, x, k) << text;
                EXPECT_NEAR(at[0].second, y, 2 * k) << text;
            }
    TimeCompression = savedLive;
    Gmst.timeCompression = savedLoaded;
    View.view = 1;
    Gmst.displayFlag = 1;
}

// Past 98 % the power reading stands in a box, drawn whole with the text:
// every pixel of its four sides, at both sizes, with the pitch ladder and
// the other symbols about it; none at 98 %.
TEST_F(HelmetWordsTest, TheOverPowerBoxIsWholeAtBothSizes) {
    IHADSSText& torque = c_.symbolTexts[3];
    const int32_t savedValue = torque.value;
    for (const bool hi : {false, true})
        for (const int32_t value : {98, 99, 100, 109, 120}) {
            SCOPED_TRACE(std::string(hi ? "640x480 " : "320x240 ") + std::to_string(value) + "%");
            torque.value = value;
            Pane pane{};
            const std::vector<uint8_t> px = Draw(hi, &pane);
            const int32_t k = hi ? 2 : 1, width = hi ? 640 : 320;
            const CockpitXY centre = CockpitViewCentre();
            const int32_t x0 = k * (centre.x + torque.x - 2), y0 = k * (centre.y + torque.y - 2);
            const int32_t x1 = k * (centre.x + torque.x + 21), y1 = k * (centre.y + torque.y + 6);
            int sides[4] = {0, 0, 0, 0};  // left, top, right, bottom: pixels drawn
            auto at = [&](int32_t x, int32_t y) { return px[static_cast<size_t>(y) * width + x] == 240; };
            for (int32_t y = y0; y <= y1; ++y) sides[0] += at(x0, y), sides[2] += at(x1, y);
            for (int32_t x = x0; x <= x1; ++x) sides[1] += at(x, y0), sides[3] += at(x, y1);
            const int tall = y1 - y0 + 1, wide = x1 - x0 + 1;
            if (value > 98) {
                EXPECT_EQ(sides[0], tall) << "left";
                EXPECT_EQ(sides[1], wide) << "top";
                EXPECT_EQ(sides[2], tall) << "right";
                EXPECT_EQ(sides[3], wide) << "bottom";
            } else {
                EXPECT_LT(sides[0] + sides[1] + sides[2] + sides[3], (tall + wide) / 2) << "a box at 98 %";
            }
            char text[8];
            std::snprintf(text, sizeof text, "%3d%%", value);
            // The reading itself, in its own font, inside the box.
            int ink = 0;
            for (int32_t y = y0 + 1; y < y1; ++y)
                for (int32_t x = x0 + 1; x < x1; ++x) ink += at(x, y);
            EXPECT_GT(ink, 10 * k) << text;
        }
    torque.value = savedValue;
}

TEST_F(HelmetTest, TargetRangeFollowsTheSensorInUse) {
    PlayerDetection d{};
    WorldObject target{};
    target.kind = KIND_SGOB;
    target.position = {30 * 12800, 0, 0};
    d.currentTarget = &target;
    slot_.detection = &d;
    ObjectList[0].position = {0, 0, 0};
    const RadarTarget saved = apTargetsKestrin[5];
    const int32_t savedCount = KSNCount;
    KSNCount = 6;
    apTargetsKestrin[5] = RadarTarget{};
    apTargetsKestrin[5].object = &target;
    apTargetsKestrin[5].position = {0, 12 * 12800, 0};
    target.radarListIndex = 5;
    struct Case {
        uint8_t sensor;
        int32_t range;
    } cases[] = {{0, 30}, {1, 12}};
    for (const Case& k : cases) {
        d.sensorMode = k.sensor;
        UpdateIHADSSText(&c_, 5, &ObjectList[0], nullptr);
        EXPECT_EQ(c_.symbolTexts[5].value, k.range) << int(k.sensor);
    }
    KSNCount = 5;  // the entry lies past the list's end: stale, not used
    UpdateIHADSSText(&c_, 5, &ObjectList[0], nullptr);
    EXPECT_EQ(c_.symbolTexts[5].value, 30);
    KSNCount = 6;
    apTargetsKestrin[5].object = nullptr;  // lost from the radar list: the target itself
    UpdateIHADSSText(&c_, 5, &ObjectList[0], nullptr);
    EXPECT_EQ(c_.symbolTexts[5].value, 30);
    d.currentTarget = nullptr;
    UpdateIHADSSText(&c_, 5, &ObjectList[0], nullptr);
    EXPECT_EQ(c_.symbolTexts[5].value, 0);
    apTargetsKestrin[5] = saved;
    KSNCount = savedCount;
    slot_.detection = nullptr;
}

// ---------------------------------------------------------------- the panel instruments

class InstrumentTest : public CockpitPanelTest {
protected:
    // The attitude indicator's horizon centre on the panel at zero pitch.
    int32_t CentreX() const { return c_.artHorizon[0] + c_.artHorizon[4]; }
    int32_t CentreY() const { return c_.artHorizon[1] + c_.artHorizon[5]; }
    void Fly(int32_t pitchDegrees, int32_t rollDegrees) {
        auto angle = [](int32_t d) { return static_cast<Angle>(static_cast<int64_t>(d) * kAnglePerDegree); };
        ObjectList[0].orientation = FixAngles{0, angle(pitchDegrees), angle(rollDegrees)};
        RenderCockpit();
    }
    PlayerCockpit& c_ = CockpitHelicopterPlayer;
};

struct Attitude {
    int32_t pitch, roll;
    int32_t dx, dy;  // a point off the horizon centre
    int32_t colour;
};

TEST_F(InstrumentTest, AttitudeIndicatorShowsSkyAboveAndGroundBelowTheHorizon) {
    const Attitude cases[] = {
        {0, 0, 0, -8, kHorizonSky},     {0, 0, 0, 8, kHorizonGround},
        {0, 0, -8, -1, kHorizonSky},    {0, 0, 8, 1, kHorizonGround},
        {0, 90, -8, -4, kHorizonSky},    {0, 90, 8, -4, kHorizonGround},  // rolled right: the horizon stands upright
        {0, 270, -8, -4, kHorizonGround}, {0, 270, 8, -4, kHorizonSky},
        {0, 359, 0, -8, kHorizonSky},   {0, 1, 0, 8, kHorizonGround},   // the side vectors wrap at 0 and 359
        {-179, 0, 0, 14, kHorizonSky},  {-20, 0, 0, 3, kHorizonGround},  // 181 read as -179: the horizon 17 pixels down
        {20, 0, 0, -1, kHorizonGround}, {340, 0, 0, 1, kHorizonSky},     // two pixels up, two down
    };
    for (const Attitude& a : cases) {
        Fly(a.pitch, a.roll);
        EXPECT_EQ(At(CentreX() + a.dx, CentreY() + a.dy), a.colour)
            << "pitch " << a.pitch << " roll " << a.roll << " at " << a.dx << "," << a.dy;
    }
}

TEST_F(InstrumentTest, HorizonTableGoesRoundFromTheRight) {
    Fly(0, 0);
    const int32_t r = c_.artHorizon[7];
    EXPECT_EQ(HorizonPoint(0).x, r);
    EXPECT_EQ(HorizonPoint(0).y, 0);
    EXPECT_EQ(HorizonPoint(90).x, 0);
    EXPECT_EQ(HorizonPoint(90).y, -r);
    EXPECT_EQ(HorizonPoint(-90).y, r);
}

TEST_F(InstrumentTest, AttitudeIndicatorStaysInsideItsCaseAndShowsTheBezel) {
    std::fill(pixels_.begin(), pixels_.end(), 77);
    Fly(0, 45);
    const int32_t* a = c_.artHorizon;
    // Nothing of the horizon leaks beyond the instrument.
    EXPECT_EQ(Count(a[0] - 3, a[1] - 3, a[0] + a[2] + 3, a[1] - 3, kHorizonSky), 0);
    EXPECT_EQ(Count(a[0] + a[2] + 3, a[1], a[0] + a[2] + 3, a[1] + a[3], kHorizonGround), 0);
    // The bezel's corners cover the horizon.
    EXPECT_NE(At(a[0], a[1]), kHorizonSky);
    EXPECT_NE(At(a[0] + a[2], a[1] + a[3]), kHorizonGround);
}

TEST_F(InstrumentTest, NightVisionDrawsTheHorizonInTheNightColours) {
    CockpitRender.pnvsOn = 1;
    Fly(0, 0);
    EXPECT_EQ(At(CentreX(), CentreY() - 8), kHorizonSkyNight);
    EXPECT_EQ(At(CentreX(), CentreY() + 8), kHorizonGroundNight);
}

TEST_F(InstrumentTest, AttitudeIndicatorAt640IsDoubled) {
    std::vector<uint8_t> big(640 * 480, 0);
    Window w{big.data(), 639, 479, nullptr, 0};
    Pane p{&w, 0, 0, 639, 479};
    Graphics.window = &w;
    Graphics.pane = &p;
    CockpitRender.cockpitPane->window = &w;
    Fly(-25, 0);
    const int32_t cx = 2 * CentreX(), cy = 2 * CentreY();
    // 25 degrees down: the horizon 5 pixels down at 640x480.
    EXPECT_EQ(big[static_cast<size_t>(cy + 4) * 640 + cx + 24], kHorizonSky);
    EXPECT_EQ(big[static_cast<size_t>(cy + 6) * 640 + cx + 24], kHorizonGround);
    CockpitRender.cockpitPane->window = &window_;
    Graphics.window = &window_;
    Graphics.pane = &pane_;
}

class RwrTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        c_.CockpitVariant = 0;
        c_.rwrScope = {20, 100};
        // The cockpit is global: a previous case's contacts point at emitters
        // that died with it.
        for (auto& contact : c_.rwrContacts) contact = {};
        c_.rwrCount = 0;
        for (int i = 0; i < 2; ++i) {
            emitters_[i].kind = KIND_SGOB;
            emitters_[i].kindSlot = &slots_[i].head;
            slots_[i].detection = &detection_[i];
            slots_[i].object = &emitters_[i];
        }
    }
    void Contact(int i, int32_t priority, int emitter = 0) {
        c_.rwrContacts[i] = {10 * i, 0, i, priority, 0, &emitters_[emitter]};
        if (i >= c_.rwrCount) c_.rwrCount = i + 1;
    }
    // Red pixels of the lock symbol at contact i's place.
    int Lock(int i) const {
        const int32_t x = c_.rwrScope.x + c_.rwrContacts[i].x, y = c_.rwrScope.y + c_.rwrContacts[i].y;
        return Count(x, y, x + 6, y + 6, 241);
    }
    WorldObject emitters_[2]{};
    StationarySlot slots_[2]{};
    GroundDetection detection_[2]{};
};

TEST_F(RwrTest, TheSevenHighestPrioritiesShowEqualOnesInListOrder) {
    const int32_t priorities[9] = {5, 1, 9, 5, 5, 0, 7, 5, 5};
    for (int i = 0; i < 9; ++i) Contact(i, priorities[i]);
    RenderCockpit();
    const int drawn[9] = {1, 0, 1, 1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c_.rwrContacts[i].drawn, drawn[i]) << i;
}

TEST_F(RwrTest, ContactsBelowPriorityZeroAreNotShown) {
    Contact(0, -1);
    Contact(1, -5);
    RenderCockpit();
    EXPECT_EQ(c_.rwrContacts[0].drawn, 0);
    EXPECT_EQ(c_.rwrContacts[1].drawn, 0);
}

TEST_F(RwrTest, LockedEmittersShowTheLockAndLaunchingOnesBlink) {
    Contact(0, 3, 0);
    Contact(6, 3, 1);
    detection_[0].state = 2;
    detection_[0].target = &ObjectList[0];
    detection_[1].state = 3;
    for (uint32_t frame : {1u, 2u}) {
        RendPub_SetFrameNumber(frame);
        std::fill(pixels_.begin(), pixels_.end(), 0);
        RenderCockpit();
        EXPECT_GT(Lock(0), 0) << frame;
        EXPECT_EQ(Lock(6) > 0, frame == 1) << frame;
    }
    detection_[0].state = 1;  // searching: nothing shown
    std::fill(pixels_.begin(), pixels_.end(), 0);
    RenderCockpit();
    EXPECT_EQ(Lock(0), 0);
    RendPub_SetFrameNumber(0);
}

TEST_F(InstrumentTest, UpFrontPatternScrollsOffThenTheEnginePageShows) {
    RendPub_SetFrameNumber(0);
    Cockpit_Load(&CockpitHelicopterPlayer, LegoKeyOf("PCPT"), 0, "PLYR");
    ASSERT_EQ(c_.upfrontState, kUpFrontStartUp);
    int32_t scroll = 0;
    for (uint32_t frame = 0; frame <= 4; ++frame) {
        RendPub_SetFrameNumber(frame);
        UpdateUpFront(&c_);
        EXPECT_STREQ(c_.upfrontTexts[0], "****");
        if (frame >= 2) scroll += 16;
        EXPECT_EQ(c_.upfrontScroll, scroll) << frame;
        EXPECT_EQ(c_.upfrontState, kUpFrontStartUp);
    }
    RendPub_SetFrameNumber(5);
    UpdateUpFront(&c_);
    EXPECT_EQ(c_.upfrontState, kUpFrontEngine);
    UpFrontNextPage(&c_);
    EXPECT_EQ(c_.upfrontState, kUpFrontTarget);
    UpdateUpFront(&c_);
    EXPECT_EQ(c_.upfrontScroll, 10);
    UpFrontNextPage(&c_);
    EXPECT_EQ(c_.upfrontState, kUpFrontStartUp);
    UpFrontNextPage(&c_);
    EXPECT_EQ(c_.upfrontState, kUpFrontTarget);
    UpFrontEnginePage(&c_);
    EXPECT_EQ(c_.upfrontState, kUpFrontEngine);
    RendPub_SetFrameNumber(0);
}

TEST_F(InstrumentTest, UpFrontTargetPageNamesTheTargetCutTo25Characters) {
    PlayerDetection detection{};
    WorldObject target{};
    std::snprintf(target.name, sizeof target.name, "%s", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    target.side = 2;
    target.kind = KIND_SGOB;
    slot_.detection = &detection;
    const CockpitXY line = c_.upfront[0];
    auto ink = [&] { return Count(line.x, line.y, 319, line.y + 7, Graphics.TextColourTables[kTextSlots][240]); };
    c_.upfrontState = kUpFrontTarget;
    uint8_t saved[256];
    std::memcpy(saved, Graphics.TextColourTables[kTextSlots], sizeof saved);
    for (int i = 0; i < 256; ++i) Graphics.TextColourTables[kTextSlots][i] = 242;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    RenderCockpit();
    const int none = ink();
    EXPECT_GT(none, 0);  // "NO TARGET"
    detection.currentTarget = &target;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    RenderCockpit();
    const int cut = ink();
    EXPECT_GT(cut, none);
    std::snprintf(target.name, sizeof target.name, "%s", "ABCDEFGHIJKLMNOPQRSTUVWXY");
    std::fill(pixels_.begin(), pixels_.end(), 0);
    RenderCockpit();
    EXPECT_EQ(ink(), cut);  // the 26th character on is never drawn
    slot_.detection = nullptr;
    std::memcpy(Graphics.TextColourTables[kTextSlots], saved, sizeof saved);
}

// ---------------------------------------------------------------- night vision

uint8_t g_dac[768];
void DacGet(int32_t i, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = g_dac[3 * i];
    *g = g_dac[3 * i + 1];
    *b = g_dac[3 * i + 2];
}
void DacSet(int32_t i, uint8_t r, uint8_t g, uint8_t b) {
    g_dac[3 * i] = r;
    g_dac[3 * i + 1] = g;
    g_dac[3 * i + 2] = b;
}

class NightVisionTest : public CockpitPanelTest {
protected:
    void SetUp() override {
        CockpitPanelTest::SetUp();
        saved_ = DisplayDriver;
        DisplayDriver = DisplayDriverOps{};
        DisplayDriver.GetColour = DacGet;
        DisplayDriver.SetColour = DacSet;
        for (int i = 0; i < 768; ++i) WorldPalette[i] = static_cast<uint8_t>((i * 7) % 60);
        std::memcpy(g_dac, WorldPalette, sizeof g_dac);
        Graphics.gamma = 0;
        RendPub_SetSkyImage(1);
        RendPub_SetSkyHaze(1);
        RendPub_SetSkyColor(230);
        Settings.DrawSky = 1;
    }
    void TearDown() override {
        PNVS_Reset();
        NightVisionOn = 0;
        DisplayDriver = saved_;
        Settings.DrawSky = 0;
        CockpitPanelTest::TearDown();
    }
    const uint8_t* Dac(int i) const { return g_dac + 3 * i; }
    const uint8_t* World(int i) const { return WorldPalette + 3 * i; }
    DisplayDriverOps saved_{};
};

TEST_F(NightVisionTest, OnShowsTheNightPaletteAndKeepsThePanelInDaylightColours) {
    PNVS_Set(1);
    EXPECT_EQ(NightVisionOn, 1);
    EXPECT_EQ(CockpitRender.pnvsOn, 1);
    EXPECT_EQ(std::memcmp(g_dac, NightVisionPalette(), 3 * 224), 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Dac(224 + i)[0], World(192 + i)[0]) << i;
        EXPECT_EQ(Dac(224 + i)[1], World(192 + i)[1]) << i;
        EXPECT_EQ(Dac(224 + i)[2], World(192 + i)[2] + 2) << i;
    }
    PNVS_Set(0);
    // The raise stops at the DAC's 63: a bright blue panel colour stays
    // bright blue rather than wrapping to almost none.
    struct Case {
        uint8_t blue, shown;
    } cases[] = {{0, 2}, {60, 62}, {61, 63}, {62, 63}, {63, 63}};
    for (int i = 0; i < 5; ++i) WorldPalette[3 * (192 + i) + 2] = cases[i].blue;
    PNVS_Set(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Dac(224 + i)[2], cases[i].shown) << int(cases[i].blue);
    EXPECT_EQ(std::memcmp(Dac(240), World(240), 48), 0);
    EXPECT_EQ(RendPub_GetSkyImage(), 0);
    EXPECT_EQ(RendPub_GetSkyHaze(), 0);
    EXPECT_EQ(RendPub_GetSkyColor(), 191);
    // The panel draws through the remap: its colours land on 224..239.
    const int body = 195;
    RenderCockpit();
    EXPECT_EQ(Count(0, 165, 319, 239, body), 0);
    const int night = Count(0, 165, 319, 239, body + 32);

    PNVS_Set(0);
    EXPECT_EQ(NightVisionOn, 0);
    uint8_t day[768];
    std::memcpy(day, WorldPalette, sizeof day);
    PaletteGamma(day, Graphics.gamma);
    // All the world's colours; the symbology slot shows the symbology colour.
    EXPECT_EQ(std::memcmp(g_dac, day, 3 * 240), 0);
    EXPECT_EQ(std::memcmp(g_dac + 3 * 241, day + 3 * 241, 3 * 15), 0);
    RenderCockpit();
    EXPECT_GT(night, 100);
    EXPECT_EQ(Count(0, 165, 319, 239, body), night);
    EXPECT_EQ(RendPub_GetSkyImage(), 1);
    EXPECT_EQ(RendPub_GetSkyHaze(), 1);
    EXPECT_EQ(RendPub_GetSkyColor(), 230);
}

TEST_F(NightVisionTest, OnAgainWhileOnSavesTheSkyAfresh) {
    PNVS_Set(1);
    PNVS_Set(1);
    EXPECT_EQ(NightVisionOn, 1);
    EXPECT_EQ(RendPub_GetSkyColor(), 191);
    PNVS_Set(0);
    EXPECT_EQ(RendPub_GetSkyColor(), 230);  // not the night sky the second switch-on found
}

TEST_F(NightVisionTest, OnlyTheCockpitViewsSwitchUnlessForced) {
    View.view = 8;
    PNVS_Set(1);
    EXPECT_EQ(NightVisionOn, 0);
    EXPECT_EQ(std::memcmp(g_dac, WorldPalette, 768), 0);
    PNVS_Set(2);
    EXPECT_EQ(NightVisionOn, 1);
}

TEST_F(NightVisionTest, LeavingTheCockpitSwitchesOffAndComingBackOn) {
    PNVS_Set(1);
    PNVS_FollowView(3);  // a head view: still the cockpit
    EXPECT_EQ(NightVisionOn, 1);
    PNVS_FollowView(8);
    EXPECT_EQ(NightVisionOn, 0);
    View.view = 8;
    PNVS_FollowView(1);
    EXPECT_EQ(NightVisionOn, 1);
    View.view = 1;
    // View 17 is a cockpit view, but not one of the panel's: off, and it
    // stays off on the way back into 1.
    PNVS_FollowView(17);
    EXPECT_EQ(NightVisionOn, 0);
    View.view = 17;
    PNVS_FollowView(1);
    EXPECT_EQ(NightVisionOn, 0);
}

TEST_F(NightVisionTest, LeavingTheCockpitWithNightVisionOffLeavesTheSkyAlone) {
    PNVS_FollowView(8);
    EXPECT_EQ(RendPub_GetSkyImage(), 1);
    EXPECT_EQ(RendPub_GetSkyColor(), 230);
    View.view = 8;
    PNVS_FollowView(1);
    EXPECT_EQ(NightVisionOn, 0);
}

TEST_F(NightVisionTest, MfdTablesTakeTheFirstShadeNoBrighterThanTheColour) {
    for (int j = 0; j < 10; ++j) g_dac[3 * (246 + j) + 1] = static_cast<uint8_t>(60 - 6 * j);  // 60 .. 6
    auto grey = [](int i, uint8_t v) { g_dac[3 * i] = g_dac[3 * i + 1] = g_dac[3 * i + 2] = v; };
    grey(1, 63);  // brighter than every shade
    grey(2, 40);  // 42 > 40 >= 36: shade 4
    grey(3, 2);   // darker than every shade
    g_dac[3 * 4] = 30, g_dac[3 * 4 + 1] = 0, g_dac[3 * 4 + 2] = 0;  // average 10: shade 9 is 6
    MFD_BuildColourLUT();
    for (uint8_t* table : {CockpitRender.gclut[1], CockpitRender.gclut[2]}) {
        EXPECT_EQ(table[1], 246);
        EXPECT_EQ(table[2], 250);
        EXPECT_EQ(table[3], 255);
        EXPECT_EQ(table[4], 255);
    }
}

TEST_F(NightVisionTest, TheNightPaletteIsTheMissionsFile) {
    // The demo's forest palette: green, dark entries never black.
    const uint8_t* p = NightVisionPalette();
    for (int i = 0; i < 224; ++i) {
        EXPECT_GT(p[3 * i + 1], 0) << i;
        EXPECT_GE(p[3 * i + 1], p[3 * i]) << i;
    }
    // A campaign mission flies over the forest, the early ones and the quick
    // missions over the desert; the two desert spellings are one file.
    const int32_t savedId = gControlBlock.missionId;
    gControlBlock.missionId = 0x3005;
    ASSERT_EQ(std::rename("palette/for_pnvs.pal", "palette/forest.pal"), 0);
    EXPECT_EXIT({ fatal_capture::Capture(); LoadNightVisionPalette(); }, ::testing::ExitedWithCode(1), "for_pnvs");
    std::snprintf(MissionFileBase, sizeof MissionFileBase, "QM01");
    LoadNightVisionPalette();  // DES_pnvs.pal
    EXPECT_GT(NightVisionPalette()[3 * 10], NightVisionPalette()[3 * 10 + 2]);  // the desert's warmer green
    MissionFileBase[0] = '\0';
    gControlBlock.missionId = savedId;
}

}  // namespace
