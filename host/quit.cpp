#include "host/quit.h"

#include <signal.h>

#include <chrono>
#include <initializer_list>
#include <thread>

#include "host/host.h"

namespace host {
namespace {
bool g_requested = false;
volatile sig_atomic_t g_signalled = 0;
WindowHooks g_window;
bool g_caught = false;
constexpr uint64_t kSecond = 1'000'000'000;
uint64_t g_stuckHold = 0;
// The clock time a quit under way has to end the run before a watchdog
// that found it stuck ends it after all.
constexpr uint64_t kQuitLetThrough = 10 * kSecond;
bool g_letThrough = false;
uint64_t g_letThroughAt = 0;

// A quit signal or the window closed: not the script's own quit, which a
// program still running long after it has not heard.
bool PlayerQuits() { return g_signalled || (g_window.quitRequested && g_window.quitRequested()); }


void Catch(int number, bool keepIgnored) {
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) != 0) return;
    if (keepIgnored && old.sa_handler == SIG_IGN) return;
    struct sigaction act {};
    act.sa_handler = QuitSignalHandler;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(number, &act, nullptr);
}
}  // namespace

void QuitSignalHandler(int signal) {
    g_signalled = 1;
    if (g_window.leaveStuckDisplayCall) g_window.leaveStuckDisplayCall(signal);
}

bool QuitRequested() {
    if (g_signalled) return true;
    if (g_window.quitRequested && g_window.quitRequested()) return true;
    return g_requested;
}

void RequestQuit() { g_requested = true; }
void ClearQuitRequest() {
    g_requested = false;
    g_signalled = 0;
    if (g_window.clearQuitRequest) g_window.clearQuitRequest();
}

bool SetWindowHooks(const WindowHooks& hooks) {
    g_window = hooks;
    return true;
}

const WindowHooks& Window() { return g_window; }

void SetStuckHoldNanos(uint64_t nanos) { g_stuckHold = nanos; }

void EndStuckRun(const char* message, uint64_t stuckSince) {
    if (!PlayerQuits() && g_caught && clock::IsVirtual()) {
        const uint64_t until = stuckSince + g_stuckHold;
        while (!PlayerQuits() && profile::RealNanos() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (PlayerQuits()) {
        const uint64_t now = clock::NowNanos();
        if (!g_letThrough) {
            g_letThrough = true;
            g_letThroughAt = now;
        }
        if (now - g_letThroughAt < kQuitLetThrough) return;
    }
    Abort(message, kExitScriptStuck);
}

void CatchQuitSignals() {
    g_caught = true;
    // An interrupt that the starting shell ignores (a background job) stays
    // ignored, as a terminal program's should.
    Catch(SIGINT, true);
    Catch(SIGTERM, false);
    // A closed terminal hangs its jobs up: the run ends as a quit, with its
    // result written back. A run started under nohup keeps it ignored.
    Catch(SIGHUP, true);
    // The terminal's quit key (Ctrl+\) is a quit as well, not a kill that
    // loses the result.
    Catch(SIGQUIT, true);
    // kn starts the program with these blocked, so that one sent before the
    // handlers were in place waits for them: it is taken now.
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // A write past the file-size limit (ulimit -f) fails and is reported
    // where it was made, instead of killing the run with no result.
    signal(SIGXFSZ, SIG_IGN);
    // So does a write to an output nobody reads any more (a pager quit,
    // "| head"): the run flies on to its end and writes its result back.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace host
