// Video memory, the DAC and the VGA odds the game touches, shared by both
// backends; the window backend only shows what is here.
#include "host/video.h"
#include "host/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "host/host.h"
#include "host/inputwait.h"
#include "host/quit.h"

namespace host::video {

namespace {

constexpr uint64_t kNanosPerSecond = 1000000000ull;
constexpr uint64_t kRetraceHz = 70;
constexpr uint32_t kUnit = 65536;
// The VGA core addresses 256 KB; an unchained page is 19200 bytes a plane.
constexpr uint32_t kPlanarPageSize = 80u * 240u * 4u;
constexpr uint32_t kVgaMemory = 256u * 1024u;
// 512 KB at least: the program clears a whole 640x480 screen at the start of
// any linear buffer.
constexpr uint32_t kMinMemoryUnits = 8;

struct ModeEntry {
    uint16_t number;
    int32_t width;
    int32_t height;
    uint8_t bits;
};

// What a typical card lists; the 16-bit mode is there so that a search must
// look at the depth.
constexpr ModeEntry kModes[] = {
    {0x100, 640, 400, 8},
    {0x101, 640, 480, 8},
    {0x111, 640, 480, 16},
    {0x150, 320, 240, 8},
};

enum class State { Text, Vesa, Planar };

// Video memory is a private mapping of its own: its pages read as zero until
// written, and a mode set can give the written ones back.
struct FreeBlock {
    size_t bytes = 0;
    void operator()(uint8_t* p) const { munmap(p, bytes); }
};

uint8_t* MapZeroed(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

struct Video {
    Card card;
    std::vector<uint16_t> modeList;
    // A fresh mapping is the system's zero pages and costs no fill. Until a
    // pointer into it has been handed out nothing can have written it, and a
    // mode set has nothing to clear.
    std::unique_ptr<uint8_t[], FreeBlock> memory;
    size_t memorySize = 0;
    bool handedOut = false;
    State state = State::Text;
    uint16_t mode = 0;
    bool linear = false;
    int width = 0;
    int height = 0;
    uint32_t pageSize = 0;
    int displayPage = 0;
    uint64_t shown = 0;
    uint64_t retraces = 0;
    Rgb6 dac[256] = {};
    uint8_t border = 0;
    bool blank = false;
    std::string framesDir;
    uint64_t frameEvery = 1;
    // A frame that could not be written (a full disk) ends the dumping.
    bool framesRefused = false;
    bool windowOpen = false;
    bool windowFailed = false;
    // The picture last shown (with KN_FRAMES, or in a window): what a
    // refresh compares with, so that only a changed picture counts.
    std::vector<uint8_t> keptPixels;
    Rgb6 keptDac[256] = {};
    bool keptBlank = false;
    uint64_t refreshes = 0;     // pictures written since the last frame
    uint64_t lastShowAt = 0;    // clock time of the window's last redraw
};

Video g;
CloseFn g_close = nullptr;

long EnvLong(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 0);
    return (end && *end == '\0') ? n : fallback;
}

uint32_t VesaPageSize(const ModeEntry& m) {
    uint32_t bytes = static_cast<uint32_t>(m.width) * static_cast<uint32_t>(m.height) * (m.bits / 8u);
    return (bytes + kUnit - 1) / kUnit * kUnit;
}

const ModeEntry* FindMode(uint16_t number) {
    for (const ModeEntry& m : kModes) {
        if (m.number != number) continue;
        if (m.width == 320 && !g.card.vesa320) return nullptr;
        // A card lists only the modes its memory holds.
        if (VesaPageSize(m) > static_cast<uint64_t>(g.card.memoryUnits) * kUnit) return nullptr;
        return &m;
    }
    return nullptr;
}

// Page i for reading here (showing, saving), null outside memory or in text mode.
int PagesInMemory() {
    if (g.pageSize == 0) return 0;
    size_t limit = g.state == State::Planar ? kVgaMemory : g.memorySize;
    return static_cast<int>(limit / g.pageSize);
}

uint8_t* ShownPage(int i) {
    if (g.state == State::Text || i < 0 || i >= PagesInMemory()) return nullptr;
    return g.memory.get() + static_cast<size_t>(i) * g.pageSize;
}

uint8_t* HandOut(uint8_t* p) {
    if (p) g.handedOut = true;
    return p;
}

// Whether the n bytes at p are all zero, read 32 at a time.
bool AllZero(const uint8_t* p, size_t n) {
    uint64_t any[4] = {};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            any[k] |= w;
        }
    uint8_t rest = 0;
    for (; i < n; ++i) rest |= p[i];
    return (any[0] | any[1] | any[2] | any[3] | rest) == 0;
}

// Zeroes the 4 KB pages of [from, to) that hold something.
void ClearWrittenPages(size_t from, size_t to) {
    constexpr size_t kPage = 4096;
    for (size_t at = from; at < to; at += kPage) {
        const size_t n = std::min(kPage, to - at);
        if (!AllZero(g.memory.get() + at, n)) std::memset(g.memory.get() + at, 0, n);
    }
}

// A mode set clears the first `bytes` of memory, as the card does. The
// system's whole pages of it are given back (they read as zero again and are
// mapped afresh when next written), so pages never written are not even read;
// a part page at the end, or memory the system will not take back, is
// looked through for pages that hold something.
void ClearMemory(size_t bytes) {
    if (!g.handedOut) return;
    const size_t end = std::min(bytes, g.memorySize);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t whole = page > 0 ? end / page * page : 0;
    if (whole == 0 || madvise(g.memory.get(), whole, MADV_DONTNEED) != 0)
        ClearWrittenPages(0, end);
    else
        ClearWrittenPages(whole, end);
}

#ifdef KN_HAVE_SDL
bool UseWindow() { return CurrentBackend() == Backend::Sdl; }

// Names the switch that asked for the window and the display it was to open on.
std::string WindowRefusal(const std::string& why) {
    const char* host = std::getenv("KN_HOST");
    std::string text = host && *host ? std::string("KN_HOST=") + host
                                     : std::string("KN_HOST is unset, so with a display named the run opens a window");
    std::string where;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) where += (where.empty() ? "" : " or ") + std::string(name) + "=" + v;
    text += ": the window cannot be opened on " + (where.empty() ? std::string("this display") : where);
    if (!why.empty()) text += ": " + why;
    return text + " (KN_HOST=headless runs without one)";
}
void WindowRedraw();
#endif

