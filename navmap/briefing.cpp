/*
 * Sets up the mission briefing, scrolls it and draws it into the map screen. BriefData_Init copies
 * the chunk's text and lets HTML_Init load the fonts and measure it; NavMap_BriefScroll then holds
 * the offset to that height, and NavMap_BriefDraw prints the text from there. The document borrows
 * NavMap_BriefPixels, so that buffer must be set first. g_ready tells the drawing whether the
 * setup went through.
 */
#include "navmap/briefing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "god/cntrl.h"
#include "graphics/blit.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "navmap/navcore.h"
#include "navmap/scrollbar.h"
#include "platform/alloc.h"
#include "platform/profile.h"
#include "platform/utils.h"

HTML_Document BriefData;
int32_t HTML_LeadingAdd;
int32_t NavMap_BriefOffset;
uint8_t* NavMap_BriefPixels;

namespace {
char* g_text = nullptr;
bool g_ready = false;
}  // namespace

int32_t BriefData_Init(IffChunk* c) {
    MonoPrintf(0x07, -1, -1, "BriefData");
    BriefData_Free();
    // Only after the release: clearing the document first would lose its fonts and remaps.
    BriefData = HTML_Document{};
    BriefData.leading = HTML_LeadingAdd;
    const size_t available = size_t(c->end - c->data);
    g_text = static_cast<char*>(MallocNamed(size_t(c->size) + 4, "briefing"));
    if (!g_text || !NavMap_BriefPixels) return 0;
    std::memset(g_text, 0, size_t(c->size) + 4);
    // The text ends at its NUL or with the chunk.
    std::memcpy(g_text, c->data, std::min(available, size_t(c->size)));
    BriefData.textColour = NearestColour(0xFFFFFF);
    BriefData.backgroundColour = NearestColour(0);
    BriefData.width = kBriefWidth;
    BriefData.text = g_text;
    // Because the pixels are given here, HTML_Init allocates none and BriefData_FontsRelease
    // leaves them to the map.
    BriefData.window = Window{NavMap_BriefPixels, kBriefWidth - 1, kBriefHeight - 1, nullptr, 0};
    BriefData.pane = Pane{&BriefData.window, 0, 0, kBriefWidth - 1, kBriefHeight - 1};
    // Must come before HTML_Init, which uses the names and then puts the defaults back.
    HTML_FontNamesSet("BRFONT", "Wrapper.ini");
    const int32_t ok = HTML_Init(&BriefData);
    if (!ok) return 0;
    BriefData.totalHeight += 10;
    g_ready = true;
    return ok;
}

void BriefData_Free() {
    if (g_ready || g_text) BriefData_FontsRelease(&BriefData);
    if (g_text) FreeNamed(g_text, "briefing");
    g_text = nullptr;
    BriefData.text = nullptr;
    g_ready = false;
}

int32_t BriefData_Ready() { return g_ready ? 1 : 0; }

void HTML_DivisionDataFill() {
    int32_t division;
    std::memcpy(&division, gControlBlock.launcherData + 16, sizeof division);
    char key[16], value[255];
    std::snprintf(key, sizeof key, "%02d", division);
    GetPrivateProfileString("Divisions", key, "(Player Unit)", value, sizeof value, "Wrapper.ini");
    // The name keeps its first 63 characters.
    value[sizeof HTML_PlayerUnit - 1] = 0;
    std::memcpy(HTML_PlayerUnit, value, sizeof HTML_PlayerUnit);
}

int32_t NavMap_BriefScroll(int32_t value) {
    const int32_t top = std::max(BriefData.totalHeight - kNavViewSize, 0);
    NavMap_BriefOffset = std::clamp(value, 0, top);
    return 1;
}

void NavMap_BriefDraw(Window* screen) {
    const Pane view{screen, 79, 83, 382, 396};
    PaneWipe(&view, NearestColour(0));
    if (g_ready) {
        BriefData.textColour = NearestColour(0xFFFFFF);
        PaneWipe(&BriefData.pane, BriefData.backgroundColour);
        // An offset of 40 puts the first line at y -40, above the pane, so pixel row 40 of the
        // text shows at its top.
        BriefData.origin = -NavMap_BriefOffset;
        HTML_Print(&BriefData);
        // The 294 pixels copied to column 5 end within the view's 304.
        PaneCopy(&BriefData.pane, 0, 0, &view, 5, 0, kCopyPlain);
    }
    const Pane whole{screen, 0, 0, screen->maxX, screen->maxY};
    NavMap_BriefBarDraw(&whole);
}
