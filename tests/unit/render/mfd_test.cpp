// The MFD pages drawn from the demo cockpit into a 320x240 screen window:
// the status pages, the threat symbols' dotted rings, the ASE contact list,
// the TSD's scaling, route, boxes and contacts, the FCR page and the TADS
// sight.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "god/camera.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/video.h"
#include "graphics/screen.h"
#include "graphics/window.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/lego.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "render/rndrcpit.h"
#include "render/rndrmfd.h"
#include "render/rndrtads.h"
#include "render/rndrtsd.h"
#include "tests/support/demotree.h"
#include "tests/support/mfdfixture.h"

namespace {

// Line i of the SYS list starts at y = start + (i + 1) x spacing: the start
// is row 9, or higher where the list would otherwise not end a blank row
// above the fuel line (row 67) in the five-row font.
int32_t SysRow(const PlayerCockpit& c, int i) {
    const int32_t shown = c.CockpitVariant == 0 ? 8 : 9;
    return std::min(9, 67 - 2 - 4 - shown * c.sys[10]) + (i + 1) * c.sys[10];
}

TEST_F(MfdTest, SysPageListsTheRadarOnlyInTheSecondVariant) {
    Show(kMfdSys, 1);
    for (int i = 0; i < 9; ++i) EXPECT_GT(Ink(0, SysRow(c_, i), 71, SysRow(c_, i) + 3), 0) << "system " << i;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    Show(kMfdSys, 0);
    for (int i = 0; i < 8; ++i) EXPECT_GT(Ink(0, SysRow(c_, i), 71, SysRow(c_, i) + 3), 0) << "system " << i;
    EXPECT_EQ(Ink(0, SysRow(c_, 8), 71, SysRow(c_, 8) + 3), 0);
    // The second MFD is not drawn in the first variant.
    EXPECT_EQ(At(c_.mfds[1].x + 4, c_.mfds[1].y + 2), 0);
}

// Each line of the SYS list stands in rows of its own, a blank row between
// it and the next and between the last and the fuel line, in either variant.
TEST_F(MfdTest, SysPageLinesKeepABlankRowBetweenThem) {
    for (int32_t variant : {0, 1}) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(kMfdSys, variant);
        std::vector<int32_t> inked;
        for (int32_t y = 9; y < 72; ++y)
            if (Ink(2, y, 70, y) > 0) inked.push_back(y);
        // Runs of inked rows: the list's lines, then the fuel line.
        std::vector<std::pair<int32_t, int32_t>> runs;
        for (int32_t y : inked)
            if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
            else runs.push_back({y, y});
        EXPECT_EQ(runs.size(), variant == 0 ? 9u : 10u) << "variant " << variant;
        for (const auto& r : runs) EXPECT_LE(r.second - r.first, 4) << "variant " << variant << " rows " << r.first;
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().first, 67) << "variant " << variant;
    }
}

TEST_F(MfdTest, SysPageShowsAStateChangeOnItsSystemsLineOnly) {
    Show(kMfdSys);
    const std::vector<int32_t> before = Area(0, 0, 71, 71);
    c_.sysStates[2] = 2;
    Show(kMfdSys);
    for (int32_t y = 0; y < 72; ++y) {
        const bool own = y >= SysRow(c_, 2) && y < SysRow(c_, 3);
        bool same = true;
        for (int32_t x = 0; x < 72; ++x) same = same && Mfd(x, y) == before[static_cast<size_t>(y) * 72 + x];
        EXPECT_EQ(same, !own || y >= SysRow(c_, 2) + 5) << "row " << y;
    }
}

struct StateCase {
    int system;
    int32_t damage, maximum;
    uint8_t state;
};

