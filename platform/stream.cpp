#include "platform/stream.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/alloc.h"
#include "platform/ferror.h"

uint32_t LastLoadedSize = 0;
int LastLoadShortOfMemory = 0;

ArchiveFindHook LocatorArchiveFind = nullptr;
ArchiveReadHook LocatorArchiveRead = nullptr;
CatalogResolveHook LocatorCatalogResolve = nullptr;

namespace {

// DOS error numbers the stream status reports.
constexpr int32_t kDosFileNotFound = 2;
constexpr int32_t kDosPathNotFound = 3;
constexpr int32_t kDosTooManyFiles = 4;
constexpr int32_t kDosAccessDenied = 5;
constexpr int32_t kDosBadHandle = 6;
constexpr int32_t kDosInvalidData = 13;
constexpr int32_t kDosBadDrive = 15;
constexpr int32_t kDosSeekError = 25;
constexpr int32_t kDosReadFault = 30;
constexpr int32_t kDosGeneralFailure = 31;

// A catalog that keeps answering with a path that still does not open would
// otherwise send the load round for ever.
constexpr int kCatalogRounds = 4;

int32_t DosErrorFromErrno(int e) {
    switch (e) {
        case ENOENT: return kDosFileNotFound;
        case ENOTDIR: return kDosPathNotFound;
        case EMFILE:
        case ENFILE: return kDosTooManyFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return kDosAccessDenied;
        default: return kDosGeneralFailure;
    }
}


// Length of an open file, leaving its position at the start; false when the
// length cannot be had or does not fit the 32-bit figures the game keeps.
bool FileLength(FILE* f, uint32_t* length) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long n = std::ftell(f);
    if (n < 0 || static_cast<unsigned long>(n) > 0xFFFFFFFFul) return false;
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    *length = static_cast<uint32_t>(n);
    return true;
}

bool ReadExactly(FILE* f, void* dest, uint32_t n) {
    return n == 0 || std::fread(dest, 1, n, f) == n;
}

int BuiltinArchiveRead(void* dest, const ArchiveEntry* e) {
    if (!dest || !e->handle || e->flags != 0) return 0;
    if (uint64_t{e->offset} + e->size > e->fileLength) return 0;
    if (std::fseek(e->handle, static_cast<long>(e->offset), SEEK_SET) != 0) return 0;
    return ReadExactly(e->handle, dest, e->size) ? 1 : 0;
}

// The block for `length` bytes: newly allocated, or the caller's when it is
// large enough. Null when there is none.
void* GetBlock(void** block, const char* name, int allocate, uint32_t capacity, uint32_t length) {
    if (!allocate) return length <= capacity ? *block : nullptr;
    // An allocation of nothing gives no block, so an empty file cannot be
    // loaded into one; callers have always treated it as missing.
    if (!length) return nullptr;
    // A file larger than all the memory there is (a huge or sparse file) is
    // no file of the program's: not loaded, and not a shortage of memory
    // either (the stop names it as damaged).
    if (length > host::MemoryBudget()) return nullptr;
    void* p = MallocNamed(length, name);
    if (!p) {
        LastLoadShortOfMemory = 1;
        LastLoadedSize = length;
    }
    return p;
}

int LoadLocal(FILE* f, void** block, const char* name, int allocate, uint32_t capacity) {
    uint32_t length = 0;
    // A plain file's length comes from the file system and its bytes go
    // straight into the block: no seeks, and no stream buffer to make and
    // copy through for a file read once from end to end.
    uint64_t size = 0;
    const bool plain = host::PlainFileSize(f, &size);
    if (plain && size <= 0xFFFFFFFFu) {
        length = static_cast<uint32_t>(size);
        std::setvbuf(f, nullptr, _IONBF, 0);
    } else if (plain || !FileLength(f, &length)) {
        std::fclose(f);
        return 0;
    }
    void* dest = GetBlock(block, name, allocate, capacity, length);
    if (!dest) {
        std::fclose(f);
        return 0;
    }
    const bool ok = ReadExactly(f, dest, length);
    std::fclose(f);
    if (!ok) {
        if (allocate) FreeNamed(dest, name);
        return 0;
    }
    *block = dest;
    LastLoadedSize = length;
    return 1;
}

// 1 loaded, 0 not in any tree, -1 found but no block for it.
int LoadArchived(void** block, const char* workPath, const char* name, int allocate, uint32_t capacity) {
    if (!LocatorArchiveFind) return 0;
    ArchiveEntry entry{};
    if (!LocatorArchiveFind(&entry, workPath)) return 0;
    void* dest = GetBlock(block, name, allocate, capacity, entry.size);
    if (!dest) return -1;
    ArchiveReadHook read = LocatorArchiveRead ? LocatorArchiveRead : BuiltinArchiveRead;
    if (!read(dest, &entry)) FatalError(50, workPath, nullptr);
    *block = dest;
    LastLoadedSize = entry.size;
    return 1;
}

}  // namespace

