#include "tests/fuzz/fuzz.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unordered_set>

#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffwrite.h"

extern "C" [[noreturn]] void __real_exit(int code);

namespace {

bool g_inReader = false;
bool g_stopped = false;

// The blocks the program's hooks handed out and did not take back yet.
std::unordered_set<void*>& Live() {
    static std::unordered_set<void*> live;
    return live;
}
AllocFn g_allocate = nullptr;
FreeFn g_release = nullptr;
CallocFn g_zeroed = nullptr;

void* TrackedAllocate(size_t size) {
    void* p = g_allocate(size);
    if (p) Live().insert(p);
    return p;
}
void TrackedRelease(void* p) {
    if (p) Live().erase(p);
    g_release(p);
}
void* TrackedZeroed(size_t count, size_t size) {
    void* p = g_zeroed(count, size);
    if (p) Live().insert(p);
    return p;
}

void InstallTracking() {
    if (generalmalloc == TrackedAllocate) return;
    g_allocate = generalmalloc;
    g_release = generalfree;
    g_zeroed = generalcalloc;
    SetAllocHooks(TrackedAllocate, TrackedRelease, TrackedZeroed);
}

}  // namespace

// Every exit() of the program's code and of the fuzzing engine comes here.
extern "C" [[noreturn]] void __wrap_exit(int code) {
    if (g_inReader) throw fuzz::Stop{code};
    __real_exit(code);
}

namespace fuzz {

const std::string& WorkDir() {
    static std::string dir = [] {
        const char* base = std::getenv("KN_FUZZ_TMP");
        if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/kn-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        static std::string made = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        if (chdir(tmpl.c_str()) != 0) std::abort();
        // The fatal path looks its message up here; one entry is enough.
        IffData entries;
        entries.i32(99).str("Internal error").i32(1000).str("End");
        IffWriter().chunk("ERRS", entries).chunk("END ", std::string()).save("error.iff");
        return tmpl;
    }();
    return dir;
}

bool RunGuarded(void (*body)(void*), void* context) {
    WorkDir();
    InstallTracking();
    Live().clear();
    g_inReader = true;
    bool returned = true;
    try {
        body(context);
    } catch (const Stop&) {
        returned = false;
        FatalReset();
    }
    g_inReader = false;
    g_stopped = !returned;
    return returned;
}

void ReleaseAfterStop() {
    if (g_stopped) {
        for (void* p : Live()) g_release(p);
    }
    Live().clear();
    g_stopped = false;
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
    WorkDir();
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void WriteFile(const char* name, const std::string& bytes) {
    WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void RemoveFile(const char* name) { std::remove(name); }

}  // namespace fuzz

// The targets work in their own folder: the corpus folders, input files and
// artifact paths given on the command line are made absolute before that.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> args;
    const std::string cwd = std::filesystem::current_path().string() + "/";
    kept.reserve(size_t(*argc));
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (i > 0) {
            for (const char* option : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
                const std::string o = option;
                if (a.rfind(o, 0) == 0 && a.size() > o.size() && a[o.size()] != '/') a = o + cwd + a.substr(o.size());
            }
            if (!a.empty() && a[0] != '-' && a[0] != '/') a = cwd + a;
        }
        kept.push_back(a);
    }
    for (std::string& a : kept) args.push_back(a.data());
    args.push_back(nullptr);
    *argc = int(kept.size());
    *argv = args.data();
    fuzz::WorkDir();
    return 0;
}
