/*
 * Keeps the mouse's position, buttons and cursor, and copies windows to the screen with the cursor
 * kept on top. The driver's event routine only fills an event block; a timed poll turns that into
 * pixel positions, button changes and drag marks, runs the callbacks and redraws the cursor. Two
 * counters in the shared record steer the poll: busy stops it entirely, hold lets it read buttons
 * but not move. The pointer layer at the end copies the callbacks' news into MouseState and
 * recolours the pointer shapes. MOUSE_init resets callbacks, shape and limits, so it must come
 * before they are set.
 */
#include "input/mouse.h"

#include <algorithm>
#include <cstring>

#include "graphics/blit.h"
#include "graphics/driver.h"
#include "graphics/palette.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/input.h"
#include "input/kbdlib.h"
#include "navmap/shades.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/stream.h"

namespace {

// The words the driver's event routine writes: buttons, x and y in driver
// units (pixels x 8).
struct EventBlock {
    // In the button word bit 0 is left, bit 1 right and bit 2 middle. Positions are divided by 8
    // when polled: x = 2552 is pixel 319.
    uint16_t buttons, x, y;
    // Buttons that went down since the poll last looked: a click that is
    // over before the next tick still reaches the poll as one held tick.
    uint16_t pressed;
};

struct Library {
    // busy and hold are nesting counters, so each raise needs its own lowering. The cursor is on
    // show from showLevel 0 up; each hide goes one further below.
    int32_t busy = 0, hold = 0, showLevel = -1;
    // Screen rectangle of the last drawn cursor, corners inclusive and already clipped. The right
    // edge of -1 means that nothing has been drawn yet.
    int32_t rect[4] = {0, 0, -1, -1};
    // Set when the last draw put nothing on the screen; rect and the saved background are then
    // stale and must not be copied back.
    int32_t notDrawn = 0;
    // Screen area where the cursor may not be drawn; -1 as the first value means there is none.
    int32_t exclusion[4] = {-1, 0, 0, 0};
    MouseClipFn clip = nullptr;
    MouseButtonFn buttonFn = nullptr;
    MouseMoveFn moveFn = nullptr;
    // Last pixel column and row the cursor may cover; drawing is clipped to them.
    int32_t maxX = 319, maxY = 239;
    MouseCopyFn toScreen = nullptr, toWindow = nullptr;
    uint8_t* saveBlock = nullptr;
    uint8_t* drawBlock = nullptr;
    Window saveWindow{}, drawWindow{};
    Pane drawPane{};
    const ShapeTable* shapes = nullptr;
    int32_t frame = -1, width = 0, height = 0, originX = 0, originY = 0, area = 0;
    int32_t x = -1, y = -1, px = -1, py = -1;
    // -1 means not polled yet, so the first poll counts as a change even with no button down.
    int32_t buttons[3] = {-1, -1, -1}, previous[3] = {-1, -1, -1};
    // Polls for which each button has been down, restarted for all three whenever one of them
    // changes.
    int32_t held[3] = {0, 0, 0};
    // One bit per button that was down while the mouse moved; MOUSE_button reports such a button
    // as 2 rather than 1.
    int32_t dragMask = 0;
    EventBlock event{};
    bool handler = false;
    int timer = -1;
    int32_t limits[4] = {-1, 0, 0, 0};
};
Library L;

// Only records: no callback and no drawing happens here, so events that arrive while the poll is
// locked out are kept for the next one. Presses are or-ed in, since a release may overwrite the
// button word before the poll reads it.
void EventRoutine(uint16_t condition, uint16_t buttons, int32_t x, int32_t y) {
    using namespace host::input;
    if (condition & kLeftDown) L.event.pressed |= kMouseLeft;
    if (condition & kRightDown) L.event.pressed |= kMouseRight;
    if (condition & kMiddleDown) L.event.pressed |= kMouseMiddle;
    L.event.buttons = buttons;
    L.event.x = static_cast<uint16_t>(x);
    L.event.y = static_cast<uint16_t>(y);
}

void PollTimer(void*) { MOUSE_poll(); }

// Corners are inclusive, so rectangles that share one edge column overlap: 0..9 meets 9..12 but
// not 10..12.
bool Overlap(const int32_t a[4], const int32_t b[4]) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

void CopyToScreen(Window* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (L.toScreen) L.toScreen(w, x0, y0, x1, y1);
}

}  // namespace

