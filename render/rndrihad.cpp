#include "render/rndrihad.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "god/camera.h"
#include "render/frame.h"
#include "render/rndrmfd.h"
#include "god/objacc.h"
#include "god/objectives.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "graphics/draw.h"
#include "graphics/driver.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "god/typetabs.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/mislmcon.h"
#include "objects/missile.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"
#include "platform/utils.h"
#include "render/rndrcpit.h"

int32_t SymbologyColour = 0;
int32_t SymbologySlot = 240;

namespace {

constexpr Fixed kK1 = 349503;  // pixels per degree of head or sensor offset
constexpr Fixed kK2 = 349523;  // pixels per degree of pitch
constexpr Angle kDegree = 11930464;

struct HelmetState {
    int32_t originX, originY;
    int32_t offsetX, offsetY;
    int32_t dashCounter;
    int32_t dashPeriod;
    Angle ataAngle;
    Fixed ataRadius = 10 << 16;
    Fixed ataRate = 120 << 16;
    Fixed ataVelocity = 120 << 16;
    int32_t loadLowest, loadHighest;
    CockpitXY centre;
};
HelmetState g;

// The helmet pane's pixels as they stood before any symbology was drawn:
// the texts, drawn after every symbol, put them back in a band about
// themselves (see ClearAboutText), so that whatever crosses a text
// (the pitch ladder, the flight path symbol, the weapon boxes) stops short
// of it instead of running through its letters. Only the part of the pane
// inside its window is kept.
struct UnderSymbology {
    bool valid = false;
    ClipRect clip{0, 0, -1, -1};
    std::vector<uint8_t> pixels;

    // Takes the pane's pixels; the texts use them once `valid` is set.
    bool Take(const Pane* pane) {
        valid = false;
        clip = ClipRect{0, 0, -1, -1};
        if (pane->x1 < pane->x0 || pane->y1 < pane->y0) return false;
        if (PaneClip(pane, &clip) < 0) {
            clip = ClipRect{0, 0, -1, -1};
            return true;
        }
        const size_t width = static_cast<size_t>(clip.right - clip.left + 1);
        pixels.resize(width * static_cast<size_t>(clip.bottom - clip.top + 1));
        const Window* w = pane->window;
        const size_t stride = static_cast<size_t>(w->maxX) + 1;
        for (int32_t y = clip.top; y <= clip.bottom; ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y - clip.top) * width,
                        w->pixels + static_cast<size_t>(y) * stride + clip.left, width);
        return true;
    }
    // Puts back the box (x0, y0)-(x1, y1) of the pane, edges included.
    void Restore(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        if (!valid) return;
        const int64_t left = std::max<int64_t>(int64_t{pane->x0} + x0, clip.left);
        const int64_t right = std::min<int64_t>(int64_t{pane->x0} + x1, clip.right);
        const int64_t top = std::max<int64_t>(int64_t{pane->y0} + y0, clip.top);
        const int64_t bottom = std::min<int64_t>(int64_t{pane->y0} + y1, clip.bottom);
        if (left > right || top > bottom) return;
        const size_t width = static_cast<size_t>(clip.right - clip.left + 1);
        const size_t stride = static_cast<size_t>(pane->window->maxX) + 1;
        for (int64_t y = top; y <= bottom; ++y)
            std::memcpy(pane->window->pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(left),
                        pixels.data() + static_cast<size_t>(y - clip.top) * width + static_cast<size_t>(left - clip.left),
                        static_cast<size_t>(right - left + 1));
    }
    // Whether anything was drawn in the box (x0, y0)-(x1, y1) of the pane
    // since the pixels were taken.
    bool Changed(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        if (!valid) return false;
        const int64_t left = std::max<int64_t>(int64_t{pane->x0} + x0, clip.left);
        const int64_t right = std::min<int64_t>(int64_t{pane->x0} + x1, clip.right);
        const int64_t top = std::max<int64_t>(int64_t{pane->y0} + y0, clip.top);
        const int64_t bottom = std::min<int64_t>(int64_t{pane->y0} + y1, clip.bottom);
        if (left > right || top > bottom) return false;
        const size_t width = static_cast<size_t>(clip.right - clip.left + 1);
        const size_t stride = static_cast<size_t>(pane->window->maxX) + 1;
        for (int64_t y = top; y <= bottom; ++y)
            if (std::memcmp(pane->window->pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(left),
                            pixels.data() + static_cast<size_t>(y - clip.top) * width +
                                static_cast<size_t>(left - clip.left),
                            static_cast<size_t>(right - left + 1)) != 0)
                return true;
        return false;
    }
};
UnderSymbology g_under;
// The pane with the pitch ladder's lines and nothing else drawn: what the
// other symbols drew after it shows against it.
UnderSymbology g_ladderOnly;

// A box of the helmet pane, edges included, in pane pixels.
struct PaneBox {
    int32_t x0, y0, x1, y1;
};

// The texts of one helmet frame, held back until every symbol is drawn.
struct HeldText {
    int32_t x, y;  // pane pixels
    const void* font;
    char text[32];
    bool ladderLabel;  // moves with the pitch ladder: gives way to the rest
    bool scaleLabel;   // a tape's number, standing over the tape's ticks
    int32_t rungX, rungY;  // a ladder label's rung beside it, pane pixels
    // A box drawn round the text (the power reading past its limit), pane
    // pixels: a part of the text, cleared about and drawn with its letters.
    bool framed = false;
    PaneBox frame{0, 0, 0, 0};
};
std::vector<HeldText> g_heldTexts;
bool g_holdTexts = false;
bool g_ladderLabels = false;
bool g_scaleLabels = false;

const char* const kCockpitModeNames[4] = {"NAV", "INDIRECT", "DIRECT", "ATA"};

bool Hi() { return CockpitRender.hiRes != 0; }
const Pane* HelmetPane() { return CockpitRender.ihadssPane; }
int32_t Colour() { return Graphics.FixedColours[kFixedSymbology]; }

// The relative luminance of the current palette's entries.
void Luminances(double (&out)[256]) {
    auto linear = [](uint8_t c6) {
        const double c = c6 / 63.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = WorldPalette + 3 * i;
        out[i] = 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
    }
}

