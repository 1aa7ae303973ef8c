/*
 * Runs the graphics system against a simulated video card and checks what reaches the screen in
 * linear, banked and planar modes. Start configures the card, resets the graphics state and
 * initialises it again; a frame is then drawn through Graphics.window, presented, and compared
 * with the card's display page. The mode, the settings, the hooks and the card are globals, so the
 * fixture puts them back after each test. Many tests pick their setup from kConfigs by index. The
 * rest cover mode switching, mode lookup, palette access, clipped copies, fatal errors and the
 * planar setup.
 */
#include <gtest/gtest.h>

#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/planar.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/video.h"
#include "navmap/popup.h"

namespace {

// One card and settings combination, followed by the state the graphics system must reach from it.
// Start reads only the first group of fields; PresentPaths checks the second.
struct Config {
    const char* name;
    bool linear;         // the card offers a linear frame buffer
    // Limits the page ring. In the linear rows, -1 leads to three pages, 2 to two, and 0 still
    // leaves one, the page on the screen.
    int imagePages;      // -1: as many as memory holds
    bool vesa320;
    // Start turns this into CPU family 6 instead of 5. With family 6 the rows expect direct 0
    // although the card offers a linear frame buffer.
    bool noLinearCpu;
    int32_t xres;        // the settings' resolution
    // expected
    int32_t width;
    int16_t kind;
    uint8_t direct;
    int32_t pageCount;
    // With AdvancePageRing called before each present, the page is (frame + 1) % pageCount: three
    // pages give 1, 2, 0, 1, two give 1, 0, 1, 0, and a single page stays 0.
    std::vector<int> shown;   // display page after each of four frames
};

// Other tests address these rows by position (0, 1, 3, 5, 6 and 7), so a new row belongs at the
// end; inserting or reordering rows silently changes what those tests run on.
const Config kConfigs[] = {
    {"linear 3 pages 640", true, -1, true, false, 640, 640, kModeVesa, 1, 3, {1, 2, 0, 1}},
    {"linear 2 pages 640", true, 2, true, false, 640, 640, kModeVesa, 1, 2, {1, 0, 1, 0}},
    {"linear 0 pages 640", true, 0, true, false, 640, 640, kModeVesa, 1, 1, {0, 0, 0, 0}},
    {"banked 640", false, -1, true, false, 640, 640, kModeVesa, 0, 1, {0, 0, 0, 0}},
    {"family 6 gets banked 640", true, -1, true, true, 640, 640, kModeVesa, 0, 1, {0, 0, 0, 0}},
    {"linear 3 pages 320", true, -1, true, false, 320, 320, kModeVesa, 1, 3, {1, 2, 0, 1}},
    {"linear 2 pages 320", true, 2, true, false, 320, 320, kModeVesa, 1, 2, {1, 0, 1, 0}},
    {"planar 320", true, -1, false, false, 320, 320, kModePlanar, 0, 1, {0, 0, 0, 0}},
    {"family 6 gets planar 320", true, -1, true, true, 320, 320, kModePlanar, 0, 1, {0, 0, 0, 0}},
    {"banked card at 320 runs planar", false, -1, true, false, 320, 320, kModePlanar, 0, 1, {0, 0, 0, 0}},
};

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override { host::SelectBackend(host::Backend::Headless); }
    // These globals outlive the fixture object. A leftover 320 setting or camera hook would change
    // the next test, and SwitchWithoutTheOtherModeChangesNothing initialises without setting a
    // resolution of its own.
    void TearDown() override {
        ResetGraphicsSystem();
        XResVideoMode = 640;
        YResVideoMode = 480;
        VideoLayerHooks = {};
        host::video::Reset();
    }
    // The card has to be configured and the old graphics state reset before InitGraphicsSystem,
    // which picks the mode from the card and the settings. Only 320 gets a height of 240; any
    // other width gets 480.
    void Start(const Config& c) {
        host::video::Card card;
        card.linear = c.linear;
        card.imagePages = c.imagePages;
        card.vesa320 = c.vesa320;
        card.cpuFamily = c.noLinearCpu ? 6 : 5;
        host::video::Configure(card);
        ResetGraphicsSystem();
        XResVideoMode = c.xres;
        YResVideoMode = c.xres == 320 ? 240 : 480;
        InitGraphicsSystem();
    }
    static int32_t Width() { return Graphics.mode.width; }
    static int32_t Height() { return Graphics.mode.height; }
    // Returns a copy of the page the card is displaying, so a later draw or present cannot change
    // a picture already taken. The size comes from the current mode, so call it after Start.
    static std::vector<uint8_t> Shown() {
        const uint8_t* p = host::video::Page(host::video::DisplayPage());
        return std::vector<uint8_t>(p, p + static_cast<size_t>(Width()) * Height());
    }
    // Fills the window with a pattern that differs by frame, column and row, so a stale page or a
    // shifted row shows up in the comparison. At width 640, frame 0, pixel 640 (row 1, column 0)
    // is 4480 + 0 + 1 = 4481, stored as 129. The returned copy is what the screen must show after
    // the present.
    static std::vector<uint8_t> DrawFrame(int frame) {
        size_t n = static_cast<size_t>(Width()) * Height();
        std::vector<uint8_t> picture(n);
        for (size_t i = 0; i < n; ++i) picture[i] = static_cast<uint8_t>(i * 7 + frame * 13 + i / Width());
        std::memcpy(Graphics.window->pixels, picture.data(), n);
        return picture;
    }
};