// ---------------------------------------------------------------- start and stop

int32_t MOUSE_init(int32_t width, int32_t height) {
    L.toScreen = DriverWindowToScreen;
    L.toWindow = DriverScreenToWindow;
    const MouseCopyFn toScreen = L.toScreen, toWindow = L.toWindow;
    const int timer = L.timer;
    // The whole record returns to its defaults; just the copy functions and the timer handle are
    // carried over. Losing the handle would leave the old timer running with no way to stop it.
    L = Library{};
    L.toScreen = toScreen;
    L.toWindow = toWindow;
    L.timer = timer;
    L.maxX = width - 1;
    L.maxY = height - 1;
    if (!host::input::MouseReset()) return 0;
    // The driver counts eight units to a pixel: a width of 320 gives the range 0..2552.
    host::input::MouseSetRangeX(0, (width - 1) * 8);
    host::input::MouseSetRangeY(0, (height - 1) * 8);
    if (!MOUSE_install_handler()) return 0;
    L.saveBlock = static_cast<uint8_t*>(MallocNamed(kMouseBlockBytes, "Mouse Save"));
    L.drawBlock = static_cast<uint8_t*>(MallocNamed(kMouseBlockBytes, "Mouse Draw"));
    if (!L.saveBlock || !L.drawBlock) {
        MOUSE_shutdown();
        return 0;
    }
    L.saveWindow = Window{L.saveBlock, 0, 0, nullptr, 0};
    L.drawWindow = Window{L.drawBlock, 0, 0, nullptr, 0};
    L.drawPane = Pane{&L.drawWindow, 0, 0, 0, 0};
    // The position is still -1, so the poll inside this call sees a move and takes over the centre
    // as the first position.
    MOUSE_force_move(width / 2, height / 2);
    if (L.timer < 0) L.timer = host::clock::AddTimer(height < 400 ? 70 : 60, PollTimer, nullptr);
    else host::clock::SetTimerRate(L.timer, height < 400 ? 70 : 60);
    if (L.timer >= 0) host::clock::StartTimer(L.timer);
    return 1;
}

// The order matters: the cursor is erased while its saved background still exists, and the timer
// stops before the blocks are freed, so that no poll draws from them afterwards. It also serves a
// half-finished MOUSE_init, freeing only the block that was obtained.
void MOUSE_shutdown() {
    MOUSE_hide();
    if (L.timer >= 0) {
        host::clock::StopTimer(L.timer);
        host::clock::RemoveTimer(L.timer);
        L.timer = -1;
    }
    MOUSE_remove_handler();
    if (L.saveBlock) FreeNamed(L.saveBlock, "Mouse Save");
    if (L.drawBlock) FreeNamed(L.drawBlock, "Mouse Draw");
    // A null save block makes MOUSE_draw_cursor refuse to draw from here on.
    L.saveBlock = L.drawBlock = nullptr;
    L.saveWindow.pixels = L.drawWindow.pixels = nullptr;
}

int32_t MOUSE_install_handler() {
    host::input::MouseSetEventRoutine(0x7F, EventRoutine);
    L.handler = true;
    return 1;
}

void MOUSE_remove_handler() {
    if (L.handler) host::input::MouseSetEventRoutine(0, nullptr);
    L.handler = false;
}

// Locked so that a poll cannot erase with one function and draw with the other's successor.
// MOUSE_init puts the driver's pair back, so a replacement is installed after it.
void MOUSE_set_copy_functions(MouseCopyFn windowToScreen, MouseCopyFn screenToWindow) {
    MOUSE_lock();
    L.toScreen = windowToScreen;
    L.toWindow = screenToWindow;
    MOUSE_unlock();
}

