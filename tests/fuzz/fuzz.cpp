#include "tests/fuzz/fuzz.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/oa/oa/fatalexit.h"
#include "god/build.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffwrite.h"

extern "C" [[noreturn]] void __real_exit(int code);
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void __real_free(void* block);
extern "C" int __real_clock_gettime(clockid_t clock, struct timespec* now);
extern "C" int __real___lsan_do_recoverable_leak_check();

// The targets run the shared code as the flight program.
const bool kTutorBuild = false;
const char kBuildSettingsFile[] = "zq.ini";
const char kBuildTreeSection[] = "FlightTree";
const char kProgramName[] = "flight";

namespace {

bool g_inReader = false;
bool g_stopped = false;
bool g_lastRunStopped = false;  // the latest reader's run ended in a stop
bool g_filesSettled = false;

// Large blocks freed by the code under test, kept for later inputs (the
// cache's code is left out of the coverage: its state is not the input's). The
// sanitizer's allocator maps every block over 128 KB afresh and unmaps it on
// its way out of the quarantine; each map and unmap costs the whole machine a
// TLB flush, and a target whose set-up makes a few such blocks per input (the
// render system's heap and texture pages) spent most of its time there. A
// block freed while an input runs waits here, poisoned (any use of it is
// reported as a use after poison), and only a later input gets it back, for
// a request of exactly its size, filled as the allocator fills a fresh block
// (the first 4 KB with its pattern, the rest zero), so that the input runs
// as it would alone. A second free of a kept block is reported as the
// allocator reports one. What the cache cannot hold goes back to the
// allocator.
// Blocks leaked by the code still show at the exit's leak check (a block
// handed out is no longer the cache's), though no longer after each input.
constexpr size_t kLargeBlock = 126 * 1024;           // past the allocator's size classes
constexpr size_t kLargestCached = size_t{64} << 20;  // an input's outsized pages are not kept
constexpr size_t kCachedBytes = size_t{192} << 20;
constexpr int kCachedBlocks = 48;

struct CachedBlock {
    void* block;
    size_t size;
    uint64_t input;  // the input that freed it
};
CachedBlock g_cached[kCachedBlocks];
int g_cachedCount = 0;
size_t g_cachedTotal = 0;
uint64_t g_input = 0;

// Large blocks a stop left held. They are kept out of the leak check by
// this list pointing at them rather than by the leak checker's mark, which
// would stay on the block through its later lives from the cache. A block
// leaves the list when it is freed (or found freed through operator delete,
// which the cache does not see). Should the list fill up, blocks are marked
// after all and nothing more is cached.
constexpr int kHeldBlocks = 4096;
const void* g_held[kHeldBlocks];
int g_heldCount = 0;
bool g_heldOverflow = false;

// The blocks the program's hooks handed out and did not take back yet, with
// their sizes.
std::unordered_map<void*, size_t>& Live() {
    static std::unordered_map<void*, size_t> live;
    return live;
}
AllocFn g_allocate = nullptr;
FreeFn g_release = nullptr;
CallocFn g_zeroed = nullptr;

void* TrackedAllocate(size_t size) {
    void* p = g_allocate(size);
    if (p) Live()[p] = size;
    return p;
}
void TrackedRelease(void* p) {
    if (p) Live().erase(p);
    g_release(p);
}
void* TrackedZeroed(size_t count, size_t size) {
    void* p = g_zeroed(count, size);
    if (p) Live()[p] = count * size;
    return p;
}

struct Block {
    uintptr_t start;
    size_t size;
    bool held;
};

// Marks the block a word points into, when it points into one not yet held.
__attribute__((no_sanitize("address", "coverage"))) void MarkWord(uintptr_t v, uintptr_t low, uintptr_t span,
                                                                  std::vector<Block>& blocks,
                                                                  std::vector<size_t>& found) {
    if (v - low >= span) return;
    auto it = std::upper_bound(blocks.begin(), blocks.end(), v,
                               [](uintptr_t x, const Block& b) { return x < b.start; });
    if (it == blocks.begin()) return;
    --it;
    if (v < it->start + std::max<size_t>(it->size, 1) && !it->held) {
        it->held = true;
        found.push_back(size_t(it - blocks.begin()));
    }
}

// Marks the blocks that a word of [from, to) points into, and returns them.
// Not instrumented: the scan reads the sanitizer's red zones between globals,
// and runs over megabytes of them.
__attribute__((no_sanitize("address", "coverage"))) void MarkFrom(uintptr_t from, uintptr_t to,
                                                                  std::vector<Block>& blocks,
                                                                  std::vector<size_t>& found) {
    const uintptr_t low = blocks.front().start;
    const uintptr_t span = blocks.back().start + std::max<size_t>(blocks.back().size, 1) - low;
    uintptr_t at = (from + 7) & ~uintptr_t{7};
    // Most words point nowhere near the blocks: four at a time with one test.
    for (; at + 32 <= to; at += 32) {
        const auto* w = reinterpret_cast<const uintptr_t*>(at);
        if (((w[0] - low < span) | (w[1] - low < span) | (w[2] - low < span) | (w[3] - low < span)) == 0) continue;
        for (int k = 0; k < 4; ++k) MarkWord(w[k], low, span, blocks, found);
    }
    for (; at + 8 <= to; at += 8) MarkWord(*reinterpret_cast<const uintptr_t*>(at), low, span, blocks, found);
}

using Ranges = std::vector<std::pair<uintptr_t, uintptr_t>>;

uintptr_t g_programBase = 0;

int AddWritableSegments(dl_phdr_info* info, size_t, void* out) {
    if (info->dlpi_name && info->dlpi_name[0]) return 0;   // the program itself only
    g_programBase = info->dlpi_addr;
    auto* ranges = static_cast<Ranges*>(out);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W)) {
            const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
            ranges->emplace_back(start, start + ph.p_memsz);
        }
    }
    return 0;
}