void Show() {
#ifdef KN_HAVE_SDL
    if (!UseWindow()) return;
    if (g.state == State::Text) {
        if (g.windowOpen) Window().videoShow(nullptr, 0, 0, g.dac, true, 0);
        return;
    }
    if (!g.windowOpen && !g.windowFailed) {
        std::string why;
        g.windowOpen = Window().videoOpen && Window().videoOpen(&why);
        g.windowFailed = !g.windowOpen;
        // Unseen, a windowed run would go on on the real clock until killed.
        if (g.windowFailed) Abort(WindowRefusal(why).c_str());
    }
    if (g.windowOpen) {
        Window().videoShow(ShownPage(g.displayPage), g.width, g.height, g.dac, g.blank, g.border);
        g.lastShowAt = clock::NowNanos();
        clock::AddPumpHook(WindowRedraw);
    }
#endif
}

bool PictureChanged();
void KeepPicture();

#ifdef KN_HAVE_SDL
// The card shows its memory all the time: what the program writes straight
// into the displayed page (the pointer moving over a box, a picture put up
// before a long wait) reaches the window at the display's rate, and an
// unchanged picture costs only the comparison.
void WindowRedraw() {
    if (!g.windowOpen || g.state == State::Text) return;
    const uint64_t now = clock::NowNanos();
    if (now - g.lastShowAt < kNanosPerSecond / kRetraceHz) return;
    g.lastShowAt = now;
    if (!PictureChanged()) return;
    Show();
    KeepPicture();
}
#endif

// One frame file whole or none: the first that cannot be written (a full
// disk, the file-size limit) is removed and said, as KN_TRACE and KN_AUDIO
// say theirs, and no more are tried; the frames before it are kept.
void SaveFrame(const std::string& path) {
    if (g.framesRefused) return;
    errno = 0;
    if (WriteBmp(path, g.displayPage)) return;
    const int error = errno ? errno : EIO;
    std::remove(path.c_str());
    g.framesRefused = true;
    TextLineBreak();
    std::fprintf(stderr, "host: KN_FRAMES: %s: %s; the frames before it are kept, no more are written\n",
                 path.c_str(), std::strerror(error));
}