// Takes each configuration through initialisation and four frames. The number of frames exceeds
// the largest ring of three, so the wrap back to page 0 and the step after it are both covered.
TEST_F(VideoTest, PresentPaths) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.name);
        Start(c);
        EXPECT_EQ(Width(), c.width);
        EXPECT_EQ(Height(), c.width * 3 / 4);
        EXPECT_EQ(Graphics.mode.kind, c.kind);
        EXPECT_EQ(Graphics.direct, c.direct);
        EXPECT_EQ(Graphics.pageCount, c.pageCount);
        EXPECT_EQ(Graphics.window->maxX, Width() - 1);
        EXPECT_EQ(Graphics.pane->x1, Width() - 1);
        EXPECT_EQ(Graphics.pane->y1, Height() - 1);
        EXPECT_EQ(host::video::Width(), Width());
        EXPECT_EQ(host::video::Planar(), c.kind == kModePlanar);
        for (int frame = 0; frame < 4; ++frame) {
            // The ring must advance before drawing, because in a linear mode this points the
            // window's pixels at another page; a picture drawn earlier would sit on the previous
            // page.
            AdvancePageRing();
            std::vector<uint8_t> picture = DrawFrame(frame);
            uint64_t before = host::video::FramesShown();
            PresentFrame();
            EXPECT_EQ(host::video::FramesShown(), before + 1);
            EXPECT_EQ(host::video::DisplayPage(), c.shown[frame]) << "frame " << frame;
            EXPECT_TRUE(Shown() == picture) << "frame " << frame;
        }
        ResetGraphicsSystem();
    }
}

// Uses the three-page linear row, where three advances visit pages 1, 2 and 0. No present happens
// in between: the draw page moves with AdvancePageRing alone.
TEST_F(VideoTest, LinearRingDrawsIntoHiddenPages) {
    Start(kConfigs[0]);
    AdvancePageRing();
    EXPECT_EQ(Graphics.drawBuffer, host::video::Page(1));
    // The window has no buffer of its own here. Its pixels are the draw page, so drawing into the
    // window writes straight to card memory.
    EXPECT_EQ(Graphics.window->pixels, host::video::Page(1));
    AdvancePageRing();
    EXPECT_EQ(Graphics.drawBuffer, host::video::Page(2));
    AdvancePageRing();
    EXPECT_EQ(Graphics.drawBuffer, host::video::Page(0));
}