int32_t DosOpen(const char* name, bool write, FILE** handle) {
    *handle = nullptr;
    host::ResolvedPath p = host::ResolveDosPath(name, false);
    switch (p.error) {
        case host::PathError::None: break;
        case host::PathError::NotFound:
        case host::PathError::Empty: return kDosFileNotFound;
        case host::PathError::DirNotFound: return kDosPathNotFound;
        case host::PathError::NoDrive: return kDosBadDrive;
        case host::PathError::Ambiguous: return kDosAccessDenied;
    }
    bool directory = false;
    FILE* f = host::OpenResolvedFile(p, write ? "r+b" : "rb", &directory);
    if (directory) return kDosAccessDenied;
    if (!f) return DosErrorFromErrno(errno);
    *handle = f;
    return 0;
}

int LoadWholeFile(void** block, const char* name, int allocate, uint32_t capacity) {
    LastLoadShortOfMemory = 0;
    if (!block || !name) return 0;
    char workPath[kLocatorPathMax];
    const size_t n = std::strlen(name);
    if (n >= sizeof workPath) return 0;
    std::memcpy(workPath, name, n + 1);

    bool tryLocal = true;
    for (int round = 0;; ++round) {
        if (tryLocal) {
            FILE* f = nullptr;
            if (DosOpen(workPath, false, &f) == 0) return LoadLocal(f, block, name, allocate, capacity);
        }
        const int archived = LoadArchived(block, workPath, name, allocate, capacity);
        if (archived != 0) return archived > 0 ? 1 : 0;
        if (!LocatorCatalogResolve || round == kCatalogRounds) return 0;
        const int r = LocatorCatalogResolve(workPath, sizeof workPath, name);
        workPath[sizeof workPath - 1] = 0;
        if (r == 1) {
            tryLocal = true;
        } else if (r == 2) {
            tryLocal = false;
        } else {
            return 0;
        }
    }
}

int LoadWholeFileAlloc(void** block, const char* name) { return LoadWholeFile(block, name, 1, 0); }

int LoadWholeFileInto(void* block, uint32_t capacity, const char* name) {
    return LoadWholeFile(&block, name, 0, capacity);
}

namespace {

// 1 written; 0 when the disk is short or the file cannot be written; -1 when
// it cannot be created at all (a read-only file, a directory, a folder that
// takes no new file).
int SaveWhole(const char* name, const void* buffer, uint32_t n) {
    if (host::DiskFreeBytes(name) < uint64_t{n} + 1024) {
        errno = ENOSPC;
        return 0;
    }
    // The file is replaced whole or not at all: a write that fails part-way
    // (the disk filled up after the check, an I/O error, the run killed)
    // leaves the old file as it was. A read-only file cannot be created over,
    // as on DOS.
    host::Replacement out;
    if (host::IsReadOnly(name)) {
        errno = EACCES;
        return -1;
    }
    if (host::IsDirectory(name)) {
        errno = EISDIR;
        return -1;
    }
    errno = 0;
    if (!host::BeginReplace(name, &out)) return -1;
    const bool written = n == 0 || std::fwrite(buffer, 1, n, out.file) == n;
    return host::FinishReplace(&out, written) ? 1 : 0;
}

}  // namespace

int SaveWholeFile(const char* name, const void* buffer, uint32_t n) {
    const int r = SaveWhole(name, buffer, n);
    if (r < 0) {
        // The reason on the screen too: the log may have no room for it.
        char shown[160];
        std::snprintf(shown, sizeof shown, "%s (%s)", name, errno ? std::strerror(errno) : "it cannot be created");
        FatalError(52, shown, nullptr);
    }
    return r;
}

int SaveWholeFileQuietly(const char* name, const void* buffer, uint32_t n) {
    return SaveWhole(name, buffer, n) > 0 ? 1 : 0;
}

int FileExists(const char* path) {
    if (!path) return 0;
    return (host::FileExists(path) || host::IsDirectory(path)) ? 1 : 0;
}