// The fuzzing engine's own globals (fuzzer::...), from the program's symbol
// table, sorted. They keep the operands of the comparisons the code under
// test made, pointers among them: scanned, they made blocks of a stopped run
// look reached (the mission file's name, on every stop of the map scan), and
// each such block kept was a leak suspect that cost a second run and a full
// leak check. The sanitizers' globals (stack depots, their own allocator's
// state: 10 MB) and the coverage sections are left out too: they hold no
// block of the program, and scanning them was a fifth of the map scan
// target's time.
const Ranges& EngineGlobals(uintptr_t base) {
    static const Ranges ranges = [base] {
        Ranges out;
        const int fd = open("/proc/self/exe", O_RDONLY);
        if (fd < 0) return out;
        const off_t size = lseek(fd, 0, SEEK_END);
        void* map = size > 0 ? mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        close(fd);
        if (map == MAP_FAILED) return out;
        const auto* file = static_cast<const uint8_t*>(map);
        const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(file);
        const auto inFile = [&](uint64_t offset, uint64_t bytes) {
            return offset <= uint64_t(size) && bytes <= uint64_t(size) - offset;
        };
        if (inFile(0, sizeof *eh) && std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 &&
            inFile(eh->e_shoff, uint64_t{eh->e_shnum} * sizeof(ElfW(Shdr)))) {
            const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file + eh->e_shoff);
            const ElfW(Shdr)& names = sections[eh->e_shstrndx < eh->e_shnum ? eh->e_shstrndx : 0];
            for (size_t i = 0; i < eh->e_shnum && inFile(names.sh_offset, names.sh_size); ++i) {
                const ElfW(Shdr)& section = sections[i];
                static const char kCoverage[] = "__sancov";
                if (section.sh_addr != 0 && section.sh_name + sizeof kCoverage <= names.sh_size &&
                    std::strncmp(reinterpret_cast<const char*>(file + names.sh_offset + section.sh_name), kCoverage,
                                 sizeof kCoverage - 1) == 0)
                    out.emplace_back(base + section.sh_addr, base + section.sh_addr + section.sh_size);
            }
            for (size_t i = 0; i < eh->e_shnum; ++i) {
                const ElfW(Shdr)& symtab = sections[i];
                if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= eh->e_shnum) continue;
                const ElfW(Shdr)& strtab = sections[symtab.sh_link];
                if (!inFile(symtab.sh_offset, symtab.sh_size) || !inFile(strtab.sh_offset, strtab.sh_size)) continue;
                const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(file + symtab.sh_offset);
                const char* names = reinterpret_cast<const char*>(file + strtab.sh_offset);
                static const char kPrefix[] = "_ZN6fuzzer";
                for (size_t k = 0; k < symtab.sh_size / sizeof(ElfW(Sym)); ++k) {
                    const ElfW(Sym)& sym = symbols[k];
                    if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size == 0 ||
                        sym.st_name >= strtab.sh_size ||
                        !std::memchr(names + sym.st_name, 0, strtab.sh_size - sym.st_name))
                        continue;
                    const char* name = names + sym.st_name;
                    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 || std::strstr(name, "__sanitizer") ||
                        std::strstr(name, "__asan") || std::strstr(name, "__lsan") || std::strstr(name, "__ubsan"))
                        out.emplace_back(base + sym.st_value, base + sym.st_value + sym.st_size);
                }
            }
        }
        munmap(map, size_t(size));
        std::sort(out.begin(), out.end());
        return out;
    }();
    return ranges;
}

