// kn: the launcher stand-in. It plays the outside front end's part: leaves
// CNTRL.DAT in the tree's bin folder, starts flight or tutor there with the
// launcher's mark, waits, and reads the result the program wrote back.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/profile.h"
#include "tools/kn/knlib.h"

namespace {

constexpr int kUsageExit = 2;
constexpr const char kControlFile[] = "CNTRL.DAT";
// Mission files are a few kilobytes; one far larger is not read.
constexpr size_t kMissionFileLimit = 4u << 20;

int Fail(const std::string& message) {
    // Messages carry what the user typed (a mission name) and paths.
    std::fprintf(stderr, "kn: %s\n", kn::Printable(message).c_str());
    return kUsageExit;
}

std::string ProgramDirectory(const char* argv0) {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string path;
    if (n > 0) {
        path.assign(buf.data(), static_cast<size_t>(n));
    } else if (argv0 && std::strchr(argv0, '/')) {
        path = argv0;
    } else {
        return std::string();
    }
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return *a == *b;
}

// The program finds CNTRL.DAT in any letter case, an exact match first; the
// launcher must write the file it will read, so it resolves the same way.
// Returns false when two names differ only in case and none is exact.
bool ResolveControlFile(const std::string& dir, std::string* path) {
    DIR* d = opendir(dir.c_str());
    std::string found;
    int matches = 0;
    bool exact = false;
    if (d) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, kControlFile) == 0) {
                exact = true;
            } else if (SameNoCase(e->d_name, kControlFile)) {
                found = e->d_name;
                ++matches;
            }
        }
        closedir(d);
    }
    if (exact || matches == 0) {
        *path = dir + "/" + kControlFile;
        return true;
    }
    *path = dir + "/" + found;
    return matches == 1;
}

// Replaced whole: a write that fails part-way leaves the old file as it was.
// A read-only CNTRL.DAT (copied from a CD) is made writable, as the program
// must write the result back into it; a link or a device is never written
// through, and the refusal says what is there.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const char* what = S_ISLNK(st.st_mode)   ? "it is a symbolic link"
                           : S_ISDIR(st.st_mode) ? "it is a folder"
                                                 : "it is not a plain file";
        *error = std::string(what) + "; kn writes the control file only as a file of its own there: remove it and "
                                     "start again";
        return false;
    }
    errno = 0;
    host::Replacement r;
    if (host::BeginReplace(path.c_str(), &r)) {
        const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), r.file) == bytes.size();
        if (host::FinishReplace(&r, wrote, true)) return true;
    }
    *error = errno ? std::strerror(errno) : "the file cannot be replaced";
    return false;
}

// Reads at most limit + 1 bytes, so an over-long file shows as such. Only a
// plain file: a pipe nobody writes would hold kn before the run starts.
bool ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bytes->assign(limit + 1, 0);
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes->resize(done);
    return true;
}

bool ModTime(const std::string& path, timespec* t) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    *t = st.st_mtim;
    return true;
}

// After a status kn has no words for, the reason is in the program's error
// log: its text when the run wrote it, else a pointer at where it would be.
void ReportErrorLog(const std::string& bin, const timespec& runStarted) {
    const host::ResolvedPath found = host::ResolveDosPath(bin + "/kestrin.err", false);
    const std::string path = found.ok() ? found.native : bin + "/kestrin.err";
    timespec at{};
    const bool fresh = ModTime(path, &at) && (at.tv_sec > runStarted.tv_sec ||
                                              (at.tv_sec == runStarted.tv_sec && at.tv_nsec >= runStarted.tv_nsec));
    std::string text;
    std::vector<uint8_t> bytes;
    if (fresh && ReadFile(path, 4095, &bytes)) text.assign(bytes.begin(), bytes.end());
    std::fputs(kn::ErrorLogNote(path, fresh, text).c_str(), stdout);
}

// A quit signal (TERM, INT, HUP, QUIT) ends the run as the player's quit,
// with its result written back, whenever it comes. One sent to kn is passed
// on to the program, which then ends and writes its result; kn stays to report
// it. One that comes before the program is started is passed on once it is.
// The program starts with them blocked, so one that comes before it can
// catch them waits instead of killing it or being discarded.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
volatile sig_atomic_t g_child = 0;   // -1 once the program has ended
volatile sig_atomic_t g_pendingSignal = 0;

void PassOnQuit(int signal) {
    const int saved = errno;
    if (g_child > 0) kill(static_cast<pid_t>(g_child), signal);
    else if (g_child == 0) g_pendingSignal = signal;
    errno = saved;
}