// With a stencil set, a present copies only the pixels the stencil marks as key colour and leaves
// the others on the screen as they were. Key 0 therefore means "world shows here" and the 200s
// mean "panel stays".
TEST_F(VideoTest, BankedStencilKeepsThePanelOnTheScreen) {
    Start(kConfigs[3]);
    // The panel: the bottom 100 rows, with a see-through hole at columns 100..199.
    Window* panel = WindowConstruct(640, 480);
    std::memset(panel->pixels, 0, 640 * 480);
    for (int y = 380; y < 480; ++y)
        for (int x = 0; x < 640; ++x) panel->pixels[y * 640 + x] = (x >= 100 && x < 200) ? 0 : 200;
    // A null output makes the encoder allocate the buffer, which this test has to free itself.
    uint8_t* stencil = WindowEncodeRuns(panel, nullptr, 0);
    ASSERT_NE(stencil, nullptr);
    // The panel is on the screen once, drawn whole.
    std::memcpy(Graphics.window->pixels, panel->pixels, 640 * 480);
    // Presented before the stencil is set, since afterwards the panel's own pixels would be
    // skipped and never reach the screen.
    PresentFrame();
    Graphics.window->stencil = stencil;

    std::memset(Graphics.window->pixels, 7, 640 * 480);   // the world view, stale under the panel
    PresentFrame();
    const uint8_t* screen = host::video::Page(0);
    EXPECT_EQ(screen[10 * 640 + 10], 7);
    EXPECT_EQ(screen[400 * 640 + 10], 200);
    EXPECT_EQ(screen[400 * 640 + 150], 7);
    EXPECT_EQ(screen[479 * 640 + 639], 200);

    // Playing back with the recorder pane shown, one present copies everything.
    RecorderPlaybackActive = RecorderPaneShown = true;
    PresentFrame();
    // The full copy has overwritten the panel's 200 with the window's 7. That 7 is also what the
    // next present must leave here, while the hole at column 150 moves on to 9.
    EXPECT_EQ(screen[400 * 640 + 10], 7);
    EXPECT_EQ(Graphics.window->stencil, stencil);
    // Playback alone keeps the stencil.
    RecorderPaneShown = false;
    std::memset(Graphics.window->pixels, 9, 640 * 480);
    PresentFrame();
    EXPECT_EQ(screen[400 * 640 + 10], 7);
    EXPECT_EQ(screen[400 * 640 + 150], 9);

    // Detach the stencil before freeing it, because TearDown still resets the graphics system that
    // owns this window.
    Graphics.window->stencil = nullptr;
    std::free(stencil);
    WindowDestroy(panel);
}

// The window is filled with 3 and the screen with 44 through the driver, so the value found after
// ScreenGrab tells whether the window holds screen contents.
TEST_F(VideoTest, ScreenGrab) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.name);
        Start(c);
        std::memset(Graphics.window->pixels, 3, static_cast<size_t>(Width()) * Height());
        DriverFillScreen(0, 0, Width() - 1, Height() - 1, 44);
        ScreenGrab();
        bool banked = c.kind == kModeVesa && c.direct == 0;
        // A banked mode copies the screen's 44 into the window. The planar mode leaves the window
        // at its own 3.
        uint8_t expect = banked ? 44 : (c.direct ? 44 : 3);   // linear page 0 is the screen the driver fills
        EXPECT_EQ(Graphics.window->pixels[Width() * 5 + 5], expect);
        ResetGraphicsSystem();
    }
}