// The ranges less the parts that lie in any of the sorted holes.
Ranges WithoutHoles(const Ranges& ranges, const Ranges& holes) {
    Ranges out;
    for (auto [from, to] : ranges) {
        for (const auto& [start, end] : holes) {
            if (end <= from || start >= to) continue;
            if (start > from) out.emplace_back(from, start);
            from = std::max(from, end);
        }
        if (from < to) out.emplace_back(from, to);
    }
    return out;
}

// Frees what a stopped run left behind, except the blocks the program's
// globals still reach (directly or through other such blocks): the program
// frees or reuses those itself later.
void ReleaseUnreached() {
    std::vector<Block> blocks;
    for (const auto& [p, size] : Live()) blocks.push_back(Block{reinterpret_cast<uintptr_t>(p), size, false});
    if (blocks.empty()) return;
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    static const Ranges scanned = [] {
        Ranges segments;
        dl_iterate_phdr(AddWritableSegments, &segments);
        return WithoutHoles(segments, EngineGlobals(g_programBase));
    }();
    std::vector<size_t> found;
    for (const auto& [from, to] : scanned) MarkFrom(from, to, blocks, found);
    while (!found.empty()) {
        const Block b = blocks[found.back()];
        found.pop_back();
        MarkFrom(b.start, b.start + b.size, blocks, found);
    }
    for (const Block& b : blocks)
        if (!b.held) g_release(reinterpret_cast<void*>(b.start));
}

// Every heap block (malloc and new alike) made from the start of a reader's
// run until the clean-up after it and not freed again, seen through the
// sanitizer's allocation hooks: when the run ended in a stop, what is left of
// them is what the ended process would never have freed, and the leak check
// is told to ignore it. The hooks must not allocate: a fixed open-addressed
// table of addresses, with a list of the slots used so it clears quickly.
// Both are mapped outside the program's writable segments: the release after
// a stop scans those for pointers, and the table, which holds every block's
// address, would make every block look reached (none was ever released, and
// the scan read 11 MB more per stop).
constexpr size_t kHeapBits = 20;
constexpr size_t kHeapSlots = size_t{1} << kHeapBits;
const void* const kGone = reinterpret_cast<const void*>(1);
const void** g_heap = nullptr;
uint32_t* g_heapUsed = nullptr;
size_t g_heapUsedCount = 0;
bool g_heapTracking = false;

// Keeps a large block that a stop left held out of the leak check.
__attribute__((no_sanitize("coverage"))) void NoteHeld(const void* p) {
    if (g_heldCount == kHeldBlocks) {
        int kept = 0;
        for (int i = 0; i < g_heldCount; ++i)
            if (__sanitizer_get_ownership(g_held[i])) g_held[kept++] = g_held[i];
        g_heldCount = kept;
    }
    if (g_heldCount < kHeldBlocks) {
        g_held[g_heldCount++] = p;
    } else {
        __lsan_ignore_object(p);
        g_heldOverflow = true;
    }
}

void* MapZeroed(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    return p;
}

size_t HeapSlot(const volatile void* p) {
    return size_t((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kHeapBits));
}

void OnAllocate(const volatile void* p, size_t) {
    if (!g_heapTracking || !p) return;
    if (g_heapUsedCount == kHeapSlots / 2) return;
    size_t i = HeapSlot(p);
    while (g_heap[i] && g_heap[i] != kGone) i = (i + 1) & (kHeapSlots - 1);
    if (!g_heap[i]) g_heapUsed[g_heapUsedCount++] = uint32_t(i);
    g_heap[i] = const_cast<const void*>(p);
}

