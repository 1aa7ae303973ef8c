/*
 * Manages pixel windows, the rectangles (panes) on them, lists of panes to be copied to the
 * screen, and run masks made from a window's pixels. A pane only points at its window, so the
 * window must outlive it. A pane list marks each entry free, visible or hidden; adding and
 * removing keep those states up to date, and PaneListFlush sends the visible ones to the driver.
 * The mask code walks the pixels twice, first to measure and then to write.
 */
#include "graphics/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/driver.h"
#include "platform/alloc.h"

// Intersects the inclusive pane with its window: x from -5 to 700 on a window with maxX 639 gives
// 0 to 639. The rectangle is also written when the result is kEmptyPane, but not for kBadWindow.
int32_t PaneClip(const Pane* pane, ClipRect* clip) {
    const Window* w = pane ? pane->window : nullptr;
    if (!w || w->maxX < 0 || w->maxY < 0) return kBadWindow;
    ClipRect c{std::max(pane->x0, 0), std::max(pane->y0, 0), std::min(pane->x1, w->maxX), std::min(pane->y1, w->maxY)};
    if (clip) *clip = c;
    return (c.right < c.left || c.bottom < c.top) ? kEmptyPane : 0;
}

Window* WindowConstruct(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return nullptr;
    auto* w = static_cast<Window*>(generalmalloc(sizeof(Window)));
    if (!w) return nullptr;
    w->pixels = static_cast<uint8_t*>(generalmalloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
    if (!w->pixels) {
        generalfree(w);
        return nullptr;
    }
    w->maxX = width - 1;
    w->maxY = height - 1;
    w->stencil = nullptr;
    w->flags = 0;
    return w;
}

// Does not free window->stencil; that buffer stays the caller's.
void WindowDestroy(Window* window) {
    if (!window) return;
    generalfree(window->pixels);
    generalfree(window);
}

// Corners must differ on both axes, so a pane one pixel wide is refused. Reversed corners pass,
// because only the distance counts, and PaneClip then reports them as empty.
Pane* PaneConstruct(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Differences in 64 bits: corners far apart must not wrap into "narrow".
    if (std::llabs(static_cast<int64_t>(x1) - x0) < 1 || std::llabs(static_cast<int64_t>(y1) - y0) < 1) return nullptr;
    auto* p = static_cast<Pane*>(generalmalloc(sizeof(Pane)));
    if (!p) return nullptr;
    *p = Pane{window, x0, y0, x1, y1};
    return p;
}

void PaneDestroy(Pane* pane) { generalfree(pane); }

// Equal panes count as inside each other; panes of different windows never do.
int32_t PaneInside(const Pane* a, const Pane* b) {
    return (a->window == b->window && b->x0 <= a->x0 && a->x1 <= b->x1 && b->y0 <= a->y0 && a->y1 <= b->y1) ? 1 : 0;
}

PaneList* PaneListCreate(int32_t n) {
    if (n < 0) return nullptr;
    auto* list = static_cast<PaneList*>(generalmalloc(sizeof(PaneList)));
    if (!list) return nullptr;
    // One byte at least, so that an empty list is still a successful allocation.
    list->entries = static_cast<Pane*>(generalmalloc(std::max<size_t>(1, sizeof(Pane) * static_cast<size_t>(n))));
    list->states = static_cast<int32_t*>(generalmalloc(std::max<size_t>(1, sizeof(int32_t) * static_cast<size_t>(n))));
    if (!list->entries || !list->states) {
        generalfree(list->entries);
        generalfree(list->states);
        generalfree(list);
        return nullptr;
    }
    list->count = n;
    for (int32_t i = 0; i < n; ++i) list->entries[i] = Pane{nullptr, 0, 0, 0, 0};
    PaneListClear(list);
    return list;
}

void PaneListClear(PaneList* list) {
    for (int32_t i = 0; i < list->count; ++i) list->states[i] = kPaneFree;
}

void PaneListDestroy(PaneList* list) {
    if (!list) return;
    generalfree(list->entries);
    generalfree(list->states);
    generalfree(list);
}

// Takes the first free slot and returns its index, or -1 when the list is full. The new pane is
// hidden only if a single used entry contains it whole; two that cover it together do not count.
// Other entries keep their states.
int32_t PaneListAdd(PaneList* list, Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t i = 0;
    while (i < list->count && list->states[i] != kPaneFree) ++i;
    if (i == list->count) return -1;
    list->states[i] = kPaneVisible;
    list->entries[i] = Pane{window, x0, y0, x1, y1};
    for (int32_t j = 0; j < list->count; ++j) {
        if (j != i && list->states[j] != kPaneFree && PaneInside(&list->entries[i], &list->entries[j])) {
            list->states[i] = kPaneHidden;
            break;
        }
    }
    return i;
}

int32_t PaneListAddPane(PaneList* list, const Pane* pane) {
    return PaneListAdd(list, pane->window, pane->x0, pane->y0, pane->x1, pane->y1);
}

void PaneListRemove(PaneList* list, int32_t index) {
    if (index < 0 || index >= list->count || list->states[index] == kPaneFree) return;
    const Pane& removed = list->entries[index];
    for (int32_t i = 0; i < list->count; ++i) {
        // Only panes inside the removed one can have been hidden by it, so the rest are left
        // alone.
        if (i == index || list->states[i] == kPaneFree || !PaneInside(&list->entries[i], &removed)) continue;
        bool covered = false;
        for (int32_t k = 0; k < list->count && !covered; ++k)
            covered = k != i && k != index && list->states[k] != kPaneFree &&
                      PaneInside(&list->entries[i], &list->entries[k]);
        if (!covered) list->states[i] = kPaneVisible;
    }
    list->states[index] = kPaneFree;
}

void PaneListFlush(PaneList* list) {
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->states[i] != kPaneVisible) continue;
        Pane* p = &list->entries[i];
        DriverPaneToScreen(p, p->x0, p->y0, p->x1, p->y1);
    }
}