void MOUSE_get_copy_functions(MouseCopyFn* windowToScreen, MouseCopyFn* screenToWindow) {
    if (windowToScreen) *windowToScreen = L.toScreen;
    if (screenToWindow) *screenToWindow = L.toWindow;
}

// ---------------------------------------------------------------- the poll

void MOUSE_poll() {
    // A locked poll is skipped, not queued; the event block keeps its latched presses for the next
    // one. The same test turns away a poll made from inside a callback.
    if (L.busy > 0) return;
    ++L.busy;
    for (int i = 0; i < 3; ++i) L.previous[i] = L.buttons[i];
    // A click that began and ended between two polls has its bit only in pressed: this poll
    // reports the button down and the next one reports it up.
    const uint16_t word = L.event.buttons | L.event.pressed;
    L.event.pressed = 0;
    L.buttons[0] = word & 1;
    L.buttons[1] = (word >> 1) & 1;
    L.buttons[2] = (word >> 2) & 1;
    const bool changed = L.buttons[0] != L.previous[0] || L.buttons[1] != L.previous[1] || L.buttons[2] != L.previous[2];
    const int32_t mask = L.buttons[0] | L.buttons[1] << 1 | L.buttons[2] << 2;
    if (!changed) {
        for (int i = 0; i < 3; ++i) L.held[i] += L.previous[i] > 0 ? L.previous[i] : 0;
    } else {
        // Releasing a button ends its drag mark; the marks of buttons still down survive.
        L.dragMask &= mask;
        for (int i = 0; i < 3; ++i) L.held[i] = L.buttons[i];
        if (L.buttonFn) L.buttonFn(L.buttons[0], L.buttons[1], L.buttons[2]);
    }
    if (L.hold <= 0) {
        L.px = L.x;
        L.py = L.y;
        L.x = L.event.x >> 3;
        L.y = L.event.y >> 3;
        if (L.x != L.px || L.y != L.py) {
            // Every button down during a move becomes a drag, and a move with none down clears the
            // marks.
            L.dragMask = mask;
            if (L.moveFn) L.moveFn(L.x, L.y);
            if (L.showLevel >= 0) {
                // The foreground holds no lock here: the poll runs between its steps.
                --L.busy;
                MOUSE_erase_cursor();
                MOUSE_draw_cursor();
                ++L.busy;
            }
        }
    }
    --L.busy;
}

// Sets the driver first and then reads it back, so the library takes the position the driver
// really holds. Latched presses are carried over, so a pending click is not lost. The closing poll
// makes the move visible at once, unless the caller holds a lock or a hold.
void MOUSE_force_move(int32_t x, int32_t y) {
    MOUSE_lock();
    host::input::MouseSetPosition(x * 8, y * 8);
    int32_t cx = x * 8, cy = y * 8;
    uint16_t bx = L.event.buttons;
    // Without a driver the library keeps the position in its own block.
    if (L.handler) host::input::MouseRead(&cx, &cy, &bx);
    L.event = EventBlock{bx, static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), L.event.pressed};
    MOUSE_unlock();
    MOUSE_poll();
}

// Locked so that position and buttons come from the same poll. Null pointers are skipped.
void MOUSE_get_state(int32_t* x, int32_t* y, int32_t* left, int32_t* right, int32_t* middle) {
    MOUSE_lock();
    if (x) *x = L.x;
    if (y) *y = L.y;
    if (left) *left = L.buttons[0];
    if (right) *right = L.buttons[1];
    if (middle) *middle = L.buttons[2];
    MOUSE_unlock();
}

// 0 is up or not a button, 1 is down, 2 is down and moved since it was pressed.
int32_t MOUSE_button(int32_t n) {
    if (n < 0 || n > 2 || L.buttons[n] <= 0) return 0;
    return (L.dragMask >> n & 1) ? 2 : 1;
}

// ---------------------------------------------------------------- the cursor