// Where what lies beside the symbology is nearly as bright as it (the pad's
// light greys as the light fades, a sunlit cloud), its edge turns black, so
// that every letter and line keeps an edge that stands at least 3:1 from it;
// over the darker world, where it stands out already, nothing changes. The
// edge is one for each piece of symbology (pixels within two of each other
// share a pixel of their edge: a word's letters, a tape and its ticks): when
// any pixel of the piece's edge stands too close, the whole edge turns black.
// Judged pixel by pixel, the edge broke into dots over the dithered sky,
// whose two blues lie either side of the bound.
// The pixels just outside the helmet pane count too: the symbology reaches
// its edges. It runs every frame over the whole pane, so it looks only at
// the symbology's few pixels and their neighbours, and works out which
// palette entries stand too close only when the palette or the colour
// changes (the fades and the night vision).
// A text is one piece, whatever the gaps between its words: a status line
// of two words read as two styles when only one of them stood beside a
// light pixel. `texts` are the texts' boxes.
void KeepSymbologyReadable(const Pane* helmet, const std::vector<PaneBox>& texts) {
    constexpr double kLeast = 3.0;
    const Pane around{helmet->window, helmet->x0 - 1, helmet->y0 - 1, helmet->x1 + 1, helmet->y1 + 1};
    ClipRect c;
    if (PaneClip(&around, &c) < 0) return;
    const int32_t symbology = Colour(), black = Graphics.FixedColours[kFixedBlack];
    if (symbology < 0 || symbology > 255) return;
    static struct {
        uint8_t palette[768];
        int32_t symbology = -1;
        bool weak[256];
    } entries;
    if (entries.symbology != symbology || std::memcmp(entries.palette, WorldPalette, sizeof entries.palette) != 0) {
        std::memcpy(entries.palette, WorldPalette, sizeof entries.palette);
        entries.symbology = symbology;
        double lum[256];
        Luminances(lum);
        const double own = lum[symbology];
        for (int i = 0; i < 256; ++i) {
            const double hi = std::max(own, lum[i]), lo = std::min(own, lum[i]);
            entries.weak[i] = (hi + 0.05) / (lo + 0.05) < kLeast;
        }
    }
    // A bit for each pixel of the symbology's colour, a row of 64-bit words
    // for each row. All rows are marked before any pixel is written, so a
    // pixel turned black is never taken for the symbology's.
    const uint8_t own = static_cast<uint8_t>(symbology);
    uint8_t* const pixels = helmet->window->pixels;
    const size_t stride = static_cast<size_t>(helmet->window->maxX) + 1;
    const int32_t width = c.right - c.left + 1, rows = c.bottom - c.top + 1;
    const size_t words = (static_cast<size_t>(width) + 63) / 64;
    static std::vector<uint64_t> mask, left;
    mask.assign(words * static_cast<size_t>(rows), 0);
    const __m128i ownV = _mm_set1_epi8(static_cast<char>(own));
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* const row = pixels + static_cast<size_t>(c.top + r) * stride + c.left;
        uint64_t* const m = mask.data() + static_cast<size_t>(r) * words;
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const uint64_t bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ownV)));
            m[x / 64] |= bits << (x % 64);
        }
        for (; x < width; ++x)
            if (row[x] == own) m[x / 64] |= uint64_t{1} << (x % 64);
    }
    // The bits of the word k of a row that lie in the columns lo..hi.
    auto within = [](int32_t k, int32_t lo, int32_t hi) {
        const int32_t a = std::max(lo, k * 64) & 63, z = std::min(hi, k * 64 + 63) & 63;
        return (z == 63 ? ~uint64_t{0} : (uint64_t{1} << (z + 1)) - 1) & ~((uint64_t{1} << a) - 1);
    };
    // The pixels beside those of `image` (within one, the eight around each)
    // that are not the symbology's, as a bit image in `out`.
    const uint64_t lastWord = width % 64 ? (uint64_t{1} << (width % 64)) - 1 : ~uint64_t{0};
    static std::vector<uint64_t> across;
    across.resize(words);
    auto beside = [&](const std::vector<uint64_t>& image, std::vector<uint64_t>& out) {
        out.assign(image.size(), 0);
        for (int32_t r = 0; r < rows; ++r) {
            const uint64_t* const row = image.data() + static_cast<size_t>(r) * words;
            for (size_t k = 0; k < words; ++k) {
                const uint64_t w = row[k];
                across[k] = w | w << 1 | w >> 1 | (k > 0 ? row[k - 1] >> 63 : 0) | (k + 1 < words ? row[k + 1] << 63 : 0);
            }
            for (int32_t y = std::max(r - 1, 0); y <= std::min(r + 1, rows - 1); ++y) {
                uint64_t* const o = out.data() + static_cast<size_t>(y) * words;
                for (size_t k = 0; k < words; ++k) o[k] |= across[k];
            }
        }
        for (int32_t r = 0; r < rows; ++r) {
            uint64_t* const o = out.data() + static_cast<size_t>(r) * words;
            const uint64_t* const m = mask.data() + static_cast<size_t>(r) * words;
            for (size_t k = 0; k < words; ++k) o[k] &= ~m[k];
            o[words - 1] &= lastWord;
        }
    };
    auto pixel = [&](int32_t x, int32_t r) {
        return pixels + static_cast<size_t>(c.top + r) * stride + c.left + x;
    };
    // The edge's pixels that stand too close to the symbology. Over a world
    // where it stands out there are none, and nothing more is done.
    static std::vector<uint64_t> edge, weak, piece;
    beside(mask, edge);
    weak.assign(mask.size(), 0);
    bool any = false;
    for (int32_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < words; ++k)
            for (uint64_t bits = edge[static_cast<size_t>(r) * words + k]; bits; bits &= bits - 1) {
                const int32_t x = static_cast<int32_t>(k * 64) + std::countr_zero(bits);
                if (!entries.weak[*pixel(x, r)]) continue;
                weak[static_cast<size_t>(r) * words + k] |= uint64_t{1} << (x % 64);
                any = true;
            }
    if (!any) return;
    // The pieces beside a weak pixel, grown from the symbology's pixels next
    // to one by the pixels within two of their own, a row's run of them at a
    // time; each pixel is taken once.
    struct Run {
        int32_t x0, x1, y;
    };
    static std::vector<Run> stack;
    // The texts' boxes in the pass's own coordinates, each left out once
    // swept: it then holds no pixel not yet in a piece.
    static std::vector<PaneBox> unswept;
    unswept.clear();
    for (const PaneBox& box : texts)
        unswept.push_back({helmet->x0 + box.x0 - c.left, helmet->y0 + box.y0 - c.top, helmet->x0 + box.x1 - c.left,
                           helmet->y0 + box.y1 - c.top});
    left = mask;
    piece.assign(mask.size(), 0);
    // Takes the run of the row y's pixels not yet in a piece through x.
    auto take = [&](int32_t x, int32_t y) {
        uint64_t* const l = left.data() + static_cast<size_t>(y) * words;
        uint64_t* const p = piece.data() + static_cast<size_t>(y) * words;
        auto set = [&](int32_t i) { return (l[i / 64] >> (i % 64) & 1) != 0; };
        int32_t x0 = x, x1 = x;
        while (x0 > 0 && set(x0 - 1)) --x0;
        while (x1 + 1 < width && set(x1 + 1)) ++x1;
        for (int32_t k = x0 / 64; k <= x1 / 64; ++k) {
            const uint64_t bits = within(k, x0, x1);
            l[k] &= ~bits;
            p[k] |= bits;
        }
        stack.push_back(Run{x0, x1, y});
    };
    for (int32_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < words; ++k) {
            // The seeds: the symbology's pixels beside a weak one.
            const size_t at = static_cast<size_t>(r) * words + k;
            uint64_t near = 0;
            for (int32_t y = std::max(r - 1, 0); y <= std::min(r + 1, rows - 1); ++y) {
                const uint64_t* const w = weak.data() + static_cast<size_t>(y) * words;
                near |= w[k] | w[k] << 1 | w[k] >> 1 | (k > 0 ? w[k - 1] >> 63 : 0) | (k + 1 < words ? w[k + 1] << 63 : 0);
            }
            for (uint64_t bits; (bits = near & left[at]) != 0;) {
                take(static_cast<int32_t>(k * 64) + std::countr_zero(bits), r);
                while (!stack.empty()) {
                    const Run run = stack.back();
                    stack.pop_back();
                    for (size_t i = 0; i < unswept.size();) {
                        const PaneBox box = unswept[i];
                        if (run.y < box.y0 || run.y > box.y1 || run.x1 < box.x0 || run.x0 > box.x1) {
                            ++i;
                            continue;
                        }
                        unswept[i] = unswept.back();
                        unswept.pop_back();
                        const int32_t lo = std::max(box.x0, 0), hi = std::min(box.x1, width - 1);
                        for (int32_t y = std::max(box.y0, 0); y <= std::min(box.y1, rows - 1) && lo <= hi; ++y) {
                            const uint64_t* const l = left.data() + static_cast<size_t>(y) * words;
                            for (int32_t w = lo / 64; w <= hi / 64; ++w)
                                for (const uint64_t in = within(w, lo, hi); const uint64_t found = l[w] & in;)
                                    take(w * 64 + std::countr_zero(found), y);
                        }
                    }
                    const int32_t lo = std::max(run.x0 - 2, 0), hi = std::min(run.x1 + 2, width - 1);
                    for (int32_t y = std::max(run.y - 2, 0); y <= std::min(run.y + 2, rows - 1); ++y) {
                        const uint64_t* const l = left.data() + static_cast<size_t>(y) * words;
                        for (int32_t w = lo / 64; w <= hi / 64; ++w)
                            for (const uint64_t in = within(w, lo, hi); const uint64_t found = l[w] & in;)
                                take(w * 64 + std::countr_zero(found), y);
                    }
                }
            }
        }
    // Their edges turn black, whole.
    beside(piece, edge);
    for (int32_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < words; ++k)
            for (uint64_t bits = edge[static_cast<size_t>(r) * words + k]; bits; bits &= bits - 1)
                *pixel(static_cast<int32_t>(k * 64) + std::countr_zero(bits), r) = static_cast<uint8_t>(black);
}

// floor(v + 1/2) of a 16.16 value.
int32_t Round(Fixed v) { return (v + 0x8000) >> 16; }