// From kn's start. An interrupt, a hangup or a quit key that the starting
// shell ignores (a background job, nohup) stays ignored, for kn and for the
// program it starts.
void CatchQuitSignals() {
    for (const int number : kQuitSignals) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) != 0) continue;
        if (number != SIGTERM && old.sa_handler == SIG_IGN) continue;
        struct sigaction pass {};
        pass.sa_handler = PassOnQuit;
        sigemptyset(&pass.sa_mask);
        pass.sa_flags = SA_RESTART;
        sigaction(number, &pass, nullptr);
    }
}

sigset_t QuitSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kQuitSignals) sigaddset(&set, number);
    return set;
}

// Runs the program in dir and returns its wait status; false (with a message)
// when it could not be started. A close-on-exec pipe carries the exec error.
bool RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                int* status, std::string* error) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const sigset_t quitSignals = QuitSignalSet();
    sigset_t oldMask;
    sigprocmask(SIG_BLOCK, &quitSignals, &oldMask);
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start a process: ") + std::strerror(errno);
        close(pipefd[0]);
        close(pipefd[1]);
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        return false;
    }
    if (pid == 0) {
        // The quit signals stay blocked through the exec: the program
        // unblocks them once its own handlers are in place. kn killed outright
        // (kill -9) ends the program as a quit too, instead of leaving it
        // flying with the tree's lock and nobody to report its result.
        kn::RestoreOutputSignals();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) kill(getpid(), SIGTERM);
        int err = 0;
        if (chdir(dir.c_str()) != 0) {
            err = errno;
        } else {
            execv(program.c_str(), argv.data());
            err = errno;
        }
        ssize_t ignored = write(pipefd[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    g_child = pid;
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    if (g_pendingSignal) kill(pid, g_pendingSignal);
    close(pipefd[1]);
    int childErr = 0;
    ssize_t got;
    do {
        got = read(pipefd[0], &childErr, sizeof childErr);
    } while (got < 0 && errno == EINTR);
    close(pipefd[0]);

    pid_t w;
    do {
        w = waitpid(pid, status, 0);
    } while (w < 0 && errno == EINTR);
    // The program's id may be reused from here on.
    g_child = -1;

    if (got == static_cast<ssize_t>(sizeof childErr)) {
        *error = "cannot start " + program + " in " + dir + ": " + std::strerror(childErr);
        return false;
    }
    if (w < 0) {
        *error = std::string("lost the program: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// A program killed in mid-line (its loading dots) leaves the line open: kn's
// words start on a line of their own. Only an output that is a file can be
// read back; any other gets the line break.
void BreakOpenLine() {
    std::fflush(stdout);
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size == 0) return;
        const int fd = open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
        char last = 0;
        const bool closed = fd >= 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\n';
        if (fd >= 0) close(fd);
        if (closed) return;
    }
    std::fputc('\n', stdout);
}

// The folder the program looks for missions in: [Path] Campaign of its
// settings file, as a native path (empty when it is not there).
std::string MissionFolder(const std::string& bin, const kn::Options& options, const std::string& mission) {
    char absolute[PATH_MAX];
    if (!realpath(bin.c_str(), absolute)) return {};
    const std::string home = absolute;
    // The random mission is read from the working folder itself.
    if (kn::Upper(mission) == "RANDMISN") return home;
    char folder[128];
    const std::string settings = home + "/" + (options.tutor ? "TUT.ini" : "ZQ.ini");
    GetPrivateProfileString("Path", "Campaign", "..\\data\\iff", folder, sizeof folder, settings.c_str());
    const host::ResolvedPath path = host::ResolveDosPath(home + "/" + folder, false);
    if (!path.ok() || !realpath(path.native.c_str(), absolute) || !IsDirectory(absolute)) return {};
    return absolute;
}

// The tree's missions of the program, for a refusal's message.
std::string ProgramMissions(const std::string& folder, const kn::Options& options) {
    std::vector<std::string> known;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string shown;
            if (kn::MissionFileOf(e->d_name, options.tutor, &shown)) known.push_back(shown);
        }
        closedir(d);
    }
    std::sort(known.begin(), known.end());
    std::string list;
    for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
    return known.empty() ? std::string(" (it holds no missions of ") + kn::ProgramName(options) + ")"
                         : std::string(" (the missions of ") + kn::ProgramName(options) + ": " + list + ")";
}

// The mission file in the tree's mission folder, any letter case; empty when
// it is not there.
std::string MissionPath(const std::string& folder, const std::string& mission) {
    std::string path;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (SameNoCase(e->d_name, (mission + ".iff").c_str())) path = folder + "/" + e->d_name;
        closedir(d);
    }
    return path;
}