TEST_F(MfdTest, SystemStatesGradeDamageAgainstEachSystemsThreshold) {
    const StateCase cases[] = {
        {0, 0, 100, 0},  {0, 24, 100, 0}, {0, 25, 100, 1},  {0, 100, 100, 1},  // the first never fails
        {1, 49, 100, 0}, {1, 50, 100, 1}, {1, 98, 100, 1},  {1, 99, 100, 2},
        {3, 25, 100, 1}, {8, 9, 100, 0},  {8, 10, 100, 1},  {5, 5, 0, 0},  // no maximum: not graded
    };
    for (const StateCase& k : cases) {
        for (PlayerSystem& s : damage_.systems) s = PlayerSystem{0, 100, 0, 0, 0, 0};
        damage_.systems[k.system].damage = k.damage;
        damage_.systems[k.system].maximum = k.maximum;
        UpdateSystemStates(&c_, &ObjectList[0]);
        EXPECT_EQ(c_.sysStates[k.system], k.state) << "system " << k.system << " damage " << k.damage;
    }
}

// Systems damaged to each state, as the cockpit's update grades them: the SYS
// page's line for the system ends in the state's word, compared glyph for
// glyph with the word drawn alone in the page's font.
TEST_F(MfdTest, SysPageReadsEachDamagedSystemsState) {
    struct Case {
        int system;
        int32_t damage;
        const char* word;
    } const cases[] = {
        {1, 0, "OK"},   {1, 50, "MARG"}, {1, 99, "INOP"}, {0, 100, "MARG"},  // the rotor never reads INOP
        {3, 25, "MARG"}, {5, 100, "INOP"}, {8, 10, "MARG"}, {8, 9, "OK"},
    };
    const int32_t rows = MFDTextRows();
    // The ink of MFD 0's rows y.. as columns, the last `width` inked ones.
    auto lastColumns = [&](int32_t y, size_t width) {
        std::vector<std::string> columns;
        for (int32_t x = 0; x < 72; ++x) {
            std::string column;
            for (int32_t r = 0; r < rows; ++r) column += Mfd(x, y + r) ? '#' : '.';
            columns.push_back(column);
        }
        while (!columns.empty() && columns.back().find('#') == std::string::npos) columns.pop_back();
        if (columns.size() > width) columns.erase(columns.begin(), columns.end() - static_cast<std::ptrdiff_t>(width));
        return columns;
    };
    auto inkedWidth = [&](int32_t y) {
        size_t first = 72;
        const std::vector<std::string> all = lastColumns(y, 72);
        for (size_t x = 0; x < all.size() && first == 72; ++x)
            if (all[x].find('#') != std::string::npos) first = x;
        return all.size() - first;
    };
    for (const Case& c : cases) {
        for (PlayerSystem& sys : damage_.systems) sys = PlayerSystem{0, 100, 0, 0, 0, 0};
        damage_.systems[c.system].damage = c.damage;
        UpdateSystemStates(&c_, &ObjectList[0]);
        const int32_t row = SysRow(c_, c.system);
        // The word alone, at the line's row.
        std::fill(pixels_.begin(), pixels_.end(), 0);
        SetMFDPane(c_.mfds[0].x, c_.mfds[0].y, c_.mfds[0].width, c_.mfds[0].height);
        MFDText(2, row, c.word, MFDPlainTable());
        const size_t width = inkedWidth(row);
        const std::vector<std::string> word = lastColumns(row, width);
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(kMfdSys);
        EXPECT_EQ(lastColumns(row, width), word) << "system " << c.system << " damage " << c.damage << ": " << c.word;
        EXPECT_EQ(lastColumns(row, width + 1).front(), std::string(static_cast<size_t>(rows), '.'))
            << "system " << c.system << ": a space before " << c.word;
    }
}

TEST_F(MfdTest, APageAboveSixLeavesTheMfdBlack) {
    std::fill(pixels_.begin(), pixels_.end(), 77);
    Show(7);
    EXPECT_EQ(Ink(0, 0, 71, 71), 0);
    Show(kMfdEngine);
    EXPECT_GT(Ink(0, 0, 71, 71), 0);
}

TEST_F(MfdTest, EveryPageDrawsItsTitle) {
    for (uint8_t page = 0; page <= kMfdEngine; ++page) {
        if (page == kMfdEngine) continue;  // the engine page has no title
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(page);
        EXPECT_GT(Ink(c_.mfds[0].titleX, c_.mfds[0].titleY, c_.mfds[0].titleX + 10, c_.mfds[0].titleY + 4), 0)
            << "page " << int{page};
    }
}

