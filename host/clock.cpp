// The PC's timer chip and BIOS tick, virtual or real.
#include "host/host.h"
#include "host/inputwait.h"
#include "host/input.h"
#include "host/quit.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace host::clock {

namespace {

constexpr uint64_t kNanosPerSecond = 1000000000ull;
// The BIOS tick runs at 1193182 / 65536 Hz.
constexpr uint64_t kPitHz = 1193182ull;
// When nothing is due, a virtual idle step moves the clock by one millisecond.
constexpr uint64_t kIdleStep = 1000000ull;
// The longest real sleep of one busy-wait step.
constexpr uint64_t kIdleLongest = 5000000ull;
constexpr uint64_t kDefaultWaitLimit = 120ull * kNanosPerSecond;

struct Timer {
    bool used = false;
    bool running = false;
    uint32_t hz = 0;
    TimerFn fn = nullptr;
    void* user = nullptr;
    uint64_t start = 0;   // time the current rate took effect
    uint64_t fired = 0;   // ticks delivered since start
};

bool g_virtual = true;
uint64_t g_now = 0;                     // virtual time
std::chrono::steady_clock::time_point g_realStart = std::chrono::steady_clock::now();
uint64_t g_biosBase = 0;                // ticks since midnight at reset (real clock)
std::vector<Timer> g_timers;
std::vector<HookFn> g_hooks;
uint64_t g_waitLimit = kDefaultWaitLimit;
uint64_t g_idleSince = 0;
uint64_t g_idleSinceReal = 0;
bool g_idling = false;
int g_inputWaits = 0;
bool g_inPump = false;

uint64_t Due(const Timer& t, uint64_t n) {
    // Time of tick n (1-based) after start, computed exactly so that rates
    // such as 240 Hz do not drift.
    return t.start + (n * kNanosPerSecond + t.hz - 1) / t.hz;
}

uint64_t NextDue() {
    uint64_t best = UINT64_MAX;
    for (const Timer& t : g_timers)
        if (t.used && t.running && t.hz) best = std::min(best, Due(t, t.fired + 1));
    return best;
}

}  // namespace

void Reset() {
    g_now = 0;
    g_realStart = std::chrono::steady_clock::now();
    g_timers.clear();
    g_hooks.clear();
    g_idling = false;
    g_waitLimit = kDefaultWaitLimit;
    SetStuckHoldNanos(0);
    g_biosBase = 0;
    if (!g_virtual) {
        std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        uint64_t secs = static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
        g_biosBase = secs * kPitHz / 65536;
    }
}

void UseVirtual(bool on) {
    g_virtual = on;
    Reset();
}

bool IsVirtual() { return g_virtual; }

uint64_t NowNanos() {
    if (g_virtual) return g_now;
    auto d = std::chrono::steady_clock::now() - g_realStart;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

uint32_t BiosTicks() {
    unsigned __int128 n = NowNanos();
    uint64_t ticks = static_cast<uint64_t>(n * kPitHz / (65536ull * kNanosPerSecond));
    return static_cast<uint32_t>(g_biosBase + ticks);
}

int AddTimer(uint32_t hz, TimerFn fn, void* user) {
    size_t i = 0;
    while (i < g_timers.size() && g_timers[i].used) ++i;
    if (i == g_timers.size()) g_timers.emplace_back();
    Timer& t = g_timers[i];
    t = Timer{};
    t.used = true;
    t.hz = hz;
    t.fn = fn;
    t.user = user;
    t.start = NowNanos();
    return static_cast<int>(i);
}

static Timer* Find(int timer) {
    if (timer < 0 || static_cast<size_t>(timer) >= g_timers.size() || !g_timers[timer].used) return nullptr;
    return &g_timers[timer];
}

void SetTimerRate(int timer, uint32_t hz) {
    if (Timer* t = Find(timer)) {
        t->hz = hz;
        t->start = NowNanos();
        t->fired = 0;
    }
}

void StartTimer(int timer) {
    if (Timer* t = Find(timer)) {
        if (!t->running) {
            t->running = true;
            t->start = NowNanos();
            t->fired = 0;
        }
    }
}

void StopTimer(int timer) {
    if (Timer* t = Find(timer)) t->running = false;
}

void RemoveTimer(int timer) {
    if (Timer* t = Find(timer)) *t = Timer{};
}

void AddPumpHook(HookFn fn) {
    if (std::find(g_hooks.begin(), g_hooks.end(), fn) == g_hooks.end()) g_hooks.push_back(fn);
}

void RemovePumpHook(HookFn fn) {
    g_hooks.erase(std::remove(g_hooks.begin(), g_hooks.end(), fn), g_hooks.end());
}

void Pump() {
    if (g_inPump) return;  // a callback that waits must not re-enter delivery
    g_inPump = true;
    // By index: a hook may remove itself, and nothing is copied per call.
    for (size_t i = 0; i < g_hooks.size(); ++i) g_hooks[i]();
    uint64_t now = NowNanos();
    // Deliver due ticks in order of due time across all timers.
    for (;;) {
        Timer* next = nullptr;
        uint64_t best = UINT64_MAX;
        for (Timer& t : g_timers) {
            if (!t.used || !t.running || !t.hz) continue;
            uint64_t due = Due(t, t.fired + 1);
            if (due <= now && due < best) { best = due; next = &t; }
        }
        if (!next) break;
        next->fired++;
        TimerFn fn = next->fn;
        void* user = next->user;
        if (fn) fn(user);
    }
    g_inPump = false;
}

void Idle() {
    uint64_t before = NowNanos();
    if (!g_idling) {
        g_idling = true;
        g_idleSince = before;
        g_idleSinceReal = profile::RealNanos();
    }
    if (g_virtual) {
        uint64_t due = NextDue();
        uint64_t target = (due == UINT64_MAX || due <= g_now) ? g_now + kIdleStep : due;
        if (due != UINT64_MAX && due <= g_now) target = g_now;
        g_now = std::max(g_now, target);
    } else {
        // Sleep until the next timer tick is due; input is looked at on every
        // tick (the frame timer runs at 240 Hz), and a wait without any timer
        // still looks at it often enough to answer a key at once.
        uint64_t due = NextDue();
        uint64_t wait = kIdleLongest;
        if (due != UINT64_MAX) wait = due > before ? std::min<uint64_t>(wait, due - before) : 0;
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
    Pump();
    if (g_virtual && NowNanos() - g_idleSince > g_waitLimit)
        EndStuckRun(("the program waits for input that can never come (" + input::ScriptStallNote() + ")").c_str(),
                    g_idleSinceReal);
}

void SetWaitLimitNanos(uint64_t limit) { g_waitLimit = limit; }

void NoteActivity() { g_idling = false; }

void NoteFrameShown() {
    // In a wait for the player a frame is progress only for a script whose
    // next line counts frames (a paused replay held for a while).
    if (g_inputWaits == 0 || input::ScriptAwaitsFrames()) g_idling = false;
}

void BeginInputWait() { ++g_inputWaits; }
void EndInputWait() {
    if (g_inputWaits > 0) --g_inputWaits;
}
bool InInputWait() { return g_inputWaits > 0; }

}  // namespace host::clock