// Whole degrees of an angle as 16.16, -180 < d <= 180.
Fixed SignedDegrees(Angle a) {
    Fixed d = AngleToFixDegrees(a);
    if (d > (180 << 16)) d -= 360 << 16;
    return d;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Whole degrees reduced to -180..180 and clamped to +/-90: a place on the
// heading tape.
int32_t TapeDegrees(int32_t deg) {
    deg %= 360;
    if (deg > 180) deg -= 360;
    if (deg < -180) deg += 360;
    return Clamp(deg, -90, 90);
}

WorldObject* Player() { return &ObjectList[0]; }
PlayerSlot* Slot() { return PlayerSlotOf(Player()); }
PlayerMovement* FlightModel() { return Slot() ? Slot()->movement : nullptr; }
PlayerDetection* Detection() { return Slot() ? Slot()->detection : nullptr; }
HeliWeaponControl* Weapons() { return Slot() ? Slot()->weapons : nullptr; }

WorldObject* Target() {
    const PlayerDetection* d = Detection();
    return d ? d->currentTarget : nullptr;
}

// Where the symbology puts the target: the object itself while the TADS is
// the sensor; with the radar, where the radar last painted it (the target's
// own position when the radar list has lost it).
bool TargetPoint(FixVector* out) {
    const WorldObject* t = Target();
    if (!t) return false;
    *out = t->position;
    const PlayerDetection* d = Detection();
    if (d && d->sensorMode != 0 && ListedInKSN(t)) *out = apTargetsKestrin[t->radarListIndex].position;
    return true;
}

// The current route point's record in the TSD model, null past the route's end.
const TsdWaypoint* CurrentWaypoint(const PlayerCockpit* c) {
    const int32_t i = c->currentWaypoint;
    if (i < 0 || i >= kTsdWaypoints || i > c->tsd.lastWaypoint) return nullptr;
    return &c->tsd.waypoints[i];
}

// The rocket launcher's aiming elevation against the airframe; none while
// the weapon control has not aimed this frame.
Angle RocketElevation() {
    const HeliWeaponControl* w = Weapons();
    return w && w->rocketElevation != kAngle180 ? w->rocketElevation : 0;
}

int32_t WeaponStatus() {
    const HeliWeaponControl* w = Weapons();
    return w ? w->status : 14;
}

void SymDashPixel(int32_t x, int32_t y) {
    if (g.dashCounter < g.dashPeriod / 2) PanePixelWrite(HelmetPane(), x, y, Colour());
    if (++g.dashCounter > g.dashPeriod - 1) g.dashCounter = 0;
}

// Symbol coordinates plus the origin are the pane's own: with the pane's
// corner at (80, 0) and the origin at centre - 80, a symbol lands at the
// view centre plus its coordinates.
int32_t PaneX(int32_t x) { return x; }
int32_t PaneY(int32_t y) { return y; }

}  // namespace

// ---------------------------------------------------------------- primitives

void SymLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t s = Hi() ? 2 : 1;
    PaneLine(HelmetPane(), PaneX(s * (x0 + g.originX)), PaneY(s * (y0 + g.originY)), PaneX(s * (x1 + g.originX)),
             PaneY(s * (y1 + g.originY)), kLineColour, Colour());
}

void SymLineFine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t s = Hi() ? 2 : 1;
    PaneLine(HelmetPane(), PaneX(x0 + s * g.originX), PaneY(y0 + s * g.originY), PaneX(x1 + s * g.originX),
             PaneY(y1 + s * g.originY), kLineColour, Colour());
}

void SymPixelFine(int32_t x, int32_t y) {
    const int32_t s = Hi() ? 2 : 1;
    PanePixelWrite(HelmetPane(), PaneX(x + s * g.originX), PaneY(y + s * g.originY), Colour());
}

namespace {

const SymbolLines* NeedLines(const SymbolLines* list) {
    if (!list) FatalError(600, SourcePlace(__FILE__), "%s", "no line list");
    return list;
}

}  // namespace

void SymLineRange(const SymbolLines* list, int32_t x, int32_t y, int32_t first, int32_t last) {
    NeedLines(list);
    const int32_t end = last < list->count - 1 ? last : list->count - 1;
    for (int32_t i = first < 0 ? 0 : first; i <= end; ++i) {
        const CockpitSegment& s = list->list[i];
        SymLine(s.x0 + x, s.y0 + y, s.x1 + x, s.y1 + y);
    }
}

void SymLines(const SymbolLines* list, int32_t x, int32_t y) {
    NeedLines(list);
    SymLineRange(list, x, y, 0, list->count - 1);
}

Point SymRotatePoint(Fixed x, Fixed y, Angle angle) {
    const uint32_t a = angle >> 16;
    const Fixed c = FixCos(a), s = FixSin(a);
    return {Round(FixMul(x, c) - FixMul(y, s)), Round(FixMul(x, s) + FixMul(y, c))};
}

void SymRotatedLines(const SymbolLines* list, Angle angle, int32_t dx, int32_t dy) {
    NeedLines(list);
    const int32_t s = Hi() ? 2 : 1;
    for (int32_t i = 0; i < list->count; ++i) {
        const CockpitSegment& seg = list->list[i];
        const Point a = SymRotatePoint((s * (seg.x0 + dx)) << 16, (s * (seg.y0 + dy)) << 16, angle);
        const Point b = SymRotatePoint((s * (seg.x1 + dx)) << 16, (s * (seg.y1 + dy)) << 16, angle);
        if (Hi())
            SymLineFine(a.x, a.y, b.x, b.y);
        else
            SymLine(a.x, a.y, b.x, b.y);
    }
}

namespace {

void BoxEdges(void (*edge)(int32_t, int32_t, int32_t, int32_t), int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    edge(x0, y0, x0, y1);
    edge(x0, y0, x1, y0);
    edge(x1, y0, x1, y1);
    edge(x0, y1, x1, y1);
}

}  // namespace

void SymBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { BoxEdges(SymLine, x0, y0, x1, y1); }

void SymDashedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t s = Hi() ? 2 : 1;
    g.dashCounter = 0;
    PaneLineCallback(HelmetPane(), PaneX(s * (x0 + g.originX)), PaneY(s * (y0 + g.originY)),
                     PaneX(s * (x1 + g.originX)), PaneY(s * (y1 + g.originY)), SymDashPixel);
}

void SymDashedBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { BoxEdges(SymDashedLine, x0, y0, x1, y1); }

void SymBar(int32_t x, int32_t y0, int32_t y1, int32_t width) {
    if (!Hi()) {
        for (int32_t i = 0; i < width; ++i) SymLine(x + i, y0, x + i, y1);
        return;
    }
    for (int32_t i = 0; i < 2 * width; ++i) {
        const int32_t px = 2 * (x + g.originX) + i;
        PaneLine(HelmetPane(), PaneX(px), PaneY(2 * (y0 + g.originY)), PaneX(px), PaneY(2 * (y1 + g.originY)),
                 kLineColour, Colour());
    }
}

void SymCaret(int32_t x, int32_t y, int32_t type) {
    const int32_t n = Hi() ? 6 : 3;
    for (int32_t m = 0; m < n; ++m) {
        int32_t ax, ay, bx, by;
        switch (type) {
            case 2: ax = x - m, ay = y - m, bx = x - m, by = y + m; break;
            case 3: ax = x - m, ay = y + m, bx = x + m, by = y + m; break;
            case 4: ax = x + m, ay = y - m, bx = x + m, by = y; break;
            case 5: ax = x + m, ay = y + m, bx = x + m, by = y; break;
            default: return;
        }
        if (Hi())
            SymLineFine(2 * x + (ax - x), 2 * y + (ay - y), 2 * x + (bx - x), 2 * y + (by - y));
        else
            SymLine(ax, ay, bx, by);
    }
}

void SymShape(int32_t x, int32_t y, int32_t n) {
    if (n == -1 || !CockpitRender.shapes) return;
    const int32_t s = Hi() ? 2 : 1;
    ShapeDraw(HelmetPane(), CockpitRender.shapes, n, PaneX(s * x), PaneY(s * y));
}