TEST_F(MfdTest, TitledPagesShowTheirOwnTitleAtTheTitlePlace) {
    // The title alone, written at the cockpit's title place of MFD 0: the
    // pixels each page must show there.
    struct Titled {
        uint8_t page;
        const char* title;
    };
    const Titled pages[] = {{kMfdSys, "SYS"}, {kMfdWeapons, "WPN"}, {kMfdAse, "ASE"}};
    const CockpitMfd& m = c_.mfds[0];
    // The title's box: the tiny font's five rows and a border.
    const int32_t x0 = m.titleX - 1, y0 = m.titleY - 1, x1 = m.titleX + 20, y1 = m.titleY + 5;
    auto alone = [&](const char* title) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        SetMFDPane(m.x, m.y, m.width, m.height);
        MFDText(m.titleX, m.titleY, title, MFDPlainTable());
        return Area(x0, y0, x1, y1);
    };
    for (const Titled& k : pages) {
        const std::vector<int32_t> own = alone(k.title);
        ASSERT_GT(Ink(x0, y0, x1, y1), 4) << k.title;
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(k.page);
        EXPECT_EQ(Area(x0, y0, x1, y1), own) << "page " << int{k.page} << " shows " << k.title;
        for (const Titled& other : pages) {
            if (other.page != k.page) {
                EXPECT_NE(alone(other.title), own) << other.title << " against " << k.title;
            }
        }
    }
}

// The fuel line gives the mass in pounds: 400 kg aboard reads 882 LBS, on
// every page that carries the line, and neither the kilograms nor another
// figure draws the same pixels.
TEST_F(MfdTest, TheFuelLineReadsPounds) {
    const CockpitMfd& m = c_.mfds[0];
    constexpr int32_t kFuelRow = 67;
    const int32_t x0 = 8, y0 = kFuelRow - 1, x1 = 70, y1 = kFuelRow + 5;
    auto alone = [&](const char* line) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        SetMFDPane(m.x, m.y, m.width, m.height);
        MFDText(9, kFuelRow, line, MFDPlainTable());
        return Area(x0, y0, x1, y1);
    };
    const std::vector<int32_t> pounds = alone("FUEL: 0882 LBS");
    ASSERT_GT(Ink(x0, y0, x1, y1), 20);
    EXPECT_NE(alone("FUEL: 0400 LBS"), pounds);
    EXPECT_NE(alone("FUEL: 0883 LBS"), pounds);
    movement_.fuel = 400 << 16;
    for (uint8_t page : {kMfdSys, kMfdEngine}) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(page);
        EXPECT_EQ(Area(x0, y0, x1, y1), pounds) << "page " << int{page};
    }
}

TEST_F(MfdTest, EngineBarsRiseWithTheirValues) {
    const CockpitXY base = c_.engineBars[0];
    movement_.engineTorque[0] = 0;
    Show(kMfdEngine);
    const int low = Ink(base.x - 1, base.y - 40, base.x + 1, base.y - 1);
    movement_.engineTorque[0] = 90;  // 30 pixels at the demo's divisor 3
    Show(kMfdEngine);
    EXPECT_EQ(Mfd(base.x, base.y - 30), 250);
    EXPECT_NE(Mfd(base.x, base.y - 32), 250);
    EXPECT_GT(Ink(base.x - 1, base.y - 40, base.x + 1, base.y - 1), low + 60);
}

// A value past the scale (an overheating engine) pegs its bar at row 15,
// under the bars' names, where a value just inside it ends.
TEST_F(MfdTest, EngineBarsStopUnderTheirNames) {
    const CockpitXY base = c_.engineBars[5];
    const int32_t peg = (base.y - 15) * c_.engineBarDivisor;
    for (const int32_t temp : {peg, peg + 30, 5000}) {
        movement_.engineTemp[0] = temp;
        Show(kMfdEngine);
        EXPECT_EQ(Mfd(base.x, 15), 250) << temp;
        for (int32_t y = 0; y < 15; ++y)
            for (int32_t x = base.x - 1; x <= base.x + 1; ++x) EXPECT_NE(Mfd(x, y), 250) << temp << " at " << x << ", " << y;
    }
}

