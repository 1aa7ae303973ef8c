/*
 * Checks windows, panes, stencil masks and pane lists in plain memory, without a video card. A
 * pane is a rectangle on a window, a stencil is a run-length mask encoded from a window's pixels,
 * and a pane list tracks which of its rectangles are hidden inside others and flushes the visible
 * ones through the display driver. Allocation failures are provoked by swapping the global
 * allocator functions, and the flush is observed by swapping the global driver table; both must be
 * put back, because other tests share them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/driver.h"
#include "graphics/window.h"
#include "platform/alloc.h"

namespace {

// Lets a failing ASSERT leave a test early without leaking the window.
struct WindowDeleter {
    void operator()(Window* w) const { WindowDestroy(w); }
};
using WindowPtr = std::unique_ptr<Window, WindowDeleter>;

// Zero and negative sizes are refused with null. maxX and maxY are inclusive, so a width of 320
// gives maxX 319.
TEST(Window, ConstructSizes) {
    struct Case {
        int32_t w, h;
        bool made;
    } cases[] = {{1, 1, true}, {320, 240, true}, {0, 5, false}, {5, -1, false}, {-3, -3, false}};
    for (const Case& c : cases) {
        WindowPtr w(WindowConstruct(c.w, c.h));
        ASSERT_EQ(w != nullptr, c.made) << c.w << "x" << c.h;
        if (!w) continue;
        EXPECT_EQ(w->maxX, c.w - 1);
        EXPECT_EQ(w->maxY, c.h - 1);
        EXPECT_EQ(w->stencil, nullptr);
        EXPECT_EQ(w->flags, 0u);
    }
}

// A pane is refused when its two columns or its two rows are equal. Inverted corners pass here and
// are only rejected later, when PaneClip reports kEmptyPane.
TEST(Pane, ConstructRefusesOnePixelPanes) {
    // The pane functions tested on such windows need only the bounds, so there is no pixel buffer.
    Window w{nullptr, 9, 9, nullptr, 0};
    struct Case {
        int32_t x0, y0, x1, y1;
        bool made;
    } cases[] = {
        {3, 3, 3, 10, false},   // one column
        {3, 3, 10, 3, false},   // one row
        {10, 10, 3, 3, true},   // inverted corners are kept
        {0, 0, 1, 1, true},
        {-5, -5, 5, 5, true},
        {INT32_MIN, 0, INT32_MAX, 1, true},
    };
    // The case from INT32_MIN to INT32_MAX has a width that does not fit in 32 bits, so the
    // corners have to be compared rather than subtracted.
    for (const Case& c : cases) {
        Pane* p = PaneConstruct(&w, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(p != nullptr, c.made) << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1;
        if (p) {
            EXPECT_EQ(p->window, &w);
            EXPECT_EQ(p->x0, c.x0);
            EXPECT_EQ(p->y1, c.y1);
        }
        // Also reached with null for the refused panes, which PaneDestroy has to accept.
        PaneDestroy(p);
    }
}

// The clip is the overlap of the pane with 0..maxX and 0..maxY, ends included. For maxX 3 and maxY
// 3, the pane (2, -3)-(10, 1) becomes (2, 0)-(3, 1). A window with a negative bound gives
// kBadWindow, even if the pane itself is fine.
TEST(Pane, ClipRuleAndResultCodes) {
    struct Case {
        int32_t maxX, maxY;
        Pane pane;
        int32_t result;
        ClipRect clip;
    } cases[] = {
        {3, 3, {nullptr, -5, -5, 5, 5}, 0, {0, 0, 3, 3}},
        {3, 3, {nullptr, 1, 1, 2, 2}, 0, {1, 1, 2, 2}},
        {3, 3, {nullptr, 2, -3, 10, 1}, 0, {2, 0, 3, 1}},
        {3, 3, {nullptr, 10, 10, 3, 3}, kEmptyPane, {}},     // inverted
        {3, 3, {nullptr, 4, 0, 9, 3}, kEmptyPane, {}},       // right of the window
        {3, 3, {nullptr, -9, -9, -1, -1}, kEmptyPane, {}},   // above and left
        {-1, 3, {nullptr, 0, 0, 2, 2}, kBadWindow, {}},
        {3, -1, {nullptr, 0, 0, 2, 2}, kBadWindow, {}},
    };
    for (const Case& c : cases) {
        Window w{nullptr, c.maxX, c.maxY, nullptr, 0};
        Pane p = c.pane;
        // The table's panes carry a null window, because the window exists only within this loop.
        p.window = &w;
        ClipRect r{};
        int32_t got = PaneClip(&p, &r);
        EXPECT_EQ(got, c.result) << p.x0 << "," << p.y0 << "-" << p.x1 << "," << p.y1;
        // The rectangle is compared only on success; the failing rows leave it blank.
        if (got == 0) {
            EXPECT_EQ(r.left, c.clip.left);
            EXPECT_EQ(r.top, c.clip.top);
            EXPECT_EQ(r.right, c.clip.right);
            EXPECT_EQ(r.bottom, c.clip.bottom);
        }
    }
}

// Inside means the same window and no edge beyond the outer pane; shared edges count, so a pane
// lies inside itself. Overlap is not enough: the last pane starts at 40 but reaches column 60,
// past 50.
TEST(Pane, Inside) {
    Window a{nullptr, 99, 99, nullptr, 0}, b{nullptr, 99, 99, nullptr, 0};
    Pane outer{&a, 0, 0, 50, 50};
    EXPECT_EQ(PaneInside(&outer, &outer), 1);
    Pane inner{&a, 10, 10, 20, 20};
    EXPECT_EQ(PaneInside(&inner, &outer), 1);
    EXPECT_EQ(PaneInside(&outer, &inner), 0);
    Pane other{&b, 10, 10, 20, 20};
    EXPECT_EQ(PaneInside(&other, &outer), 0);
    Pane across{&a, 40, 40, 60, 45};
    EXPECT_EQ(PaneInside(&across, &outer), 0);
}

// Runs of one row, without the table.
std::vector<uint8_t> RowRuns(const uint8_t* mask, int32_t rows, int32_t row, size_t size) {
    auto at = [&](int32_t r) {
        const uint8_t* p = mask + 4 * r;
        return static_cast<size_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    };
    size_t start = at(row);
    size_t end = row + 1 < rows ? at(row + 1) : size;
    return std::vector<uint8_t>(mask + start, mask + end);
}

// A run is one byte: the high bit marks key pixels and the low seven bits hold the length, at most
// 127. So 300 key pixels split into 127 + 127 + 46, and the last byte is 0x80 + 46 = 0xAE. Rows
// have no end marker.
TEST(Stencil, RunBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> row;   // one row, key colour 0
        std::vector<uint8_t> runs;
    };
    std::vector<Case> cases = {
        {"300 key pixels", std::vector<uint8_t>(300, 0), {0xFF, 0xFF, 0xAE}},
        {"127 other pixels", std::vector<uint8_t>(127, 9), {0x7F}},
        {"128 other pixels", std::vector<uint8_t>(128, 9), {0x7F, 0x01}},
        {"254 key pixels", std::vector<uint8_t>(254, 0), {0xFF, 0xFF}},
        {"mixed", {0, 0, 5, 6, 0, 7}, {0x82, 0x02, 0x81, 0x01}},
        {"one pixel", {3}, {0x01}},
    };
    for (const Case& c : cases) {
        int32_t width = static_cast<int32_t>(c.row.size());
        // Two identical rows show that runs stop at the row's end: a merged encoding of the
        // single-pixel case would give one 0x02 instead of 0x01 twice.
        WindowPtr w(WindowConstruct(width, 2));
        std::memcpy(w->pixels, c.row.data(), c.row.size());
        std::memcpy(w->pixels + width, c.row.data(), c.row.size());
        size_t size = WindowRunsSize(w.get(), 0);
        EXPECT_EQ(size, 8 + 2 * c.runs.size()) << c.name;
        uint8_t* mask = WindowEncodeRuns(w.get(), nullptr, 0);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(RowRuns(mask, 2, 0, size), c.runs) << c.name;
        EXPECT_EQ(RowRuns(mask, 2, 1, size), c.runs) << c.name;
        std::free(mask);
    }
}

// Encoding into the window's own pixels must give the same bytes as a separate buffer, so the
// encoder may not overwrite pixels it still has to read.
TEST(Stencil, InPlaceMatchesSeparateBuffer) {
    WindowPtr w(WindowConstruct(40, 5));
    for (int i = 0; i < 200; ++i) w->pixels[i] = static_cast<uint8_t>((i / 3) % 4 == 0 ? 0 : i);
    size_t size = WindowRunsSize(w.get(), 0);
    std::vector<uint8_t> separate(size);
    // This has to come before the in-place call, which destroys the pixels it encodes.
    ASSERT_EQ(WindowEncodeRuns(w.get(), separate.data(), 0), separate.data());
    ASSERT_LE(size, 200u);
    ASSERT_EQ(WindowEncodeRuns(w.get(), w->pixels, 0), w->pixels);
    EXPECT_EQ(std::vector<uint8_t>(w->pixels, w->pixels + size), separate);
}

// One pixel needs a 4-byte offset and one run byte, 5 bytes against the single byte available. The
// refusal must come before anything is written, so the pixel survives.
TEST(Stencil, InPlaceRefusedWhenTheMaskIsLarger) {
    WindowPtr w(WindowConstruct(1, 1));
    w->pixels[0] = 42;
    EXPECT_EQ(WindowRunsSize(w.get(), 0), 5u);
    EXPECT_EQ(WindowEncodeRuns(w.get(), w->pixels, 0), nullptr);
    EXPECT_EQ(w->pixels[0], 42);
}

// An entry is hidden while another listed pane contains it. The check on adding looks only at the
// new entry, whereas removing one re-examines the hidden entries and shows those that nothing
// contains any more.
TEST(PaneList, HiddenEntriesAndRemoval) {
    Window win{nullptr, 99, 99, nullptr, 0};
    PaneList* list = PaneListCreate(4);
    ASSERT_NE(list, nullptr);
    int outer = PaneListAdd(list, &win, 0, 0, 50, 50);
    int inner = PaneListAdd(list, &win, 10, 10, 20, 20);
    EXPECT_EQ(list->states[outer], kPaneVisible);
    // (10, 10)-(20, 20) lies within (0, 0)-(50, 50), which is already in the list.
    EXPECT_EQ(list->states[inner], kPaneHidden);
    // A larger rectangle added later hides nothing that is already there.
    int later = PaneListAdd(list, &win, 0, 0, 99, 99);
    EXPECT_EQ(list->states[outer], kPaneVisible);
    EXPECT_EQ(list->states[later], kPaneVisible);
    // The later one still contains the inner one: it stays hidden.
    PaneListRemove(list, outer);
    EXPECT_EQ(list->states[outer], kPaneFree);
    EXPECT_EQ(list->states[inner], kPaneHidden);
    PaneListRemove(list, later);
    EXPECT_EQ(list->states[inner], kPaneVisible);
    PaneListRemove(list, later);   // already free: nothing happens
    EXPECT_EQ(list->states[inner], kPaneVisible);
    PaneListDestroy(list);
}

// Adding returns the slot index, or -1 when the list is full. Clearing frees the slots, so the
// next add gets index 0 again.
TEST(PaneList, FullListAndClear) {
    Window win{nullptr, 9, 9, nullptr, 0};
    Pane p{&win, 1, 1, 5, 5};
    PaneList* list = PaneListCreate(2);
    EXPECT_EQ(PaneListAddPane(list, &p), 0);
    EXPECT_EQ(PaneListAddPane(list, &p), 1);
    EXPECT_EQ(list->states[1], kPaneHidden);   // equal rectangles lie inside each other
    EXPECT_EQ(PaneListAdd(list, &win, 0, 0, 2, 2), -1);
    PaneListClear(list);
    EXPECT_EQ(PaneListAdd(list, &win, 0, 0, 2, 2), 0);
    PaneListDestroy(list);
}

// An allocator that refuses the n-th request and counts what is still held.
int g_failAt = -1;
int g_requests = 0;
// Goes up with each granted request and down with each non-null free. Memory obtained before the
// swap must not be freed during it, or the count goes negative.
int g_held = 0;
AllocFn g_savedMalloc;
FreeFn g_savedFree;

// Swaps the global allocator functions for its lifetime. Two of them must not overlap: the second
// would save the first one's replacements as the originals. The state is global because the
// replacement functions capture nothing.
class FailingAllocator {
public:
    explicit FailingAllocator(int failAt) {
        g_failAt = failAt;
        g_requests = 0;
        g_held = 0;
        g_savedMalloc = generalmalloc;
        g_savedFree = generalfree;
        generalmalloc = [](size_t size) -> void* {
            if (g_requests++ == g_failAt) return nullptr;
            ++g_held;
            return std::malloc(size);
        };
        generalfree = [](void* p) {
            if (p) --g_held;
            std::free(p);
        };
    }
    ~FailingAllocator() {
        generalmalloc = g_savedMalloc;
        generalfree = g_savedFree;
    }
};

// WindowConstruct makes two requests, so refusing number 0 or 1 fails it and number 2 is never
// reached. PaneListCreate fails for all three values, so it makes at least three. Whatever was
// granted before the refusal must be given back.
TEST(Allocation, FailuresLeaveNothingAllocated) {
    for (int failAt = 0; failAt < 3; ++failAt) {
        SCOPED_TRACE(failAt);
        {
            FailingAllocator a(failAt);
            Window* w = WindowConstruct(8, 8);
            if (failAt < 2) {
                EXPECT_EQ(w, nullptr);
                EXPECT_EQ(g_held, 0);
            }
            // Receives null when the construction failed, and the real window when failAt is 2.
            WindowDestroy(w);
            EXPECT_EQ(g_held, 0);
        }
        {
            FailingAllocator a(failAt);
            PaneList* list = PaneListCreate(3);
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(g_held, 0);
        }
    }
    // Created outside any FailingAllocator, so its memory does not enter g_held.
    WindowPtr w(WindowConstruct(8, 2));
    std::memset(w->pixels, 0, 16);
    {
        // The mask buffer, then the temporary row table.
        for (int failAt = 0; failAt < 2; ++failAt) {
            FailingAllocator a(failAt);
            EXPECT_EQ(WindowEncodeRuns(w.get(), nullptr, 0), nullptr);
            EXPECT_EQ(g_held, 0);
        }
        // With the caller's buffer there is no mask to allocate, so request 0 is now the row
        // table, and its refusal still has to give null.
        FailingAllocator a(0);
        std::vector<uint8_t> out(WindowRunsSize(w.get(), 0));
        EXPECT_EQ(WindowEncodeRuns(w.get(), out.data(), 0), nullptr);
    }
    EXPECT_EQ(w->pixels[0], 0);
}

// Left edges in the order the driver received them; the driver stub captures nothing and needs a
// global.
std::vector<int32_t> g_flushed;

// Replaces the driver table with one that has only PaneToScreen filled in, the one entry the flush
// is expected to use. The second pane lies inside the first and is skipped. The result 30, 5 shows
// that panes go out in the order they were added, not from left to right.
TEST(PaneList, FlushCopiesVisibleEntriesInOrder) {
    DisplayDriverOps saved = DisplayDriver;
    DisplayDriver = DisplayDriverOps{};
    DisplayDriver.PaneToScreen = [](Pane* p, int32_t x0, int32_t y0, int32_t, int32_t) {
        EXPECT_EQ(p->x0, x0);
        EXPECT_EQ(p->y0, y0);
        g_flushed.push_back(x0);
    };
    Window win{nullptr, 99, 99, nullptr, 0};
    PaneList* list = PaneListCreate(4);
    PaneListAdd(list, &win, 30, 0, 60, 10);
    PaneListAdd(list, &win, 40, 2, 50, 8);   // hidden
    PaneListAdd(list, &win, 5, 0, 9, 10);
    g_flushed.clear();
    PaneListFlush(list);
    EXPECT_EQ(g_flushed, (std::vector<int32_t>{30, 5}));
    PaneListDestroy(list);
    // The driver table is shared by the whole process, so the stub must not outlive this test.
    DisplayDriver = saved;
}

}  // namespace
