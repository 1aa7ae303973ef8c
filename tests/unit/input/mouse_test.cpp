#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/driver.h"
#include "graphics/palette.h"
#include "graphics/shape.h"
#include "graphics/shapewrite.h"
#include "host/host.h"
#include "host/input.h"
#include "graphics/video.h"
#include "input/mouse.h"
#include "navmap/wnavmap.h"
#include "tests/support/tempdir.h"

namespace {

// A 320 x 240 screen behind a test driver; pixel (x, y) starts as a pattern.
constexpr int kW = 320, kH = 240;
std::vector<uint8_t> g_screen;

uint8_t Pattern(int x, int y) { return uint8_t(16 + (x * 3 + y * 7) % 200); }

void ToScreen(Window* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (x >= 0 && y >= 0 && x < kW && y < kH && x - x0 <= w->maxX && y - y0 <= w->maxY)
                g_screen[size_t(y * kW + x)] = w->pixels[size_t((y - y0) * (w->maxX + 1) + (x - x0))];
}
void ToWindow(Window* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (x >= 0 && y >= 0 && x < kW && y < kH && x - x0 <= w->maxX && y - y0 <= w->maxY)
                w->pixels[size_t((y - y0) * (w->maxX + 1) + (x - x0))] = g_screen[size_t(y * kW + x)];
}
void NoRetrace() {}

// A 16 x 4 cursor of colour 1 with a colour list naming 1 as red; key 255.
std::vector<uint8_t> CursorFile(int w, int h) {
    std::vector<uint8_t> px(size_t(w * h), 1);
    Window win{px.data(), w - 1, h - 1, nullptr, 0};
    Pane pane{&win, 0, 0, w - 1, h - 1};
    ShapeFileEntry e;
    e.record = ShapeRecordFromPane(&pane, 255, 0, 0);
    e.hasColours = true;
    e.colours = {ColourEntry{1, 63, 0, 0}};
    return ShapeFileBuild({e, e});
}

class MouseTest : public ::testing::Test {
protected:
    DisplayDriverOps saved = DisplayDriver;
    // The callbacks the tests call change the game's pointer state (held buttons).
    MouseStateRecord savedState = MouseState;
    std::vector<uint8_t> file = CursorFile(16, 4);
    ShapeTable table{};
    void SetUp() override {
        host::SelectBackend(host::Backend::Headless);
        host::clock::UseVirtual(true);
        host::input::Reset();
        host::input::MouseSetPresent(true);
        g_screen.resize(size_t(kW * kH));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) g_screen[size_t(y * kW + x)] = Pattern(x, y);
        DisplayDriver = DisplayDriverOps{};
        DisplayDriver.WindowToScreen = ToScreen;
        DisplayDriver.ScreenToWindow = ToWindow;
        DisplayDriver.WaitRetrace = NoRetrace;
        ASSERT_EQ(ShapeTableOpen(&table, file.data(), uint32_t(file.size())), 0);
        ASSERT_EQ(MOUSE_init(kW, kH), 1);
        MOUSE_set_shape(&table, 0);
    }
    void TearDown() override {
        MOUSE_shutdown();
        DisplayDriver = saved;
        MouseState = savedState;
        host::input::Reset();
    }
    static void MoveTo(int x, int y) {
        host::input::MouseMoveTo(x * 8, y * 8);
        host::clock::Pump();
        MOUSE_poll();
    }
    // The columns of row y (x0..x1) that show the cursor colour 1.
    static std::string Row(int y, int x0, int x1) {
        std::string s;
        for (int x = x0; x <= x1; ++x) s += g_screen[size_t(y * kW + x)] == 1 ? '#' : '.';
        return s;
    }
    static bool ScreenIsPattern() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (g_screen[size_t(y * kW + x)] != Pattern(x, y)) return false;
        return true;
    }
};

TEST_F(MouseTest, ShowLevelsCountHidesAndShows) {
    EXPECT_EQ(MOUSE_get_show_level(), -1);
    MoveTo(10, 10);
    EXPECT_TRUE(ScreenIsPattern());
    MOUSE_show();
    EXPECT_EQ(Row(10, 9, 27), ".################..");
    MOUSE_hide();
    MOUSE_hide();
    EXPECT_TRUE(ScreenIsPattern());
    MOUSE_show();
    EXPECT_TRUE(ScreenIsPattern());
    MOUSE_show();
    EXPECT_EQ(Row(13, 9, 27), ".################..");
    MOUSE_show();   // at level 0 a show does nothing
    EXPECT_EQ(MOUSE_get_show_level(), 0);
}