namespace {

// The text's letters' box with its dark edge (one unit about it), in pane
// pixels; false for a text of blanks. Its leading and trailing blanks are
// left out: a right-aligned field must not cut a gap into what stands
// beside it.
bool TextBox(const HeldText& t, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    const int32_t s = Hi() ? 2 : 1;
    // A text may start left of the pane (a pitch ladder label): its place
    // is no mark of a letter found.
    int32_t x = t.x, first = 0, last = 0;
    bool any = false;
    for (const char* c = t.text; *c; ++c) {
        const int32_t w = FontCharWidth(t.font, static_cast<unsigned char>(*c));
        if (*c != ' ' && w > 0) {
            if (!any) first = x;
            any = true;
            last = x + w - 1;
        }
        x += w;
    }
    if (!any) return false;
    *x0 = first - s;
    *y0 = t.y - s;
    *x1 = last + s;
    *y1 = t.y + FontHeight(t.font) - 1 + s;
    if (t.framed) {
        *x0 = std::min(*x0, t.frame.x0 - s);
        *y0 = std::min(*y0, t.frame.y0 - s);
        *x1 = std::max(*x1, t.frame.x1 + s);
        *y1 = std::max(*y1, t.frame.y1 + s);
    }
    return true;
}

// The pitch ladder's rungs keep a unit's gap from a text's dark edge (a
// rung ending on the edge read as a stroke of the letter beside it): what
// the ladder drew in the unit round the edge goes back to the world, the
// other symbols' lines stay.
void ClearLadderAbout(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!g_ladderOnly.valid || !g_under.valid || g_ladderOnly.pixels.size() != g_under.pixels.size()) return;
    const Pane* pane = HelmetPane();
    const int32_t s = Hi() ? 2 : 1;
    const ClipRect& clip = g_under.clip;
    const size_t width = static_cast<size_t>(clip.right - clip.left + 1);
    const size_t stride = static_cast<size_t>(pane->window->maxX) + 1;
    for (int64_t y = int64_t{pane->y0} + y0 - s; y <= int64_t{pane->y0} + y1 + s; ++y)
        for (int64_t x = int64_t{pane->x0} + x0 - s; x <= int64_t{pane->x0} + x1 + s; ++x) {
            if (y < clip.top || y > clip.bottom || x < clip.left || x > clip.right) continue;
            const size_t at = static_cast<size_t>(y - clip.top) * width + static_cast<size_t>(x - clip.left);
            uint8_t& px = pane->window->pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
            if (g_ladderOnly.pixels[at] != g_under.pixels[at] && px == g_ladderOnly.pixels[at]) px = g_under.pixels[at];
        }
}

// What the symbols drew about a text goes back to the world. A status text
// keeps every symbol a unit clear of its dark edge (the band is two units
// about its letters): a line or a box's corner ending on the edge read as a
// stroke of the letter beside it (the constraint box's corner after
// "LAUNCH"). A tape's number clears only its edge, keeping its tape's ticks
// whole beneath it, and the ladder a unit beyond; a ladder label clears its
// edge, its own rung running along it.
void ClearAboutText(const HeldText& t) {
    int32_t x0, y0, x1, y1;
    if (!TextBox(t, &x0, &y0, &x1, &y1)) return;
    if (t.scaleLabel) ClearLadderAbout(x0, y0, x1, y1);
    const int32_t gap = t.ladderLabel || t.scaleLabel ? 0 : (Hi() ? 2 : 1);
    g_under.Restore(HelmetPane(), x0 - gap, y0 - gap, x1 + gap, y1 + gap);
}

// Whether the pitch ladder shows in the box (x0, y0)-(x1, y1) of the pane
// once the texts have cleared it about them (their boxes, `texts`, grown by
// a unit): at least `least` of its pixels there, or a line at least `least`
// pixels long reaching into it (its pixels touching, the eight round each;
// followed up to `least` beyond the box). A dashed rung shows as several
// short dashes, a solid one as a line that may run on past the box; a few
// pixels left between the texts' bands are no rung.
bool LadderKeptIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<PaneBox>& texts, int32_t least) {
    if (!g_ladderOnly.valid || !g_under.valid || g_ladderOnly.pixels.size() != g_under.pixels.size()) return true;
    const Pane* pane = HelmetPane();
    const int32_t s = Hi() ? 2 : 1;
    const ClipRect& clip = g_under.clip;
    // The area a line may be followed in, in window pixels, and the box.
    const int64_t left = std::max<int64_t>(int64_t{pane->x0} + x0 - least, clip.left);
    const int64_t right = std::min<int64_t>(int64_t{pane->x0} + x1 + least, clip.right);
    const int64_t top = std::max<int64_t>(int64_t{pane->y0} + y0 - least, clip.top);
    const int64_t bottom = std::min<int64_t>(int64_t{pane->y0} + y1 + least, clip.bottom);
    const int64_t boxLeft = std::max<int64_t>(left, int64_t{pane->x0} + x0);
    const int64_t boxRight = std::min<int64_t>(right, int64_t{pane->x0} + x1);
    const int64_t boxTop = std::max<int64_t>(top, int64_t{pane->y0} + y0);
    const int64_t boxBottom = std::min<int64_t>(bottom, int64_t{pane->y0} + y1);
    if (boxLeft > boxRight || boxTop > boxBottom) return false;
    const size_t width = static_cast<size_t>(clip.right - clip.left + 1);
    const size_t w = static_cast<size_t>(right - left + 1), h = static_cast<size_t>(bottom - top + 1);
    auto cell = [&](int64_t x, int64_t y) { return static_cast<size_t>(y - top) * w + static_cast<size_t>(x - left); };
    // 1: a kept ladder pixel not yet reached, 2: reached.
    std::vector<uint8_t> mark(w * h, 0);
    int32_t inBox = 0;
    for (int64_t y = top; y <= bottom; ++y)
        for (int64_t x = left; x <= right; ++x) {
            const size_t at = static_cast<size_t>(y - clip.top) * width + static_cast<size_t>(x - clip.left);
            if (g_ladderOnly.pixels[at] == g_under.pixels[at]) continue;
            const int64_t px = x - pane->x0, py = y - pane->y0;
            bool cleared = false;
            for (const PaneBox& b : texts)
                cleared = cleared || (px >= b.x0 - s && px <= b.x1 + s && py >= b.y0 - s && py <= b.y1 + s);
            if (cleared) continue;
            mark[cell(x, y)] = 1;
            if (x >= boxLeft && x <= boxRight && y >= boxTop && y <= boxBottom && ++inBox >= least) return true;
        }
    std::vector<std::pair<int64_t, int64_t>> stack;
    for (int64_t y = boxTop; y <= boxBottom; ++y)
        for (int64_t x = boxLeft; x <= boxRight; ++x) {
            if (mark[cell(x, y)] != 1) continue;
            int64_t lx = x, hx = x, ly = y, hy = y;
            mark[cell(x, y)] = 2;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                lx = std::min(lx, cx), hx = std::max(hx, cx), ly = std::min(ly, cy), hy = std::max(hy, cy);
                for (int64_t ny = std::max(cy - 1, top); ny <= std::min(cy + 1, bottom); ++ny)
                    for (int64_t nx = std::max(cx - 1, left); nx <= std::min(cx + 1, right); ++nx)
                        if (mark[cell(nx, ny)] == 1) {
                            mark[cell(nx, ny)] = 2;
                            stack.push_back({nx, ny});
                        }
            }
            if (std::max(hx - lx, hy - ly) + 1 >= least) return true;
        }
    return false;
}

// How far from the point of its rung beside a ladder label (see
// DrawPitchLadder) the rung must show, in units, and how much of it: a
// stub at the window's edge, the rest of the rung beyond it, is no rung.
constexpr int32_t kLabelToRung = 6, kRungShown = 5;

// A pitch ladder label gives way to the helmet's fixed texts and to the
// other symbols (the tapes, the weapon boxes): where it would touch one of
// them, with a unit's gap between their edges, it is left out, its rung
// still drawn. A label whose rung does not show beside it (beyond the
// helmet's window, or cleared about the texts it crosses) goes with it:
// alone it read as a number of whatever it stood beside, the heading
// tape's. Labels that keep their place stay in the texts.
void DropCrowdedLadderLabels() {
    const int32_t s = Hi() ? 2 : 1;
    std::vector<PaneBox> texts;
    for (const HeldText& t : g_heldTexts) {
        PaneBox b;
        if (!t.ladderLabel && TextBox(t, &b.x0, &b.y0, &b.x1, &b.y1)) texts.push_back(b);
    }
    std::vector<HeldText> kept;
    for (const HeldText& t : g_heldTexts) {
        int32_t x0, y0, x1, y1;
        if (!t.ladderLabel || !TextBox(t, &x0, &y0, &x1, &y1)) {
            kept.push_back(t);
            continue;
        }
        const int32_t reach = kLabelToRung * s;
        // The label clears its own box too (not a unit beyond it, as the
        // other texts do), cutting its rung where it runs beneath it.
        std::vector<PaneBox> clearing = texts;
        clearing.push_back({x0 + s, y0 + s, x1 - s, y1 - s});
        bool crowded = g_ladderOnly.Changed(HelmetPane(), x0 - s, y0 - s, x1 + s, y1 + s) ||
                       !LadderKeptIn(t.rungX - reach, t.rungY - reach, t.rungX + reach, t.rungY + reach, clearing,
                                     kRungShown * s);
        for (const PaneBox& b : texts)
            crowded = crowded || (x0 - s <= b.x1 && b.x0 <= x1 + s && y0 - s <= b.y1 && b.y0 <= y1 + s);
        if (!crowded) kept.push_back(t);
    }
    g_heldTexts.swap(kept);
}

