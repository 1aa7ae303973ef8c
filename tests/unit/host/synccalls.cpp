// The test program's fsync and rename: its definitions win over the C
// library's for every caller in the program; each call is recorded while
// RecordSyncCalls runs and then made as usual.
#include "tests/support/synccalls.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool g_recording = false;
int g_endAfter = 0;
int g_failAt = 0;
int g_renames = 0;
std::vector<std::string> g_calls;

// What a descriptor names: "file LEAF SIZE" or "folder LEAF".
std::string Describe(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
    struct stat st {};
    if (fstat(fd, &st) != 0) return "unknown";
    if (S_ISDIR(st.st_mode)) return "folder " + PathLeaf(path);
    return "file " + PathLeaf(path) + " " + std::to_string(st.st_size);
}

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

std::string PathLeaf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void EndAfterRename(int n) { g_endAfter = n; }
void FailRename(int n) { g_failAt = n; }

std::vector<std::string> RecordSyncCalls(const std::function<void()>& fn) {
    g_calls.clear();
    g_renames = 0;
    g_recording = true;
    fn();
    g_recording = false;
    return g_calls;
}

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    if (g_recording) g_calls.push_back("fsync " + Describe(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    if (g_recording) g_calls.push_back("rename " + PathLeaf(from) + " " + PathLeaf(to));
    if (g_recording && g_renames + 1 == g_failAt) {
        ++g_renames;
        errno = EPERM;
        return -1;
    }
    const int r = real(from, to);
    if (g_recording && ++g_renames == g_endAfter) _exit(0);
    return r;
}