// A Hellfire unit shows "L" at (x - 1, y - 2) and "R" at (x - 1, y + 3) in
// green on black; on the selected station they are drawn inverse within a
// block of the inverse colour over x - 1..x + 2, y - 2..y + 7, except on a
// side whose pylons are gone. Seen at the L's stroke (x - 1, y) and at the
// block's point (x + 2, y) beside it.
TEST_F(MfdTest, SelectedStationIsHighlightedExceptOnItsDamagedSide) {
    weapons_.stationCount = 2;
    weapons_.stations[1] = WeaponStation{6, 1, 1, {}};
    const CockpitXY a = c_.missileUnits[0], b = c_.missileUnits[4];
    constexpr int32_t kGreen = 240, kInverseGreen = 9;
    Graphics.TextColourTables[kTextInverse][kGreen] = kInverseGreen;
    const std::vector<int32_t> plain = {kGreen, 0}, highlighted = {kInverseGreen, kInverseInk};
    auto look = [&](CockpitXY p) { return std::vector<int32_t>{Mfd(p.x - 1, p.y), Mfd(p.x + 2, p.y)}; };
    const struct {
        const char* what;
        int32_t station, system;   // the system destroyed, or -1
        bool a, b;                 // highlighted
    } cases[] = {
        {"another station selected", 0, -1, false, false},
        {"selected", 1, -1, true, true},
        {"selected, primary pylons (side A) gone", 1, 6, false, true},
        {"selected, the other pylons (side B) gone", 1, 5, true, false},
    };
    for (const auto& k : cases) {
        for (PlayerSystem& s : damage_.systems) s.damage = 0;
        if (k.system >= 0) damage_.systems[k.system].damage = 100;
        weapons_.currentStation = k.station;
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(kMfdWeapons);
        EXPECT_EQ(look(a), k.a ? highlighted : plain) << k.what;
        EXPECT_EQ(look(b), k.b ? highlighted : plain) << k.what;
    }
    Graphics.TextColourTables[kTextInverse][kGreen] = kInverseInk;
}

TEST_F(MfdTest, GunFlagShowsTheFlashForOneFrame) {
    weapons_.stationCount = 1;
    weapons_.stations[0] = WeaponStation{0, 600, 600, {}};
    const int32_t* l = c_.weapons;
    Show(kMfdWeapons);
    const std::vector<int32_t> quiet = Area(l[7] - 3, l[8] + 7, l[7] + 3, l[8] + 13);
    GunFiredIndicator = 1;
    Show(kMfdWeapons);
    EXPECT_NE(Area(l[7] - 3, l[8] + 7, l[7] + 3, l[8] + 13), quiet);
    EXPECT_EQ(GunFiredIndicator, 0);
    Show(kMfdWeapons);
    EXPECT_EQ(Area(l[7] - 3, l[8] + 7, l[7] + 3, l[8] + 13), quiet);
}

TEST_F(MfdTest, DottedCircleKeepsToItsRadiusWithGaps) {
    SetMFDPane(c_.mfds[0].x, c_.mfds[0].y, 72, 72);
    DottedCircle(36, 36, 12, 99);
    int dots = 0;
    for (int32_t y = 0; y < 72; ++y)
        for (int32_t x = 0; x < 72; ++x) {
            if (Mfd(x, y) != 99) continue;
            ++dots;
            const int32_t d2 = (x - 36) * (x - 36) + (y - 36) * (y - 36);
            EXPECT_GE(d2, 11 * 11) << x << "," << y;
            EXPECT_LE(d2, 13 * 13) << x << "," << y;
        }
    EXPECT_EQ(Mfd(36, 48), 99);
    EXPECT_EQ(Mfd(36, 24), 99);
    // A full ring of radius 12 has about 68 pixels; a third of the steps are left out.
    EXPECT_GT(dots, 30);
    EXPECT_LT(dots, 64);
}