void DrawHeldText(const HeldText& t) {
    FontDrawString(HelmetPane(), t.x, t.y, t.font, t.text, Graphics.TextColourTables[kTextSymbology]);
    if (!t.framed) return;
    const PaneBox& b = t.frame;
    BoxEdges([](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        PaneLine(HelmetPane(), x0, y0, x1, y1, kLineColour, Colour());
    }, b.x0, b.y0, b.x1, b.y1);
}

void PutText(const HeldText& t) {
    if (g_holdTexts) {
        g_heldTexts.push_back(t);
        return;
    }
    if (g_under.valid) ClearAboutText(t);
    DrawHeldText(t);
}

HeldText MakeText(int32_t x, int32_t y, const void* font, const char* text) {
    const int32_t s = Hi() ? 2 : 1;
    HeldText t{PaneX(s * (x + g.originX)), PaneY(s * (y + g.originY)), font, "", g_ladderLabels, g_scaleLabels, 0, 0};
    std::snprintf(t.text, sizeof t.text, "%s", text);
    return t;
}

const void* StyleFont(int32_t style) {
    const CockpitRenderState& r = CockpitRender;
    return style == 0 ? r.fonts[Hi() ? 3 : 1] : r.fonts[Hi() ? 4 : 2];
}

}  // namespace

void SymText(int32_t x, int32_t y, const char* text, int32_t style) {
    const void* font = StyleFont(style);
    if (!font || !text) return;
    PutText(MakeText(x, y, font, text));
}

namespace {

// A text with a box (x0, y0)-(x1, y1) round it, symbol coordinates.
void SymFramedText(int32_t x, int32_t y, const char* text, int32_t style, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
    const void* font = StyleFont(style);
    if (!font || !text) return;
    const int32_t s = Hi() ? 2 : 1;
    HeldText t = MakeText(x, y, font, text);
    t.framed = true;
    t.frame = {PaneX(s * (std::min(x0, x1) + g.originX)), PaneY(s * (std::min(y0, y1) + g.originY)),
               PaneX(s * (std::max(x0, x1) + g.originX)), PaneY(s * (std::max(y0, y1) + g.originY))};
    PutText(t);
}

}  // namespace

// ---------------------------------------------------------------- colour

void SetSymbologyColour(int32_t index) {
    if (index < 0) index = 15;
    if (index > 15) index = 0;
    SymbologyColour = index;
    // Before a cockpit has loaded its colours the slot keeps the palette's own.
    if (!CockpitRender.started) return;
    const uint8_t* rgb = CockpitRender.ihadssColours[index];
    DriverSetColour(SymbologySlot, rgb[0], rgb[1], rgb[2]);
    WorldPalette[3 * SymbologySlot] = rgb[0];
    WorldPalette[3 * SymbologySlot + 1] = rgb[1];
    WorldPalette[3 * SymbologySlot + 2] = rgb[2];
}

void SymbologyColourDown() { SetSymbologyColour(SymbologyColour - 1); }
void SymbologyColourUp() { SetSymbologyColour(SymbologyColour + 1); }

void IHADSS_Start() {
    SymbologySlot = 240;
    const CockpitXY centre = CockpitRender.panelViewCentre;
    g.originX = centre.x - 80;
    g.originY = centre.y;
}

// ---------------------------------------------------------------- offsets and scales

void SetIHADSSOffset() {
    g.offsetX = g.offsetY = 0;
    switch (View.view) {
        case 2:
        case 3:
        case 4:
            g.offsetX = -Round(FixMul(SignedDegrees(0 - View.angleOffset.heading), kK1));
            g.offsetY = Round(FixMul(SignedDegrees(0 - View.angleOffset.pitch), kK1));
            break;
        case 5:
            if (const PlayerDetection* d = Detection()) {
                g.offsetX = -Round(FixMul(SignedDegrees(d->sight.heading), kK1));
                g.offsetY = Round(FixMul(SignedDegrees(0 - d->sight.pitch), kK1));
            }
            break;
        default: break;
    }
}

