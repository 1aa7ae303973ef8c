/*
 * Moves 6-bit palettes to and from the display driver, fades the colours a window uses, and
 * matches colours to palette entries by squared distance. The two searches share the
 * AllowedColours mask, but NearestColour searches findpal or the display's palette, while
 * ShadeTableBuild searches the palette it is given and also obeys SelectedColours. Both masks and
 * findpal are global state, so they must be set before a search or table build and stay in force
 * until changed or reset.
 */
#include "graphics/palette.h"

#include <algorithm>
#include <cstring>

#include "graphics/driver.h"
#include "platform/alloc.h"
#include "platform/stream.h"

const uint8_t* findpal = nullptr;
uint8_t AllowedColours[256];
uint8_t SelectedColours[256];

namespace {

// Sets both masks to 1 during static initialisation. Without it they would start as zeros, so no
// entry would be allowed or selected.
struct MasksInit {
    MasksInit() { PaletteModuleReset(); }
} g_masksInit;

// The starting best distance of both searches, which an entry must beat. Unweighted distances
// reach 3 * 63 * 63 = 11907, so a search can end with no winner and return 0.
constexpr int32_t kFarAway = 9999;

// One listed colour of a fade.
struct FadeColour {
    uint8_t index;
    uint8_t value[3];
    int32_t delta[3];
    int32_t step[3];   // +1 or -1
    // Error term of the stepping: it gains delta at each fade step, and the value moves by one
    // when it reaches the largest delta.
    int32_t accumulator[3];
};

// Lists values in order of first appearance; the list needs room for 256 entries.
int32_t ListDistinct(const uint8_t* pixels, size_t n, uint8_t* list) {
    bool seen[256] = {};
    int32_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t v = pixels[i];
        if (!seen[v]) {
            seen[v] = true;
            list[count++] = v;
        }
    }
    return count;
}

}  // namespace

void PaletteModuleReset() {
    findpal = nullptr;
    std::memset(AllowedColours, 1, sizeof AllowedColours);
    std::memset(SelectedColours, 1, sizeof SelectedColours);
}

void PaletteSet(int32_t first, int32_t count, const uint8_t* palette) {
    if (!palette) return;
    const int32_t from = std::max(first, 0);
    // The sum is taken in 64 bits so that a large count can't overflow. First -2 with count 5
    // gives entries 0 to 2; a negative count gives none.
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(first) + count, 256);
    for (int32_t i = from; i < to; ++i) DriverSetColour(i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

void PaletteGet(int32_t first, int32_t count, uint8_t* palette) {
    if (!palette) return;
    const int32_t from = std::max(first, 0);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(first) + count, 256);
    // The buffer is indexed from entry 0, not from first, so it must reach as far as the last
    // entry read.
    for (int32_t i = from; i < to; ++i) DriverGetColour(i, &palette[3 * i], &palette[3 * i + 1], &palette[3 * i + 2]);
}

void WindowFadeColours(const Window* window, const uint8_t* target, int32_t retraces) {
    if (!window || !target || window->maxX < 0 || window->maxY < 0 || !window->pixels) return;
    const size_t n = (static_cast<size_t>(window->maxX) + 1) * (static_cast<size_t>(window->maxY) + 1);
    uint8_t list[256];
    const int32_t count = ListDistinct(window->pixels, n, list);

    FadeColour colours[256];
    int32_t d = 0;
    for (int32_t k = 0; k < count; ++k) {
        FadeColour& c = colours[k];
        c.index = list[k];
        DriverGetColour(c.index, &c.value[0], &c.value[1], &c.value[2]);
        for (int j = 0; j < 3; ++j) {
            int32_t to = target[3 * c.index + j];
            c.delta[j] = std::abs(to - c.value[j]);
            c.step[j] = to > c.value[j] ? 1 : -1;
            // The largest change of any component sets the number of fade steps, so no component
            // ever moves by more than one per step.
            d = std::max(d, c.delta[j]);
        }
    }
    // Nothing has to change, so return without waiting for any retrace; this also keeps the
    // division by d below valid.
    if (d == 0) return;
    for (int32_t k = 0; k < count; ++k)
        for (int j = 0; j < 3; ++j) colours[k].accumulator[j] = d / 2;

    // Retraces per fade step in 16.16; the timing accumulator starts at one half.
    const int64_t step = (static_cast<int64_t>(std::max(retraces, 0)) << 16) / d;
    // Starting at one half makes up for the fraction lost in the division: 30 retraces over 63
    // steps give 31207 per step, 1998809 in the end, which is exactly 30 whole waits. With 0
    // retraces the steps run without waiting.
    int64_t timing = 0x8000;
    for (int32_t s = 0; s < d; ++s) {
        for (int32_t k = count - 1; k >= 0; --k) {
            FadeColour& c = colours[k];
            for (int j = 2; j >= 0; --j) {
                // Starting from d / 2, d additions of delta carry exactly delta times, so the
                // component ends on its target. With d = 4 and delta = 2 the sums are 4, 2, 4, 2,
                // which carry on steps 1 and 3.
                c.accumulator[j] += c.delta[j];
                if (c.accumulator[j] >= d) {
                    c.accumulator[j] -= d;
                    c.value[j] = static_cast<uint8_t>(c.value[j] + c.step[j]);
                }
            }
            DriverSetColour(c.index, c.value[0], c.value[1], c.value[2]);
        }
        timing += step;
        // With more retraces than steps, one step may wait several times; with fewer, some steps
        // don't wait at all.
        while (timing >= 0x10000) {
            DriverWaitRetrace();
            timing -= 0x10000;
        }
    }
}