TEST_F(MfdTest, AseContactsTakeEnemiesAndMissilesUntilTheFirstEmptyEntry) {
    WorldObject* tank = &ObjectList[1];
    WorldObject* friendly = &ObjectList[2];
    WorldObject* missile = &ObjectList[3];
    tank->kind = KIND_MGOB;
    tank->side = 2;
    friendly->kind = KIND_MGOB;
    friendly->side = 0;
    missile->kind = KIND_MISSILE;
    missile->side = 0;
    c_.aseRange = 0;  // 50 units a pixel
    const Angle right = 90u * 11930464u;
    detection_.rwr[0] = RwrEmitter{3, 1, 256 * 500, 0, {}, tank, 0};
    detection_.rwr[1] = RwrEmitter{2, 1, 256 * 500, 0, {}, friendly, 0};
    detection_.rwr[2] = RwrEmitter{5, 1, 256 * 500, right, {}, missile, 0};
    detection_.rwr[3] = RwrEmitter{-1, 1, 256 * 500, 0, {}, tank, 0};
    detection_.rwr[4] = RwrEmitter{};
    detection_.rwr[5] = RwrEmitter{4, 1, 256 * 500, 0, {}, tank, 0};
    BuildASEContacts(&c_, &ObjectList[0]);
    ASSERT_EQ(c_.rwrCount, 2);
    EXPECT_EQ(c_.rwrContacts[0].object, tank);
    EXPECT_EQ(c_.rwrContacts[0].number, 3);
    EXPECT_EQ(c_.rwrContacts[0].x, 36);  // straight ahead: above the centre
    EXPECT_EQ(c_.rwrContacts[0].y, 16);
    EXPECT_EQ(c_.rwrContacts[1].object, missile);
    EXPECT_EQ(c_.rwrContacts[1].priority, 0xFFFFF);
    EXPECT_EQ(c_.rwrContacts[1].x, 55);  // to the right
    EXPECT_EQ(c_.rwrContacts[1].y, 36);
}

struct TsdCase {
    int32_t range;
    int32_t headingDegrees;
    int32_t dx, dy;  // world offset from the player
    int32_t x, y;
};

TEST_F(MfdTest, WorldToTsdScalesByTheRange) {
    const TsdCase cases[] = {
        {0, 0, 0, 128 * 1000, 36, 41},      // ahead, 1000 / 50 pixels up
        {1, 0, 0, 128 * 1000, 36, 51},      // 1000 / 100
        {2, 0, 128 * 2000, 0, 45, 61},      // to the right: (2000 - 100) / 200
        {3, 0, -128 * 5000, 0, 26, 61},     // to the left: 5000 / 500
        {4, 0, 0, 128 * 20000, 36, 41},     // 20000 / 1000
        {0, 90, 128 * 1000, 0, 36, 41},     // heading east: east is ahead
        {0, 0, 0, -128 * 250, 36, 65},      // behind, below the own-ship point (toward zero)
    };
    for (const TsdCase& k : cases) {
        c_.tsdRange = k.range;
        ObjectList[0].orientation = FixAngles{static_cast<Angle>(static_cast<uint32_t>(k.headingDegrees) * 11930464u), 0, 0};
        const FixVector p{ObjectList[0].position.x + k.dx, ObjectList[0].position.y + k.dy, 0};
        int32_t distance = -1;
        Angle bearing = 0;
        const Point at = WorldToTSD(p, &distance, &bearing, 1);
        EXPECT_EQ(at.x, k.x) << "range " << k.range << " offset " << k.dx << "," << k.dy;
        EXPECT_EQ(at.y, k.y) << "range " << k.range << " offset " << k.dx << "," << k.dy;
        // And back, to within a pixel's width.
        const FixVector back = TSDToWorld(at.x, at.y);
        const int32_t pixel = c_.tsdRanges[k.range] * 128;
        EXPECT_NEAR(back.x, p.x, pixel);
        EXPECT_NEAR(back.y, p.y, pixel);
    }
}