void DumpFrame() {
    if (g.framesDir.empty() || g.frameEvery == 0 || g.shown % g.frameEvery != 0) return;
    char name[64];
    std::snprintf(name, sizeof name, "/frame%06llu.bmp", static_cast<unsigned long long>(g.shown));
    SaveFrame(g.framesDir + name);
}

size_t PictureBytes() { return static_cast<size_t>(g.width) * static_cast<size_t>(g.height); }

// Whether the displayed picture differs from the kept one.
bool PictureChanged() {
    const uint8_t* pixels = ShownPage(g.displayPage);
    if (!pixels) return false;
    return g.keptPixels.size() != PictureBytes() || std::memcmp(g.keptPixels.data(), pixels, PictureBytes()) != 0 ||
           std::memcmp(g.keptDac, g.dac, sizeof g.dac) != 0 || g.keptBlank != g.blank;
}

void KeepPicture() {
    const uint8_t* pixels = ShownPage(g.displayPage);
    if (!pixels) {
        g.keptPixels.clear();
        return;
    }
    g.keptPixels.assign(pixels, pixels + PictureBytes());
    std::memcpy(g.keptDac, g.dac, sizeof g.dac);
    g.keptBlank = g.blank;
}

bool KeepsPictures() {
#ifdef KN_HAVE_SDL
    if (g.windowOpen) return true;
#endif
    return !g.framesDir.empty();
}

