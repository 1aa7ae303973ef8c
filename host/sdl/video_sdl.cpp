// The window: the displayed page through the DAC, scaled to keep 4:3 with
// the border colour in the letterbox.
#include "host/sdl/video_sdl.h"

#include <SDL.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/quit.h"
#include "host/sdl/events.h"
#include "host/sdl/input_sdl.h"
#include "host/sdl/quiet.h"

#ifdef KN_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace host::sdl {

namespace {

constexpr const char kConnectionLost[] = "the connection to the display was lost";

bool g_displayOpen = false;   // SDL's video is up on a display that shows
SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_texW = 0;
int g_texH = 0;
uint32_t g_borderRgb = 0;
bool g_haveFrame = false;
std::vector<uint32_t> g_rgb;
// What the window shows: a screen that waits for the player shows the same
// picture again and again, and is then left as it is.
std::vector<uint8_t> g_shownPixels;
uint32_t g_shownLut[256];
int g_shownW = -1, g_shownH = -1;
bool g_shownValid = false;
// The window was destroyed under the program (a window manager's kill): it
// is never drawn again and the run ends through the close path.
volatile bool g_lost = false;
bool g_lostReported = false;
// The connection to the display went with it (the X server ended it: a
// kill of the client, the server gone).
volatile bool g_connectionLost = false;

// A call into the display libraries that the connection's loss ends: the
// libraries are left where they stood (some wait for ever for a reply that
// cannot come, some read a reply that is not there) and never called again.
sigjmp_buf g_displayJump;
volatile sig_atomic_t g_inDisplayCall = 0;
// The connection's socket once known: a stop inside the libraries is taken
// for the display's loss only when the server has gone from it.
volatile sig_atomic_t g_displayFd = -1;

// Async-signal-safe: the server's end of the socket closed.
bool ServerGone() {
    const int fd = g_displayFd;
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char byte;
    return (p.revents & POLLIN) && recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

[[noreturn]] void LeaveDisplayCall() {
    g_lost = true;
    g_connectionLost = true;
    g_inDisplayCall = 0;
    siglongjmp(g_displayJump, 1);
}

// Only the main thread makes display calls; a signal another thread takes
// is no sign of one.
volatile pid_t g_mainThread = 0;
bool OnMainThread() { return gettid() == g_mainThread; }

// A display that is there but does not answer (its server stopped, a link
// gone quiet) leaves a display call waiting for ever. Once a quit signal has
// come, a watch ticks: a call that lasts from one tick to the next is given
// up, and the run ends the quit way without the display.
constexpr suseconds_t kWatchTick = 500000;   // microseconds
volatile sig_atomic_t g_callSerial = 0;      // counts the outermost display calls
volatile sig_atomic_t g_watchedCall = -1;    // the call under way at the last tick
volatile sig_atomic_t g_watching = 0;
volatile sig_atomic_t g_unanswered = 0;

const char* LostReason() { return g_unanswered ? "the display does not answer" : kConnectionLost; }

// Async-signal-safe. With the socket known, it is shut on our side: the
// libraries see the connection end, as on the server's loss, and every
// later call returns at once. Without it (no window yet), the main thread
// jumps out of the call and the libraries are never called again.
void GiveUpDisplay() {
    g_unanswered = 1;
    const int fd = g_displayFd;
    if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
    } else if (OnMainThread()) {
        LeaveDisplayCall();
    } else {
        tgkill(getpid(), g_mainThread, SIGALRM);
    }
}

void OnWatchTick(int) {
    const int saved = errno;
    const sig_atomic_t call = g_inDisplayCall ? g_callSerial : -1;
    if (call >= 0 && call == g_watchedCall) GiveUpDisplay();
    g_watchedCall = call;
    errno = saved;
}

// From a quit signal's handler: async-signal-safe.
void WatchUnansweredDisplay() {
    if (g_watching || !g_mainThread) return;
    g_watching = 1;
    struct sigaction act {};
    act.sa_handler = OnWatchTick;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &act, nullptr);
    itimerval tick{{0, kWatchTick}, {0, kWatchTick}};
    setitimer(ITIMER_REAL, &tick, nullptr);
}