namespace {

// Pitch ladder scroll and roll: the pitch in pixels and minus the roll.
int32_t PitchShift() { return Round(-FixMul(SignedDegrees(Player()->orientation.pitch), kK2)); }

void DrawHeightScale(const IHADSSLadder& l) {
    SymLines(l.lines, l.x, l.y);
    const int32_t h = Round(FixDiv(l.value << 16, 0x28000));
    if (h >= 0 && h <= 80) SymBar(l.x - 1, l.y + 40, l.y + 40 - h, 3);
}

void DrawHeadingScale(const PlayerCockpit* c, const IHADSSLadder& l) {
    const int32_t x = l.x, y = l.y, value = l.value;
    SymLine(x, y, x, y + 2);
    int32_t cnt = 0;
    while ((value + cnt) % 30 != 0) ++cnt;
    const int32_t h30 = value + cnt, o = cnt / 3;
    auto tick = [&](int32_t step) {
        const int32_t tx = x + o + step;
        if (step % 9 != 0) {
            SymLine(tx, y - 1, tx, y - 2);
            return;
        }
        SymLine(tx, y, tx, y - 3);
        int32_t n = h30 + 10 * (step / 3);
        if (n < 0) n += 360;
        if (n > 360) n -= 360;
        char text[12];
        if (n % 90 == 0) {
            const char* letters[] = {"N", "E", "S", "W", "N"};
            SymText(tx - 1, y - 9, letters[n / 90], 0);
        } else {
            std::snprintf(text, sizeof text, "%02d", n / 10);
            SymText(tx - 3, y - 9, text, 0);
        }
    };
    for (int32_t step = 0; o + step <= 27; step += 3) tick(step);
    for (int32_t step = -3; o + step >= -27; step -= 3) tick(step);

    if (const TsdWaypoint* wp = CurrentWaypoint(c)) {
        const int32_t w = TapeDegrees(AngleToDegrees(wp->bearing));
        const int32_t wx = x + 3 * w / 10;
        SymLine(wx, y + 1, wx - 2, y + 3);
        SymLine(wx, y + 1, wx + 2, y + 3);
    }
    if (const PlayerDetection* d = Detection()) {
        const int32_t a = TapeDegrees(AngleToDegrees(d->sight.heading));
        SymCaret(x + 3 * a / 10, y + 1, 3);
        if (c->CockpitVariant != 0) {
            const int32_t r = TapeDegrees(AngleToDegrees(d->sweepAngle));
            SymShape(x + 3 * r / 10 + g.originX, y + 1 + g.originY, 66);
        }
    }
    if (c->SymbologyMode == kSymbologyBobup) {
        const int32_t b = TapeDegrees(AngleToDegrees(c->bobupHeading - Player()->orientation.heading));
        SymShape(x + 3 * b / 10 + g.originX, y + 4 + g.originY, c->CockpitVariant != 0 ? 83 : 85);
    }
}

void DrawVerticalSpeedScale(const IHADSSLadder& l) {
    SymLines(l.lines, l.x, l.y);
    const int32_t v = Clamp(l.value / 40, -40, 40);
    SymCaret(l.x - 1, l.y - v, 2);
}

struct LadderLabel {
    int32_t x, y;
    const char* text;
};
constexpr LadderLabel kLadderLabels[16] = {
    {-38, -154, "30"}, {32, -154, "30"},  {-41, 154, "-30"}, {29, 154, "-30"},
    {-43, -229, "45"}, {37, -229, "45"},  {-46, 229, "-45"}, {34, 229, "-45"},
    {-48, -304, "60"}, {42, -304, "60"},  {-51, 304, "-60"}, {39, 304, "-60"},
    {-53, -379, "75"}, {47, -379, "75"},  {-56, 379, "-75"}, {44, 379, "-75"},
};

// A label's rung runs at its pitch (the ladder moves kK2 a degree), the
// number standing beyond it from the ladder's middle or under its outer
// end: the rung's point beside the label is on that row, at the label's
// end nearer the middle. The further rungs stand further from their labels
// (at 75 degrees 21 units over it).
void DrawPitchLadder(const IHADSSLadder& l) {
    const Angle roll = 0 - Player()->orientation.roll;
    const int32_t s = PitchShift();
    SymRotatedLines(l.lines, roll, g.offsetX, g.offsetY + s);
    const int32_t unit = Hi() ? 2 : 1;
    g_ladderLabels = true;
    for (const LadderLabel& label : kLadderLabels) {
        const Point p = SymRotatePoint((label.x + g.offsetX) << 16, (label.y + g.offsetY + s) << 16, roll);
        const size_t before = g_heldTexts.size();
        SymText(p.x, p.y, label.text, 1);
        if (g_heldTexts.size() != before) {
            HeldText& held = g_heldTexts.back();
            const int32_t inner = label.x < 0 ? label.x + MFDTextWidth(label.text, held.font) / unit : label.x;
            const int32_t row = -Round(FixMul(std::atoi(label.text) << 16, kK2));
            const Point r = SymRotatePoint((inner + g.offsetX) << 16, (row + g.offsetY + s) << 16, roll);
            held.rungX = PaneX(unit * (r.x + g.originX));
            held.rungY = PaneY(unit * (r.y + g.originY));
        }
    }
    g_ladderLabels = false;
    for (int32_t a = -90; a <= 90; a += 5) {
        const Angle e = static_cast<Angle>(a) * kDegree - Player()->orientation.roll;
        const int32_t deg = AngleToDegrees(e);
        if (!(deg < 30 || deg > 330)) continue;
        const bool major = a % 10 == 0;
        int32_t y0 = major ? -39 : -40, y1 = major ? -36 : -35;
        if (Hi()) y0 *= 2, y1 *= 2;
        const Point p0 = SymRotatePoint(0, y0 << 16, e), p1 = SymRotatePoint(0, y1 << 16, e);
        SymLineFine(p0.x, p0.y, p1.x, p1.y);
    }
}

// The earliest guided missile the player launched that is still in flight,
// when it has a target: its time of flight.
bool MissileTimeOfFlight(char* text, size_t size) {
    const MissileSlot* first = nullptr;
    for (const MissileSlot& s : MissileSlots) {
        if (s.slotIndex == -1 || !s.object || !s.movement || !s.movement->weapon) continue;
        if (s.movement->launcher != Player()) continue;
        const uint8_t kind = s.movement->weapon->typeNumber;
        if (kind < 6 || kind > 8) continue;
        if (!first || s.object->creationTime < first->object->creationTime) first = &s;
    }
    if (!first || !first->movement->target) return false;
    // A type without a speed would divide by zero: no time to show.
    const int32_t speed = first->movement->weapon->effect[9];
    if (speed == 0) return false;
    std::snprintf(text, size, "TOF:%02ld", static_cast<long>(first->movement->targetDistance / speed));
    return true;
}

// The weapon type on the selected station, 0 for none.
int32_t SelectedWeaponType() {
    const HeliWeaponControl* w = Weapons();
    if (!w || w->currentStation < 0 || w->currentStation >= 8) return 0;
    return w->stations[w->currentStation].weaponType;
}

void DrawText(const PlayerCockpit* c, int i) {
    const IHADSSText& t = c->symbolTexts[i];
    char text[32] = "";
    int style = 0;
    switch (i) {
        case 0:
            if (t.value > 1420) return;
            std::snprintf(text, sizeof text, "%4d", t.value);
            style = 1;
            break;
        case 1: std::snprintf(text, sizeof text, "%4d", t.value); break;
        case 2:
            std::snprintf(text, sizeof text, "%3d", t.value);
            style = 1;
            break;
        case 3:
            std::snprintf(text, sizeof text, "%3d%%", t.value);
            style = 1;
            if (t.value > 98) {
                SymFramedText(t.x, t.y, text, style, t.x - 2, t.y - 2, t.x + 21, t.y + 6);
                return;
            }
            break;
        case 4: {
            const PlayerDetection* d = Detection();
            std::snprintf(text, sizeof text, "%12s", d && d->sensorMode != 0 ? "FCR ACQ" : "TADS ACQ");
            break;
        }
        case 5:
            std::snprintf(text, sizeof text, "A%02ld.%01ld", static_cast<long>(t.value / 10),
                          static_cast<long>(t.value % 10));
            SymText(t.x + 2, t.y, text, 0);
            return;
        case 6:
            if (!MissileTimeOfFlight(text, sizeof text)) {
                const int32_t mode = Object_GetLaunchMode(Player());
                std::snprintf(text, sizeof text, "%s", mode == 1 ? "LOAL LAUNCH" : mode == 0 ? "LOBL LAUNCH" : " ");
            }
            break;
        case 7:
            std::snprintf(text, sizeof text, "%s",
                          WeaponStatus() == 14 ? "NONE" : CockpitRender.weaponNames[SelectedWeaponType()]);
            break;
        case 8:
            if (plyrdamg_GunOverheated(Player()))
                std::snprintf(text, sizeof text, "%s", (Round(GameTime) & 1) ? "GUN OVERHEAT" : " ");
            else
                std::snprintf(text, sizeof text, "%s", CockpitRender.inhibitTexts[WeaponStatus()]);
            break;
        case 9: std::snprintf(text, sizeof text, "W%02d", t.value); break;
        case 10:
            std::snprintf(text, sizeof text, "%02d.%1d", t.value / 10, t.value % 10);
            SymText(t.x, t.y, text, 1);
            SymText(t.x + 17, t.y + 1, "KM", 0);
            return;
        case 11: {
            int32_t minutes = t.value / 60, seconds = t.value % 60;
            if (minutes >= 100) minutes = 99, seconds = 59;
            std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
            style = 1;
            break;
        }
        default: return;
    }
    if (text[0]) SymText(t.x, t.y, text, style);
}

// The target's screen point (320x240 units once halved) and whether there is one.
bool TargetScreenPoint(Point* out) {
    FixVector p;
    if (!TargetPoint(&p)) return false;
    WorldToScreenFar(out, p.x, p.y, p.z, MainCamera);
    return true;
}

void DrawSymbol(PlayerCockpit* c, int i) {
    IHADSSSymbol& s = c->symbols[i];
    const int32_t paneLeft = HelmetPane()->x0, paneTop = HelmetPane()->y0;
    switch (i) {
        case 0: {
            Point sp;
            if (TargetScreenPoint(&sp)) {
                s.visible = 1;
            } else {
                s.visible = 0;
                const CockpitXY centre = CockpitViewCentre();
                sp = {centre.x * (Hi() ? 2 : 1), centre.y * (Hi() ? 2 : 1)};
            }
            const int32_t rx = Hi() ? sp.x / 2 - paneLeft / 2 - g.originX : sp.x - g.originX - paneLeft;
            const int32_t ry = Hi() ? sp.y / 2 - paneTop / 2 - g.originY : sp.y - g.originY - paneTop;
            if (s.visible) SymLines(s.lines, rx, ry);
            s.x = Hi() ? sp.x / 2 : sp.x;
            s.y = Hi() ? sp.y / 2 : sp.y;
            break;
        }
        case 1:
            SymRotatedLines(s.lines, 0 - Player()->orientation.roll, s.x + g.offsetX, g.offsetY + PitchShift());
            break;
        case 2: SymLines(s.lines, s.x, s.y); break;
        case 3: {
            const int32_t ex = s.x - g.originX, ey = s.y - g.originY;
            SymLine(0, 0, ex, ey);
            SymLine(ex - 1, ey, ex + 1, ey);
            SymLine(ex, ey - 1, ex, ey + 1);
            break;
        }
        case 4: {
            const IHADSSSymbol& v = c->symbols[3];
            SymLines(s.lines, (v.x - g.originX) + (s.x - g.originX), (v.y - g.originY) + (s.y - g.originY));
            break;
        }
        case 7: {
            if (WeaponStatus() == 14) break;
            const CockpitXY centre = CockpitViewCentre();
            const bool loal = Object_GetLaunchMode(Player()) == 1;
            const int32_t cl = loal ? 12 : 40, h = loal ? 38 : 10;
            const int32_t tx = Clamp(c->symbols[0].x, centre.x - cl, centre.x + cl) - g.originX - paneLeft / (Hi() ? 2 : 1);
            const int32_t ty = Clamp(c->symbols[0].y, centre.y - cl, centre.y + cl) - g.originY - paneTop / (Hi() ? 2 : 1);
            if (WeaponStatus() != 0)
                SymDashedBox(tx - h, ty - h, tx + h, ty + h);
            else
                SymBox(tx - h, ty - h, tx + h, ty + h);
            break;
        }
        case 8: {
            const PlayerMovement* m = FlightModel();
            const bool fast = m && m->indicatedAirspeed > 100;
            int32_t rx = c->symbols[0].x - g.originX - paneLeft / (Hi() ? 2 : 1);
            int32_t ry = c->symbols[0].y - g.originY - paneTop / (Hi() ? 2 : 1);
            bool unaligned = true;
            if (Target()) {
                // The cursor stands where the rockets will go: the launcher's
                // elevation below or above the target line.
                ry -= Round(-FixMul(SignedDegrees(RocketElevation()), kK2));
            }
            rx += g.offsetX;
            ry += g.offsetY;
            if (Target()) {
                rx /= 2;
                ry /= 2;
                unaligned = std::abs(rx) > 5 || WeaponStatus() != 0;
            }
            const int32_t first = unaligned ? (fast ? 26 : 5) : (fast ? 20 : 0);
            const int32_t last = unaligned ? (fast ? 37 : 19) : (fast ? 25 : 4);
            SymLineRange(s.lines, rx, ry, first, last);
            break;
        }
        case 9: {
            const bool tracking = WeaponStatus() == 0 && Target();
            Point base{g.originX, g.originY};
            if (tracking) {
                g.ataRadius = 0;
                Point sp;
                TargetScreenPoint(&sp);
                base = {(Hi() ? sp.x / 2 : sp.x) - paneLeft / (Hi() ? 2 : 1), (Hi() ? sp.y / 2 : sp.y) - paneTop / (Hi() ? 2 : 1)};
            } else {
                if (g.ataRadius > (40 << 16)) g.ataVelocity = -g.ataRate;
                if (g.ataRadius < -(40 << 16)) g.ataVelocity = g.ataRate;
                g.ataRadius += FixMul(g.ataVelocity, FrameTime);
            }
            g.ataAngle += static_cast<Angle>(FixMul(static_cast<Fixed>(300u * static_cast<uint32_t>(kDegree)), FrameTime));
            MonoPrintf(7, 0, 2, "ATA_search_distance = %d     ", Round(g.ataRadius));
            MonoPrintf(7, 0, 3, "ATA_search_angle = %d     ", AngleToDegrees(g.ataAngle));
            const uint32_t a16 = g.ataAngle >> 16;
            const int32_t dx = Round(FixMul(g.ataRadius, FixCos(a16))), dy = Round(FixMul(g.ataRadius, FixSin(a16)));
            SymShape(base.x + g.offsetX + dx, base.y + g.offsetY + dy, tracking ? s.shape : s.shape + 1);
            break;
        }
        case 10: {
            MonoPrintf(0x70, 0, 5, "Length is %d\n", s.cue);
            auto reduce = [](int32_t v) { return v > 180 ? v - 360 : v; };
            const int32_t cue = Clamp(reduce(s.cue), -110, 110), value = Clamp(reduce(s.value), -110, 110);
            const int32_t value2 = Clamp(reduce(s.value2), -30, 60);
            const int32_t e = value2 / 13 - 1, b = value / 9, cc = cue / 9;
            SymBox(s.x + b + 1, s.y + e + 1, s.x + b - 1, s.y + e - 1);
            SymLines(s.lines, s.x, s.y);
            if (c->CockpitVariant != 0) {
                if (Hi()) {
                    for (int32_t k = -8; k <= 7; ++k)
                        if ((std::abs(k) / 2) % 2 == 1) SymPixelFine(2 * (s.x + cc), 2 * s.y + k);
                } else {
                    for (int32_t k : {-4, -2, 0, 2}) SymPixelFine(s.x + cc, s.y + k);
                }
            }
            break;
        }
        case 11: {
            SymLines(s.lines, s.x, s.y);
            const int32_t lo = Round(FixMul(gAeroTable.Fix(AERO_LOAD_LOWER), 7 << 16));
            const int32_t hi = Round(FixMul(gAeroTable.Fix(AERO_LOAD_UPPER), 7 << 16));
            SymBar(s.x - 4, s.y + 7, s.y + 7 - s.value, 2);
            SymBar(s.x - 4, s.y + 21, s.y + 7 - lo, 2);
            SymBar(s.x - 4, s.y - 21, s.y + 7 - hi, 2);
            if (s.value < g.loadLowest) g.loadLowest = s.value;
            if (s.value > g.loadHighest) g.loadHighest = s.value;
            SymCaret(s.x + 1, s.y + 7 - g.loadHighest, 4);
            SymCaret(s.x + 1, s.y + 7 - g.loadLowest, 5);
            break;
        }
        case 12:
            if (Hi()) {
                SymShape(s.x + g.offsetX, s.y + g.offsetY, s.shape);
            } else {
                const int32_t ex = Clamp(s.x - g.originX, -50, 50), ey = Clamp(s.y - g.originY, -50, 50);
                SymLines(s.lines, ex + g.offsetX, ey + g.offsetY);
            }
            break;
        case 13: {
            SymLine(s.x - 2, s.y - 2, s.x - 2, s.y + 2);
            SymLine(s.x + 2, s.y - 2, s.x + 2, s.y + 2);
            const int32_t v = Clamp(s.value, -56, 56);
            SymLines(s.lines, s.x + v / 4, s.y);
            break;
        }
        case 14: SymLines(s.lines, s.x, s.y); break;
        default: break;
    }
}

}  // namespace