// Switches to banked 640 and back from four starting points. The switch has to drop linear access
// and the page ring even when the start was already 640 wide; the restore has to bring back the
// original width, access and kind, with the ring at page 0.
TEST_F(VideoTest, ModeSwitchRoundTrips) {
    struct Case {
        // Index into kConfigs.
        int config;
        int32_t widthAfterRestore;
        uint8_t directAfterRestore;
        int16_t kindAfterRestore;
    } cases[] = {
        {0, 640, 1, kModeVesa},     // linear 640 back to linear 640
        {3, 640, 0, kModeVesa},     // banked stays banked
        {5, 320, 1, kModeVesa},     // linear 320 back to linear 320
        {7, 320, 0, kModePlanar},   // planar back to planar
    };
    for (const Case& k : cases) {
        const Config& c = kConfigs[k.config];
        SCOPED_TRACE(c.name);
        Start(c);
        ASSERT_EQ(SwitchToBanked640(), 1);
        EXPECT_EQ(Width(), 640);
        EXPECT_EQ(Graphics.mode.kind, kModeVesa);
        EXPECT_EQ(Graphics.direct, 0);
        EXPECT_EQ(Graphics.pageCount, 1);
        EXPECT_FALSE(host::video::LinearEnabled());
        EXPECT_EQ(DisplayDriver.ModeInfo()->width, 640);
        ASSERT_EQ(RestoreResolution(), 1);
        EXPECT_EQ(Width(), k.widthAfterRestore);
        EXPECT_EQ(Graphics.direct, k.directAfterRestore);
        EXPECT_EQ(Graphics.mode.kind, k.kindAfterRestore);
        EXPECT_EQ(Graphics.pageIndex, 0);
        EXPECT_EQ(DisplayDriver.ModeInfo()->width, k.widthAfterRestore);
        // The driver image follows the restored width: 320 enters the MCGA one and 640 the VESA
        // 480 one. The other must not stay entered, so both are checked.
        EXPECT_TRUE(DriverEntered(k.widthAfterRestore == 320 ? McgaDriverImage() : Vesa480DriverImage()));
        EXPECT_FALSE(DriverEntered(k.widthAfterRestore == 320 ? Vesa480DriverImage() : McgaDriverImage()));
        ResetGraphicsSystem();
    }
}

// Filled by the camera hook, a lambda without captures, which can reach only globals.
std::vector<std::pair<int32_t, int32_t>> g_cameras;

// The hook is set before Start because the camera setup runs inside it. Comparing the whole list
// also fixes the number of calls: one, with the final 320 x 240, and none for another size.
TEST_F(VideoTest, SettingsOf320StartAt640ThenSwitch) {
    g_cameras.clear();
    VideoLayerHooks.setupCamera = [](int32_t w, int32_t h) { g_cameras.emplace_back(w, h); };
    Start(kConfigs[5]);
    EXPECT_EQ(g_cameras, (std::vector<std::pair<int32_t, int32_t>>{{320, 240}}));
    EXPECT_EQ(Width(), 320);
}

// Builds its card by hand because Start has no field for the VBE version. The settings still ask
// for 640, yet without VBE the system lands in planar 320, and both switches must report 0 for
// failure.
TEST_F(VideoTest, SwitchWithoutTheOtherModeChangesNothing) {
    host::video::Card card;
    card.vbeVersion = 0;   // no VBE: only the planar mode
    host::video::Configure(card);
    ResetGraphicsSystem();
    InitGraphicsSystem();
    ASSERT_EQ(Graphics.mode.kind, kModePlanar);
    VideoMode before = Graphics.mode;
    EXPECT_EQ(SwitchResolution(), 0);
    EXPECT_EQ(SwitchToBanked640(), 0);
    // Compares the complete mode structure byte by byte, so a half-finished switch that altered
    // any field is caught.
    EXPECT_EQ(std::memcmp(&before, &Graphics.mode, sizeof before), 0);
    EXPECT_EQ(Width(), 320);
}

// Mode lookup needs only a configured card, not an initialised graphics system. 0xFFFF is the "not
// found" result, given for a VBE version of 0x0101 and for a size the card does not list; 0x0102
// is enough to find modes.
TEST_F(VideoTest, OldVbeVersionFindsNoMode) {
    host::video::Card card;
    card.vbeVersion = 0x0101;
    host::video::Configure(card);
    EXPECT_EQ(FindVESAMode(640, 480, 8, false), 0xFFFF);
    card.vbeVersion = 0x0102;
    host::video::Configure(card);
    EXPECT_EQ(FindVESAMode(640, 480, 8, false), 0x101);
    EXPECT_EQ(FindVESAMode(640, 480, 16, false), 0x111);
    EXPECT_EQ(FindVESAMode(800, 600, 8, false), 0xFFFF);
    // The last argument demands a linear frame buffer. Without one on the card the same 640 x 480
    // mode is found only when it is not demanded.
    card.linear = false;
    host::video::Configure(card);
    EXPECT_EQ(FindVESAMode(640, 480, 8, true), 0xFFFF);
    EXPECT_EQ(FindVESAMode(640, 480, 8, false), 0x101);
}

