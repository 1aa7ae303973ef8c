/*
 * Runs scroll bars whose state is a thumb offset in pixels, from 0 to the bar's length less the
 * thumb's. Pointer input goes through Control_SB_Track, which picks a zone, and then
 * Control_SB_Step, which turns that zone into a new offset; Control_SB_Fraction gives the offset
 * back as a share of the free length, from which NavMap_ScrollFromThumbs recentres the map.
 * Control_SB_Active is shared by the bars, so one that has caught the pointer keeps the others
 * idle until release.
 */
#include "navmap/scrollbar.h"

#include <algorithm>

#include "graphics/bevel.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "navmap/basefunc.h"
#include "platform/fixmath.h"

int32_t Scroll_ShiftDiff = 1;
Control_SB* Control_SB_Active;

namespace {

constexpr int32_t kBarBreadth = 10;
constexpr int32_t kGrabMargin = 40;
constexpr int32_t kBriefLength = 314;

void Setup(Control_SB* bar, int32_t x, int32_t y, int32_t orientation, int32_t length, int32_t thumbLength) {
    *bar = Control_SB{};
    bar->x = x;
    bar->y = y;
    bar->orientation = orientation;
    bar->length = length;
    bar->breadth = kBarBreadth;
    bar->thumbLength = std::clamp(thumbLength, 1, length);
    bar->thumbBreadth = kBarBreadth;
    // A divisor below 1 would step by nothing or divide by zero.
    const int32_t divisor = Scroll_ShiftDiff >= 1 ? Scroll_ShiftDiff : 1;
    // A thumb of 152 pixels with a divisor of 4 steps by 38.
    bar->step = FloatToInt32(float(bar->thumbLength) / float(divisor));
    bar->grabMargin = kGrabMargin;
    // Comes last because it derives the rectangle from the position, orientation and sizes set
    // above.
    Control_SB_Init(bar);
}

bool Vertical(const Control_SB* bar) { return bar->orientation == kBarVertical; }
// Just the offset along the bar changes; the other stays at the 0 set by Control_SB_Init, which
// lets drawing add both without asking for the orientation.
int32_t& Offset(Control_SB* bar) { return Vertical(bar) ? bar->thumbV : bar->thumbH; }
int32_t OffsetOf(const Control_SB* bar) { return Vertical(bar) ? bar->thumbV : bar->thumbH; }

uint32_t Rgb(int32_t r, int32_t g, int32_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

}  // namespace

void Control_SB_Init(Control_SB* bar) {
    const int32_t w = Vertical(bar) ? bar->breadth : bar->length;
    const int32_t h = Vertical(bar) ? bar->length : bar->breadth;
    bar->left = bar->x;
    bar->top = bar->y;
    bar->right = bar->x + w;
    bar->bottom = bar->y + h;
    bar->thumbH = bar->thumbV = 0;
    bar->previousPosition = bar->position = 0;
    bar->dragOffset = 0;
    bar->zone = bar->previousZone = kZoneIdle;
}

// With a length of 314 and a thumb of 114, a fraction of 0.5 puts the thumb at 100. The fraction
// must lie in 0..1 for the thumb to stay inside the bar.
void Control_SB_positionSet(Control_SB* bar, float fraction) {
    const int32_t offset = FloatToInt32(float(bar->length - bar->thumbLength) * fraction);
    Offset(bar) = offset;
    bar->dragOffset = 0;
    bar->previousPosition = bar->position = offset;
}

float Control_SB_Fraction(const Control_SB* bar) {
    // A thumb as long as the bar has no free length: the view stays whole,
    // the fraction is that of the centre.
    const int32_t free = bar->length - bar->thumbLength;
    if (free <= 0) return 0.5f;
    return float(OffsetOf(bar)) / float(free);
}

int32_t Control_SB_Track(Control_SB* bar, int32_t x, int32_t y, int32_t down) {
    if (!down) {
        bar->previousZone = bar->zone;
        bar->zone = kZoneIdle;
        // A release reported to one bar frees the pointer for them all.
        Control_SB_Active = nullptr;
        return kZoneIdle;
    }
    if (Control_SB_Active && Control_SB_Active != bar) return kZoneIdle;
    const bool vertical = Vertical(bar);
    const int32_t along = vertical ? y : x, across = vertical ? x : y;
    const int32_t start = vertical ? bar->y : bar->x, acrossStart = vertical ? bar->x : bar->y;
    const int32_t offset = OffsetOf(bar);
    // Up to b lies before the thumb, from c on after it. For a start of 83, length 314, offset 100
    // and thumb 114, the zones are 83..182, 183..296 and 297..396. At offset 0 b is a - 1, so the
    // first zone is empty.
    const int32_t a = start, b = a + offset - 1;
    const int32_t c = std::min(a + offset + bar->thumbLength, a + bar->length), e = a + bar->length;
    int32_t zone = kZoneIdle;
    if (across >= acrossStart && across < acrossStart + bar->breadth) {
        if (b < along && along < c) zone = kZoneThumb;
        else if (a <= along && along <= b) zone = kZoneBefore;
        else if (c <= along && along < e) zone = kZoneAfter;
    }
    // A drag, once begun, ignores the position along the bar and tests only the distance across
    // it. A vertical bar at x 383, 10 wide with a margin of 40, holds the thumb for x from 343 to
    // 432; beyond that the drag has strayed but resumes when the pointer returns.
    const bool dragging = bar->zone == kZoneThumb || bar->zone == kZoneStrayed;
    if (dragging)
        zone = across >= acrossStart - bar->grabMargin && across < acrossStart + bar->breadth + bar->grabMargin
                   ? kZoneThumb
                   : kZoneStrayed;
    const int32_t rel = along - a;
    // Remembers where inside the thumb it was gripped, so that it doesn't jump to put its start
    // under the pointer.
    if ((zone == kZoneThumb || zone == kZoneStrayed) && !dragging) bar->dragOffset = rel - offset;
    if (zone == kZoneBefore || zone == kZoneAfter || zone == kZoneIdle) bar->dragOffset = 0;
    bar->previousZone = bar->zone;
    bar->zone = zone;
    bar->previousPosition = bar->position;
    bar->position = rel;
    if (zone != kZoneIdle) Control_SB_Active = bar;
    // A fresh press counts as no movement.
    if (bar->previousZone == kZoneIdle) bar->previousPosition = bar->position;
    return zone;
}

// Consumes what Control_SB_Track found. A click zone is reset to idle after one step, so another
// step needs another Track; a strayed or idle bar keeps its offset.
void Control_SB_Step(Control_SB* bar) {
    int32_t offset;
    switch (bar->zone) {
        case kZoneBefore:
            offset = OffsetOf(bar) - bar->step;
            bar->zone = kZoneIdle;
            bar->dragOffset = 0;
            break;
        case kZoneAfter:
            offset = OffsetOf(bar) + bar->step;
            bar->zone = kZoneIdle;
            bar->dragOffset = 0;
            break;
        case kZoneThumb:
            offset = bar->position - bar->dragOffset;
            break;
        default:
            return;
    }
    const bool dragging = bar->zone == kZoneThumb;
    if (offset < 0) {
        // Moves the grip to the pointer's own position, so the thumb follows at once when the
        // pointer turns back. At position 5 with a grip of 20 the offset is -15 and the grip
        // becomes 5.
        if (dragging) bar->dragOffset += offset;
        offset = 0;
    }
    if (offset + bar->thumbLength >= bar->length) {
        offset = bar->length - bar->thumbLength;
        if (dragging) bar->dragOffset = bar->position - offset;
    }
    // During a drag this gives the pointer's position again; after a click the grip is 0 and it
    // equals the offset.
    bar->previousPosition = bar->position = offset + bar->dragOffset;
    Offset(bar) = offset;
}

void Control_SB_Draw(const Pane* pane, const Control_SB* bar, uint32_t thumb, uint32_t frame, uint32_t background) {
    const Pane p{pane->window, pane->x0 + bar->left, pane->y0 + bar->top, pane->x0 + bar->right,
                 pane->y0 + bar->bottom};
    PaneWipe(&p, NearestColour(background));
    const bool vertical = Vertical(bar);
    RectOutline(&p, 0, 0, vertical ? bar->breadth : bar->length, vertical ? bar->length : bar->breadth, 0,
                NearestColour(frame));
    // The thumb is inset by a pixel on each side to leave the frame visible.
    const int32_t x0 = 1 + bar->thumbH, y0 = 1 + bar->thumbV;
    const int32_t w = vertical ? bar->thumbBreadth : bar->thumbLength;
    const int32_t h = vertical ? bar->thumbLength : bar->thumbBreadth;
    BevelBox(&p, x0, y0, x0 + w - 2, y0 + h - 2, 1, thumb);
}

// At zoom 2 the thumbs cover half their bars. Setup leaves them at offset 0, so their positions
// have to be set afterwards.
void Thumb_MapCreate() {
    const int32_t z = NavMap_Scales.zoom > 0 ? NavMap_Scales.zoom : 1;
    Setup(&navmap.MapVThumb, 383, 83, kBarVertical, kNavViewSize, kNavViewSize / z);
    Setup(&navmap.MapHThumb, 79, 387, kBarHorizontal, kNavViewSize, kNavViewSize / z);
}

void Thumb_BriefCreate(int32_t textHeight) {
    // A text 628 high gives a share of 0.5 and a thumb of 157; a text that fits, or has no height,
    // fills the bar.
    const float share = textHeight > 0 ? std::min(1.0f, float(kBriefLength) / float(textHeight)) : 1.0f;
    Setup(&navmap.BriefThumb, 383, 83, kBarVertical, kBriefLength, FloatToInt32(float(kBriefLength) * share));
}

void NavMap_ScrollBarsDraw(const Pane* screen) {
    // At level 0 the thumb gets the background's black instead of green.
    const uint32_t thumb = NavMap_Scales.level != 0 ? Rgb(0, 208, 0) : 0;
    Control_SB_Draw(screen, &navmap.MapVThumb, thumb, Rgb(0, 127, 0), 0);
    Control_SB_Draw(screen, &navmap.MapHThumb, thumb, Rgb(0, 127, 0), 0);
    RectOutline(screen, 383, 387, 393, 397, 0, NearestColour(Rgb(0, 127, 0)));
}

void NavMap_BriefBarDraw(const Pane* screen) {
    const uint32_t thumb = navmap.BriefThumb.thumbLength < kBriefLength ? Rgb(0, 208, 0) : 0;
    Control_SB_Draw(screen, &navmap.BriefThumb, thumb, Rgb(0, 127, 0), 0);
}

int32_t NavMap_ScrollFromThumbs() {
    // A fraction of 1 would give the map size itself, one past the last position. The inner max
    // keeps the upper limit from falling below 0 on an empty map, which std::clamp doesn't allow.
    navmap.centery = std::clamp(FloatToInt32(Control_SB_Fraction(&navmap.MapVThumb) * float(navmap.lMapSizeY)), 0,
                                std::max(navmap.lMapSizeY - 1, 0));
    navmap.centerx = std::clamp(FloatToInt32(Control_SB_Fraction(&navmap.MapHThumb) * float(navmap.lMapSizeX)), 0,
                                std::max(navmap.lMapSizeX - 1, 0));
    NavMap_ScrollToCentre(navmap.centerx, navmap.centery);
    return 1;
}
