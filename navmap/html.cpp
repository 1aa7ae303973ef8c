/*
 * Turns tagged text into runs of words placed on a pane. HTML_Init fills the font slots, runs the
 * measuring pass and allocates pixels if the document has none; HTML_Print repeats the same pass
 * with drawing on. Both go through Layout::Run, which alternates between HTML_ReadTag and
 * ReadText: text gathers in a pending run until a wrap or a tag flushes it through EmitRun. The
 * passes share g_lineBottom, which HTML_Measure and HTML_Print set before each layout, and
 * g_measuring, which keeps the first pass from drawing. The font names set beforehand hold for one
 * HTML_Init.
 */
#include "navmap/html.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "god/startup.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "host/host.h"
#include "navmap/basefunc.h"
#include "navmap/shades.h"
#include "navmap/text.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"

char HTML_PlayerUnit[64] = "(Player Unit)";

namespace {

const char* const kTagNames[13] = {"TITLE", "BODY", "JL", "JC", "JR", "BR", "H1", "H2", "U", "P", "B", "I", "XD"};
constexpr int32_t kGapParagraph = 5, kGapH1 = 10, kGapH2 = 2;
constexpr int32_t kDefaultIndent = 3;
constexpr int32_t kStackDepth = 64;
constexpr int32_t kPendingMax = 256;
// A slot's shared value for a borrowed font whose remap was built here.
constexpr int32_t kRemapOwned = 2;

enum Justify : int32_t { kLeft = 0, kCentre = 1, kRight = 2 };

char g_fontNames[kHtmlFonts][32];
// Lowest y reached so far by a run of this pass; later runs on the same line are set on it.
int32_t g_lineBottom = 0;
bool g_measuring = false;
// Points into the text just behind the comma of the tag last read, or is null; the next
// HTML_ReadTag overwrites it.
const char* g_parameter = nullptr;
HtmlTraceFn g_trace = nullptr;

void ResetFontNames() {
    std::memset(g_fontNames, 0, sizeof g_fontNames);
    std::strcpy(g_fontNames[0], "brief.fnt");
    std::strcpy(g_fontNames[1], "herald.fnt");
}

// Fills the names before main runs, so HTML_Init has its default fonts without a call to
// HTML_FontNamesSet.
struct NamesAtStart {
    NamesAtStart() { ResetFontNames(); }
} g_namesAtStart;

bool Blank(unsigned char c) { return CharIsSpace(c); }
bool Printable(unsigned char c) { return CharClasses[c] & kCharPrint; }
// Letters, digits and punctuation; codes 128..255 without a class count as
// word characters too, so that they are drawn instead of stopping the text.
bool WordChar(unsigned char c) {
    return (CharClasses[c] & (kCharUpper | kCharLower | kCharDigit | kCharPunct)) || (c >= 128 && !CharClasses[c]);
}

const char* SkipBlanks(const char* p) {
    while (*p && Blank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Accepts any beginning of a tag name, in either case: "tit" reads as TITLE. Names are tried from
// the highest code down, so "b" gives B before BR or BODY is looked at. A word longer than the
// name, such as "bold", does not match. The cursor moves only on a match.
int32_t MatchTag(const char** cursor) {
    const char* p = *cursor;
    size_t n = 0;
    while (std::isalnum(static_cast<unsigned char>(p[n])) && (static_cast<unsigned char>(p[n]) < 128)) ++n;
    for (int32_t code = kTagXD; code >= 0; --code) {
        const char* name = kTagNames[code];
        size_t i = 0;
        while (i < n && name[i] && std::toupper(static_cast<unsigned char>(p[i])) == name[i]) ++i;
        if (i < n) continue;
        *cursor = p + n;
        g_parameter = p[n] == ',' ? p + n + 1 : nullptr;
        return code;
    }
    return kTagNone;
}

// One layout run's working state.
struct Layout {
    HTML_Document* doc;
    std::string pending;
    int32_t fonts[kStackDepth] = {0};
    int32_t fontTop = 0;
    int32_t tags[kStackDepth] = {};
    int32_t tagCount = 0;
    int32_t justs[kStackDepth] = {kLeft};
    int32_t justTop = 0;
    // runStart is the x where the pending run begins and penX where the next word goes; both count
    // from 0, before justification.
    int32_t penX = 0, runStart = 0, lineTop = 0, lastBottom = 0;
    // tempJustify is set while the top of justs came from a tag, so DropJustify takes off one
    // level at most and leaves the base entry.
    bool underline = false, tempJustify = false;

    int32_t Font() const { return fonts[fontTop]; }
    const void* FontImage() const { return doc->fonts[Font()]; }
    int32_t SpaceWidth() const { return Font_TextWidth(FontImage(), " "); }

    // The stacks are bounded: a push beyond the depth keeps the top entry
    // replaced, a pop never goes below the bottom entry.
    void PushFont(int32_t f) {
        if (fontTop + 1 < kStackDepth) ++fontTop;
        fonts[fontTop] = f;
    }
    void PopFont() {
        if (fontTop > 0) --fontTop;
    }
    void PushTag(int32_t t) {
        if (tagCount < kStackDepth) tags[tagCount++] = t;
    }
    void PopTag() {
        if (tagCount > 0) --tagCount;
    }
    int32_t TopTag() const { return tagCount > 0 ? tags[tagCount - 1] : kTagNone; }
    void PushJustify(int32_t j) {
        if (justTop + 1 < kStackDepth) ++justTop;
        justs[justTop] = j;
        tempJustify = true;
    }
    void DropJustify() {
        if (tempJustify && justTop > 0) --justTop;
        tempJustify = false;
    }
    void TrimPending() {
        while (!pending.empty() && Blank(static_cast<unsigned char>(pending.back()))) pending.pop_back();
    }
    void Append(const char* p, size_t n) {
        // Holds a run to 255 characters; what goes beyond is left out.
        const size_t room = kPendingMax - 1 > pending.size() ? kPendingMax - 1 - pending.size() : 0;
        pending.append(p, n < room ? n : room);
    }

    // Places the pending run and returns the line's bottom. A run that reaches lower than the line
    // so far moves the bottom down; a shorter one is set on it: with the line at 100 and a 20
    // pixel run placed, the bottom is 120 and a 12 pixel run starts at 108. An empty run still
    // counts its font's height, so two BR tags in a row leave an empty line.
    int32_t EmitRun() {
        const void* font = FontImage();
        const int32_t w = Font_TextWidth(font, pending.c_str());
        const int32_t h = font ? FontHeight(font) : 0;
        int32_t y = lineTop;
        if (y + h > g_lineBottom) g_lineBottom = y + h;
        else y = g_lineBottom - h;
        int32_t x = runStart;
        const int32_t just = justs[justTop];
        // With x1 293, runStart 0 and a run 93 wide, centring gives x 100 and right justification
        // 200.
        if (just == kCentre) x = runStart + (doc->pane.x1 - w - runStart) / 2;
        else if (just == kRight) x = doc->pane.x1 - w;
        if (g_trace) {
            char line[kPendingMax + 64];
            std::snprintf(line, sizeof line, "F:%d J:%d Z:%02d (%03d,%03d)-%03d %s", Font(), just, h,
                          g_measuring ? runStart : x, y, w, pending.c_str());
            g_trace(line);
        }
        if (!g_measuring) {
            Font_DrawText(&doc->pane, x, y, font, pending.c_str(), doc->remaps[Font()], 0);
            if (underline) PaneLine(&doc->pane, x, y + h - 1, x + w, y + h - 1, kLineColour, doc->textColour);
        }
        return g_lineBottom;
    }
    void Flush() {
        lastBottom = EmitRun();
        pending.clear();
    }
    void Advance() {
        lineTop = lastBottom + doc->leading;
        penX = 0;
        runStart = 0;
    }

    // Reads text until a tag; the cursor is left on it.
    void ReadText(const char*& p) {
        const char* resume = nullptr;   // after the '@' while the unit name is read
        for (;;) {
            if (!*p && resume) {
                p = resume;
                resume = nullptr;
                continue;
            }
            const auto c = static_cast<unsigned char>(*p);
            if (c == '<' || c == 0 || c == 0x1A) return;
            if (!Printable(c) && !Blank(c) && !WordChar(c)) {
                ++p;   // a stray control character: nothing to draw, and no tag either
                continue;
            }
            const int32_t space = SpaceWidth();
            const char* start = p;
            int32_t w = 0;
            const bool blank = !WordChar(c);
            if (!blank) {
                // While resume is set an '@' is plain text, so a unit name that holds one cannot
                // start itself again.
                if (c == '@' && !resume) {
                    resume = p + 1;
                    p = HTML_PlayerUnit;
                    continue;
                }
                while (*p && *p != '<' && WordChar(static_cast<unsigned char>(*p))) ++p;
                w = Font_TextWidthN(FontImage(), start, int32_t(p - start), 0);
            } else {
                int32_t spaces = 0;
                while (*p && Blank(static_cast<unsigned char>(*p))) spaces += *p++ == ' ';
                w = spaces * Font_TextWidth(FontImage(), " ");
            }
            const size_t n = size_t(p - start);
            // A word must leave one space free before the width: with width 294 and a space of 4,
            // one that would end at 290 or beyond opens a new line. Blanks never wrap, and
            // TrimPending takes the trailing ones off so that they do not shift a justified line.
            if (!blank && penX + w >= doc->width - space) {
                TrimPending();
                Flush();
                lineTop = g_lineBottom + doc->leading;
                runStart = 0;
                penX = w;
                Append(start, n);
                continue;
            }
            // A line end alone in the text separates words as one space does.
            if (w == 0 && !Printable(c)) {
                Append(" ", 1);
                w = space;
            } else {
                Append(start, n);
            }
            penX += w;
        }
    }

    int32_t Run() {
        // Anything before the first tag is skipped, and a text without tags has height 0.
        const char* p = doc->text ? std::strchr(doc->text, '<') : nullptr;
        if (!p) return 0;
        lineTop = lastBottom = doc->origin;
        for (;;) {
            int32_t closing = 0;
            int32_t tag = HTML_ReadTag(&p, &closing);
            // kTagNone stands for the end of the text and for a word that names no tag, so either
            // ends the layout.
            if (tag == kTagNone) return lastBottom + doc->leading;
            if (tag == kTagXD) tag = kTagP;
            // A P opened directly inside an open P is only a line break, so nothing is pushed for
            // it and one closing P is enough for both.
            if (tag == kTagP && !closing && TopTag() == kTagP) tag = kTagBR;
            switch (tag) {
                case kTagTitle:
                case kTagBody: {
                    if (closing) PopTag();
                    else PushTag(tag);
                    // The title's text is not shown.
                    const char* next = std::strchr(p, '<');
                    // A document that ends here has been laid out whole.
                    if (!next) return lastBottom + doc->leading;
                    p = next + 1;
                    continue;
                }
                case kTagP:
                    if (!closing) {
                        PushTag(kTagP);
                        PushFont(0);
                        penX = runStart = 0;
                        underline = false;
                        p = SkipBlanks(p);
                        break;
                    }
                    TrimPending();
                    // The run is placed before DropJustify, or the paragraph's last line would
                    // lose its justification.
                    Flush();
                    DropJustify();
                    lineTop = g_lineBottom + doc->leading + kGapParagraph;
                    penX = runStart = 0;
                    // The loop reads a tag next without reading text, and HTML_ReadTag looks for
                    // the opening bracket only right at the cursor, so blanks between the tags
                    // must go first.
                    p = SkipBlanks(p);
                    PopFont();
                    PopTag();
                    continue;
                case kTagB:
                    TrimPending();
                    // Words so far are drawn in the old font before the change. The trimmed blank
                    // is still counted in penX, where the new run starts on the same line, so the
                    // gap between the words stays.
                    Flush();
                    DropJustify();
                    if (!closing) {
                        PushTag(kTagB);
                        PushFont(1);
                    } else {
                        PopTag();
                        fonts[fontTop] = 0;
                    }
                    runStart = penX;
                    break;
                case kTagH1:
                case kTagH2:
                    if (!closing) {
                        pending.clear();
                        DropJustify();
                        PushJustify(tag == kTagH1 ? kCentre : kLeft);
                        PushTag(tag);
                        PushFont(tag == kTagH1 ? 1 : 2);
                        penX = runStart = 0;
                        underline = false;
                        break;
                    }
                    Flush();
                    DropJustify();
                    penX = runStart = 0;
                    underline = false;
                    PopTag();
                    PopFont();
                    lineTop = g_lineBottom + doc->leading + (tag == kTagH1 ? kGapH1 : kGapH2);
                    p = SkipBlanks(p);
                    continue;
                case kTagBR:
                    Flush();
                    Advance();
                    p = SkipBlanks(p);
                    break;
                case kTagU:
                    // The underline applies to a run as a whole, so the run before the change must
                    // go out first.
                    Flush();
                    runStart = penX;
                    underline = !closing;
                    break;
                case kTagJL:
                case kTagJC:
                case kTagJR:
                    // No flush here: the justification is looked up when the run is emitted, so it
                    // also covers text already pending.
                    DropJustify();
                    if (!closing) PushJustify(tag == kTagJL ? kLeft : tag == kTagJC ? kCentre : kRight);
                    break;
                case kTagI: {
                    // Missing, 0 or not a number: the default indent.
                    int32_t n = g_parameter ? std::atoi(g_parameter) : 0;
                    if (n <= 0) n = kDefaultIndent;
                    if (n > 1000) n = 1000;
                    // With a parameter of 5 and a space 4 pixels wide the next run starts 20
                    // pixels further right.
                    penX += n * SpaceWidth();
                    runStart = penX;
                    break;
                }
                default:
                    break;
            }
            ReadText(p);
        }
    }
};

}  // namespace

int32_t HTML_ReadTag(const char** cursor, int32_t* closing) {
    const char* p = *cursor;
    if (closing) *closing = 0;
    g_parameter = nullptr;
    if (!p || *p == 0 || *p == 0x1A) return kTagNone;
    if (*p == '<') ++p;
    p = SkipBlanks(p);
    if (*p == '/') {
        if (closing) *closing = 1;
        ++p;
    }
    p = SkipBlanks(p);
    const int32_t code = MatchTag(&p);
    if (code == kTagNone) {
        *cursor = p;
        return kTagNone;
    }
    p = SkipBlanks(p);
    // The parameter is still in the text, so everything up to the closing bracket is skipped;
    // without a bracket the cursor goes to the end of the text.
    if (g_parameter) {
        const char* end = std::strchr(p, '>');
        p = end ? end : p + std::strlen(p);
    }
    if (*p == '>') ++p;
    *cursor = p;
    return code;
}

void HTML_SetTrace(HtmlTraceFn fn) { g_trace = fn; }

int32_t HTML_Layout(HTML_Document* doc) {
    if (!doc) return 0;
    Layout l;
    l.doc = doc;
    return l.Run();
}

void HTML_Measure(HTML_Stats* stats, HTML_Document* doc) {
    if (!doc) return;
    const int32_t origin = doc->origin;
    doc->origin = 0;
    g_lineBottom = 0;
    g_measuring = true;
    HTML_Stats s{0, 0};
    if (g_trace) g_trace("STATS -------------------------------");
    s.height = HTML_Layout(doc);
    s.width = doc->width;
    g_measuring = false;
    doc->origin = origin;
    if (stats) *stats = s;
}

int32_t HTML_Print(HTML_Document* doc) {
    if (!doc) return 0;
    // Without this the bottom left by an earlier pass would pull the first runs down to it.
    g_lineBottom = doc->origin;
    PaneWipe(&doc->pane, doc->backgroundColour);
    if (g_trace) g_trace("PRINT ------------------------------");
    return HTML_Layout(doc);
}

void HTML_FontNamesSet(const char* section, const char* iniFile) {
    ResetFontNames();
    if (!section || !iniFile) return;
    for (int32_t i = 0; i < kHtmlFonts; ++i) {
        char key[8], value[32] = "";
        std::snprintf(key, sizeof key, "%d", i);
        GetPrivateProfileString(section, key, "", value, sizeof value, iniFile);
        if (value[0]) std::snprintf(g_fontNames[i], sizeof g_fontNames[i], "%s", value);
    }
}

void BriefData_FontsRelease(HTML_Document* doc) {
    if (!doc) return;
    // shared 0 frees font and remap, 1 frees neither, kRemapOwned frees the remap alone. Slots
    // that repeat slot 0 are 1, so nothing is freed twice, and the cleared slots make a second
    // call do nothing.
    for (int32_t i = 0; i < kHtmlFonts; ++i) {
        if (!doc->shared[i] && doc->fonts[i]) FontFree(doc->fonts[i]);
        if (doc->shared[i] != 1 && doc->remaps[i]) FreeNamed(doc->remaps[i], "Font Remap");
        doc->fonts[i] = nullptr;
        doc->remaps[i] = nullptr;
        doc->shared[i] = 0;
    }
    if (doc->ownsPixels && doc->window.pixels) FreeNamed(doc->window.pixels, "Briefing Text");
    if (doc->ownsPixels) doc->window.pixels = nullptr;
    doc->ownsPixels = 0;
}

namespace {

uint8_t* MakeRemap(const void* font) {
    auto* remap = static_cast<uint8_t*>(MallocNamed(256, "Font Remap"));
    if (!remap) return nullptr;
    Font_RemapBuildPlain(remap, font, CurrentPalette ? CurrentPalette : WorkPalette);
    remap[FontBackground(font) & 0xFF] = 255;
    return remap;
}

}  // namespace

// A font already in a slot counts as the caller's and is not freed later, so a document must be
// released before it is set up again.
int32_t HTML_Init(HTML_Document* doc) {
    if (!doc) return 0;
    doc->ownsPixels = 0;
    host::RemoveFile("html.err");
    bool ok = true;
    for (int32_t i = 0; i < kHtmlFonts && ok; ++i) {
        if (doc->fonts[i]) {
            doc->shared[i] = 1;
            if (!doc->remaps[i]) {
                // A borrowed font given without a remap gets one of its own,
                // which the release frees (kRemapOwned).
                doc->remaps[i] = MakeRemap(doc->fonts[i]);
                ok = doc->remaps[i] != nullptr;
                if (ok) doc->shared[i] = kRemapOwned;
            }
        } else if (g_fontNames[i][0]) {
            const std::string path = std::string(PathFont) + "\\" + g_fontNames[i];
            doc->fonts[i] = FontLoad(path.c_str());
            doc->shared[i] = 0;
            ok = doc->fonts[i] != nullptr;
            if (!ok) ErrorLogFileNote("Map: font", path.c_str(), "", "the map does not open");
            if (ok) {
                doc->remaps[i] = MakeRemap(doc->fonts[i]);
                ok = doc->remaps[i] != nullptr;
            }
        } else {
            // Slot 0 is filled by then: its name is never empty, because HTML_FontNamesSet
            // replaces names only with non-empty ones.
            doc->fonts[i] = doc->fonts[0];
            doc->remaps[i] = doc->remaps[0];
            doc->shared[i] = 1;
        }
    }
    if (!ok) {
        BriefData_FontsRelease(doc);
        ResetFontNames();
        return 0;
    }
    HTML_Stats stats;
    // The height has to be known before the pixels are allocated; the pane is not needed for it,
    // since its edge moves runs only sideways.
    HTML_Measure(&stats, doc);
    doc->totalHeight = stats.height;
    if (!doc->window.pixels) {
        const int32_t w = doc->width > 0 ? doc->width : 1, h = doc->totalHeight > 0 ? doc->totalHeight : 1;
        auto* pixels = static_cast<uint8_t*>(MallocNamed(size_t(w) * size_t(h), "Briefing Text"));
        if (!pixels) {
            BriefData_FontsRelease(doc);
            ResetFontNames();
            return 0;
        }
        doc->window = Window{pixels, w - 1, h - 1, nullptr, 0};
        doc->pane = Pane{&doc->window, 0, 0, w - 1, h - 1};
        doc->ownsPixels = 1;
    }
    ResetFontNames();
    return 1;
}