// A crash inside the display libraries after the server went (a reply read
// that never came) is the display's loss; any other is the crash it is.
struct sigaction g_oldSegv, g_oldBus;
void OnCrash(int signal) {
    if (g_inDisplayCall && OnMainThread() && ServerGone()) LeaveDisplayCall();
    sigaction(SIGSEGV, &g_oldSegv, nullptr);
    sigaction(SIGBUS, &g_oldBus, nullptr);
    raise(signal);
}

void CatchDisplayCrashes() {
    if (g_mainThread) return;
    g_mainThread = gettid();
    struct sigaction act {};
    act.sa_handler = OnCrash;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_NODEFER;
    sigaction(SIGSEGV, &act, &g_oldSegv);
    sigaction(SIGBUS, &act, &g_oldBus);
}

#ifdef KN_HAVE_X11
::Window g_xWindow = 0;

// Any request on the dead window fails; the default handler would end the
// process on the first. Nothing here may call Xlib.
int OnXError(Display*, XErrorEvent*) {
    g_lost = true;
    return 0;
}

void OnXIOExit(Display*, void*) {}

// A broken connection: Xlib's default would print its own line and end the
// process with exit(1), with no result written, and a call that waits for
// an event would spin for ever. The call under way is left; outside one,
// every later Xlib call on the display returns at once.
int OnXIOError(Display* display) {
    g_lost = true;
    g_connectionLost = true;
    g_displayFd = ConnectionNumber(display);
    if (g_inDisplayCall) LeaveDisplayCall();
    XSetIOErrorExitHandler(display, OnXIOExit, nullptr);
    return 0;
}

// The window's connection, as soon as the window is made: the renderer's
// set-up that follows talks to the server at length.
void NoteXWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_xWindow = info.info.x11.window;
    g_displayFd = ConnectionNumber(info.info.x11.display);
    XSetIOErrorExitHandler(info.info.x11.display, OnXIOExit, nullptr);
}