TEST_F(MouseTest, MovingRestoresWhatLayUnderTheCursorAndClipsAtTheEdge) {
    MOUSE_show();
    MoveTo(100, 50);
    MoveTo(318, 5);
    EXPECT_EQ(Row(5, 316, 319), "..##");
    int32_t r[4];
    ASSERT_EQ(MOUSE_get_cursor_rect(r), 1);
    EXPECT_EQ(r[0], 318);
    EXPECT_EQ(r[2], 319);
    MOUSE_hide();
    EXPECT_TRUE(ScreenIsPattern());
}

TEST_F(MouseTest, LimitsLetThePointerReachTheLastColumnAndRow) {
    const int32_t area[4] = {0, 0, 319, 239};
    MOUSE_set_limits(area);
    MoveTo(400, 300);
    int32_t x, y;
    MOUSE_get_state(&x, &y, nullptr, nullptr, nullptr);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 239);
    const int32_t small[4] = {10, 20, 30, 40};
    MOUSE_set_limits(small);
    MoveTo(0, 0);
    MOUSE_get_state(&x, &y, nullptr, nullptr, nullptr);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    int32_t got[4];
    EXPECT_EQ(MOUSE_get_limits(got), 1);
    EXPECT_EQ(got[3], 40);
}

TEST_F(MouseTest, AButtonHeldWhileMovingReadsAsADrag) {
    // The polls are the test's own: the library's timer goes with the
    // clock's timers (the handler brings the driver's delivery back).
    host::clock::Reset();
    host::clock::UseVirtual(true);
    MOUSE_install_handler();
    MoveTo(50, 50);
    host::input::MouseSetButtons(host::input::kMouseLeft);
    // A press right after a move waits a poll's period: the host's mouse
    // lets the poll take the move first.
    const uint64_t start = host::clock::NowNanos();
    while (host::clock::NowNanos() < start + 40'000'000) host::clock::Idle();
    MOUSE_poll();
    EXPECT_EQ(MOUSE_button(0), 1);
    EXPECT_EQ(MOUSE_button(1), 0);
    MoveTo(60, 50);
    EXPECT_EQ(MOUSE_button(0), 2);
    host::input::MouseSetButtons(0);
    const uint64_t later = host::clock::NowNanos();
    while (host::clock::NowNanos() < later + 40'000'000) host::clock::Idle();
    MOUSE_poll();
    EXPECT_EQ(MOUSE_button(0), 0);
}