namespace {

// The mission's objectives where the player aims from, in the strips either
// side of the heading tape's labels: at the left the boxed target's name and
// OBJECTIVE on the row under it while it is one the mission still needs
// destroyed; at the right, set against the pane's edge, how many kills the
// objectives still need or OBJECTIVES MET. A text wider than its strip goes
// on over the next rows, broken between its words, so that every word shows
// whole and none runs into the tape. Only in a mission with unit objectives
// (a lesson's are its script's).
constexpr int32_t kObjectiveLeftX = -80, kObjectiveRightX = 80;   // the pane's edges
constexpr int32_t kObjectiveStripWidth = 46;   // units: clear of the tape's labels, 30 either side
constexpr int32_t kObjectiveTopY = -69, kObjectiveRowStep = 7;

int32_t TextWidth(const void* font, const std::string& text) { return MFDTextWidth(text.c_str(), font); }

// The text in lines of at most room pixels, broken between its words; a
// word wider than room alone is cut to it.
std::vector<std::string> TextLines(const void* font, const std::string& text, int32_t room) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        if (word.empty()) continue;
        while (!word.empty() && TextWidth(font, word) > room) word.pop_back();
        const std::string joined = line.empty() ? word : line + " " + word;
        if (TextWidth(font, joined) <= room) {
            line = joined;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void DrawObjectiveTexts() {
    const int32_t left = ObjectivesLeft();
    if (left < 0) return;
    const void* font = CockpitRender.fonts[Hi() ? 3 : 1];
    if (!font) return;
    const int32_t s = Hi() ? 2 : 1;
    const int32_t room = kObjectiveStripWidth * s;
    char text[40];
    if (left > 0) std::snprintf(text, sizeof text, "OBJ LEFT %d", static_cast<int>(left));
    else std::snprintf(text, sizeof text, "OBJECTIVES MET");
    int32_t y = kObjectiveTopY;
    for (const std::string& line : TextLines(font, text, room)) {
        SymText(kObjectiveRightX - (TextWidth(font, line) + s - 1) / s, y, line.c_str(), 0);
        y += kObjectiveRowStep;
    }
    const WorldObject* t = Target();
    if (!t) return;
    std::string name;
    for (size_t n = 0; n < sizeof t->name && t->name[n]; ++n)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(t->name[n])));
    y = kObjectiveTopY;
    for (const std::string& line : TextLines(font, name, room)) {
        SymText(kObjectiveLeftX, y, line.c_str(), 0);
        y += kObjectiveRowStep;
    }
    if (ObjectiveUnit(t)) SymText(kObjectiveLeftX, y, "OBJECTIVE", 0);
}

}  // namespace

