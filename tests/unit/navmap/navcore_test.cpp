#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "god/cntrl.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/palette.h"
#include "graphics/shapewrite.h"
#include "navmap/navcore.h"
#include "navmap/navicons.h"
#include "navmap/samradii.h"
#include "navmap/scrollbar.h"
#include "navmap/waypoint.h"
#include "objects/objects.h"
#include "platform/iffpc.h"
#include "tests/support/canvas.h"

namespace {

constexpr int32_t kWorld = 0x600000;

void Scales(int32_t picture) {
    NavMap_ZoomFactorsReset();
    navmap = NavMapState{};
    navmap.farClipMargin = 20000;
    navmap.lMapSizeX = navmap.lMapSizeY = kWorld;
    NavMapScales& s = NavMap_Scales;
    s = NavMapScales{};
    s.pictureW = s.pictureH = picture;
    s.worldW = s.worldH = kWorld;
    s.viewW = s.viewH = kNavViewSize;
    NavMap_ScalesSet(&s, -1);
}

// ---------------------------------------------------------------- scales and conversions

TEST(NavMapScales, WorldToViewAtEveryZoomOfTheLargePicture) {
    Scales(kNavPictureLarge);
    EXPECT_FLOAT_EQ(NavMap_Scales.R, 6144.0f);
    EXPECT_EQ(NavMap_Scales.k16s[0], 19456);
    struct Row {
        int32_t level, zoom;
        int32_t viewOfCentre;      // world 3145728 east and north
        int32_t viewOfPoint;       // world x 1000000, y 5000000
        int32_t viewOfPointY;
    };
    // view x = trunc(x / 6144 x 0.296875 x Z), view y = trunc(k (1024 - y / 6144)).
    const Row rows[] = {
        {0, 1, 152, 48, 62},     {1, 2, 304, 96, 124},      {2, 4, 608, 193, 249},     {3, 8, 1216, 386, 499},
        {4, 16, 2432, 773, 998}, {5, 32, 4864, 1546, 1996}, {6, 64, 9728, 3092, 3993},
        {7, 128, 19456, 6184, 7987}, {8, 256, 38912, 12369, 15975}, {9, 512, 77824, 24739, 31950},
    };
    for (const Row& r : rows) {
        NavMap_ScalesSet(&NavMap_Scales, r.level);
        SCOPED_TRACE(r.level);
        EXPECT_EQ(NavMap_Scales.zoom, r.zoom);
        EXPECT_EQ(NavMap_Scales.k16, 19456 * r.zoom);
        EXPECT_EQ(NavMap_Scales.zoomedSize, 1024 * r.zoom);
        EXPECT_EQ(NavMap_WorldToViewX(kWorld / 2), r.viewOfCentre);
        EXPECT_EQ(NavMap_WorldToViewY(kWorld / 2), r.viewOfCentre);
        EXPECT_EQ(NavMap_WorldToViewX(1000000), r.viewOfPoint);
        EXPECT_EQ(NavMap_WorldToViewY(5000000), r.viewOfPointY);
        // The view always shows 304 view pixels of picture.
        EXPECT_NEAR(double(NavMap_Scales.visibleX) / 65536.0 * NavMap_Scales.k, 304.0, 0.01);
    }
}

TEST(NavMapScales, TheSmallPictureHasACoarserScaleAndSixLevels) {
    Scales(kNavPictureSmall);
    EXPECT_FLOAT_EQ(NavMap_Scales.R, 24576.0f);
    EXPECT_EQ(NavMap_Scales.k16s[0], 77824);
    EXPECT_EQ(NavMap_WorldToViewX(kWorld / 2), 152);
    NavMap_ScalesSet(&NavMap_Scales, 5);
    EXPECT_EQ(NavMap_WorldToViewX(kWorld / 2), 152 * 32);
}

TEST(NavMapScales, ZoomStepsStayWithinTheTable) {
    Scales(kNavPictureLarge);
    EXPECT_EQ(NavMap_ZoomStep(&NavMap_Scales, -1), 0);
    EXPECT_EQ(NavMap_Scales.level, 0);
    EXPECT_EQ(NavMap_ZoomStep(&NavMap_Scales, 9), 1);
    EXPECT_EQ(NavMap_Scales.level, 9);
    EXPECT_EQ(NavMap_ZoomStep(&NavMap_Scales, 1), 0);
    EXPECT_EQ(NavMap_Scales.level, 9);
}

TEST(NavMapScroll, CentringClampsTheViewToThePicture) {
    Scales(kNavPictureLarge);
    // Zoom factor 1 shows the whole picture: the scroll stays at the corner.
    NavMap_ScrollToCentre(kWorld / 2, kWorld / 2);
    EXPECT_EQ(navmap.scrollX, 0);
    EXPECT_EQ(navmap.scrollY, 0);
    NavMap_ScalesSet(&NavMap_Scales, 3);   // Z = 8: 2432 view pixels across
    NavMap_ScrollToCentre(kWorld / 2, kWorld / 2);
    EXPECT_NEAR(navmap.scrollX, 1216 - 152, 3);
    EXPECT_NEAR(navmap.scrollY, 1216 - 152, 3);
    // Beyond an edge the view ends at that edge.
    NavMap_ScrollToCentre(kWorld - 1, 0);
    EXPECT_NEAR(navmap.scrollX, 2432 - 304, 3);
    EXPECT_EQ(navmap.scrollY, 0);
}

TEST(NavMapScroll, TheMapBarsSteerTheCentre) {
    Scales(kNavPictureLarge);
    NavMap_ScalesSet(&NavMap_Scales, 2);   // Z = 4: thumbs of 76
    Thumb_MapCreate();
    EXPECT_EQ(navmap.MapVThumb.thumbLength, 76);
    Control_SB_positionSet(&navmap.MapHThumb, 1.0f);
    Control_SB_positionSet(&navmap.MapVThumb, 0.0f);
    EXPECT_EQ(NavMap_ScrollFromThumbs(), 1);
    EXPECT_EQ(navmap.centerx, kWorld - 1);
    EXPECT_EQ(navmap.centery, 0);
    EXPECT_NEAR(navmap.scrollX, 1216 - 304, 3);
    EXPECT_EQ(navmap.scrollY, 0);
}

// ---------------------------------------------------------------- FARPs and the front line

std::vector<uint8_t> Chunk(const char* id, const std::vector<int32_t>& longs, size_t skipEach = 0, size_t head = 0) {
    std::vector<uint8_t> d;
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    d.insert(d.end(), head, 0);
    size_t i = 0;
    if (skipEach) put(longs[i++]);
    while (i < longs.size()) {
        d.insert(d.end(), skipEach, 0);
        for (int k = 0; k < (skipEach ? 4 : 1) && i < longs.size(); ++k) put(longs[i++]);
    }
    std::vector<uint8_t> c(id, id + 4);
    const uint32_t size = uint32_t(d.size() + 8);
    for (int s = 3; s >= 0; --s) c.push_back(uint8_t(size >> (8 * s)));
    c.insert(c.end(), d.begin(), d.end());
    while (c.size() % 4) c.push_back(0);
    const char end[] = {'E', 'N', 'D', ' ', 0, 0, 0, 8};
    c.insert(c.end(), end, end + 8);
    return c;
}

TEST(NavMapFarps, FifteenRectanglesLoadAndTheEndMarkStays) {
    std::vector<int32_t> longs = {20};
    for (int i = 0; i < 20; ++i) longs.insert(longs.end(), {i, i + 1, i + 2, i + 3});
    std::vector<uint8_t> bytes = Chunk("FARP", longs, 18);
    IffForm form = iffFormFromMemory(bytes.data(), uint32_t(bytes.size()), "t");
    IffChunk c = iffOpenForm(form);
    NavMap_FARPSLoad(&c);
    EXPECT_EQ(NavMap_FARPS[14].x0, 14);
    EXPECT_EQ(NavMap_FARPS[14].y1, 17);
    EXPECT_EQ(NavMap_FARPS[15].x0, -1);
    // A chunk that holds fewer records than it counts loads what is there.
    std::vector<uint8_t> shortChunk = Chunk("AIRS", {9, 1, 2, 3, 4}, 18);
    form = iffFormFromMemory(shortChunk.data(), uint32_t(shortChunk.size()), "t");
    c = iffOpenForm(form);
    NavMap_FARPSLoad(&c);
    EXPECT_EQ(NavMap_FARPS[0].x0, 1);
    EXPECT_EQ(NavMap_FARPS[1].x0, -1);
}

TEST(NavMapFrontLine, SixtyFourPointsWithoutAnEndDrawSixtyThreeSegments) {
    Scales(kNavPictureLarge);
    std::vector<int32_t> points;
    for (int i = 0; i < 64; ++i) points.insert(points.end(), {i * 6144 * 4, kWorld - 6144 * 10});
    std::vector<uint8_t> bytes = Chunk("LINE", points, 0, 12);
    IffForm form = iffFormFromMemory(bytes.data(), uint32_t(bytes.size()), "t");
    IffChunk c = iffOpenForm(form);
    NavMap_LinesLoad(&c);
    uint8_t pal[768] = {};
    pal[7 * 3] = pal[7 * 3 + 1] = pal[7 * 3 + 2] = 31;   // the line's grey
    findpal = pal;
    Canvas canvas(304, 304, 0);
    NavMap_LinesDraw(&canvas.pane);
    findpal = nullptr;
    // Row trunc(0.296875 x 10) = 2 from x 0 to the last point's x trunc(63 x 4 x 0.296875) = 74.
    EXPECT_EQ(canvas.At(0, 2), 7);
    EXPECT_EQ(canvas.At(74, 2), 7);
    EXPECT_EQ(canvas.At(75, 2), 0);
    EXPECT_TRUE(canvas.GuardsIntact());
}

// ---------------------------------------------------------------- waypoints

void Route(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    for (WayPoint& w : WayPnts) w = WayPoint{};
    int i = 0;
    for (auto [x, y] : points) {
        WayPoint& w = WayPnts[i++];
        w.used = 1;
        w.worldX = x;
        w.worldY = y;
        std::snprintf(w.name, sizeof w.name, "WP%d", i);
    }
    WayPoint_WorldPosition2MapPixel(WayPnts, NUM_WAYPOINTS, &NavMap_Scales);
    WayPoint_MapPixel2IconPosition(WayPnts, NUM_WAYPOINTS, &NavMap_Scales);
}

TEST(NavMapWaypoints, ADraggedWaypointLandsAtTheWorldPointUnderIt) {
    Scales(kNavPictureLarge);
    NavMap_ScalesSet(&NavMap_Scales, 3);   // k = 2.375
    NavMap_ScrollToCentre(kWorld / 2, kWorld / 2);
    // The centre, map pixel 512, less half the 128 map pixels the view
    // spans: the view starts at map pixel 448, view pixel 448 x 2.375 = 1064.
    EXPECT_EQ(navmap.scrollX, 1064);
    EXPECT_EQ(navmap.scrollY, 1064);
    Route({{3000000, 3000000}, {3200000, 3100000}});
    // 3200000 / 6144 = 520.83 map pixels, x 2.375 = 1236.98; north
    // 3100000 / 6144 = 504.56 map pixels is row 1024 - 504.56 = 519.44, x
    // 2.375 = 1233.68.
    EXPECT_EQ(WayPnts[1].viewX, 1236);
    EXPECT_EQ(WayPnts[1].viewY, 1233);
    // Dropped at view (1164, 1114): map pixel 1164 / 2.375 = 490.105, world
    // 490.105 x 6144 = 3011206.7; row 1114 / 2.375 = 469.053 is 554.947 map
    // pixels north, world 3409596.6.
    WayPoint_DragTo(1, 1164, 1114);
    EXPECT_EQ(WayPnts[1].viewX, 1164);
    EXPECT_EQ(WayPnts[1].viewY, 1114);
    EXPECT_EQ(WayPnts[1].worldX, 3011206);
    EXPECT_EQ(WayPnts[1].worldY, 3409596);
}

TEST(NavMapWaypoints, DraggingStopsAtTheViewAndTheFarClipMargin) {
    Scales(kNavPictureLarge);
    NavMap_ScalesSet(&NavMap_Scales, 1);   // Z = 2: the view shows half the picture
    NavMap_ScrollToCentre(0, 0);           // the north-west corner
    Route({{3000000, 3000000}, {200000, 6000000}});
    WayPoint_DragTo(1, -500, -500);
    EXPECT_EQ(WayPnts[1].viewX, navmap.dragLower);
    EXPECT_EQ(WayPnts[1].viewY, navmap.dragLower);
    // What reaches the mission lies the margin inside the edges.
    WayPoint_SaveToMission();
    EXPECT_EQ(gControlBlock.waypoints.point[1].x, 20000);
    EXPECT_EQ(gControlBlock.waypoints.point[1].y, kWorld - 20000);
    EXPECT_EQ(gControlBlock.waypoints.point[2].kind, -1);
    // A waypoint the mission fixed does not move.
    WayPnts[1].type = 2;
    const int32_t x = WayPnts[1].viewX;
    WayPoint_DragTo(1, x + 40, 100);
    EXPECT_EQ(WayPnts[1].viewX, x);
}

TEST(NavMapWaypoints, InsertAndDeleteKeepTheRouteWithinItsLimits) {
    Scales(kNavPictureLarge);
    Route({{100000, 100000}});
    EXPECT_EQ(WayPoint_Delete(0), 0);   // the last one stays
    EXPECT_EQ(WayPoint_Insert(0, -1, 0), 1);
    EXPECT_EQ(WayPoint_Count(), 2);
    EXPECT_STREQ(WayPnts[1].name, "User WP");
    EXPECT_EQ(WayPnts[1].viewX, WayPnts[0].viewX);   // on its predecessor until dragged
    while (WayPoint_Count() < 15) ASSERT_EQ(WayPoint_Insert(0, 10, 10), 1);
    EXPECT_EQ(WayPoint_Insert(3, 10, 10), 0);
    WayPnts[4].type = 1;
    EXPECT_EQ(WayPoint_Delete(4), 0);
    EXPECT_EQ(WayPoint_Delete(5), 1);
    EXPECT_EQ(WayPoint_Count(), 14);
    EXPECT_EQ(WayPnts[14].used, 0);
}

TEST(NavMapWaypoints, LegsAreDrawnWithTheirNumbersForTheHitMap) {
    Scales(kNavPictureLarge);
    Route({{6144 * 100, kWorld - 6144 * 100}, {6144 * 500, kWorld - 6144 * 100}, {6144 * 500, kWorld - 6144 * 600}});
    std::vector<uint8_t> line(304 * 304);
    NavMap_WindowInit(&navmap.NMlinewin, line.data(), 303, 303);
    WayPoint_Draw(&navmap.NMlinewin.pane, WayPnts, NUM_WAYPOINTS, -1);
    // Leg 0 runs along row 29 from x 29 to 148, leg 1 down column 148.
    EXPECT_EQ(WayPoint_LegAtPoint(kNavViewLeft + 80, kNavViewTop + 29), 0);
    EXPECT_EQ(WayPoint_LegAtPoint(kNavViewLeft + 148, kNavViewTop + 120), 1);
    EXPECT_EQ(WayPoint_LegAtPoint(kNavViewLeft + 200, kNavViewTop + 200), -1);
    EXPECT_EQ(WayPoint_LegAtPoint(10, 10), -1);
    navmap.NMlinewin = NavMapLayer{};
}

TEST(NavMapWaypoints, TheControlBlockRouteComesBackUntilItsEnd) {
    for (int i = 0; i < kMissionWaypointCount; ++i) gControlBlock.waypoints.point[i] = MissionWaypoint{-1, 0, 0, 0, {}, 0};
    gControlBlock.waypoints.point[0] = MissionWaypoint{1, 50000, 60000, 7, "PAD", 3};
    gControlBlock.waypoints.point[1] = MissionWaypoint{0, 70000, 80000, 0, "TGT", 0};
    WayPoint_LoadFromMission();
    EXPECT_EQ(WayPoint_Count(), 2);
    EXPECT_EQ(WayPnts[0].type, 1);
    EXPECT_EQ(WayPnts[0].z, 7);
    EXPECT_EQ(WayPnts[0].value, 3);
    EXPECT_STREQ(WayPnts[1].name, "TGT");
}

// ---------------------------------------------------------------- icons and rings

void Place(int slot, uint8_t kind, uint8_t side, int32_t group, int32_t x, int32_t y) {
    WorldObject& o = ObjectList[slot];
    o = WorldObject{};
    o.kind = kind;
    o.side = side;
    o.group = group;
    o.position = FixVector{x, y, 0};
    std::snprintf(o.name, sizeof o.name, "unit %d", slot);
}

TEST(NavMapIcons, ShapesFollowKindClassAndSide) {
    for (WorldObject& o : ObjectList) o = WorldObject{};
    NMIconsTag = 1;
    Place(0, KIND_PLAYER, 0, 0, 1000, 1000);
    Place(2, KIND_MGOB, 0, 0x200 | 4, 2000, 2000);
    Place(3, KIND_MGOB, 2, 0x200 | 7, 3000, 3000);
    Place(4, KIND_MGOB, 2, 4, 3000, 3000);        // no map bit
    Place(5, KIND_MISSILE, 2, 0x200, 3000, 3000);
    NavMap_IconImageDefine();
    EXPECT_EQ(NavMapIcons[0].shape, kIconPlayerShape);
    EXPECT_EQ(NavMapIcons[3].shape - NavMapIcons[2].shape, kIconEnemyOffset);
    EXPECT_EQ(NavMapIcons[2].shape, kIconNatoBase + NavMap_IconShapeLookup(KIND_MGOB, 0));
    EXPECT_EQ(NavMapIcons[4].shape, 0);
    EXPECT_EQ(NavMapIcons[5].shape, 0);
    EXPECT_STREQ(NavMapIcons[3].role, "Foe");
    EXPECT_EQ(NavMapIcons[2].sideMask, 2);
    EXPECT_EQ(NavMapIcons[3].sideMask, 1);
    NMIconsTag = 0;
    NavMap_IconImageDefine();
    EXPECT_EQ(NavMapIcons[0].shape, kIconPlayerShape + 1);
    EXPECT_EQ(NavMapIcons[2].shape, kIconNatoBase + kIconPictureOffset + NavMap_IconShapeLookup(KIND_MGOB, 0));
    EXPECT_EQ(NavMap_IconShapeLookup(KIND_HELI, 10), 15);
    EXPECT_EQ(NavMap_IconShapeLookup(KIND_IGOB, 0), 12);
    for (WorldObject& o : ObjectList) o = WorldObject{};
}

// A table whose every shape is one pixel of colour (shape number & 0x7F) + 1 at its origin.
std::vector<uint8_t> DotShapes() {
    std::vector<ShapeFileEntry> entries;
    for (int n = 0; n < 140; ++n) {
        uint8_t px = uint8_t((n & 0x7F) + 1);
        Window w{&px, 0, 0, nullptr, 0};
        Pane p{&w, 0, 0, 0, 0};
        ShapeFileEntry e;
        e.record = ShapeRecordFromPane(&p, 0, 0, 0);
        entries.push_back(e);
    }
    return ShapeFileBuild(entries);
}

TEST(NavMapIcons, HiddenSidesStayOffButThePlayerAlwaysShows) {
    Scales(kNavPictureLarge);
    for (WorldObject& o : ObjectList) o = WorldObject{};
    std::vector<uint8_t> bytes = DotShapes();
    ShapeTable table{};
    ASSERT_EQ(ShapeTableOpen(&table, bytes.data(), uint32_t(bytes.size())), 0);
    navmap.iconShapes = &table;
    NMIconsTag = 1;
    Place(0, KIND_PLAYER, 0, 0, 6144 * 100, kWorld - 6144 * 100);     // view (29, 29)
    Place(2, KIND_MGOB, 0, 0x200, 6144 * 200, kWorld - 6144 * 100);   // (59, 29)
    Place(3, KIND_MGOB, 2, 0x200, 6144 * 300, kWorld - 6144 * 100);   // (89, 29)
    NavMap_IconImageDefine();
    NavMap_ObjectPositionConversion();
    NavMap_IconPositionConversion();
    Canvas c(304, 304, 0);
    NavMap_IconsDraw(&c.pane, NavMapIcons, -1, 2);   // friends hidden
    EXPECT_EQ(c.At(29, 29), (kIconPlayerShape & 0x7F) + 1);
    EXPECT_EQ(c.At(59, 29), 255);
    EXPECT_EQ(c.At(89, 29), ((NavMapIcons[3].shape) & 0x7F) + 1);
    NavMap_IconsDraw(&c.pane, NavMapIcons, 2, 2);    // a hidden selection is not drawn
    EXPECT_EQ(c.At(59, 29), 255);
    NavMap_IconsDraw(&c.pane, NavMapIcons, 2, 0);    // shown and selected: the highlight on top
    EXPECT_EQ(c.At(59, 29), (kIconHighlightShape & 0x7F) + 1);
    navmap.iconShapes = nullptr;
    for (WorldObject& o : ObjectList) o = WorldObject{};
}

TEST(NavMapIcons, LabelsKeepClearOfTheViewEdges) {
    // Without the font a label has no width: only the vertical rule shows.
    int32_t x = 1, y = 290;
    NavMap_LabelPlace("x", &x, &y);
    EXPECT_EQ(y, 275);
    x = 150, y = 100;
    NavMap_LabelPlace("x", &x, &y);
    EXPECT_EQ(y, 105);
    // Round a selected marker's ring (reaching `reach` rows from it) the
    // label keeps a blank row off the ring: under it, or over it near the
    // bottom (without the font a label has no height).
    struct Case {
        int32_t y, reach, lines, want;
    } cases[] = {{100, 10, 1, 112}, {100, 2, 1, 105}, {280, 10, 1, 265}, {280, 20, 2, 259}};
    for (const Case& k : cases) {
        x = 150, y = k.y;
        NavMap_LabelPlace("x", &x, &y, k.reach, k.lines);
        EXPECT_EQ(y, k.want) << k.y << " " << k.reach;
    }
}

TEST(NavMapThreats, EnemyAirDefenceWithTheMapBitGetsARing) {
    Scales(kNavPictureLarge);
    for (WorldObject& o : ObjectList) o = WorldObject{};
    Place(5, KIND_SGOB, 2, 0x100, kWorld / 2, kWorld / 2);
    Place(6, KIND_SGOB, 0, 0x100, kWorld / 2, kWorld / 2);   // friendly: none
    Place(7, KIND_SGOB, 2, 0x200, kWorld / 2, kWorld / 2);   // no ring bit: none
    // Object_GetTypeIndex of a bare SGOB is 0, which has no reach; give the
    // table a type 0 entry for this test.
    const SAM_ThreatType saved = SAM_ThreatTypes[1];
    SAM_ThreatTypes[1].subtype = 0;
    SAM_ThreatDeleteAll();
    EXPECT_EQ(SAM_ThreatBuild(), 1);
    int used = 0;
    for (const SAM_Threat& t : SAM_Threats) used += t.used;
    EXPECT_EQ(used, 1);
    SAM_WorldUnits2IconUnits();
    EXPECT_EQ(SAM_ThreatTypes[1].radius, 154);
    uint8_t pal[768] = {};
    pal[9 * 3] = 63;   // red
    findpal = pal;
    Canvas c(304, 304, 0);
    SAM_ThreatsDraw(&c.pane);
    findpal = nullptr;
    // The ring passes row 252 at 152 +/- 117; its top and sides are clipped.
    int onRow = 0;
    for (int x = 32; x <= 38; ++x) onRow += c.At(x, 252) == 9;
    EXPECT_GE(onRow, 1);
    EXPECT_EQ(c.At(152, 152), 0);
    int ringPixels = 0;
    for (int y = 0; y < 304; ++y)
        for (int x = 0; x < 304; ++x) ringPixels += c.At(x, y) == 9;
    EXPECT_GT(ringPixels, 600);
    EXPECT_TRUE(c.GuardsIntact());
    SAM_ThreatTypes[1] = saved;
    SAM_ThreatDeleteAll();
    for (WorldObject& o : ObjectList) o = WorldObject{};
}

// ---------------------------------------------------------------- scroll bars

TEST(NavMapScrollBars, ClicksBesideTheThumbStepAndDraggingFollowsThePointer) {
    Scales(kNavPictureLarge);
    NavMap_ScalesSet(&NavMap_Scales, 2);   // thumbs of 76, steps of 76
    Scroll_ShiftDiff = 2;                  // steps of 38
    Thumb_MapCreate();
    Control_SB* v = &navmap.MapVThumb;
    Control_SB_Active = nullptr;
    EXPECT_EQ(Control_SB_Track(v, 388, 300, 1), kZoneAfter);
    Control_SB_Step(v);
    EXPECT_EQ(v->thumbV, 38);
    EXPECT_EQ(Control_SB_Track(v, 388, 300, 0), kZoneIdle);
    // Another bar does nothing while one is held.
    EXPECT_EQ(Control_SB_Track(v, 388, 83 + 40, 1), kZoneThumb);
    EXPECT_EQ(Control_SB_Track(&navmap.MapHThumb, 100, 390, 1), kZoneIdle);
    // Dragging 20 down, then beyond the end: the thumb stops there.
    EXPECT_EQ(Control_SB_Track(v, 388, 83 + 60, 1), kZoneThumb);
    Control_SB_Step(v);
    EXPECT_EQ(v->thumbV, 58);
    EXPECT_EQ(Control_SB_Track(v, 400, 83 + 500, 1), kZoneThumb);
    Control_SB_Step(v);
    EXPECT_EQ(v->thumbV, 304 - 76);
    // Straying beyond the grab margin leaves the thumb where it is.
    EXPECT_EQ(Control_SB_Track(v, 388 + 60, 83 + 100, 1), kZoneStrayed);
    Control_SB_Step(v);
    EXPECT_EQ(v->thumbV, 304 - 76);
    Control_SB_Track(v, 0, 0, 0);
    EXPECT_EQ(Control_SB_Active, nullptr);
    Scroll_ShiftDiff = 1;
}

TEST(NavMapScrollBars, AtZoomOneTheThumbFillsTheBarAndNothingMoves) {
    Scales(kNavPictureLarge);
    Thumb_MapCreate();
    Control_SB* h = &navmap.MapHThumb;
    Control_SB_Active = nullptr;
    EXPECT_EQ(Control_SB_Track(h, 300, 390, 1), kZoneThumb);
    Control_SB_Step(h);
    EXPECT_EQ(h->thumbH, 0);
    Control_SB_Track(h, 0, 0, 0);
    EXPECT_EQ(NavMap_ScrollFromThumbs(), 1);
    EXPECT_EQ(navmap.scrollX, 0);
    EXPECT_EQ(navmap.scrollY, 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- loading

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(NavMapLoad, TheSmallPictureIsFoundAndDrawnAtEachZoom) {
    std::filesystem::create_directories("navtest");
    // A 256 picture: colour 5 west of column 128, 6 east of it.
    std::vector<uint8_t> picture(768 + 256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) picture[768 + size_t(y) * 256 + size_t(x)] = x < 128 ? 5 : 6;
    WriteBytes("navtest/MAPPIC.RAS", picture);
    WriteBytes("navtest/cmptrb1.SHP", DotShapes());
    std::snprintf(PathFlyart, sizeof PathFlyart, "navtest");
    std::snprintf(PathWart, sizeof PathWart, "navtest");
    NavMap_ZoomFactorsReset();
    // GMST: five strings, the fifth the picture's name.
    std::vector<uint8_t> gmst = {'G', 'M', 'S', 'T', 0, 0, 0, 0};
    for (const char* s : {"A", "B", "C", "D", "MAPPIC"}) gmst.insert(gmst.end(), s, s + std::strlen(s) + 1);
    gmst[7] = uint8_t(gmst.size());
    while (gmst.size() % 4) gmst.push_back(0);
    const char end[] = {'E', 'N', 'D', ' ', 0, 0, 0, 8};
    gmst.insert(gmst.end(), end, end + 8);
    IffForm form = iffFormFromMemory(gmst.data(), uint32_t(gmst.size()), "t");
    IffChunk c = iffOpenForm(form);
    ASSERT_EQ(NavMap_Load(&c), 1);
    EXPECT_EQ(navmap.pictureSize, 256);
    EXPECT_EQ(navmap.usableLevels, 6);
    EXPECT_NE(navmap.pixels, nullptr);
    Canvas canvas(304, 304, 0);
    NavMap_PictureDraw(&canvas.pane);
    // Zoom factor 1: the picture fills the view, the colours change at 152.
    EXPECT_EQ(canvas.At(10, 10), 5);
    EXPECT_EQ(canvas.At(150, 300), 5);
    EXPECT_EQ(canvas.At(154, 5), 6);
    EXPECT_EQ(canvas.At(300, 300), 6);
    // Zoomed in twice over the east half, all of it is colour 6.
    NavMap_ScalesSet(&NavMap_Scales, 1);
    NavMap_ScrollToCentre(kWorld * 3 / 4, kWorld / 2);
    NavMap_PictureDraw(&canvas.pane);
    EXPECT_EQ(canvas.At(2, 2), 6);
    EXPECT_EQ(canvas.At(300, 300), 6);
    EXPECT_TRUE(canvas.GuardsIntact());
    NavMap_Free();
    EXPECT_EQ(navmap.pixels, nullptr);
    std::filesystem::remove_all("navtest");
}

}  // namespace