void MOUSE_set_shape(const ShapeTable* table, int32_t frame) {
    if (table == L.shapes && frame == L.frame) return;
    MOUSE_lock();
    // Hide and show leave the level as it was: from 0 the old shape is erased and the new one
    // drawn, from -1 the cursor stays hidden.
    MOUSE_hide();
    L.shapes = table;
    L.frame = frame;
    const uint32_t size = table ? ShapeSize(table, frame) : 0;
    const uint32_t origin = table ? ShapeOrigin(table, frame) : 0;
    // The size packs width above height: 0x00100018 is 16 wide and 24 high. The origin is packed
    // alike but signed, so a half of 0xFFFE means -2.
    L.width = int32_t(size >> 16);
    L.height = int32_t(size & 0xFFFF);
    L.originX = int16_t(origin >> 16);
    L.originY = int16_t(origin & 0xFFFF);
    L.area = L.width * L.height;
    MOUSE_show();
    MOUSE_unlock();
}

// Saves the screen under the cursor, draws the shape over a copy of it and puts the result on the
// screen in one copy. The previous cursor must be erased before this, or its pixels would be saved
// as background.
void MOUSE_draw_cursor() {
    MOUSE_lock();
    int32_t r[4] = {L.x + L.originX, L.y + L.originY, 0, 0};
    r[2] = r[0] + L.width - 1;
    r[3] = r[1] + L.height - 1;
    const bool off = !L.shapes || L.width <= 0 || L.height <= 0 || r[0] > L.maxX || r[1] > L.maxY || r[2] < 0 || r[3] < 0;
    if (off) {
        L.notDrawn = 1;
        MOUSE_unlock();
        return;
    }
    // Cut to the screen: a 16 wide shape whose left edge is at 318 on a 320 wide screen keeps
    // columns 318..319, so w becomes 2.
    r[0] = std::max(r[0], 0);
    r[1] = std::max(r[1], 0);
    r[2] = std::min(r[2], L.maxX);
    r[3] = std::min(r[3], L.maxY);
    const int32_t w = r[2] - r[0] + 1, h = r[3] - r[1] + 1;
    // A frame larger than the two blocks is refused rather than overrunning them.
    if ((L.exclusion[0] != -1 && Overlap(r, L.exclusion)) || (L.clip && !L.clip(r)) || w * h > kMouseBlockBytes ||
        !L.saveBlock) {
        L.notDrawn = 1;
        MOUSE_unlock();
        return;
    }
    L.notDrawn = 0;
    std::memcpy(L.rect, r, sizeof r);
    // Both windows are resized to the clipped rectangle, which packs their rows at w bytes each;
    // that is why w * h bytes copy the whole picture.
    L.saveWindow.maxX = L.drawWindow.maxX = w - 1;
    L.saveWindow.maxY = L.drawWindow.maxY = h - 1;
    L.drawPane = Pane{&L.drawWindow, 0, 0, w - 1, h - 1};
    if (L.toWindow) L.toWindow(&L.saveWindow, r[0], r[1], r[2], r[3]);
    std::memcpy(L.drawBlock, L.saveBlock, size_t(w * h));
    // Drawn relative to the clipped corner, so a shape cut at the left or top starts outside the
    // pane and only its visible part lands in it.
    ShapeDraw(&L.drawPane, L.shapes, L.frame, L.x - r[0], L.y - r[1]);
    CopyToScreen(&L.drawWindow, r[0], r[1], r[2], r[3]);
    MOUSE_unlock();
}

void MOUSE_erase_cursor() {
    MOUSE_lock();
    if (!L.notDrawn && L.rect[2] >= L.rect[0]) CopyToScreen(&L.saveWindow, L.rect[0], L.rect[1], L.rect[2], L.rect[3]);
    MOUSE_unlock();
}

// Hides nest: only the one that leaves level 0 erases, and the cursor returns after as many shows.
void MOUSE_hide() {
    MOUSE_lock();
    if (L.showLevel == 0) MOUSE_erase_cursor();
    --L.showLevel;
    MOUSE_unlock();
}

void MOUSE_show() {
    MOUSE_lock();
    // Shows beyond level 0 are ignored and so cannot cancel a later hide. From -2, the first show
    // gives -1 and the second gives 0 and draws.
    if (L.showLevel != 0) {
        ++L.showLevel;
        if (L.showLevel == 0) MOUSE_draw_cursor();
    }
    MOUSE_unlock();
}