// Once the renderer is up: its set-up handles the errors of its own probes.
void WatchXWindow() {
    if (!g_xWindow) return;
    XSetErrorHandler(OnXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void WatchXConnection() { XSetIOErrorHandler(OnXIOError); }

bool DestroyedUnderUs(const SDL_Event* ev) {
    if (ev->type != SDL_SYSWMEVENT || !ev->syswm.msg || ev->syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = ev->syswm.msg->msg.x11.event;
    return x.type == DestroyNotify && x.xdestroywindow.window == g_xWindow;
}
#else
void NoteXWindow() {}
void WatchXWindow() {}
void WatchXConnection() {}
bool DestroyedUnderUs(const SDL_Event*) { return false; }
#endif

// True once the window is gone; asks for the close the first time.
bool WindowLost() {
    if (!g_lost) return false;
    if (!g_lostReported) {
        g_lostReported = true;
        TextLineBreak();
        std::fprintf(stderr, "host: %s; the run ends\n", g_connectionLost ? LostReason() : "the window was destroyed");
        RequestQuit();
    }
    return true;
}

bool SameAsShown(const uint8_t* pixels, int width, int height, const uint32_t lut[256]) {
    if (!g_shownValid || width != g_shownW || height != g_shownH) return false;
    if (std::memcmp(lut, g_shownLut, sizeof g_shownLut) != 0) return false;
    if (!pixels || width <= 0 || height <= 0) return true;
    return std::memcmp(pixels, g_shownPixels.data(), g_shownPixels.size()) == 0;
}

void KeepShown(const uint8_t* pixels, int width, int height, const uint32_t lut[256]) {
    const bool frame = pixels && width > 0 && height > 0;
    g_shownW = frame ? width : 0;
    g_shownH = frame ? height : 0;
    std::memcpy(g_shownLut, lut, sizeof g_shownLut);
    if (frame) g_shownPixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    else g_shownPixels.clear();
    g_shownValid = true;
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect PictureRect() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
    const video::PictureArea a = video::FitPicture(ow, oh);
    return SDL_Rect{a.x, a.y, a.w, a.h};
}

// Pointer events come in the window's coordinates, which on a high-density
// display are not the output's pixels: the picture is placed in those.
void MapPointer() {
    if (!g_window || g_texW <= 0 || g_texH <= 0) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    SetMouseMapping(video::FitPicture(ww, wh), g_texW, g_texH);
}

void Draw() {
    if (!g_renderer || WindowLost()) return;
    SDL_SetRenderDrawColor(g_renderer, (g_borderRgb >> 16) & 0xFF, (g_borderRgb >> 8) & 0xFF, g_borderRgb & 0xFF,
                           0xFF);
    SDL_RenderClear(g_renderer);
    if (g_texture && g_haveFrame) {
        SDL_Rect dst = PictureRect();
        SDL_RenderCopy(g_renderer, g_texture, nullptr, &dst);
    }
}

void OnEvent(const void* e) {
    const SDL_Event* ev = static_cast<const SDL_Event*>(e);
    if (DestroyedUnderUs(ev)) g_lost = true;
    if (WindowLost()) return;
    if (ev->type == SDL_QUIT) {
        video::RequestClose();
    } else if (ev->type == SDL_WINDOWEVENT && g_window && ev->window.windowID == SDL_GetWindowID(g_window)) {
        if (ev->window.event == SDL_WINDOWEVENT_EXPOSED || ev->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            MapPointer();
            Draw();
            SDL_RenderPresent(g_renderer);
        }
    }
}

}  // namespace

bool OnDisplay(void (*call)(void*), void* data) {
    if (g_connectionLost) return false;
    if (g_inDisplayCall) {
        call(data);
        return !g_connectionLost;
    }
    if (sigsetjmp(g_displayJump, 1) != 0) return false;
    g_callSerial = (g_callSerial + 1) & 0x3FFFFFFF;
    g_inDisplayCall = 1;
    call(data);
    g_inDisplayCall = 0;
    return !g_connectionLost;
}

bool DisplayLost() { return g_connectionLost; }

void LeaveStuckDisplayCall(int signal) {
    WatchUnansweredDisplay();
    if (!g_inDisplayCall || !ServerGone()) return;
    if (OnMainThread()) LeaveDisplayCall();
    tgkill(getpid(), g_mainThread, signal);
}

namespace {
// What VideoShow does on the display.
void ShowNow(const uint8_t* pixels, int width, int height, const video::Rgb6* dac, bool blank, uint8_t border) {
    uint32_t lut[256];
    video::ColourTable(dac, blank, lut);
    if ((lut[border] & 0xFFFFFFu) == g_borderRgb && SameAsShown(pixels, width, height, lut)) return;
    KeepShown(pixels, width, height, lut);
    g_borderRgb = lut[border] & 0xFFFFFFu;
    g_haveFrame = pixels && width > 0 && height > 0;
    if (g_haveFrame) {
        if (!g_texture || g_texW != width || g_texH != height) {
            if (g_texture) SDL_DestroyTexture(g_texture);
            g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                          height);
            g_texW = width;
            g_texH = height;
            MapPointer();
        }
        if (!g_texture) {
            g_shownValid = false;
            return;
        }
        g_rgb.resize(static_cast<size_t>(width) * height);
        video::ExpandPixels(pixels, g_rgb.size(), lut, g_rgb.data());
        SDL_UpdateTexture(g_texture, nullptr, g_rgb.data(), width * 4);
    }
    Draw();
    SDL_RenderPresent(g_renderer);
    if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_HIDDEN) {
        SDL_ShowWindow(g_window);
        Draw();
        SDL_RenderPresent(g_renderer);
    }
}
}  // namespace