TEST_F(MfdTest, RouteTakesTheValidPointsAndResetsAPassedCurrentWaypoint) {
    UpdateTSDWaypoints(&c_);
    EXPECT_EQ(c_.tsd.lastWaypoint, -1);
    for (int i = 0; i < 16; ++i) movement_.waypoints[i] = FixVector{100000 + 1000 * i, 120000, 0};
    UpdateTSDWaypoints(&c_);
    EXPECT_EQ(c_.tsd.lastWaypoint, 15);
    for (int i = 3; i < 16; ++i) movement_.waypoints[i] = FixVector{-1, -1, -1};
    PlayerNav.current = 5;
    UpdateTSDWaypoints(&c_);
    EXPECT_EQ(c_.tsd.lastWaypoint, 2);
    EXPECT_EQ(c_.currentWaypoint, 0);
    EXPECT_EQ(PlayerNav.current, 0);
    EXPECT_EQ(movement_.destination.x, movement_.waypoints[0].x);
}

TEST_F(MfdTest, WaypointBoxTimeStopsAt99Minutes59) {
    c_.tsdFilter = 0;
    c_.tsd.lastWaypoint = -1;
    auto box = [&](int32_t seconds) {
        c_.symbolTexts[11].value = seconds;
        Show(kMfdTsd);
        return Area(0, 66, 31, 71);
    };
    const std::vector<int32_t> capped = box(5999);
    EXPECT_EQ(box(6000), capped);
    EXPECT_EQ(box(90000), capped);
    EXPECT_NE(box(5940), capped);
}

TEST_F(MfdTest, ContactsAreDotsAtTheLongRangesAndFollowTheAirFilter) {
    c_.tsdFilter = 2;
    c_.tsd.contactCount = 1;
    c_.tsd.contacts[0] = TsdContact{20, 30, 0, 2, 0, 0, 1, &ObjectList[1]};
    c_.tsdRange = 2;
    Show(kMfdTsd);
    EXPECT_NE(Mfd(19, 29), 0);  // the class-0 box about the point
    c_.tsdRange = 3;
    Show(kMfdTsd);
    EXPECT_EQ(Mfd(19, 29), 0);  // a dot from the point down and right
    EXPECT_NE(Mfd(20, 30), 0);
    EXPECT_NE(Mfd(21, 31), 0);
    detection_.radarMode = 1;  // the air scan shows only air contacts ahead
    Show(kMfdTsd);
    EXPECT_EQ(Ink(18, 28, 22, 32), 0);
    c_.tsd.contacts[0].visibility = 2;
    Show(kMfdTsd);
    EXPECT_NE(Mfd(20, 30), 0);
}

// The TSD's map stays under its titles and behind its data boxes: contacts
// (a box-shaped symbol and a threat with its number) placed on the titles'
// rows, on the range name, and on the target and waypoint boxes leave those
// rows and boxes as they are with no contact at all, while a contact just
// under the titles still shows.
TEST_F(MfdTest, TsdTitlesAndDataBoxesStandOverTheMap) {
    WorldObject& site = ObjectList[1];
    site.kind = KIND_SGOB;
    c_.tsdFilter = 1;
    c_.tsdRange = 0;
    c_.symbolTexts[5].value = 5;  // "00.5" in the target box
    const int32_t ty = c_.mfds[0].titleY, mapTop = ty + 5 + MFDTextRows() + 1;
    auto draw = [&](int32_t n, const TsdContact* contacts) {
        c_.tsd.contactCount = n;
        for (int32_t i = 0; i < n; ++i) c_.tsd.contacts[i] = contacts[i];
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(kMfdTsd);
        return std::vector<std::vector<int32_t>>{Area(0, 0, 71, mapTop - 1), Area(0, 57, 31, 71), Area(41, 57, 71, 71)};
    };
    const std::vector<std::vector<int32_t>> bare = draw(0, nullptr);
    struct Case {
        const char* what;
        int32_t x, y;
        uint8_t symbolClass;
    } cases[] = {
        {"a box on the sensor's title", 30, ty + 2, 2},     {"a threat on the sensor's title", 28, ty + 1, 8},
        {"a box on the range name", 66, ty + 1, 2},         {"a threat on the filter's name", 62, ty + 6, 8},
        {"a threat over the target box", 56, 56, 8},        {"a box on the target box's range", 54, 63, 2},
        {"a threat over the waypoint box", 16, 56, 8},      {"a box on the waypoint box", 8, 64, 2},
    };
    for (const Case& k : cases) {
        const TsdContact contact{k.x, k.y, k.symbolClass, 2, 0, 0, 1, &site};
        EXPECT_EQ(draw(1, &contact), bare) << k.what;
    }
    // Under the titles, clear of the boxes, a contact shows.
    const TsdContact below{30, mapTop + 3, 2, 2, 0, 0, 1, &site};
    draw(1, &below);
    EXPECT_GT(Ink(26, mapTop, 34, mapTop + 7), 0);
}