void RenderIHADSS() {
    PlayerCockpit* c = PlayerCockpitOf(Player());
    if (!c || View.followed != Player() || !CockpitRender.started || !CockpitRender.ihadssPane) return;
    CockpitCurrentShapes();
    Pane* pane = CockpitRender.ihadssPane;
    const CockpitXY centre = CockpitViewCentre();
    const bool panel = Gmst.displayFlag != 0;
    const int32_t s = Hi() ? 2 : 1;
    g.originX = centre.x - 80;
    g.originY = panel ? centre.y : centre.y - 66;
    pane->x0 = 80 * s;
    pane->x1 = 240 * s;
    pane->y0 = (panel ? 0 : 66) * s;
    pane->y1 = (panel ? 108 : 174) * s;
    g.dashPeriod = Hi() ? 16 : 8;
    SetIHADSSOffset();

    // Every text waits until all the symbols are drawn, and then clears a
    // band about itself back to the world as it stood before any of them.
    g_under.valid = g_under.Take(pane);
    g_heldTexts.clear();
    g_holdTexts = true;
    // The pitch ladder first, so that what the rest draw shows against it.
    constexpr int kPitchLadder = 4;
    if (kPitchLadder < kCockpitLadders && (c->ladders[kPitchLadder].modeMask & c->SymbologyMode))
        DrawPitchLadder(c->ladders[kPitchLadder]);
    g_ladderOnly.valid = g_under.valid && g_ladderOnly.Take(pane);
    g_scaleLabels = true;
    for (int i = 0; i < kCockpitLadders; ++i) {
        const IHADSSLadder& l = c->ladders[i];
        if (!(l.modeMask & c->SymbologyMode)) continue;
        switch (i) {
            case 0: DrawHeightScale(l); break;
            case 1: DrawHeadingScale(c, l); break;
            case 3: DrawVerticalSpeedScale(l); break;
            default: break;
        }
    }
    g_scaleLabels = false;
    const auto shown = [c](int i) { return (c->symbols[i].modeMask & c->SymbologyMode) && c->symbols[i].visible; };
    for (int i = 0; i < kCockpitSymbols; ++i)
        if (shown(i)) DrawSymbol(c, i);
    const PlayerMovement* m = FlightModel();
    char text[32];
    // Stacked over the mode's name, each with a gap below it.
    if (m && m->autopilotOn) SymText(50, -48, "AP", 0);
    // The factor T, Ctrl+A and the autopilot change, not the mission's loaded one.
    if (TimeCompression > 1) {
        std::snprintf(text, sizeof text, "%dX", TimeCompression);
        SymText(50, -56, text, 0);
    }
    SymText(46, -40, kCockpitModeNames[c->cockpitMode & 3], 0);
    const char* mode = c->SymbologyMode == kSymbologyHover   ? "HOVER"
                       : c->SymbologyMode == kSymbologyBobup ? "BOBUP"
                       : c->SymbologyMode == kSymbologyTrans ? "TRANS"
                                                             : "CRUISE";
    SymText(-60, -45, mode, 0);
    DrawObjectiveTexts();
    for (int i = 0; i < kCockpitSymbolTexts; ++i)
        if (c->symbolTexts[i].modeMask & c->SymbologyMode) DrawText(c, i);
    g_holdTexts = false;
    DropCrowdedLadderLabels();
    // All the bands first: a text's band must not cut into its neighbour's letters.
    if (g_under.valid)
        for (const HeldText& t : g_heldTexts) ClearAboutText(t);
    std::vector<PaneBox> boxes;
    for (const HeldText& t : g_heldTexts) {
        DrawHeldText(t);
        PaneBox b;
        if (TextBox(t, &b.x0, &b.y0, &b.x1, &b.y1)) boxes.push_back(b);
    }
    g_heldTexts.clear();
    g_under.valid = g_ladderOnly.valid = false;
    KeepSymbologyReadable(pane, boxes);
}

// ---------------------------------------------------------------- live values

namespace {

// The current waypoint's distance in the TSD model's units (world units / 128).
int32_t WaypointDistance(const PlayerCockpit* c) {
    const TsdWaypoint* wp = CurrentWaypoint(c);
    return wp ? wp->distance : 0;
}

// f(a) of the flight path symbol: five pixels a degree out to 10 degrees,
// the file's limit beyond.
int32_t FlowOffset(Angle a) {
    const Fixed d = SignedDegrees(a);
    if (d > (10 << 16)) return CockpitRender.flightPathLimit;
    if (d < -(10 << 16)) return -CockpitRender.flightPathLimit;
    return Round(FixMul(d, 5 << 16));
}

}  // namespace

void UpdateIHADSSLadder(PlayerCockpit* c, int i, WorldObject* object, PlayerMovement* m) {
    if (i < 0 || i >= kCockpitLadders || !object) return;
    IHADSSLadder& l = c->ladders[i];
    switch (i) {
        // Height above ground in feet from the gear (the radar altitude): the
        // readout's and the bar's limits are feet, not world units.
        case 0: l.value = m ? m->radarAltitude : 0; break;
        case 1: l.value = AngleToDegrees(object->orientation.heading); break;
        case 2: l.value = m ? m->indicatedAirspeed : 0; break;
        case 3: l.value = m ? Round(60 * FixMul(FixDiv(m->velocity.z, 128 << 16), 214958)) : 0; break;
        default: break;
    }
}

void UpdateIHADSSText(PlayerCockpit* c, int i, WorldObject* object, PlayerMovement* m) {
    if (i < 0 || i >= kCockpitSymbolTexts || !object) return;
    IHADSSText& t = c->symbolTexts[i];
    switch (i) {
        // Height above ground in feet from the gear (the radar altitude): the
        // readout's and the bar's limits are feet, not world units.
        case 0: t.value = m ? m->radarAltitude : 0; break;
        case 1: t.value = m ? m->baroAltitude : object->position.z; break;
        case 2: t.value = m ? m->indicatedAirspeed : 0; break;
        case 3: {
            // The ramped power against the type's full power, which is its ramp rate.
            const Fixed rate = m && m->typeRecord ? m->typeRecord->maxPower : 0;
            const Fixed q = rate > 1280 || rate < -1280 ? FixDiv(m->torque, rate) : 0;
            t.value = static_cast<int32_t>((100 * static_cast<int64_t>(q)) >> 16);
            break;
        }
        case 5:
            if (FixVector target; TargetPoint(&target)) {
                const int32_t d = VecLengthExact(target.x - object->position.x, target.y - object->position.y,
                                                 target.z - object->position.z);
                t.value = d / 128 / 100 > 1 ? d / 128 / 100 : 1;
            } else {
                t.value = 0;
            }
            break;
        case 9: t.value = c->currentWaypoint + 1; break;
        case 10: t.value = WaypointDistance(c) / 100; break;
        case 11: {
            // At rest the speed counts as 10 units a second: the time shows
            // long (99:59 over 5 km) rather than a few seconds.
            int32_t s = m ? Round(VecLength(m->velocity.x, m->velocity.y, m->velocity.z)) : 0;
            if (s == 0) s = 10;
            t.value = static_cast<int32_t>(static_cast<int64_t>(WaypointDistance(c)) * 128 / s);
            break;
        }
        default: break;
    }
}

void UpdateIHADSSSymbol(PlayerCockpit* c, int i, WorldObject* object, PlayerMovement* m) {
    if (i < 0 || i >= kCockpitSymbols || !object) return;
    IHADSSSymbol& s = c->symbols[i];
    const CockpitXY centre = CockpitViewCentre();
    const int32_t originX = centre.x - 80, originY = Gmst.displayFlag ? centre.y : centre.y - 66;
    switch (i) {
        case 0:
        case 2:
        case 5: s.visible = 1; break;
        case 1: s.visible = c->SymbologyMode == kSymbologyTrans; break;
        case 3:
        case 4: {
            const FixVector v = m ? VecRotateXY2(i == 3 ? m->velocity : m->acceleration, 0 - object->orientation.heading)
                                  : FixVector{0, 0, 0};
            const int32_t dx = i == 3 ? 400 : 57, dy = i == 3 ? 200 : 57;
            s.x = originX + Round(v.x) / dx;
            s.y = originY - Round(v.y) / dy;
            s.visible = 1;
            break;
        }
        case 7: s.visible = Target() && c->WeaponCueMode == 2; break;
        case 8: s.visible = c->WeaponCueMode == 3; break;
        case 9: s.visible = c->WeaponCueMode == 1; break;
        case 10:
            s.visible = 1;
            if (View.view >= 1 && View.view <= 4 && !Target()) s.cue = 0;
            if (const PlayerDetection* d = Detection()) {
                s.value = AngleToDegrees(d->sight.heading);
                s.value2 = AngleToDegrees(d->sight.pitch);
            }
            break;
        case 11:
            s.value = m ? Round(FixMul(m->loadFactor, 7 << 16)) : 7;
            s.visible = 1;
            break;
        case 12:
            s.x = originX + (m ? FlowOffset(m->sideslipAngle) : 0);
            s.y = originY + (m ? FlowOffset(m->flightPathAngle) : 0);
            s.visible = 1;
            break;
        case 13: {
            int32_t d = m ? AngleToDegrees(m->sideslipAngle) : 0;
            if (d > 180) d -= 360;
            s.value = d;
            s.visible = 1;
            break;
        }
        case 14: {
            c->bobupPosition.z = 0;
            const FixVector here{object->position.x, object->position.y, 0};
            const int32_t dist = VecDistance2D(here, c->bobupPosition);
            const FixAngles own{object->orientation.heading, object->orientation.pitch, 0};
            const Angle a = AngleBearingTo(own, here, c->bobupPosition) + 90 * kDegree;
            const int32_t r = (dist + 20) / 39 < 44 ? (dist + 20) / 39 : 44;
            s.x = -Round(FixMul(r << 16, FixCos(a >> 16)));
            s.y = -Round(FixMul(r << 16, FixSin(a >> 16)));
            s.visible = 1;
            break;
        }
        default: break;
    }
}