namespace {

// Calls emit(byte) for every run byte of the window, row after row, and
// rowStart(y) before each row.
template <typename RowStart, typename Emit>
void WalkRuns(const Window* w, uint8_t key, RowStart rowStart, Emit emit) {
    // Counted in 64 bits, so the largest maxX plus one does not wrap. Runs end at the row's end,
    // so each row can be decoded alone.
    const int64_t width = static_cast<int64_t>(w->maxX) + 1;
    for (int32_t y = 0; y <= w->maxY; ++y) {
        rowStart(y);
        const uint8_t* row = w->pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        int64_t x = 0;
        while (x < width) {
            bool isKey = row[x] == key;
            int64_t end = x + 1;
            while (end < width && (row[end] == key) == isKey) ++end;
            int64_t len = end - x;
            uint8_t mark = isKey ? 0x80 : 0x00;
            // Stops at 127 or less, so no byte has length 0. A run of 300 key pixels gives 0xFF,
            // 0xFF, 0xAE: 127 + 127 + 46.
            for (; len > 127; len -= 127) emit(static_cast<uint8_t>(mark | 127));
            emit(static_cast<uint8_t>(mark | len));
            x = end;
        }
    }
}

}  // namespace

size_t WindowRunsSize(const Window* window, uint8_t key) {
    if (!window || window->maxX < 0 || window->maxY < 0) return 0;
    size_t size = 4 * (static_cast<size_t>(window->maxY) + 1);
    WalkRuns(window, key, [](int32_t) {}, [&](uint8_t) { ++size; });
    return size;
}

// A separate out buffer must hold WindowRunsSize bytes, which is not checked here. In place, the
// mask replaces the pixels; a new buffer is allocated under the name "Stencil" and belongs to the
// caller.
uint8_t* WindowEncodeRuns(Window* window, uint8_t* out, uint8_t key) {
    if (!window || window->maxX < 0 || window->maxY < 0) return nullptr;
    const size_t size = WindowRunsSize(window, key);
    const size_t rows = static_cast<size_t>(window->maxY) + 1;
    const size_t table = 4 * rows;
    uint8_t* buffer = out;
    bool allocated = false;
    if (out == window->pixels) {
        size_t pixels = (static_cast<size_t>(window->maxX) + 1) * rows;
        // A 4 x 2 window with two runs per row needs 8 + 4 = 12 bytes but has 8 pixels, so it is
        // refused before anything is overwritten.
        if (size > pixels) return nullptr;
    } else if (!out) {
        buffer = static_cast<uint8_t*>(MallocNamed(size, "Stencil"));
        if (!buffer) return nullptr;
        allocated = true;
    }
    // Offsets are kept aside during the walk, because in place a table written at the front would
    // destroy pixels not yet read.
    auto* offsets = static_cast<uint32_t*>(generalmalloc(sizeof(uint32_t) * rows));
    if (!offsets) {
        if (allocated) FreeNamed(buffer, "Stencil");
        return nullptr;
    }
    // In place, a row's run bytes never outrun the pixels already read, so
    // writing from the start of the pixel block is safe.
    size_t pos = 0;
    WalkRuns(
        window, key, [&](int32_t y) { offsets[y] = static_cast<uint32_t>(table + pos); },
        [&](uint8_t b) { buffer[pos++] = b; });
    // Makes room for the table, 1920 bytes for 480 rows. The regions may overlap, hence memmove;
    // the offsets already include this shift.
    std::memmove(buffer + table, buffer, pos);
    for (size_t y = 0; y < rows; ++y) {
        buffer[4 * y + 0] = static_cast<uint8_t>(offsets[y]);
        buffer[4 * y + 1] = static_cast<uint8_t>(offsets[y] >> 8);
        buffer[4 * y + 2] = static_cast<uint8_t>(offsets[y] >> 16);
        buffer[4 * y + 3] = static_cast<uint8_t>(offsets[y] >> 24);
    }
    generalfree(offsets);
    return buffer;
}