// A click over before the next poll (down and up in one pump, or in two
// pumps between polls) still reads as held for one tick, then as let go.
TEST_F(MouseTest, AClickBetweenTwoPollsIsNotLost) {
    struct Case {
        const char* what;
        bool onePump;
        uint16_t button;
        int n;
    } cases[] = {
        {"left, one pump", true, host::input::kMouseLeft, 0},
        {"left, two pumps", false, host::input::kMouseLeft, 0},
        {"right, one pump", true, host::input::kMouseRight, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MOUSE_poll();
        host::input::MouseSetButtons(c.button);
        if (!c.onePump) host::clock::Pump();
        host::input::MouseSetButtons(0);
        host::clock::Pump();
        MOUSE_poll();
        EXPECT_EQ(MOUSE_button(c.n), 1);
        MOUSE_poll();
        EXPECT_EQ(MOUSE_button(c.n), 0);
    }
}

// A screen looks at the buttons once a frame, several polls apart: a click
// over within those polls (a touchpad's tap) still reads as one press, a
// button held reads as a press then as held, and a button let go and
// pressed again between two looks reads as a new press.
TEST_F(MouseTest, AClickBetweenTwoLooksOfAScreenIsAPress) {
    MOUSE_set_button_callback(MouseButtonCallback);
    MouseState = MouseStateRecord{};
    MouseTakePresses();
    auto polls = [](int n) {
        for (int i = 0; i < n; ++i) {
            host::clock::Pump();
            MOUSE_poll();
        }
    };
    auto set = [](uint16_t buttons) { host::input::MouseSetButtons(buttons); };
    using host::input::kMouseLeft;
    using host::input::kMouseRight;
    EXPECT_EQ(Pointer_ButtonEvents(), 0);
    set(kMouseLeft);
    set(0);
    polls(3);
    EXPECT_EQ(Pointer_ButtonEvents(), 1) << "a tap";
    EXPECT_EQ(Pointer_ButtonEvents(), 0);
    set(kMouseRight);
    set(0);
    polls(3);
    EXPECT_EQ(Pointer_ButtonEvents(), 4) << "a right tap";
    EXPECT_EQ(Pointer_ButtonEvents(), 0);
    set(kMouseLeft);
    polls(3);
    EXPECT_EQ(Pointer_ButtonEvents(), 1) << "a press";
    polls(3);
    EXPECT_EQ(Pointer_ButtonEvents(), 2) << "held";
    set(0);
    polls(1);
    set(kMouseLeft);
    polls(2);
    EXPECT_EQ(Pointer_ButtonEvents(), 1) << "let go and pressed again";
    set(0);
    polls(3);
    EXPECT_EQ(Pointer_ButtonEvents(), 0);
    MOUSE_set_button_callback(nullptr);
}

// The cockpit limits the pointer to its MFDs every frame. A click right after
// a move that the poll has not taken yet lands where the mouse went; the
// limits still bring a pointer outside them inside.
TEST_F(MouseTest, LimitingThePointerEveryFrameKeepsAMoveNotYetPolled) {
    MOUSE_set_move_callback(MouseMoveCallback);
    MOUSE_set_button_callback(MouseButtonCallback);
    MouseState = MouseStateRecord{};
    MoveTo(50, 50);
    MouseTakePresses();
    // The move and a quick click arrive; the pump hands the move on, the
    // click waits for the poll to take the move, and the frame comes first.
    host::input::MouseMoveTo(200 * 8, 100 * 8);
    host::input::MouseSetButtons(host::input::kMouseLeft);
    host::input::MouseSetButtons(0);
    host::clock::Pump();
    ConfineMouse(0, 0, 319, 239);
    const uint64_t start = host::clock::NowNanos();
    while (host::clock::NowNanos() < start + 40'000'000) host::clock::Idle();
    EXPECT_EQ(MouseTakePresses(), 1);
    EXPECT_EQ(MouseState.x, 200);
    EXPECT_EQ(MouseState.y, 100);
    ConfineMouse(10, 20, 30, 40);
    EXPECT_EQ(MouseState.x, 30);
    EXPECT_EQ(MouseState.y, 40);
    MOUSE_set_move_callback(nullptr);
    MOUSE_set_button_callback(nullptr);
}

TEST_F(MouseTest, UpdatingTheWholeScreenKeepsTheCursorOnTop) {
    MOUSE_show();
    MoveTo(100, 100);
    // A new picture of colour 7 copied over the whole screen.
    std::vector<uint8_t> picture(size_t(kW * kH), 7);
    Window w{picture.data(), kW - 1, kH - 1, nullptr, 0};
    MOUSE_update_window(&w, 0, 0, kW - 1, kH - 1);
    EXPECT_EQ(Row(100, 99, 116), ".################.");
    EXPECT_EQ(g_screen[size_t(99 * kW + 100)], 7);
    // The window keeps its own pixels, and the save-under holds the new picture.
    for (uint8_t p : picture) ASSERT_EQ(p, 7);
    MoveTo(200, 200);
    for (int x = 100; x < 116; ++x) EXPECT_EQ(g_screen[size_t(100 * kW + x)], 7) << x;
    // A part of the screen away from the cursor is copied plainly.
    MOUSE_update_window(&w, 0, 0, 9, 9);
    EXPECT_EQ(Row(200, 200, 215), "################");
}

TEST_F(MouseTest, ThePointerLayerStartsOnceAndTranslatesItsColoursOnce) {
    MOUSE_shutdown();
    TempDir dir;
    dir.write("MOUSE.shp", std::string(file.begin(), file.end()));
    std::vector<uint8_t> pixels(size_t(kW * kH), 0);
    Window screen{pixels.data(), kW - 1, kH - 1, nullptr, 0};
    Pane screenPane{&screen, 0, 0, kW - 1, kH - 1};
    Window* savedWindow = Graphics.window;
    Pane* savedPane = Graphics.pane;
    Graphics.window = &screen;
    Graphics.pane = &screenPane;
    CreateMousePane("MOUSE.shp");
    CreateMousePane("missing.shp");   // started already: nothing happens
    ASSERT_NE(GetMouseShapes(), nullptr);
    // The pointer starts at (0, 0) in the 320 x 240 area.
    int32_t x = -1, y = -1;
    MOUSE_get_state(&x, &y, nullptr, nullptr, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Red (63, 0, 0) sits at entry 9 of the current palette.
    uint8_t pal[768] = {};
    pal[9 * 3] = 63;
    findpal = pal;
    EXPECT_EQ(RGBTranslateMouse(), 1);
    EXPECT_EQ(RGBTranslateMouse(), 0);
    findpal = nullptr;
    MouseState.moved = 1;
    DrawMousePointer();
    EXPECT_EQ(pixels[0], 9);
    EXPECT_EQ(MouseState.moved, 0);
    EXPECT_EQ(UntranslateMouse(), 1);
    EXPECT_EQ(UntranslateMouse(), 0);
    MouseMoveCallback(20, 0);
    DrawMousePointer();
    EXPECT_EQ(pixels[20], 1);
    MouseButtonCallback(1, 1, 0);
    EXPECT_EQ(MouseState.buttons, 3);
    EXPECT_EQ(MouseState.mask, 3);
    DestroyMousePane();
    Graphics.window = savedWindow;
    Graphics.pane = savedPane;
}

}  // namespace
