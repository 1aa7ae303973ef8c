// Windows, panes and pane lists: the data model every 2D primitive draws on.
// Pixels are 8-bit palette indices.
#pragma once

#include <cstddef>
#include <cstdint>

// Results shared by the library's primitives; 0 or more is success.
constexpr int32_t kBadWindow = -1;   // maxX or maxY of the pane's window is negative
constexpr int32_t kEmptyPane = -2;   // the clip rectangle is empty
constexpr int32_t kOutside = -3;     // what was to be drawn lies wholly outside the clip rectangle
constexpr int32_t kEmpty = -4;       // the shape's bounds or the clipped rectangle are empty

struct Window {
    uint8_t* pixels;   // row y starts at pixels + y * (maxX + 1)
    int32_t maxX;
    int32_t maxY;
    uint8_t* stencil;  // run mask made by WindowEncodeRuns, or null
    uint32_t flags;
};

struct Pane {
    Window* window;
    int32_t x0, y0;   // inclusive, window coordinates; may lie off the window
    int32_t x1, y1;
};

// Pane states in a list.
constexpr int32_t kPaneFree = 0;
constexpr int32_t kPaneVisible = 1;
constexpr int32_t kPaneHidden = 2;

struct PaneList {
    Pane* entries;
    int32_t* states;
    int32_t count;
};

// The part of a pane that lies on its window.
struct ClipRect {
    int32_t left, top, right, bottom;
};

// Fills the clip rectangle and returns 0, kBadWindow or kEmptyPane.
int32_t PaneClip(const Pane* pane, ClipRect* clip);

Window* WindowConstruct(int32_t width, int32_t height);
void WindowDestroy(Window* window);
Pane* PaneConstruct(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void PaneDestroy(Pane* pane);
int32_t PaneInside(const Pane* a, const Pane* b);

PaneList* PaneListCreate(int32_t n);
void PaneListClear(PaneList* list);
void PaneListDestroy(PaneList* list);
int32_t PaneListAdd(PaneList* list, Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t PaneListAddPane(PaneList* list, const Pane* pane);
void PaneListRemove(PaneList* list, int32_t index);
void PaneListFlush(PaneList* list);

// The stencil: per row a little-endian 32-bit offset from the mask's start to
// the row's first run byte, then the runs of every row. A run byte has bit 7
// set for pixels equal to the key and the run's length (1..127) below it.
size_t WindowRunsSize(const Window* window, uint8_t key);
// Builds the mask into out (the window's own pixels: in place, when it fits),
// or into a new buffer when out is null. Null on failure.
uint8_t* WindowEncodeRuns(Window* window, uint8_t* out, uint8_t key);
