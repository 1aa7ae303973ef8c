#include "host/quit.h"

#include <signal.h>

#include <initializer_list>

namespace host {
namespace {
bool g_requested = false;
volatile sig_atomic_t g_signalled = 0;
WindowHooks g_window;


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

void CatchQuitSignals() {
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