// A picture shown without a page flip (a box drawn into the displayed page).
void DumpRefresh() {
    if (g.framesDir.empty() || !PictureChanged()) return;
    ++g.refreshes;
    char name[80];
    std::snprintf(name, sizeof name, "/frame%06llu_%llu.bmp", static_cast<unsigned long long>(g.shown),
                  static_cast<unsigned long long>(g.refreshes));
    SaveFrame(g.framesDir + name);
    KeepPicture();
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

Card CardFromEnvironment() {
    Card c;
    c.linear = EnvLong("KN_VIDEO_LINEAR", 1) != 0;
    c.imagePages = static_cast<int>(EnvLong("KN_VIDEO_PAGES", -1));
    c.vesa320 = EnvLong("KN_VIDEO_VESA320", 1) != 0;
    long vbe = EnvLong("KN_VIDEO_VBE", 0x0200);
    c.vbeVersion = static_cast<uint16_t>(std::clamp(vbe, 0L, 0xFFFFL));
    c.cpuFamily = static_cast<int>(EnvLong("KN_CPU", 5));
    return c;
}

void Configure(const Card& card) {
#ifdef KN_HAVE_SDL
    if (g.windowOpen) Window().videoClose();
#endif
    g = Video{};
    g.card = card;
    g.card.memoryUnits = std::clamp<uint32_t>(card.memoryUnits, kMinMemoryUnits, 256);
    g.memorySize = static_cast<size_t>(g.card.memoryUnits) * kUnit;
    g.memory = std::unique_ptr<uint8_t[], FreeBlock>(MapZeroed(g.memorySize), FreeBlock{g.memorySize});
    if (!g.memory) Abort("no memory for the video memory");
    for (const ModeEntry& m : kModes)
        if (FindMode(m.number)) g.modeList.push_back(m.number);
    g.modeList.push_back(0xFFFF);
    if (const char* dir = std::getenv("KN_FRAMES")) {
        g.framesDir = dir;
        std::error_code ec;
        if (!g.framesDir.empty()) std::filesystem::create_directories(g.framesDir, ec);
    }
    long every = EnvLong("KN_FRAME_EVERY", 1);
    g.frameEvery = every > 0 ? static_cast<uint64_t>(every) : 1;
}

void Reset() { Configure(CardFromEnvironment()); }

const Card& CurrentCard() {
    if (!g.memory) Reset();
    return g.card;
}

int ProcessorFamily() { return CurrentCard().cpuFamily; }

uint16_t VbeVersion() { return CurrentCard().vbeVersion; }

const uint16_t* ModeList() {
    CurrentCard();
    return g.modeList.data();
}

bool GetModeInfo(uint16_t mode, ModeInfo* out) {
    CurrentCard();
    const ModeEntry* m = FindMode(mode);
    if (!m || !out || g.card.vbeVersion == 0) return false;
    ModeInfo info;
    info.attributes = kAttrSupported | kAttrGraphics;
    if (g.card.linear) info.attributes |= kAttrLinear;
    info.width = m->width;
    info.height = m->height;
    info.bitsPerPixel = m->bits;
    info.bytesPerLine = static_cast<uint32_t>(m->width) * (m->bits / 8u);
    uint32_t fit = static_cast<uint32_t>(g.memorySize) / VesaPageSize(*m);
    int pages = fit > 0 ? static_cast<int>(fit) - 1 : 0;
    if (g.card.imagePages >= 0) pages = std::min(pages, g.card.imagePages);
    info.imagePages = static_cast<uint8_t>(std::clamp(pages, 0, 255));
    info.physBase = g.card.linear ? kPhysBase : 0;
    *out = info;
    return true;
}

uint32_t TotalMemoryUnits() { return CurrentCard().memoryUnits; }

bool SetVbeMode(uint16_t modeAndFlags) {
    CurrentCard();
    bool linear = (modeAndFlags & kLinearBit) != 0;
    const ModeEntry* m = FindMode(modeAndFlags & 0x1FF);
    if (!m || g.card.vbeVersion == 0 || m->bits != 8 || (linear && !g.card.linear)) return false;
    g.state = State::Vesa;
    g.mode = m->number;
    g.linear = linear;
    g.width = m->width;
    g.height = m->height;
    g.pageSize = VesaPageSize(*m);
    g.displayPage = 0;
    ClearMemory(g.memorySize);
    Show();
    return true;
}

void SetPlanarMode() {
    CurrentCard();
    g.state = State::Planar;
    g.mode = 0x13;
    g.linear = false;
    g.width = 320;
    g.height = 240;
    g.pageSize = kPlanarPageSize;
    g.displayPage = 0;
    ClearMemory(kVgaMemory);
    Show();
}

void SetTextMode() {
    CurrentCard();
    g.state = State::Text;
    g.mode = 3;
    g.linear = false;
    g.width = g.height = 0;
    g.pageSize = 0;
    g.displayPage = 0;
    Show();
}

int BiosMode() {
    CurrentCard();
    switch (g.state) {
    case State::Text: return 3;
    case State::Planar: return 0x13;
    case State::Vesa: return g.mode & 0xFF;
    }
    return 3;
}

bool InGraphics() { return CurrentCard(), g.state != State::Text; }
int Width() { return g.width; }
int Height() { return g.height; }
bool Planar() { return g.state == State::Planar; }
bool LinearEnabled() { return g.state == State::Vesa && g.linear; }
uint32_t PageSize() { return g.pageSize; }

int PageCapacity() { return PagesInMemory(); }

uint8_t* MapPhysical(uint32_t phys, uint32_t size) {
    CurrentCard();
    if (!g.card.linear || phys != kPhysBase || size == 0 || size > g.memorySize) return nullptr;
    return HandOut(g.memory.get());
}

uint8_t* Memory() { return CurrentCard(), HandOut(g.memory.get()); }
size_t MemorySize() { return CurrentCard(), g.memorySize; }

uint8_t* Page(int i) {
    CurrentCard();
    return HandOut(ShownPage(i));
}

void SetDisplayPage(int page) {
    CurrentCard();
    if (g.state == State::Text) return;
    // A start beyond memory would show garbage on the card; keep the last one.
    if (page >= 0 && page < PageCapacity()) g.displayPage = page;
    g.shown++;
    g.refreshes = 0;
    clock::NoteFrameShown();
    input::OnFramePresented();
    DumpFrame();
    Show();
    if (KeepsPictures()) KeepPicture();
}

int DisplayPage() { return g.displayPage; }
uint64_t FramesShown() { return g.shown; }
void Refresh() {
    DumpRefresh();
    Show();
}

void SetDac(int index, Rgb6 colour) {
    CurrentCard();
    if (index < 0 || index > 255) return;
    g.dac[index] = Rgb6{static_cast<uint8_t>(colour.r & 63), static_cast<uint8_t>(colour.g & 63),
                        static_cast<uint8_t>(colour.b & 63)};
}

Rgb6 GetDac(int index) {
    CurrentCard();
    if (index < 0 || index > 255) return Rgb6{0, 0, 0};
    return g.dac[index];
}

void WaitRetrace() {
    CurrentCard();
    uint64_t now = clock::NowNanos();
    uint64_t next = (now * kRetraceHz / kNanosPerSecond + 1) * kNanosPerSecond;
    uint64_t target = (next + kRetraceHz - 1) / kRetraceHz;
    while (clock::NowNanos() < target) clock::Idle();
    g.retraces++;
    Show();
}

uint64_t Retraces() { return g.retraces; }

void SetBorder(uint8_t colour) {
    CurrentCard();
    g.border = colour;
    Show();
}

uint8_t Border() { return g.border; }

void SetBlank(bool on) {
    CurrentCard();
    g.blank = on;
    Show();
}

bool Blanked() { return g.blank; }

void ColourTable(const Rgb6* dac, bool blank, uint32_t table[256]) {
    auto up = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    for (int i = 0; i < 256; ++i)
        table[i] = blank ? 0xFF000000u : 0xFF000000u | up(dac[i].r) << 16 | up(dac[i].g) << 8 | up(dac[i].b);
}

// Aligned to a cache line: where the short loop falls across two lines it
// runs markedly slower on some processors, so its speed would otherwise
// change with unrelated code moving it.
__attribute__((aligned(64))) void ExpandPixels(const uint8_t* pixels, size_t count, const uint32_t table[256],
                                               uint32_t* out) {
    // Plain local pointers: the build allows any store to alias anything, so
    // a bound or base read through a container would be reloaded per pixel.
    const uint8_t* const end = pixels + count;
    while (pixels != end) *out++ = table[*pixels++];
}

PictureArea FitPicture(int windowWidth, int windowHeight) {
    PictureArea r{0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
    if (static_cast<int64_t>(r.w) * 3 > static_cast<int64_t>(r.h) * 4) {
        r.w = static_cast<int>(static_cast<int64_t>(r.h) * 4 / 3);
        r.x = (windowWidth - r.w) / 2;
    } else {
        r.h = static_cast<int>(static_cast<int64_t>(r.w) * 3 / 4);
        r.y = (windowHeight - r.h) / 2;
    }
    return r;
}

void WindowToPointer(int wx, int wy, const PictureArea& picture, int modeWidth, int modeHeight, int32_t* x,
                     int32_t* y) {
    // Floor division, so that the bar left of or above the picture reads as
    // negative and is clamped rather than folded onto the first pixel.
    auto scale = [](int at, int origin, int extent, int mode) -> int32_t {
        if (extent <= 0 || mode <= 0) return 0;
        const int64_t num = (static_cast<int64_t>(at) - origin) * mode * 8;
        int64_t q = num / extent;
        if (num % extent != 0 && num < 0) --q;
        return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN / 2, INT32_MAX / 2));
    };
    if (x) *x = scale(wx, picture.x, picture.w, modeWidth);
    if (y) *y = scale(wy, picture.y, picture.h, modeHeight);
}