bool FactsOfFile(const std::string& path, kn::MissionFacts* facts) {
    std::vector<uint8_t> bytes;
    std::string why;
    return ReadFile(path, kMissionFileLimit, &bytes) && bytes.size() <= kMissionFileLimit &&
           kn::ReadMissionFacts(bytes, facts, &why);
}

// A mission named on the command line must be one of the tree's, and one the
// program can fly (tutor only lessons, flight no lesson): otherwise the program would only stop
// with a message about its missing file or chunk. A tree without a mission
// folder is left to the program.
bool MissionInTree(const std::string& bin, const kn::Options& options, const std::string& mission,
                   std::string* error) {
    const std::string folder = MissionFolder(bin, options, mission);
    if (folder.empty()) return true;
    const std::string path = MissionPath(folder, mission);
    if (path.empty()) {
        const std::string missions = ProgramMissions(folder, options);
        *error = "there is no mission " + mission + " in " + folder + missions;
        // A folder without any mission of the program is likely a setting
        // set wrongly: told with its key.
        if (kn::Upper(mission) != "RANDMISN" && missions.rfind(" (it holds no missions", 0) == 0) {
            const char* own = options.tutor ? "TUT.ini" : "ZQ.ini";
            char value[128];
            GetPrivateProfileString("Path", "Campaign", "..\\data\\iff", value, sizeof value,
                                    (bin + "/" + own).c_str());
            *error += std::string(", the folder that [Path] Campaign=") + value + " of " + own + " names";
        }
        return false;
    }
    kn::MissionFacts facts;
    // An unreadable file is the program's to report.
    if (!FactsOfFile(path, &facts) || facts.lesson == options.tutor) return true;
    // flight would fly a lesson's world with no lesson in it.
    *error = options.tutor ? mission + " is not a lesson, so tutor cannot fly it"
                           : mission + " is a lesson: fly it with --tutor";
    *error += ProgramMissions(folder, options);
    return false;
}

// What the tree says about the mission flown, by the identifier the program
// wrote back; false when kn cannot tell.
bool ReadFacts(const std::string& bin, const kn::Options& options, int32_t writtenBackId, kn::MissionFacts* facts) {
    const std::string mission = kn::MissionFileFlown(options, writtenBackId);
    if (mission.empty()) return false;
    const std::string folder = MissionFolder(bin, options, mission);
    const std::string path = folder.empty() ? std::string() : MissionPath(folder, mission);
    return !path.empty() && FactsOfFile(path, facts);
}

}  // namespace