// Beside "TSD" the title names the sensor in use: FCR with the radar
// selected, TADS with the sight; the words compared as drawn alone.
TEST_F(MfdTest, TsdTitleNamesTheSelectedSensor) {
    const int32_t tx = c_.mfds[0].titleX, ty = c_.mfds[0].titleY, rows = MFDTextRows();
    c_.tsdFilter = 1;
    c_.tsdRange = 0;
    c_.tsd.contactCount = 0;
    // The sensor word's place, from just after "TSD" to short of the range name.
    const int32_t x0 = tx + 18, x1 = 60;
    auto alone = [&](const char* word) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        SetMFDPane(c_.mfds[0].x, c_.mfds[0].y, c_.mfds[0].width, c_.mfds[0].height);
        MFDText(tx + 20, ty, word, MFDPlainTable());
        std::vector<int32_t> ink;
        for (int32_t v : Area(x0, ty, x1, ty + rows - 1)) ink.push_back(v != 0);
        return ink;
    };
    struct Case {
        uint8_t sensorMode;
        const char* word;
    } const cases[] = {{1, "FCR"}, {0, "TADS"}};
    for (const Case& k : cases) {
        detection_.sensorMode = k.sensorMode;
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(kMfdTsd);
        std::vector<int32_t> shown;
        for (int32_t v : Area(x0, ty, x1, ty + rows - 1)) shown.push_back(v != 0);
        EXPECT_EQ(shown, alone(k.word)) << "sensor mode " << int{k.sensorMode} << ": " << k.word;
    }
    EXPECT_NE(alone("FCR"), alone("TADS"));
}

// The heading tape keeps a blank unit off the page's title beside it, on
// the TADS page and on the FCR page: none of it stands in the title's
// columns (it ran on under the title), and right of the title's last letter
// two columns stay blank, the letters' own spacing and a unit (the FCR's
// tape touched its "RAD"), before anything in the title's rows but the
// black and the page's ground at its left edge (the sight's empty picture).
TEST_F(MfdTest, HeadingTapeKeepsAUnitOffThePageTitle) {
    const int32_t tx = c_.mfds[0].titleX, ty = c_.mfds[0].titleY;
    for (uint8_t page : {kMfdTads, kMfdFcr}) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        Show(page);
        // The title's letters: the text colour's columns from the title place on.
        int32_t last = -1;
        for (int32_t x = tx; x < 36; ++x) {
            bool letter = false;
            for (int32_t y = ty; y < ty + 5; ++y) letter = letter || Mfd(x, y) == 240;
            if (letter) last = x;
            else if (last >= 0 && x > last + 2) break;
        }
        ASSERT_GT(last, tx) << "page " << int{page} << ": no title";
        int32_t next = -1;
        for (int32_t x = last + 1; x < 72 && next < 0; ++x)
            for (int32_t y = ty - 1; y <= ty + 5; ++y)
                if (Mfd(x, y) != 0 && Mfd(x, y) != Mfd(0, y)) next = x;
        ASSERT_GT(next, 0) << "page " << int{page} << ": no tape";
        // Nor does it run on under the title, down to the tape's last row.
        int under = 0;
        for (int32_t y = ty - 1; y <= ty + 8; ++y)
            for (int32_t x = tx - 1; x <= last + 1; ++x) {
                const int32_t p = Mfd(x, y);
                under += p != 0 && p != 240 && p != Mfd(0, y);
            }
        EXPECT_EQ(under, 0) << "page " << int{page} << ": pixels of the tape under the title";
        EXPECT_GE(next, last + 3) << "page " << int{page} << ": the tape starts at " << next << ", the title ends at "
                                  << last;
    }
}