void OnRelease(const volatile void* p) {
    if (!g_heapTracking || !p) return;
    for (size_t i = HeapSlot(p); g_heap[i]; i = (i + 1) & (kHeapSlots - 1))
        if (g_heap[i] == const_cast<const void*>(p)) {
            g_heap[i] = kGone;
            return;
        }
}

void StartHeapTracking() {
    if (!g_heap) {
        g_heap = static_cast<const void**>(MapZeroed(kHeapSlots * sizeof(void*)));
        g_heapUsed = static_cast<uint32_t*>(MapZeroed(kHeapSlots / 2 * sizeof(uint32_t)));
    }
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnRelease) != 0;
    (void)installed;
    for (size_t k = 0; k < g_heapUsedCount; ++k) g_heap[g_heapUsed[k]] = nullptr;
    g_heapUsedCount = 0;
    g_heapTracking = true;
}

// Ends the tracking; after a stop, what is still held is kept out of the
// leak check.
void EndHeapTracking(bool stopped) {
    g_heapTracking = false;
    if (!stopped) return;
    for (size_t k = 0; k < g_heapUsedCount; ++k) {
        const void* p = g_heap[g_heapUsed[k]];
        if (!p || p == kGone) continue;
        if (__sanitizer_get_allocated_size(p) >= kLargeBlock)
            NoteHeld(p);
        else
            __lsan_ignore_object(p);
    }
    // A run that made more blocks than the table holds (half a million) keeps
    // only the first ones out of the check.
}

__attribute__((no_sanitize("coverage"))) void DropCached(int i) {
    g_cachedTotal -= g_cached[i].size;
    for (int k = i + 1; k < g_cachedCount; ++k) g_cached[k - 1] = g_cached[k];
    --g_cachedCount;
}

__attribute__((no_sanitize("coverage"))) void* TakeCached(size_t size) {
    if (size < kLargeBlock) return nullptr;
    for (int i = g_cachedCount - 1; i >= 0; --i) {
        if (g_cached[i].size != size || g_cached[i].input == g_input) continue;
        void* p = g_cached[i].block;
        DropCached(i);
        // As the allocator hands out a fresh block: the first 4 KB filled,
        // the rest zero (new pages), so that an input runs as it would alone.
        __asan_unpoison_memory_region(p, size);
        std::memset(p, 0xbe, std::min<size_t>(size, 4096));
        if (size > 4096) std::memset(static_cast<char*>(p) + 4096, 0, size - 4096);
        return p;
    }
    return nullptr;
}

// True when the block went into the cache.
__attribute__((no_sanitize("coverage"))) bool KeepFreed(void* p) {
    if (g_heldOverflow || !__sanitizer_get_ownership(p)) return false;
    const size_t size = __sanitizer_get_allocated_size(p);
    if (size < kLargeBlock || size > kLargestCached) return false;
    for (int i = 0; i < g_heldCount; ++i)
        if (g_held[i] == p) {
            g_held[i] = g_held[--g_heldCount];
            break;
        }
    for (int i = 0; i < g_cachedCount; ++i)
        if (g_cached[i].block == p) {
            // Freed twice: the allocator reports it, with both stacks.
            DropCached(i);
            __asan_unpoison_memory_region(p, size);
            __real_free(p);
            __real_free(p);
            return true;
        }
    if (g_heapTracking) OnRelease(p);
    while (g_cachedCount > 0 && (g_cachedCount == kCachedBlocks || g_cachedTotal + size > kCachedBytes)) {
        void* old = g_cached[0].block;
        __asan_unpoison_memory_region(old, g_cached[0].size);
        DropCached(0);
        __real_free(old);
    }
    __asan_poison_memory_region(p, size);
    g_cached[g_cachedCount++] = CachedBlock{p, size, g_input};
    g_cachedTotal += size;
    return true;
}

void InstallTracking() {
    if (generalmalloc == TrackedAllocate) return;
    g_allocate = generalmalloc;
    g_release = generalfree;
    g_zeroed = generalcalloc;
    SetAllocHooks(TrackedAllocate, TrackedRelease, TrackedZeroed);
}

}  // namespace

// Every malloc(), calloc() and free() of the program's code and of the
// harness comes here (the targets link with --wrap for them); large blocks go
// through the cache above.
extern "C" __attribute__((no_sanitize("coverage"))) void* __wrap_malloc(size_t size) {
    if (void* p = TakeCached(size)) {
        if (g_heapTracking) OnAllocate(p, size);
        return p;
    }
    return __real_malloc(size);
}