bool WriteBmp(const std::string& path, int page) {
    const uint8_t* pixels = ShownPage(page);
    if (!pixels) return false;
    uint32_t w = static_cast<uint32_t>(g.width), h = static_cast<uint32_t>(g.height);
    uint32_t stride = (w + 3) & ~3u;
    uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> b;
    b.reserve(offset + stride * h);
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + stride * h);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 0);
    Put32(b, stride * h);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 256);
    Put32(b, 0);
    // A blanked screen shows black whatever the DAC holds.
    for (const Rgb6& dac : g.dac) {
        const Rgb6 c = g.blank ? Rgb6{0, 0, 0} : dac;
        auto up = [](uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
        b.push_back(up(c.b));
        b.push_back(up(c.g));
        b.push_back(up(c.r));
        b.push_back(0);
    }
    for (uint32_t y = h; y-- > 0;) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * w;
        b.insert(b.end(), row, row + w);
        b.insert(b.end(), stride - w, 0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    const int error = errno;
    const bool closed = std::fclose(f) == 0;
    if (!ok) errno = error;
    return closed && ok;
}

void SetCloseHandler(CloseFn fn) { g_close = fn; }

void RequestClose() {
    if (g_close) {
        g_close();
        return;
    }
    std::fflush(nullptr);
    std::exit(0);
}

void OpenDisplay() {
#ifdef KN_HAVE_SDL
    if (!UseWindow()) return;
    std::string why;
    if (!Window().displayOpen) why = "this program was built without its window";
    if (!Window().displayOpen || !Window().displayOpen(&why)) Abort(WindowRefusal(why).c_str());
#endif
}

}  // namespace host::video