// ---------------------------------------------------------------- streams
namespace {

// One operation set per kind of stored data; only plain data (set 0) exists.
struct StreamHandlers {
    int32_t (*read)(CatStream* s);   // 0 or a DOS error; sets transferred
    int32_t (*seek)(CatStream* s);   // to base + seekOffset; 0 or a DOS error
    int32_t (*end)(CatStream* s);    // sets the end of the data
};

int32_t PlainRead(CatStream* s) {
    s->transferred = s->count ? static_cast<uint32_t>(std::fread(s->buffer, 1, s->count, s->handle)) : 0;
    return s->transferred == s->count ? 0 : kDosReadFault;
}

int32_t PlainSeek(CatStream* s) {
    const long to = static_cast<long>(s->base) + s->seekOffset;
    return std::fseek(s->handle, to, SEEK_SET) == 0 ? 0 : kDosSeekError;
}

int32_t PlainEnd(CatStream* s) {
    s->end = static_cast<int32_t>(s->size);
    return 0;
}

const StreamHandlers kHandlerSets[] = {{PlainRead, PlainSeek, PlainEnd}};

void StoreName(CatStream* s, const char* name) {
    size_t i = 0;
    for (; name[i] && i < kStreamNameMax; ++i) {
        s->name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    s->name[i] = 0;
}

}  // namespace

int32_t StreamOpen(CatStream* s, const char* name, uint32_t mode) {
    std::memset(s, 0, sizeof *s);
    StoreName(s, name ? name : "");
    s->mode = mode;

    FILE* f = nullptr;
    const int32_t rc = name ? DosOpen(name, (mode & 3) != 0, &f) : kDosFileNotFound;
    if (rc == 0) {
        uint32_t length = 0;
        if (!FileLength(f, &length)) {
            std::fclose(f);
            s->status = kDosSeekError;
            return s->status;
        }
        s->handle = f;
        s->size = s->fileLength = length;
    } else if (rc != kDosFileNotFound && rc != kDosPathNotFound) {
        // Archive members are named with folders that need not exist on disk.
        s->status = rc;
        return rc;
    } else {
        ArchiveEntry e{};
        if (!LocatorArchiveFind || !LocatorArchiveFind(&e, name)) {
            s->status = kStreamNotFound;
            return s->status;
        }
        // Members stored in any other way, or whose bytes lie outside their
        // tree file, cannot be read here.
        if (!e.handle || e.flags >= sizeof kHandlerSets / sizeof kHandlerSets[0] ||
            uint64_t{e.offset} + e.size > e.fileLength || e.size > 0x7FFFFFFFu) {
            s->status = kDosInvalidData;
            return s->status;
        }
        s->inArchive = 1;
        s->handle = e.handle;
        s->base = s->filePosition = e.offset;
        s->size = e.size;
        s->fileLength = e.fileLength;
        s->handlerSet = e.flags;
    }
    if (s->size > 0x7FFFFFFFu) {
        if (!s->inArchive) std::fclose(s->handle);
        s->handle = nullptr;
        s->status = kDosInvalidData;
        return s->status;
    }
    s->status = kHandlerSets[s->handlerSet].end(s);
    s->position = 0;
    s->open = 1;
    return s->status;
}

int32_t StreamSeek(CatStream* s, int32_t offset, int32_t origin) {
    s->status = 0;
    if (!s->open) {
        s->status = kStreamNotOpen;
        return 0;
    }
    int64_t target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = int64_t{s->position} + offset; break;
        case 2: target = int64_t{s->end} + offset; break;
        default: target = -1; break;
    }
    if (target < 0 || target > s->end) {
        s->status = kStreamBadSeek;
        return -1;
    }
    s->seekOffset = static_cast<int32_t>(target);
    s->seekOrigin = origin;
    const int32_t rc = kHandlerSets[s->handlerSet].seek(s);
    if (rc != 0) {
        s->status = rc;
        return -1;
    }
    s->filePosition = s->base + static_cast<uint32_t>(target);
    s->position = static_cast<int32_t>(target);
    return s->position;
}

int32_t StreamRead(CatStream* s, uint32_t n, void* buffer) {
    s->status = 0;
    s->transferred = 0;
    if (!s->open || s->mode == kStreamWriteOnly) {
        s->status = kStreamNotOpen;
        return s->status;
    }
    const uint32_t left = static_cast<uint32_t>(s->end - s->position);
    if (n > left) n = left;
    // The handle may be shared with other readers: put it where this stream is.
    if (StreamSeek(s, 0, 1) < 0) return s->status;
    s->buffer = buffer;
    s->count = n;
    const int32_t rc = kHandlerSets[s->handlerSet].read(s);
    if (rc != 0) {
        s->status = rc;
        return rc;
    }
    s->position += static_cast<int32_t>(s->transferred);
    s->filePosition += s->transferred;
    return 0;
}

int32_t StreamClose(CatStream* s) {
    s->status = 0;
    if (!s->open) {
        // Closing twice would close a handle that may by now be someone else's.
        s->status = kDosBadHandle;
        return s->status;
    }
    s->open = 0;
    if (!s->inArchive && s->handle) {
        if (std::fclose(s->handle) != 0) s->status = kDosBadHandle;
    }
    s->handle = nullptr;
    return s->status;
}
