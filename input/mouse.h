// The mouse: the library that keeps the pointer's position and buttons from
// the mouse driver on a 60 or 70 Hz poll and draws a software cursor on the
// screen with a save-under, and the pointer layer over it (MOUSE.shp frames,
// the game's MouseState, the cursor colours remapped to the current palette).
#pragma once

#include <cstdint>

#include "graphics/shape.h"
#include "graphics/window.h"

// ---------------------------------------------------------------- the library
using MouseCopyFn = void (*)(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
using MouseClipFn = int32_t (*)(const int32_t rect[4]);
using MouseButtonFn = void (*)(int32_t left, int32_t right, int32_t middle);
using MouseMoveFn = void (*)(int32_t x, int32_t y);

// The save and draw blocks: no cursor frame may cover more pixels.
constexpr int32_t kMouseBlockBytes = 1024;

int32_t MOUSE_init(int32_t width, int32_t height);
void MOUSE_shutdown();
void MOUSE_set_copy_functions(MouseCopyFn windowToScreen, MouseCopyFn screenToWindow);
void MOUSE_get_copy_functions(MouseCopyFn* windowToScreen, MouseCopyFn* screenToWindow);
void MOUSE_poll();
void MOUSE_force_move(int32_t x, int32_t y);
void MOUSE_get_state(int32_t* x, int32_t* y, int32_t* left, int32_t* right, int32_t* middle);
void MOUSE_set_shape(const ShapeTable* table, int32_t frame);
void MOUSE_hide();
void MOUSE_show();
int32_t MOUSE_is_shown();
void MOUSE_set_show_level(int32_t level);
int32_t MOUSE_get_show_level();
// 0 up; 1 held; 2 held and the pointer moved while it was held.
int32_t MOUSE_button(int32_t n);
void MOUSE_set_button_callback(MouseButtonFn fn);
void MOUSE_set_move_callback(MouseMoveFn fn);
// Optional: no screen of the program limits the pointer's drawing this way.
void MOUSE_set_clip_callback(MouseClipFn fn);
void MOUSE_set_exclusion(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t MOUSE_cursor_overlaps(const int32_t rect[4]);
int32_t MOUSE_get_cursor_rect(int32_t rect[4]);
void MOUSE_draw_cursor();
void MOUSE_erase_cursor();
void MOUSE_hold_begin();
void MOUSE_hold_end();
void MOUSE_lock();
void MOUSE_unlock();
int32_t MOUSE_install_handler();
void MOUSE_remove_handler();
void MOUSE_set_limits(const int32_t rect[4]);
int32_t MOUSE_get_limits(int32_t rect[4]);
void MOUSE_set_clip_size(int32_t maxX, int32_t maxY);
// Copies a screen rectangle of the window (whose top-left lies at (x0, y0))
// to the screen with the cursor kept on top.
void MOUSE_update_window(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void MOUSE_update_pane(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void MOUSE_update_panelist(const PaneList* list);

// ---------------------------------------------------------------- the pointer layer
struct MouseStateRecord {
    int32_t x, y;
    int32_t drawX, drawY;
    int32_t moved;
    int32_t left, right, middle;
    int32_t buttons;   // left + 2 x right
    int32_t mask;      // left | right << 1 | middle << 2
    int32_t frame;
};
extern MouseStateRecord MouseState;

void CreateMousePane(const char* shapeFile);
void DestroyMousePane();
void SetMouseArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y);
// Limits the pointer to the area, leaving it where the mouse has put it
// (brought inside): a move the poll has not taken yet, and the click that
// follows it, are not sent back to where the screen last saw the pointer.
void ConfineMouse(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void SetMouseCursor(int32_t frame);
ShapeTable* GetMouseShapes();
void MouseMoveCallback(int32_t x, int32_t y);
void MouseButtonCallback(int32_t left, int32_t right, int32_t middle);
// The buttons (1 left, 2 right) pressed since the last call, held or not:
// a screen that looks once a frame still sees a click shorter than a frame.
int32_t MouseTakePresses();
// Draws the current frame into the screen pane at the pointer when it moved.
void DrawMousePointer();
int32_t RGBTranslateMouse();
int32_t UntranslateMouse();
int32_t RGBTranslateMouseWith(const uint8_t* palette);
void BuildColourRemap(uint8_t* forward, uint8_t* backward, const uint8_t* entries, int32_t count);