int32_t MOUSE_is_shown() { return L.showLevel >= 0 ? 1 : 0; }
// Changes the number alone; nothing is drawn or erased.
void MOUSE_set_show_level(int32_t level) { L.showLevel = level; }
int32_t MOUSE_get_show_level() { return L.showLevel; }
void MOUSE_set_button_callback(MouseButtonFn fn) { L.buttonFn = fn; }
void MOUSE_set_move_callback(MouseMoveFn fn) { L.moveFn = fn; }
void MOUSE_set_clip_callback(MouseClipFn fn) { L.clip = fn; }
void MOUSE_set_exclusion(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    L.exclusion[0] = x0;
    L.exclusion[1] = y0;
    L.exclusion[2] = x1;
    L.exclusion[3] = y1;
}

int32_t MOUSE_cursor_overlaps(const int32_t rect[4]) {
    return L.showLevel >= 0 && !L.notDrawn && L.rect[2] >= L.rect[0] && Overlap(L.rect, rect) ? 1 : 0;
}

int32_t MOUSE_get_cursor_rect(int32_t rect[4]) {
    MOUSE_lock();
    const int32_t shown = L.showLevel >= 0 && !L.notDrawn && L.rect[2] >= L.rect[0];
    if (shown && rect) std::memcpy(rect, L.rect, sizeof L.rect);
    MOUSE_unlock();
    return shown ? 1 : 0;
}

// During a hold the poll still reports buttons, but position and cursor stay put. The lock below
// stops the buttons too.
void MOUSE_hold_begin() { ++L.hold; }
void MOUSE_hold_end() { --L.hold; }
void MOUSE_lock() { ++L.busy; }
void MOUSE_unlock() { --L.busy; }

// The right and bottom limits also become the cursor's clipping edges, while left and top are
// still clipped at 0. The library's position is not brought inside here; SetMouseArea and
// ConfineMouse do that.
void MOUSE_set_limits(const int32_t rect[4]) {
    if (!rect) return;
    host::input::MouseSetRangeX(rect[0] * 8, rect[2] * 8);
    host::input::MouseSetRangeY(rect[1] * 8, rect[3] * 8);
    L.maxX = rect[2];
    L.maxY = rect[3];
    std::memcpy(L.limits, rect, sizeof L.limits);
}

int32_t MOUSE_get_limits(int32_t rect[4]) {
    // A left limit of -1 marks limits that were never set since MOUSE_init.
    if (L.limits[0] == -1) return 0;
    if (rect) std::memcpy(rect, L.limits, sizeof L.limits);
    return 1;
}

void MOUSE_set_clip_size(int32_t maxX, int32_t maxY) {
    L.maxX = maxX;
    L.maxY = maxY;
}

// ---------------------------------------------------------------- copies with the cursor on top

