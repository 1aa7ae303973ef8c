// mkworld DIR: writes the demo tree, DIR/bin (the programs' working directory)
// and DIR/data, from the families of data files registered by the other
// sources of this folder.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkworld/world.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile sig_atomic_t g_worker = 0;

// A quit signal sent to mkworld alone reaches the worker too (Ctrl+C reaches
// both); mkworld itself waits for the worker to end.
void PassOn(int number) {
    const int saved = errno;
    if (g_worker > 0) kill(static_cast<pid_t>(g_worker), number);
    errno = saved;
}

// The worker's clean-up when mkworld has died under it: nothing it wrote
// may stay behind, and nobody else is left to remove it. Only what a signal
// handler may do is done here: the synthesiser is killed and this process
// becomes a fresh mkworld that cleans up after its own process number.
constexpr const char* kCleanUpSwitch = "MKWORLD_CLEAN_UP_AFTER_ITSELF=1";
char* g_cleanUpArgs[3] = {};
char* g_cleanUpEnvironment[2] = {};

void ParentGone(int) {
    const pid_t speaker = static_cast<pid_t>(mkworld::SpeakerProcess);
    if (speaker > 0) {
        kill(speaker, SIGKILL);
        while (waitpid(speaker, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    execve("/proc/self/exe", g_cleanUpArgs, g_cleanUpEnvironment);
    _exit(kExitFailed);
}

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: mkworld DIR\n"
                 "Writes the demo data tree: DIR/bin holds the settings files and error.iff and is the\n"
                 "working directory of flight and tutor; DIR/data holds the data files.\n"
                 "Families of files written:");
    for (const mkworld::Family& f : mkworld::Families()) std::fprintf(out, " %s", f.name);
    std::fprintf(out, "\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* clean = std::getenv("MKWORLD_CLEAN_UP_AFTER_ITSELF"); clean && argc == 2 &&
        std::strcmp(clean, "1") == 0) {
        mkworld::CleanUpAfter(argv[1], static_cast<long>(getpid()));
        return kExitFailed;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return kExitOk;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        Usage(stderr);
        return kExitUsage;
    }
    // Past the file-size limit a write fails with its reason, which is told,
    // instead of the limit's signal killing mkworld without a word.
    signal(SIGXFSZ, SIG_IGN);
    // The tree is written by a worker process; this one stays to clean up
    // after it when a signal (Ctrl+C, TERM, HUP, QUIT) ends it half-way: the
    // tree written aside and its speech files in the temporary folder.
    sigset_t quit, before;
    sigemptyset(&quit);
    for (const int number : kQuitSignals) sigaddset(&quit, number);
    sigprocmask(SIG_BLOCK, &quit, &before);
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t worker = fork();
    if (worker == 0) {
        // It ends with mkworld, killed outright or not, and cleans up after
        // itself then.
        static char name[] = "mkworld";
        static char environment[64];
        std::snprintf(environment, sizeof environment, "%s", kCleanUpSwitch);
        g_cleanUpArgs[0] = name;
        g_cleanUpArgs[1] = argv[1];
        g_cleanUpEnvironment[0] = environment;
        struct sigaction gone {};
        gone.sa_handler = ParentGone;
        sigemptyset(&gone.sa_mask);
        sigaction(mkworld::kParentGoneSignal, &gone, nullptr);
        prctl(PR_SET_PDEATHSIG, mkworld::kParentGoneSignal);
        if (getppid() != parent) _exit(kExitFailed);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        std::string error;
        if (!mkworld::WriteWorldWhole(argv[1], &error)) {
            std::fprintf(stderr, "mkworld: %s; no tree was written at %s\n", error.c_str(), argv[1]);
            std::fflush(nullptr);
            _exit(kExitFailed);
        }
        std::fflush(nullptr);
        _exit(kExitOk);
    }
    if (worker < 0) {
        std::fprintf(stderr, "mkworld: cannot start a process: %s; no tree was written at %s\n", std::strerror(errno),
                     argv[1]);
        return kExitFailed;
    }
    g_worker = worker;
    for (const int number : kQuitSignals) {
        // One the starting shell ignores (a background job's Ctrl+C, nohup)
        // stays ignored, by the worker as well.
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) == 0 && number != SIGTERM && old.sa_handler == SIG_IGN) continue;
        struct sigaction pass {};
        pass.sa_handler = PassOn;
        sigemptyset(&pass.sa_mask);
        pass.sa_flags = SA_RESTART;
        sigaction(number, &pass, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    int status = 0;
    pid_t w;
    do {
        w = waitpid(worker, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w == worker && WIFEXITED(status)) return WEXITSTATUS(status);
    const int number = w == worker && WIFSIGNALED(status) ? WTERMSIG(status) : SIGTERM;
    mkworld::CleanUpAfter(argv[1], static_cast<long>(worker));
    std::fprintf(stderr, "mkworld: stopped by signal %d (%s); what it had written aside was removed\n", number,
                 strsignal(number));
    return 128 + number;
}
