/*
 * Checks the pane drawing calls on small in-memory canvases: wipes, checker fills, row writes,
 * copies, scrolls and the step-by-step dissolve. A test paints a canvas, makes a call, then
 * compares the result code and the pixels, either as text through Rows() or one by one through
 * At(). Number gives the pixels distinct values, so a moved pixel can be traced to where it came
 * from. Dissolve calls form a chain, since each takes the state that the one before returned.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "graphics/blit.h"
#include "graphics/fill.h"
#include "tests/support/canvas.h"

namespace {

// Pixel (x, y) holds y * 16 + x + 1, so every pixel differs from its neighbours.
void Number(Canvas& c) {
    // Zero does not occur on the canvases used here, the largest being 10 x 10 with a top value of
    // 9 * 16 + 9 + 1 = 154, so zero in a cleared destination means the pixel was not written.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) c.At(x, y) = uint8_t(y * 16 + x + 1);
}

TEST(Wipe, PaneLargerThanItsWindowFillsTheWindowOnly) {
    Canvas c(5, 3);
    Pane p{&c.window, -10, -10, 100, 100};
    // Only the low byte of the colour is drawn: 0x107 & 0xFF is 7.
    EXPECT_EQ(PaneWipe(&p, 0x107), 0);
    for (const std::string& row : c.Rows()) EXPECT_EQ(row, "77777");
    EXPECT_TRUE(c.GuardsIntact());
    Pane off{&c.window, 5, 0, 9, 2};
    EXPECT_EQ(PaneWipe(&off, 1), kEmptyPane);
}

TEST(Checker, PhaseComesFromTheBottomRowAndLeftColumn) {
    Canvas c(6, 4);
    // A pixel is set where (x - left) + (bottom - y) is even: (1, 1) gives 1 + 1 = 2 and is set,
    // (1, 2) gives 1 + 0 and stays clear.
    EXPECT_EQ(PaneCheckerFill(&c.pane, 0, 0, 3, 2, 1), 0);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"1.1...", ".1.1..", "1.1...", "......"}));
    // One column wide: the pixel on even rows counted from the bottom only.
    c.Fill(0);
    EXPECT_EQ(PaneCheckerFill(&c.pane, 5, 0, 5, 3, 2), 0);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"......", ".....2", "......", ".....2"}));
    // Clipping at the bottom moves the phase with the clamped bottom row.
    c.Fill(0);
    // Row 4 is clamped to row 3, so row 3 starts at column 0. With the phase taken from the
    // unclamped row it would start at column 1.
    EXPECT_EQ(PaneCheckerFill(&c.pane, 0, 2, 3, 4, 3), 0);
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{"......", "......", ".3.3..", "3.3..."}));
    EXPECT_EQ(PaneCheckerFill(&c.pane, 7, 0, 9, 3, 3), kEmpty);
    EXPECT_EQ(PaneCheckerFill(&c.pane, 3, 2, 1, 3, 3), kEmpty);
    EXPECT_EQ(PaneCheckerFill(&c.pane, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 4), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(RowWrite, RunIsCutAtTheClipRectangle) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Canvas c(5, 3);
    Pane p{&c.window, -2, 0, 3, 2};  // clip columns 0..3
    // Byte 0 belongs to pane column 0, which is window column -2. The values 1 and 2 fall off the
    // left, and columns 0..3 receive 3, 4, 5, 6.
    EXPECT_EQ(PaneRowWrite(&p, 1, bytes, 8), 0);
    EXPECT_EQ(PaneRowWrite(&p, 3, bytes, 8), 0);   // below the clip rectangle
    EXPECT_EQ(PaneRowWrite(&p, -1, bytes, 8), 0);  // above it
    EXPECT_EQ(PaneRowWrite(&p, 2, bytes, 1), 0);   // wholly left of it
    EXPECT_EQ(c.Rows(), (std::vector<std::string>{".....", "3456.", "....."}));
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(Copy, ModesTable) {
    uint8_t remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i + 80);
    SetCopyRemap(remap);
    struct Case {
        // The samples show a colour below 256 as a fill, 256 plus a key as a keyed copy, 512 plus
        // a key as a remapped copy (600 = 512 + 88), and values outside 0..767 as a plain copy.
        // After a remap the key is compared with the remapped value.
        int32_t mode;
        std::string row;  // source row "1 7 8 9", destination row of 5s
    } cases[] = {
        {-1, "1789"},
        {768, "1789"},
        {0x7FFFFFFF, "1789"},
        {20, "kkkk"},          // fill with 20, the source unread
        {256 + 7, "1589"},     // 7 is the key: the destination shows through
        {600, "##5#"},         // remap[8] = 88 = 600 & 255 is kept out
    };
    for (const Case& k : cases) {
        Canvas src(4, 1), dst(4, 1, 5);
        src.At(0, 0) = 1;
        src.At(1, 0) = 7;
        src.At(2, 0) = 8;
        src.At(3, 0) = 9;
        EXPECT_EQ(PaneCopy(&src.pane, 0, 0, &dst.pane, 0, 0, k.mode), 0);
        EXPECT_EQ(dst.Rows()[0], k.row) << k.mode;
        // Rows() shows 81 and 89 alike as '#', so the remapped values need an exact check.
        if (k.mode == 600) {
            EXPECT_EQ(dst.At(0, 0), 81);
            EXPECT_EQ(dst.At(3, 0), 89);
        }
    }
    uint8_t zero[256] = {};
    SetCopyRemap(zero);
}

TEST(Copy, AreaIsWhereTheMovedSourceMeetsTheDestination) {
    Canvas src(4, 4), dst(6, 6);
    Number(src);
    // Source point (2, 1) onto destination point (0, 4): source columns 0..1
    // would land left of the destination, and source row 3 below it.
    EXPECT_EQ(PaneCopy(&src.pane, 2, 1, &dst.pane, 0, 4, kCopyPlain), 0);
    // The move is (0 - 2, 4 - 1) = (-2, 3), which takes source (2, 0) to (0, 3).
    EXPECT_EQ(dst.At(0, 3), src.At(2, 0));
    EXPECT_EQ(dst.At(1, 5), src.At(3, 2));
    EXPECT_EQ(dst.At(2, 4), 0);
    int written = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) written += dst.At(x, y) != 0;
    EXPECT_EQ(written, 6);
    dst.Fill(0);
    EXPECT_EQ(PaneCopy(&src.pane, 0, 0, &dst.pane, 6, 0, kCopyPlain), kOutside);
    EXPECT_EQ(PaneCopy(&src.pane, 0, 0, &dst.pane, -4, -1, 9), kOutside);
    for (const std::string& row : dst.Rows()) EXPECT_EQ(row, "......");
    Pane empty{&dst.window, 3, 3, 2, 2};
    EXPECT_EQ(PaneCopy(&src.pane, 0, 0, &empty, 0, 0, kCopyPlain), kEmptyPane);
    // The true offsets are 2^32 - 1 and its negative. Wrapped to 32 bits they would be -1 and 1
    // and pass for an overlapping copy.
    EXPECT_EQ(PaneCopy(&src.pane, INT32_MIN, INT32_MAX, &dst.pane, INT32_MAX, INT32_MIN, kCopyPlain), kOutside);
    EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact());
}

TEST(Copy, OverlappingCopiesWithinAPaneAreMoves) {
    const int32_t shifts[][2] = {{1, 1}, {-1, -1}, {2, -1}, {-2, 1}, {0, 3}, {3, 0}};
    for (const auto& s : shifts) {
        // Key 255 does not occur in the 8 x 8 pattern, whose top value is 120, so the keyed copy
        // must leave the same picture as the plain one.
        for (int32_t mode : {kCopyPlain, kCopyKeyed + 255}) {
            Canvas c(8, 8), ref(8, 8);
            Number(c);
            Number(ref);
            EXPECT_EQ(PaneCopy(&c.pane, 0, 0, &c.pane, s[0], s[1], mode), 0);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int sx = x - s[0], sy = y - s[1];
                    const uint8_t want = (sx >= 0 && sx < 8 && sy >= 0 && sy < 8) ? ref.At(sx, sy) : ref.At(x, y);
                    ASSERT_EQ(c.At(x, y), want) << s[0] << "," << s[1] << " mode " << mode << " at " << x << "," << y;
                }
        }
    }
}

TEST(Copy, OverlappingPanesWithDifferentCornersMoveToo) {
    // Pane b lies two rows below pane a on the same window. Source point (0, 1)
    // of a onto (0, 0) of b moves every row down by one window row; compared
    // by pane-relative rows, the copy would run downwards and smear.
    Canvas c(4, 8);
    Number(c);
    Canvas ref(4, 8);
    Number(ref);
    Pane a{&c.window, 0, 0, 3, 5}, b{&c.window, 0, 2, 3, 7};
    EXPECT_EQ(PaneCopy(&a, 0, 1, &b, 0, 0, kCopyKeyed + 255), 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(c.At(x, y), ref.At(x, y - 1)) << x << "," << y;
}

TEST(Scroll, FillsOrWrapsTheUncoveredStrips) {
    Canvas c(10, 10), ref(10, 10);
    Number(ref);
    Number(c);
    // A fourth argument of 0 fills the uncovered strip with the colour in the last argument; 1
    // wraps the pixels round and takes the last argument as the address of a scratch buffer.
    EXPECT_EQ(PaneScroll(&c.pane, 3, 0, 0, 200), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y), x < 3 ? 200 : ref.At(x - 3, y)) << x << "," << y;

    Number(c);
    std::vector<uint8_t> scratch(100, 0);
    EXPECT_EQ(PaneScroll(&c.pane, 3, 0, 1, reinterpret_cast<intptr_t>(scratch.data())), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y), ref.At((x + 7) % 10, y)) << x << "," << y;

    Number(c);
    // Shifts beyond the pane size count modulo it: -13 acts as -3 and 22 as 2, so (x, y) now holds
    // what was at (x + 3, y + 8) modulo 10.
    EXPECT_EQ(PaneScroll(&c.pane, -13, 22, 1, reinterpret_cast<intptr_t>(scratch.data())), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y), ref.At((x + 3) % 10, (y + 8) % 10)) << x << "," << y;

    Number(c);
    // Without a buffer the wrap moves nothing and returns the size it needs, 10 * 10 = 100.
    EXPECT_EQ(PaneScroll(&c.pane, 3, 0, 1, 0), 100);
    EXPECT_EQ(c.At(0, 0), ref.At(0, 0));
    EXPECT_EQ(PaneScroll(&c.pane, 10, 0, 0, 9), 0);
    for (const std::string& row : c.Rows()) EXPECT_EQ(row, "9999999999");
    Pane inverted{&c.window, 5, 5, 4, 9};
    EXPECT_EQ(PaneScroll(&inverted, 1, 1, 0, 0), kEmptyPane);
    Pane huge{&c.window, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(PaneScroll(&huge, 1, 0, 1, 0), kEmptyPane);
    EXPECT_EQ(PaneScroll(&huge, 1, 1, 0, 4), kEmptyPane);
    EXPECT_TRUE(c.GuardsIntact());
}

// Counts the destination pixels that now hold the source's value.
int Copied(Canvas& src, Canvas& dst) {
    int n = 0;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) n += dst.At(x, y) == src.At(x, y);
    return n;
}

TEST(Dissolve, VisitsEveryPositionOnceInShiftRegisterOrder) {
    Canvas src(5, 3), dst(5, 3, 0xFF);
    Number(src);
    // State 0 starts a cycle. The third argument is one less than the number of positions to
    // visit, so 0 visits one.
    int32_t state = PaneDissolve(&src.pane, &dst.pane, 0, 0);
    // State 1 is returned after the very first position as well as at the end of the cycle, so a
    // caller that visits one position a call cannot stop on state 1 alone. The loop below counts
    // its calls for that reason.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(Copied(src, dst), 1);
    EXPECT_EQ(dst.At(0, 0), src.At(0, 0));
    for (int call = 2; call <= 15; ++call) {
        state = PaneDissolve(&src.pane, &dst.pane, 0, state);
        ASSERT_EQ(Copied(src, dst), call);
        ASSERT_EQ(state == 1, call == 15) << call;
    }
    // Several positions per call; the call that completes the cycle stops there.
    dst.Fill(0xFF);
    int calls = 0;
    state = 0;
    do {
        state = PaneDissolve(&src.pane, &dst.pane, 3, state);
        ++calls;
    } while (state != 1 && calls < 100);
    EXPECT_EQ(calls, 4);  // 4 + 4 + 4 + 3 positions
    EXPECT_EQ(Copied(src, dst), 15);
}

TEST(Dissolve, SingleRowCycleStillEndsAtStateOne) {
    Canvas src(4, 1), dst(4, 1, 0xFF);
    Number(src);
    EXPECT_EQ(PaneDissolve(&src.pane, &dst.pane, 1000, 0), 1);
    EXPECT_EQ(Copied(src, dst), 4);
}

TEST(Dissolve, CopiesOnlyWhereBothPanesAreOnTheirWindows) {
    Canvas src(4, 4), dst(4, 4, 0xFF);
    Number(src);
    Pane shifted{&dst.window, -2, 0, 1, 3};
    int32_t state = 0;
    do state = PaneDissolve(&src.pane, &shifted, 1000, state);
    while (state != 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(dst.At(x, y), x < 2 ? src.At(x + 2, y) : 0xFF) << x << "," << y;
    Pane huge{&dst.window, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(PaneDissolve(&huge, &huge, 0, 0), kEmptyPane);
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST(Dissolve, TapsGiveMaximalCycles) {
    // Every register width up to 20 bits runs through all 2^n - 1 states.
    for (int bits = 2; bits <= 20; ++bits) {
        // State 0 shifts to itself and is left out, hence 2^n - 1. For 2 bits the cycle is 1, 3, 2
        // and back to 1. The step limit ends the loop if the taps never lead back to 1.
        uint32_t s = 1, steps = 0;
        do {
            const bool out = s & 1;
            s >>= 1;
            if (out) s ^= DissolveTaps[bits];
            ++steps;
        } while (s != 1 && steps <= (1u << bits));
        EXPECT_EQ(steps, (1u << bits) - 1) << bits;
    }
}

}  // namespace
