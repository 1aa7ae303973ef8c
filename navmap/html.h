// The markup layout of briefing texts: a small tag language over eight
// fonts, word wrap to a fixed width, justification, headings, bold runs,
// underlines, indentation and the player's unit name for '@'. A document is
// laid out twice: measured (height only), then printed into its pane from a
// vertical origin (the scroll position).
#pragma once

#include <cstdint>

#include "graphics/window.h"

constexpr int32_t kHtmlFonts = 8;

struct HTML_Document {
    int32_t textColour;        // palette index of underlines
    int32_t backgroundColour;  // palette index the print pass wipes with
    int32_t width;             // wrap width in pixels
    void* fonts[kHtmlFonts];
    uint8_t* remaps[kHtmlFonts];
    int32_t shared[kHtmlFonts];   // 1: borrowed from another slot, not freed
    const char* text;
    Window window;             // pixels allocated by HTML_Init when null
    Pane pane;                 // x1 is the justification edge
    int32_t ownsPixels;
    int32_t origin;            // y of the first line in the print pass
    int32_t leading;           // extra pixels below every line
    int32_t totalHeight;       // from the measuring pass
};

struct HTML_Stats {
    int32_t height;
    int32_t width;
};

// Tag codes.
enum HtmlTag : int32_t {
    kTagTitle = 0, kTagBody, kTagJL, kTagJC, kTagJR, kTagBR, kTagH1, kTagH2, kTagU, kTagP, kTagB, kTagI, kTagXD,
    kTagNone = 255,
};

// The player's unit name that '@' at the start of a word stands for.
extern char HTML_PlayerUnit[64];

// Back to "brief.fnt", "herald.fnt" and six empty slots; with both
// arguments, keys "0".."7" of the section replace the slots they name.
void HTML_FontNamesSet(const char* section, const char* iniFile);
// Loads the fonts (from the Font directory), builds their remaps, measures
// and, when the window has no pixels, allocates width x height. 1, or 0
// after releasing everything.
int32_t HTML_Init(HTML_Document* doc);
void HTML_Measure(HTML_Stats* stats, HTML_Document* doc);
// Wipes the pane and lays the text out from the origin; the y below the
// last line plus the leading.
int32_t HTML_Print(HTML_Document* doc);
int32_t HTML_Layout(HTML_Document* doc);
// Frees every unshared font and remap, clears the slots, frees owned pixels.
void BriefData_FontsRelease(HTML_Document* doc);

// Reads one tag at *cursor (see the layout); the code, *closing set for
// "</...>", the cursor moved past it. Exposed for tests.
int32_t HTML_ReadTag(const char** cursor, int32_t* closing);

// The layout's run trace: when set, every run of both passes is reported as
// "F:%d J:%d Z:%02d (%03d,%03d)-%03d %s" (font, justification, font height,
// x, y, width, text) after a pass header line. A debugging aid: nothing in
// the program turns it on.
using HtmlTraceFn = void (*)(const char* line);
void HTML_SetTrace(HtmlTraceFn fn);