extern "C" __attribute__((no_sanitize("coverage"))) void* __wrap_calloc(size_t count, size_t size) {
    if (count != 0 && size <= SIZE_MAX / count)
        if (void* p = TakeCached(count * size)) {
            std::memset(p, 0, count * size);
            if (g_heapTracking) OnAllocate(p, count * size);
            return p;
        }
    return __real_calloc(count, size);
}

extern "C" __attribute__((no_sanitize("coverage"))) void __wrap_free(void* block) {
    if (block && KeepFreed(block)) return;
    __real_free(block);
}

// The program's wall clock (it dates files only: a file changed less than a
// tenth of a second ago is read again on every use, as it may change again
// within the file system's time step). For a target that asked for it, the
// clock runs a minute ahead, so that a file the target wrote before the
// reader runs is kept after its first read, as a settings file written long
// before is; the host's file cache is emptied before each input.
extern "C" __attribute__((no_sanitize("coverage"))) int __wrap_clock_gettime(clockid_t clock, struct timespec* now) {
    const int result = __real_clock_gettime(clock, now);
    if (result == 0 && g_filesSettled && clock == CLOCK_REALTIME) now->tv_sec += 60;
    return result;
}

// The fuzzing engine's leak check after an input that made more blocks than
// it freed (the engine runs the input once more first, and the check scans the
// whole heap: eight times the run of a target whose inputs mostly stop). After
// a run that ended in a stop it could find nothing of that input: every block
// the stop left held was released above or kept out of the check, as the
// ended process would have left it. So it is left out there; after a run that
// returned, and at the exit, it runs as before.
extern "C" int __wrap___lsan_do_recoverable_leak_check() {
    if (g_lastRunStopped) return 0;
    return __real___lsan_do_recoverable_leak_check();
}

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
    ++g_input;
    if (g_filesSettled) host::ForgetCachedFiles();
    StartHeapTracking();
    g_inReader = true;
    bool returned = true;
    try {
        body(context);
    } catch (const Stop&) {
        returned = false;
        FatalReset();
        FatalExitForget();
    }
    g_inReader = false;
    g_stopped = !returned;
    g_lastRunStopped = !returned;
    return returned;
}

void ReleaseAfterStop() {
    if (g_stopped) ReleaseUnreached();
    Live().clear();
    EndHeapTracking(g_stopped);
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

void WriteFile(const char* name, const std::vector<uint8_t>& bytes) { WriteFile(name, bytes.data(), bytes.size()); }

void RemoveFile(const char* name) { std::remove(name); }

void WrittenFilesSettle() { g_filesSettled = true; }

std::vector<std::vector<uint8_t>> SplitParts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::vector<uint8_t>> parts;
    size_t at = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        size_t n = 0;
        if (size - at >= 2) {
            n = data[at] | size_t{data[at + 1]} << 8;
            at += 2;
        } else {
            at = size;
        }
        n = std::min(n, size - at);
        parts.emplace_back(data + at, data + at + n);
        at += n;
    }
    parts.emplace_back(data + at, data + size);
    return parts;
}

std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::vector<uint8_t>& p = parts[i];
        if (i + 1 < parts.size()) {
            if (p.size() > 0xFFFF) std::abort();
            out.push_back(static_cast<uint8_t>(p.size()));
            out.push_back(static_cast<uint8_t>(p.size() >> 8));
        }
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

namespace {
Seeds (*g_seedMaker)() = nullptr;
}

SeedMaker::SeedMaker(Seeds (*make)()) { g_seedMaker = make; }

}  // namespace fuzz

// The targets work in their own folder: the corpus folders, input files and
// artifact paths given on the command line are made absolute before that.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (const char* to = std::getenv("KN_FUZZ_SEEDS_TO")) {
        int written = 0;
        if (fuzz::g_seedMaker) {
            for (const auto& [name, bytes] : fuzz::g_seedMaker()) {
                FILE* f = std::fopen((std::string(to) + "/" + name).c_str(), "wb");
                if (!f) _exit(1);
                if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
                ++written;
            }
        }
        std::printf("%d seeds\n", written);
        std::fflush(stdout);
        _exit(0);
    }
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