int main(int argc, char** argv) {
    // kn reports a refused write and stays to the end of the run, exiting
    // with its code, whatever it could print.
    kn::KeepRunningOnOutputSignals();
    CatchQuitSignals();
    kn::Options options;
    std::string error;
    if (!kn::ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kn: %s\nTry 'kn --help'.\n", kn::Printable(error).c_str());
        return kUsageExit;
    }
    if (options.help) {
        std::fputs(kn::Usage().c_str(), stdout);
        return 0;
    }

    const std::string home = ProgramDirectory(argv[0]);
    if (home.empty()) return Fail("cannot find the folder kn was started from");
    const std::string tree = options.tree.empty() ? kn::DefaultTree(home) : options.tree;
    struct stat treeStat;
    if (stat(tree.c_str(), &treeStat) == 0 && !S_ISDIR(treeStat.st_mode))
        return Fail("the tree " + tree + " is not a folder: --tree takes the folder mkworld wrote");
    if (!IsDirectory(tree)) return Fail("there is no tree " + tree + " (write one with mkworld " + tree + ")");
    const std::string bin = tree + "/bin";
    if (!IsDirectory(bin)) return Fail("the tree " + tree + " has no bin folder");
    const std::string program = home + "/" + kn::ProgramName(options);
    struct stat st;
    if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
        return Fail("the program " + program + " is missing or not executable");

    const std::string mission = kn::MissionFileRead(options);
    if (!mission.empty() && !MissionInTree(bin, options, mission, &error)) return Fail(error);

    // One run per tree: runs side by side would share CNTRL.DAT (one would
    // report the other's result) and the program's scratch files. The lock
    // is on the bin folder itself and is handed to the program, so it lasts
    // while either runs; the system drops it when both are gone.
    const int treeLock = open(bin.c_str(), O_RDONLY | O_DIRECTORY);
    if (treeLock < 0) return Fail("cannot open " + bin + ": " + std::strerror(errno));
    if (flock(treeLock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Fail("another run is flying in the tree " + tree +
                        "; wait until it ends, or fly in a tree of your own (--tree DIR)");
        // A file system without locks still flies; only the guard is lost.
        std::fprintf(stderr, "kn: cannot lock %s (%s); another run in this tree would not be refused\n",
                     kn::Printable(bin).c_str(), std::strerror(errno));
    }

    std::string control;
    if (!ResolveControlFile(bin, &control))
        return Fail(bin + " holds two control files whose names differ only in letter case");
    ControlBlock block;
    kn::BuildControlBlock(options, &block);
    // The route of the mission the program will fly, planned as a
    // launcher does: a run by identifier reads it from the block.
    kn::MissionFacts routed;
    if (ReadFacts(bin, options, options.missionId, &routed)) kn::PlanRoute(routed, &block);
    const std::vector<uint8_t> written = kn::EncodeControlBlock(block);
    if (!WriteFile(control, written, &error)) return Fail("cannot write " + control + ": " + error);
    timespec writtenAt{};
    ModTime(control, &writtenAt);

    const std::vector<std::string> args = kn::ProgramArguments(options);
    std::string line = kn::ProgramName(options);
    for (const std::string& a : args) line += " " + a;
    std::printf("kn: %s in %s\n", line.c_str(), bin.c_str());

    if (char* here = getcwd(nullptr, 0)) {
        for (const char* name : kn::kPathSwitches)
            if (const char* value = std::getenv(name))
                setenv(name, kn::PathFromHere(value, here).c_str(), 1);
        std::free(here);
    }
    std::string headless;
    const std::string script = kn::DefaultInputScript(std::getenv("KN_HOST"), std::getenv("DISPLAY"),
                                                      std::getenv("WAYLAND_DISPLAY"), std::getenv("KN_INPUT"), bin,
                                                      &headless);
    if (!script.empty() && access(script.c_str(), R_OK) == 0) {
        setenv("KN_INPUT", script.c_str(), 1);
        std::printf("kn: %s and no KN_INPUT: the input comes from %s\n", headless.c_str(), script.c_str());
    }

    int status = 0;
    if (!RunProgram(program, args, bin, &status, &error)) return Fail(error);

    int code;
    const bool exited = WIFEXITED(status);
    if (WIFEXITED(status)) {
        code = WEXITSTATUS(status);
        const char* meaning = kn::ExitCodeMeaning(code);
        std::printf("kn: %s exited with code %d%s%s%s\n", kn::ProgramName(options), code, *meaning ? " (" : "",
                    meaning, *meaning ? ")" : "");
        // A stop on an error (the program's or the render engine's) leaves
        // its reason in the log.
        if (!*meaning || code == 1 || code == 255) ReportErrorLog(bin, writtenAt);
    } else if (WIFSIGNALED(status)) {
        code = 128 + WTERMSIG(status);
        BreakOpenLine();
        std::printf("kn: %s was stopped by signal %d (%s)\n", kn::ProgramName(options), WTERMSIG(status),
                    strsignal(WTERMSIG(status)));
    } else {
        code = 1;
    }

    std::string after;
    std::vector<uint8_t> bytes;
    if (!ResolveControlFile(bin, &after) || !ReadFile(after, kCntrlSize, &bytes)) {
        std::printf("No result: CNTRL.DAT is gone.\n");
        return code;
    }
    if (bytes.size() != kCntrlSize) {
        if (bytes.size() > kCntrlSize)
            std::printf("No result: CNTRL.DAT is longer than %u bytes.\n", kCntrlSize);
        else
            std::printf("No result: CNTRL.DAT is %zu bytes, not %u.\n", bytes.size(), kCntrlSize);
        return code;
    }
    timespec now{};
    const bool touched = !ModTime(after, &now) || now.tv_sec != writtenAt.tv_sec || now.tv_nsec != writtenAt.tv_nsec;
    if (bytes == written && !touched) {
        std::printf("No result: the program did not write CNTRL.DAT back.\n");
        return code;
    }
    ControlBlock result;
    ControlBlockDecode(bytes.data(), &result);
    // Values no run writes are damage (a disk's, or a hand's), not a result.
    if (const std::string wrong = kn::ResultDamage(result); !wrong.empty()) {
        std::printf("No result: CNTRL.DAT is damaged: %s, a value no run writes.\n", wrong.c_str());
        return code;
    }
    kn::MissionFacts facts;
    const bool known = ReadFacts(bin, options, result.missionId, &facts);
    const kn::Outcome outcome = known ? kn::FlowOutcome(facts, result) : kn::Outcome::Unknown;
    const std::string plain =
        kn::PlainResult(options.tutor, exited ? code : -1, result.endKind, outcome, result.damageFlag != 0);
    std::printf("%s\n", plain.c_str());
    std::fputs(kn::DescribeResult(result, known ? &facts : nullptr, options.tutor).c_str(), stdout);
    return code;
}