// The palette is set before the switch, since the wipe colour is chosen from it. Entries other
// than 77 and 78 are a uniform grey of 40, far from black, so a wipe with a fixed index such as 0
// would fail.
TEST_F(VideoTest, SwitchWipesWithTheColourNearestBlack) {
    Start(kConfigs[3]);
    for (int i = 0; i < 256; ++i) DriverSetColour(i, 40, 40, 40);
    DriverSetColour(77, 2, 1, 0);
    DriverSetColour(78, 2, 1, 0);   // equally near: the first wins
    ASSERT_EQ(SwitchResolution(), 1);
    ASSERT_EQ(Width(), 320);
    std::vector<uint8_t> shown = Shown();
    // First and last pixel together show that the wipe spans the page from corner to corner.
    EXPECT_EQ(shown.front(), 77);
    EXPECT_EQ(shown.back(), 77);
}

// The first mapping is kept for later calls: the second one passes another address and size, and
// both are ignored.
TEST_F(VideoTest, MapLinearFrameBufferMapsOnce) {
    uint8_t* first = MapLinearFrameBuffer(host::video::kPhysBase, 1 << 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MapLinearFrameBuffer(0x12345678, 4096), first);
}

// Depends on starting without a mapping. One kept from an earlier call would be returned at once,
// and the failure would never happen.
TEST_F(VideoTest, FailedMappingIsFatal105) {
    // Fatal 105 logs nothing: the screen shows the shared message of numbers
    // from 99 on.
    TempDir dir;
    fatal_capture::WriteErrorIff();
    // The statement runs in a child process, so its exit does not end the test run. The pattern is
    // matched against the child's error output.
    EXPECT_EXIT({ fatal_capture::Capture(); MapLinearFrameBuffer(0x1000, 4096); },
                ::testing::ExitedWithCode(1), "Internal error");
    EXPECT_FALSE(dir.exists("kestrin.err"));
}

TEST_F(VideoTest, VideoFatalIs104WithTheText) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    EXPECT_FATAL(VideoFatal("VBE kit lost"), 104, "VBE kit lost");
}

// Writes the whole palette before reading any entry back, so entries that overwrite each other are
// noticed. Components stay within 0..63; entry 70, for example, is 6, 18, 57.
TEST_F(VideoTest, DacThroughTheDriver) {
    Start(kConfigs[0]);
    for (int i = 0; i < 256; ++i) DriverSetColour(i, i & 63, (i * 3) & 63, 63 - (i & 63));
    for (int i = 0; i < 256; ++i) {
        // 99 lies outside the 0..63 range, so an output the driver fails to write cannot pass by
        // chance.
        uint8_t r = 99, g = 99, b = 99;
        DriverGetColour(i, &r, &g, &b);
        EXPECT_EQ(r, i & 63);
        EXPECT_EQ(g, (i * 3) & 63);
        EXPECT_EQ(b, 63 - (i & 63));
    }
}