namespace {

// A window's rectangle on the screen, its top-left at (x0, y0); `place` gives
// the window point of screen point (0, 0) (the pane's corner for a pane).
struct Target {
    Window* window;
    int32_t baseX, baseY;   // window point of screen point (x0, y0)
    // The screen rectangle is as large as the whole window or pane, so a fixed offset turns screen
    // points into window points.
    bool whole;
    MouseCopyFn plain;
    Pane* pane;
};

void PlainCopy(const Target& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (t.pane) DriverPaneToScreen(t.pane, x0, y0, x1, y1);
    else CopyToScreen(t.window, x0, y0, x1, y1);
}

// True when a stencil run that the copy leaves on the screen lies under the
// overlap (in window coordinates).
bool StencilLeavesUnderCursor(const Window* w, int32_t ox0, int32_t oy0, int32_t ox1, int32_t oy1) {
    // The stencil begins with one 32-bit little-endian offset per row, counted from its start,
    // leading to that row's runs. A run byte holds the length in its low 7 bits, and a clear bit 7
    // means that the screen is left alone; length 0 ends the row. With runs 0x85, 0x0A and ox0 =
    // 6, the second covers 5..14 with bit 7 clear, so the answer is true.
    if (!w->stencil) return false;
    for (int32_t y = std::max(oy0, 0); y <= std::min(oy1, w->maxY); ++y) {
        const uint8_t* s = w->stencil;
        const uint32_t at = uint32_t(s[4 * y]) | uint32_t(s[4 * y + 1]) << 8 | uint32_t(s[4 * y + 2]) << 16 |
                            uint32_t(s[4 * y + 3]) << 24;
        const uint8_t* run = s + at;
        int32_t x = 0;
        while (x <= ox1 && x <= w->maxX) {
            const int32_t n = run[0] & 127;
            if (n == 0) break;
            if (!(run[0] & 128) && x + n - 1 >= ox0) return true;
            x += n;
            ++run;
        }
    }
    return false;
}

// Chooses among three ways to copy: plainly when the cursor is hidden or elsewhere, with the
// cursor taken off when the pixels cannot be matched one to one, and otherwise with the cursor
// composed into the window.
void Update(const Target& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (L.showLevel < 0) {
        PlainCopy(t, x0, y0, x1, y1);
        return;
    }
    ++L.hold;
    const int32_t area[4] = {x0, y0, x1, y1};
    if (L.notDrawn || !Overlap(area, L.rect)) {
        // The exclusion is set before the hold ends: the cursor may move on during the copy, but
        // it cannot be drawn into the area being copied.
        MOUSE_set_exclusion(x0, y0, x1, y1);
        --L.hold;
        PlainCopy(t, x0, y0, x1, y1);
        MOUSE_set_exclusion(-1, 0, 0, 0);
        MOUSE_poll();
        return;
    }
    const int32_t ox0 = std::max(x0, L.rect[0]), oy0 = std::max(y0, L.rect[1]);
    const int32_t ox1 = std::min(x1, L.rect[2]), oy1 = std::min(y1, L.rect[3]);
    const int32_t wx = t.baseX - x0, wy = t.baseY - y0;   // screen to window offset
    // Where the copy leaves screen pixels standing, the window holds neither the true background
    // nor a place to show the cursor, so composing would go wrong.
    if (!t.whole || StencilLeavesUnderCursor(t.window, ox0 + wx, oy0 + wy, ox1 + wx, oy1 + wy)) {
        DriverWaitRetrace();
        MOUSE_hide();
        PlainCopy(t, x0, y0, x1, y1);
        MOUSE_show();
        --L.hold;
        MOUSE_poll();
        return;
    }
    // Compose: the saved background becomes what the copy shows, the cursor is
    // drawn into the window for the one copy, and the window's pixels go back.
    Pane a{t.window, ox0 + wx, oy0 + wy, ox1 + wx, oy1 + wy};
    Pane b{&L.saveWindow, ox0 - L.rect[0], oy0 - L.rect[1], ox1 - L.rect[0], oy1 - L.rect[1]};
    // Large enough because the overlap lies within the drawn cursor, and MOUSE_draw_cursor refuses
    // anything above this size.
    uint8_t keep[kMouseBlockBytes];
    Window keepWindow{keep, ox1 - ox0, oy1 - oy0, nullptr, 0};
    Pane k{&keepWindow, 0, 0, ox1 - ox0, oy1 - oy0};
    // Both copies come before the shape is drawn, or the cursor itself would end up in the
    // background and in the restored window.
    PaneCopy(&a, 0, 0, &b, 0, 0, kCopyPlain);
    PaneCopy(&a, 0, 0, &k, 0, 0, kCopyPlain);
    Pane whole{t.window, 0, 0, t.window->maxX, t.window->maxY};
    ShapeDraw(&whole, L.shapes, L.frame, L.x + wx, L.y + wy);
    PlainCopy(t, x0, y0, x1, y1);
    PaneCopy(&k, 0, 0, &a, 0, 0, kCopyPlain);
    --L.hold;
    MOUSE_poll();
}

}  // namespace