int32_t PaneColoursUsed(const Pane* pane, uint32_t* out) {
    ClipRect c;
    int32_t status = PaneClip(pane, &c);
    if (status != 0) return status;
    const Window* w = pane->window;
    const size_t stride = static_cast<size_t>(w->maxX) + 1;
    bool seen[256] = {};
    int32_t count = 0;
    for (int32_t y = c.top; y <= c.bottom; ++y) {
        const uint8_t* row = w->pixels + static_cast<size_t>(y) * stride;
        for (int32_t x = c.right; x >= c.left; --x) {
            uint8_t v = row[x];
            if (seen[v]) continue;
            seen[v] = true;
            // A null out only counts; otherwise out may need room for 256 values.
            if (out) out[count] = v;
            ++count;
        }
    }
    return count;
}

int32_t NearestColour(uint32_t rgb) {
    uint8_t display[kPaletteBytes];
    const uint8_t* pal = findpal;
    // With no findpal set, the display's palette is read back afresh on every call.
    if (!pal) {
        PaletteGet(0, 256, display);
        pal = display;
    }
    // Keeps the top 6 bits of each 8-bit component, so 0xFF becomes 63.
    const int32_t r = (rgb >> 18) & 63, g = (rgb >> 10) & 63, b = (rgb >> 2) & 63;
    for (int32_t i = 0; i < 256; ++i)
        if (pal[3 * i] == r && pal[3 * i + 1] == g && pal[3 * i + 2] == b) return i;
    int32_t best = 0;
    int32_t bestDistance = kFarAway;
    for (int32_t i = 0; i < 256; ++i) {
        if (!AllowedColours[i]) continue;
        const int32_t pr = pal[3 * i], pg = pal[3 * i + 1], pb = pal[3 * i + 2];
        // Black is passed over, so a dark colour goes to the nearest non-black entry; black itself
        // is returned only by the exact match above or as index 0 when nothing is found.
        if (pr == 0 && pg == 0 && pb == 0) continue;
        const int32_t dist = (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
    }
    return best;
}

int32_t NearestColour6(uint32_t rgb) { return NearestColour(rgb << 2); }

int32_t NearestColourR(uint32_t rgb) { return NearestColour(rgb); }

// A null argument leaves that mask as it is; the others are copied whole, 256 bytes each.
void ColourMasksSet(const uint8_t* selected, const uint8_t* allowed) {
    if (selected) std::memcpy(SelectedColours, selected, sizeof SelectedColours);
    if (allowed) std::memcpy(AllowedColours, allowed, sizeof AllowedColours);
}

void ShadeTableBuild(Fixed redFactor, Fixed greenFactor, Fixed blueFactor, const uint8_t* palette, uint8_t* table) {
    if (!palette || !table) return;
    for (int32_t i = 0; i < 256; ++i) {
        if (!SelectedColours[i]) continue;
        // Factors above one can push a component past the 6-bit range, so it is capped at 63.
        const int32_t r = std::min(FixMul(redFactor, palette[3 * i]), 63);
        const int32_t g = std::min(FixMul(greenFactor, palette[3 * i + 1]), 63);
        const int32_t b = std::min(FixMul(blueFactor, palette[3 * i + 2]), 63);
        int32_t best = 0;
        int32_t bestDistance = kFarAway;
        for (int32_t j = 0; j < 256; ++j) {
            if (!AllowedColours[j]) continue;
            const int32_t dr = r - palette[3 * j], dg = g - palette[3 * j + 1], db = b - palette[3 * j + 2];
            // The weighted sum grows term by term and the entry is dropped once it can't win.
            // Differences of 4, 2 and 3 give 32 + 12 + 9 = 53. Dropping equal distances too leaves
            // ties with the lower index.
            int32_t dist = 2 * dr * dr;
            if (dist >= bestDistance) continue;
            dist += 3 * dg * dg;
            if (dist >= bestDistance) continue;
            dist += db * db;
            if (dist >= bestDistance) continue;
            bestDistance = dist;
            best = j;
        }
        table[i] = static_cast<uint8_t>(best);
    }
}

void ShadeTableBuildUniform(Fixed factor, const uint8_t* palette, uint8_t* table) {
    ShadeTableBuild(factor, factor, factor, palette, table);
}

int32_t PaletteFileRead(const char* path, uint8_t* palette) {
    void* block = nullptr;
    if (!palette || !LoadWholeFileAlloc(&block, path)) return 0;
    // Longer files are accepted, and only their first 768 bytes are used.
    const bool whole = LastLoadedSize >= static_cast<uint32_t>(kPaletteBytes);
    if (whole) {
        const uint8_t* bytes = static_cast<const uint8_t*>(block);
        for (int32_t i = 0; i < kPaletteBytes; ++i) palette[i] = bytes[i] >> 2;
    }
    // The block is released for a short file as well, under the path it was loaded with.
    FreeNamed(block, path);
    return whole ? 1 : 0;
}