// The 4 x 3 window holds 10 to 21 row by row, so a value names its source pixel: 15 is 10 + 1 * 4
// + 1, column 1 of row 1.
TEST_F(VideoTest, DriverCopiesAreClippedToScreenAndWindow) {
    Start(kConfigs[3]);
    Window* w = WindowConstruct(4, 3);
    for (int i = 0; i < 12; ++i) w->pixels[i] = static_cast<uint8_t>(10 + i);
    uint8_t* screen = host::video::Page(0);
    // Off the bottom-right corner: only the top-left 2 x 2 lands.
    DriverWindowToScreen(w, 638, 478, 641, 480);
    // Row 479, column 639 is the last screen pixel and receives window pixel (1, 1). Columns 2 and
    // 3 and row 2 fall outside.
    EXPECT_EQ(screen[478 * 640 + 638], 10);
    EXPECT_EQ(screen[478 * 640 + 639], 11);
    EXPECT_EQ(screen[479 * 640 + 639], 15);
    // Off the top-left: window pixel (1, 1) lands on (0, 0).
    DriverWindowToScreen(w, -1, -1, 2, 1);
    EXPECT_EQ(screen[0], 15);
    EXPECT_EQ(screen[1], 16);
    EXPECT_EQ(screen[640], 19);
    // A rectangle larger than the window copies only the window.
    std::memset(screen, 0, 640 * 480);
    DriverWindowToScreen(w, 100, 100, 199, 199);
    EXPECT_EQ(screen[102 * 640 + 103], 21);
    EXPECT_EQ(screen[102 * 640 + 104], 0);
    EXPECT_EQ(screen[103 * 640 + 100], 0);
    // And back.
    std::memset(w->pixels, 0, 12);
    // Refills the window from the copy made at (100, 100), so it holds 10 to 21 again; the pane
    // check below relies on that.
    DriverScreenToWindow(w, 100, 100, 103, 102);
    EXPECT_EQ(w->pixels[11], 21);
    EXPECT_EQ(w->pixels[0], 10);
    // A pane's top-left pixel goes to the rectangle's corner.
    Pane p{w, 1, 1, 3, 2};
    // The pane is three columns wide but the rectangle only two, so 15 and 16 land and column 302
    // keeps the 0 of the earlier clear.
    DriverPaneToScreen(&p, 300, 300, 301, 300);
    EXPECT_EQ(screen[300 * 640 + 300], 15);
    EXPECT_EQ(screen[300 * 640 + 301], 16);
    EXPECT_EQ(screen[300 * 640 + 302], 0);
    WindowDestroy(w);
}

// A box is drawn into the screen window, which in the linear configuration
// is the shown page of the ring: the pointer's save-under and its picture
// (the box's paged copies) must work on that page, on whichever the ring
// stands, or the pointer is drawn where nobody sees it.
TEST_F(VideoTest, TheBoxCopiesWorkOnTheShownPage) {
    for (const Config& c : {kConfigs[0], kConfigs[1], kConfigs[3], kConfigs[6]}) {
        Start(c);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(frame));
            AdvancePageRing();
            DrawFrame(frame);
            PresentFrame();
            Window* w = WindowConstruct(4, 3);
            for (int i = 0; i < 12; ++i) w->pixels[i] = static_cast<uint8_t>(200 + i);
            const uint64_t shown = host::video::FramesShown();
            // Off the left edge: window column 1 lands in screen column 0.
            WindowToScreenPaged(w, -1, 20, 2, 22);
            std::vector<uint8_t> page = Shown();
            // Window pixel (1, 0) is 201 and pixel (3, 2) is 200 + 2 * 4 + 3 = 211.
            EXPECT_EQ(page[20 * Width()], 201);
            EXPECT_EQ(page[22 * Width() + 2], 211);
            // The paged copies write to the page already on display and must not count as a
            // present.
            EXPECT_EQ(host::video::FramesShown(), shown);
            std::memset(w->pixels, 0, 12);
            ScreenToWindowPaged(w, -1, 20, 2, 22);
            EXPECT_EQ(w->pixels[5], 205);
            EXPECT_EQ(w->pixels[0], 0);   // left of the screen: untouched
            // The whole screen window onto its own page leaves it as it is.
            const std::vector<uint8_t> before(Graphics.window->pixels,
                                              Graphics.window->pixels + size_t(Width()) * Height());
            // In a linear mode source and target are the same memory here. In the banked mode they
            // are separate buffers, and the copy must make the screen equal to the window again.
            WindowToScreenPaged(Graphics.window, 0, 0, Width() - 1, Height() - 1);
            EXPECT_TRUE(Shown() == before);
            WindowDestroy(w);
        }
        ResetGraphicsSystem();
    }
}