void CloseDisplay() {
    if (!g_displayOpen) return;
    g_displayOpen = false;
    if (!g_connectionLost) OnDisplay([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
}

// SDL drivers that show nothing: SDL falls back to them when no X server or
// Wayland compositor answers (a stale DISPLAY), and the run would fly unseen.
bool ShowsNothing(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool DisplayOpen(std::string* why) {
    if (g_displayOpen) return true;
    if (g_connectionLost) {
        *why = LostReason();
        return false;
    }
    WatchXConnection();
    CatchDisplayCrashes();
    bool ready = false;
    bool reached;
    {
        // The display libraries SDL tries in turn print their own lines
        // about displays that are not there (Wayland's about its runtime
        // folder while X is asked for): the reason is told in ours.
        QuietStderr quiet;
        reached = OnDisplay([&] { ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
    }
    if (!reached) {
        *why = LostReason();
        return false;
    }
    if (!ready) {
        *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (ShowsNothing(driver) && !(asked && *asked)) {
        *why = std::string("no X server or Wayland compositor answers there (SDL could only use its \"") + driver +
               "\" driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_displayOpen = true;
    return true;
}

bool VideoOpen(std::string* why) {
    if (g_window) return true;
    if (!DisplayOpen(why)) return false;
    const bool reached = OnDisplay([&] {
        // Hidden until its first picture: setting up the renderer can take a
        // second or two (a software GL), which would otherwise show as black.
        g_window = SDL_CreateWindow("Kestrin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (!g_window) {
            *why = SDL_GetError();
            return;
        }
        NoteXWindow();
        // The program draws its own pointer.
        SDL_ShowCursor(SDL_DISABLE);
        g_renderer = SDL_CreateRenderer(g_window, -1, 0);
        if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
        if (!g_renderer) {
            *why = SDL_GetError();
            SDL_DestroyWindow(g_window);
            g_window = nullptr;
            return;
        }
        WatchXWindow();
    });
    if (!reached) {
        // What the lost connection held is left as it is.
        g_window = nullptr;
        g_renderer = nullptr;
        *why = LostReason();
        return false;
    }
    if (!g_window || !g_renderer) {
        CloseDisplay();
        return false;
    }
    AddEventHandler(OnEvent);
    clock::AddPumpHook(PumpEvents);
    return true;
}

void VideoShow(const uint8_t* pixels, int width, int height, const video::Rgb6* dac, bool blank, uint8_t border) {
    if (!g_renderer || WindowLost()) return;
    // A clock reset drops the pump hooks; the window must keep receiving events.
    clock::AddPumpHook(PumpEvents);
    if (!OnDisplay([&] { ShowNow(pixels, width, height, dac, blank, border); })) WindowLost();
}

void VideoClose() {
    if (!g_window) return;
    RemoveEventHandler(OnEvent);
    // A lost window's resources die with the connection.
    if (!g_lost) {
        OnDisplay([] {
            if (g_texture) SDL_DestroyTexture(g_texture);
            SDL_DestroyRenderer(g_renderer);
            SDL_DestroyWindow(g_window);
        });
    }
    g_texture = nullptr;
    g_renderer = nullptr;
    g_window = nullptr;
    g_texW = g_texH = 0;
    g_haveFrame = false;
    g_shownValid = false;
    SetMouseMapping(video::FitPicture(640, 480), 640, 480);
    if (!g_lost) CloseDisplay();
}

bool VideoReadOutput(std::vector<uint32_t>* out, int* width, int* height) {
    if (!g_renderer || WindowLost()) return false;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
    if (ow <= 0 || oh <= 0) return false;
    out->assign(static_cast<size_t>(ow) * oh, 0);
    bool read = false;
    if (!OnDisplay([&] {
            Draw();
            read = SDL_RenderReadPixels(g_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out->data(), ow * 4) == 0;
        }) ||
        !read)
        return false;
    for (uint32_t& p : *out) p &= 0xFFFFFF;
    *width = ow;
    *height = oh;
    return true;
}

bool VideoLost() { return WindowLost(); }

void VideoSetWindowSize(int width, int height) {
    if (!g_window || WindowLost()) return;
    OnDisplay([&] { SDL_SetWindowSize(g_window, width, height); });
    PumpEvents();
}

bool VideoReadBack(int width, int height, uint32_t* out) {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint32_t> all;
    int ow = 0, oh = 0;
    if (!VideoReadOutput(&all, &ow, &oh)) return false;
    SDL_Rect r = PictureRect();
    for (int y = 0; y < height; ++y) {
        int sy = std::clamp(r.y + (2 * y + 1) * r.h / (2 * height), 0, oh - 1);
        for (int x = 0; x < width; ++x) {
            int sx = std::clamp(r.x + (2 * x + 1) * r.w / (2 * width), 0, ow - 1);
            out[static_cast<size_t>(y) * width + x] = all[static_cast<size_t>(sy) * ow + sx];
        }
    }
    return true;
}

// The window's part of the quit request, the input and the display, handed
// to the host when this backend is linked in.
namespace {
bool QuitOrLost() { return QuitRequested() || VideoLost(); }
}  // namespace

bool Installed() {
    static const bool installed = SetWindowHooks(WindowHooks{QuitOrLost, ClearQuitRequest, LeaveStuckDisplayCall,
                                                             StartInput, WarpPointer, DisplayOpen, VideoOpen,
                                                             VideoShow, VideoClose});
    return installed;
}
namespace {
[[maybe_unused]] const bool g_installed = Installed();
}  // namespace

}  // namespace host::sdl