void MOUSE_update_window(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!window) return;
    const bool whole = x1 - x0 == window->maxX && y1 - y0 == window->maxY;
    Update(Target{window, 0, 0, whole, nullptr, nullptr}, x0, y0, x1, y1);
}

void MOUSE_update_pane(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ClipRect c;
    if (!pane || PaneClip(pane, &c) < 0) return;
    // A pane partly cut off by its window has a smaller clip rectangle than its screen area, so it
    // takes the way that hides the cursor.
    const bool whole = x1 - x0 == c.right - c.left && y1 - y0 == c.bottom - c.top;
    Update(Target{pane->window, pane->x0, pane->y0, whole, nullptr, pane}, x0, y0, x1, y1);
}

// Copies the visible panes in list order, using their window coordinates as screen coordinates;
// the window's corner is thus taken to be the screen's.
void MOUSE_update_panelist(const PaneList* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->states[i] == kPaneVisible) {
            Pane* p = &list->entries[i];
            MOUSE_update_pane(p, p->x0, p->y0, p->x1, p->y1);
        }
}

// ---------------------------------------------------------------- the pointer layer

MouseStateRecord MouseState{};

namespace {
ShapeTable* g_shapes = nullptr;
bool g_started = false;
Pane* g_mousePane = nullptr;
bool g_translated = false;
int32_t g_presses = 0;
uint8_t g_forward[256], g_backward[256];
}  // namespace

void MouseMoveCallback(int32_t x, int32_t y) {
    MouseState.x = MouseState.drawX = x;
    MouseState.y = MouseState.drawY = y;
    MouseState.moved = 1;
}

// Runs inside the poll when a button changes. Fresh left and right presses are also latched in
// g_presses, so they outlive a release. buttons leaves out the middle one and mask has it: left
// with middle gives 1 and 5.
void MouseButtonCallback(int32_t left, int32_t right, int32_t middle) {
    if (left && !MouseState.left) g_presses |= 1;
    if (right && !MouseState.right) g_presses |= 2;
    MouseState.left = left;
    MouseState.right = right;
    MouseState.middle = middle;
    MouseState.buttons = left + 2 * right;
    MouseState.mask = left | right << 1 | middle << 2;
    MouseState.moved = 1;
}

// Returns the presses since the last call, 1 for left and 2 for right, and clears them, so each is
// seen once.
int32_t MouseTakePresses() {
    const int32_t p = g_presses;
    g_presses = 0;
    return p;
}

// The callbacks go in after MOUSE_init, which would clear them, and before SetMouseArea, whose
// move then reaches MouseState. The cursor is still hidden at the end; it needs a MOUSE_show. A
// second call does nothing until DestroyMousePane.
void CreateMousePane(const char* shapeFile) {
    if (g_started) return;
    MouseState.drawX = MouseState.drawY = 0;
    MouseState.mask = 0;
    MouseState.moved = 0;
    MouseState.frame = 0;
    MOUSE_init(320, 240);
    g_started = true;
    g_shapes = ShapeTableLoad(shapeFile);
    if (!g_shapes) FatalError(50, shapeFile, nullptr);
    int32_t b[4] = {0, 0, 0, 0};
    // The pointer is shape 0: a table without one that frames a pane is a
    // damaged file, not a want of memory.
    if (ShapeBounds(g_shapes, 0, 0, 0, 0, b) != 0 || b[2] - b[0] < 1 || b[3] - b[1] < 1)
        FatalError(50, shapeFile, "%s: its pointer (shape 0 of %u) is missing or narrower than 2 by 2 pixels: the file is damaged",
                   shapeFile, static_cast<unsigned>(ShapeTableCount(g_shapes)));
    g_mousePane = Graphics.window ? PaneConstruct(Graphics.window, 0, 0, b[2] - b[0], b[3] - b[1]) : nullptr;
    if (!g_mousePane) FatalError(1, nullptr, "%s", "MOUSE PANE");
    MOUSE_set_shape(g_shapes, 0);
    // The keyboard library reads a held button as a key while the pointer shows.
    KeyboardSetMouseQuery(MOUSE_is_shown, [] { return MouseState.buttons; });
    MOUSE_set_move_callback(MouseMoveCallback);
    MOUSE_set_button_callback(MouseButtonCallback);
    SetMouseArea(0, 0, 319, 239, 0, 0);
}