// In a linear mode the box is drawn on the ring's current page, which may not be on display yet.
// Dialog_Prepare has to bring that page to the screen first; modes without a ring page keep the
// display as it is.
TEST_F(VideoTest, ABoxShowsTheRingPageItIsDrawnOn) {
    for (const Config& c : {kConfigs[0], kConfigs[1], kConfigs[3], kConfigs[7]}) {
        SCOPED_TRACE(c.name);
        Start(c);
        // A frame drawn on the next page but not yet presented.
        PresentFrame();
        AdvancePageRing();
        DrawFrame(1);
        const int32_t before = host::video::DisplayPage();
        // A pure query: it returns the ring's current page in a linear mode and null otherwise,
        // without flipping.
        uint8_t* page = ShownRingPage();
        EXPECT_EQ(host::video::DisplayPage(), before) << "looking at the page shows nothing";
        Dialog_Prepare();
        if (c.direct == 1) {
            EXPECT_EQ(page, host::video::Page(Graphics.pageIndex));
            EXPECT_EQ(host::video::DisplayPage(), Graphics.pageIndex);
        } else {
            EXPECT_EQ(page, nullptr);
            EXPECT_EQ(host::video::DisplayPage(), before);
        }
        Dialog_Restore();
        ResetGraphicsSystem();
    }
}

// Covers the planar mode's own entry points: the setup guard, blits in both directions, the
// border, page clearing and the return to text mode.
TEST_F(VideoTest, PlanarSetupOnceAndCursorBlits) {
    Start(kConfigs[7]);
    ASSERT_TRUE(PlanarInitialised);
    EXPECT_EQ(PlanarPage, kPlanarPage0);
    EXPECT_EQ(host::video::DisplayPage(), 0);
    // The BIOS still reports mode 0x13, so this number does not tell the planar mode from the
    // plain 320-wide one.
    EXPECT_EQ(GetVideoMode(), 0x13);
    uint8_t* page = PlanarPageMemory(kPlanarPage0);
    ASSERT_NE(page, nullptr);
    // A marker to detect a second setup, which would clear or rewrite the page.
    page[5] = 99;
    ModeXSetup();   // no VESA mode set in between: nothing happens
    EXPECT_EQ(page[5], 99);

    // A cursor-sized rectangle out and back, clipped at the right edge.
    Window* cur = WindowConstruct(8, 4);
    for (int i = 0; i < 32; ++i) cur->pixels[i] = static_cast<uint8_t>(i + 1);
    int32_t rows[4] = {0, 8, 16, 24};
    PlanarSurface src{cur->pixels, rows, 8, 4, 8};
    // Source corner (0, 0), destination corner (315, 10), size 8 x 4. Only 320 - 315 = 5 columns
    // fit on the screen. The same descriptor serves ModeXReadBack, which copies the other way.
    PlanarBlit b{&src, &PlanarDestination, 0, 0, 315, 10, 8, 4};
    ModeXBlit(&b);
    EXPECT_EQ(page[10 * 320 + 315], 1);
    EXPECT_EQ(page[10 * 320 + 319], 5);
    // Row 3, column 4 of the source is index 28, which holds 29.
    EXPECT_EQ(page[13 * 320 + 319], 29);
    std::memset(cur->pixels, 0, 32);
    ModeXReadBack(&b);
    EXPECT_EQ(cur->pixels[0], 1);
    EXPECT_EQ(cur->pixels[4], 5);
    EXPECT_EQ(cur->pixels[5], 0);   // beyond the screen: untouched
    WindowDestroy(cur);

    SetBorderColour(12);
    EXPECT_EQ(host::video::Border(), 12);
    ModeXClearPage(kPlanarPage1, 6);
    // 76799 is 320 * 240 - 1, the last pixel of the page.
    EXPECT_EQ(PlanarPageMemory(kPlanarPage1)[76799], 6);
    LeaveGraphics();
    EXPECT_EQ(GetVideoMode(), 3);
    EXPECT_FALSE(host::video::InGraphics());
}

// ModeXSetup does nothing while PlanarInitialised is set, so a VESA mode set has to clear the
// flag. Otherwise the way back to planar would skip the setup that the new mode needs.
TEST_F(VideoTest, VesaModeSetRearmsPlanarSetup) {
    Start(kConfigs[7]);
    ASSERT_TRUE(PlanarInitialised);
    ASSERT_EQ(SwitchToBanked640(), 1);
    EXPECT_FALSE(PlanarInitialised);
    ASSERT_EQ(RestoreResolution(), 1);
    EXPECT_TRUE(PlanarInitialised);
    EXPECT_EQ(Graphics.mode.kind, kModePlanar);
}

}  // namespace