TEST_F(MfdTest, FrontLineIsDottedBetweenItsPoints) {
    c_.tsdFilter = 0;
    c_.tsd.lastWaypoint = -1;
    c_.tsd.frontLine[0] = CockpitXY{12, 30};
    c_.tsd.frontLine[1] = CockpitXY{60, 30};
    c_.tsd.frontLine[2] = CockpitXY{-1, -1};
    Show(kMfdTsd);
    const int32_t dot = 251 + 3;
    // A mark's centre column has only its top pixel; one every fourth step.
    std::vector<int32_t> centres;
    for (int32_t x = 0; x < 72; ++x)
        if (Mfd(x, 29) == dot && Mfd(x, 30) != dot && Mfd(x, 31) != dot) centres.push_back(x);
    ASSERT_EQ(centres.size(), 13u);
    for (size_t i = 0; i < centres.size(); ++i) EXPECT_EQ(centres[i], 12 + 4 * static_cast<int32_t>(i));
    EXPECT_EQ(Mfd(11, 30), dot);
    EXPECT_EQ(Mfd(13, 31), dot);
}

TEST_F(MfdTest, RadarInoperativeShowsOnlyItsMessage) {
    c_.sysStates[7] = 2;
    Show(kMfdFcr);
    EXPECT_GT(Ink(16, 34, 50, 38), 0);
    EXPECT_EQ(Ink(0, 40, 71, 71), 0);
}

TEST_F(MfdTest, FcrContactsSitBelowTheirTsdPlaceAndPlanViewHalvesThem) {
    c_.tsd.contactCount = 1;
    c_.tsd.contacts[0] = TsdContact{20, 40, 0, 2, 0, 2, 1, &ObjectList[1]};
    Show(kMfdFcr);
    EXPECT_NE(Mfd(20, 45), 0);
    detection_.radarMode = 1;
    Show(kMfdFcr);
    // 36 - (36 - 20) / 2, 33 - (61 - 40) / 2
    EXPECT_NE(Mfd(28, 23), 0);
}

TEST_F(MfdTest, RoundDivRoundsToNearest) {
    const int32_t cases[][3] = {{5, 2, 3}, {4, 2, 2}, {2, 3, 1}, {1, 3, 0}, {-5, 2, -2}, {7, 0, 0}};
    for (const auto& k : cases) EXPECT_EQ(RoundDiv(k[0], k[1]), k[2]) << k[0] << " / " << k[1];
}

TEST_F(MfdTest, SightMovesTowardsTheTargetWithTheZoom) {
    WorldObject& target = ObjectList[1];
    target.kind = KIND_MGOB;
    target.position = FixVector{100000, 110000, 0};
    UpdateTADSSight(&c_, &ObjectList[0]);
    EXPECT_EQ(c_.sight.position.y, 100000);  // no target: the sight is the helicopter's
    EXPECT_EQ(c_.sight.laserBox, 0);
    detection_.currentTarget = &target;
    TadsZoomLevel = 0;
    UpdateTADSSight(&c_, &ObjectList[0]);
    EXPECT_EQ(c_.sight.position.y, 100000);
    TadsZoomLevel = 4;
    UpdateTADSSight(&c_, &ObjectList[0]);
    EXPECT_NEAR(c_.sight.position.y, 100000 + 10000 * 3 / 4, 10);
    EXPECT_EQ(c_.sight.target.y, 110000);
    EXPECT_EQ(c_.sight.laserBox, 0);  // a radius of 0 has no box
}

TEST_F(MfdTest, TadsPageDrawsItsSymbolsOverThePicture) {
    Show(kMfdTads);
    EXPECT_NE(Mfd(c_.tads[1], c_.tads[2] - 1), 0);  // the cross
    EXPECT_GT(Ink(c_.tads[6], c_.tads[7], c_.tads[6] + 10, c_.tads[7] + 4), 0);  // the zoom name
    EXPECT_GT(Ink(c_.tads[9], c_.tads[10], c_.tads[9] + 12, c_.tads[10] + 4), 0);  // FLIR
    EXPECT_GT(Ink(0, 2, 71, 9), 0);  // the heading tape
}

}  // namespace