void DestroyMousePane() {
    if (!g_started) return;
    MOUSE_shutdown();
    g_started = false;
}

void SetMouseArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y) {
    const int32_t r[4] = {x0, y0, x1, y1};
    MOUSE_set_limits(r);
    MOUSE_force_move(x, y);
    // Set by hand because the move callback does not run when the position is unchanged.
    MouseState.drawX = x;
    MouseState.drawY = y;
}

// Keeps the mouse where it is unless it lies outside the new limits. With x0 = 100, an x of 640
// (pixel 80) becomes 800 (pixel 100).
void ConfineMouse(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t r[4] = {x0, y0, x1, y1};
    MOUSE_set_limits(r);
    MOUSE_lock();
    // The driver brought its position inside the limits; without one the
    // library's own position is brought there.
    int32_t cx = std::min(std::max<int32_t>(L.event.x, x0 * 8), x1 * 8);
    int32_t cy = std::min(std::max<int32_t>(L.event.y, y0 * 8), y1 * 8);
    if (L.handler) host::input::MouseRead(&cx, &cy, nullptr);
    L.event.x = static_cast<uint16_t>(cx);
    L.event.y = static_cast<uint16_t>(cy);
    MOUSE_unlock();
    MOUSE_poll();
}

void SetMouseCursor(int32_t frame) {
    if (frame == MouseState.frame || !g_shapes) return;
    MOUSE_set_shape(g_shapes, frame);
    MouseState.frame = frame;
}

ShapeTable* GetMouseShapes() { return g_shapes; }

// Draws into the graphics pane only after a move or button change, and clears the mark even when
// there is nothing to draw with.
void DrawMousePointer() {
    if (!MouseState.moved) return;
    if (g_shapes && Graphics.pane) ShapeDraw(Graphics.pane, g_shapes, MouseState.frame, MouseState.drawX, MouseState.drawY);
    MouseState.moved = 0;
}

// Each entry is four bytes: the colour index, then its three colour parts. When two indices share
// a nearest colour, the later one wins the way back: if 5 and 9 both become 40, 40 turns back into
// 9.
void BuildColourRemap(uint8_t* forward, uint8_t* backward, const uint8_t* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + size_t(i) * 4;
        const int32_t c = NearestColour6(uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3]);
        forward[e[0]] = uint8_t(c);
        backward[c] = e[0];
    }
}

namespace {

// Rewrites the pixels of every pointer shape in place. The remap table is shared with other shape
// drawing, so the shade ramp is put back afterwards.
void RemapAll(const uint8_t* table) {
    SetShapeRemap(table);
    uint32_t n = 0;
    ShapeCount(&n, g_shapes);
    for (uint32_t i = 0; i < n; ++i) ShapeRemapInPlace(g_shapes, int32_t(i));
    SetShapeRemap(ShadeRampTable);
}

}  // namespace

int32_t RGBTranslateMouse() {
    // The shapes are changed in place, so a second pass would translate indices that are already
    // translated.
    if (g_translated) return 0;
    ColourListRef list{};
    if (!g_shapes || !ShapeColourList(&list, g_shapes, 0) || list.kind != kColourListFound) return 1;
    // Colours the list does not name stay as they are.
    for (int i = 0; i < 256; ++i) g_forward[i] = g_backward[i] = uint8_t(i);
    BuildColourRemap(g_forward, g_backward, list.entries, list.count);
    RemapAll(g_forward);
    g_translated = true;
    return 1;
}

int32_t UntranslateMouse() {
    if (!g_translated) return 0;
    RemapAll(g_backward);
    g_translated = false;
    return 1;
}

// The palette becomes current either way, but pointers already translated keep their colours until
// UntranslateMouse has run.
int32_t RGBTranslateMouseWith(const uint8_t* palette) {
    Palette_CurrentSet(palette);
    return RGBTranslateMouse();
}
