// DOS names on a Linux file system.
#include "host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace host {

namespace {

std::map<char, std::string> g_drives;

char UpperDrive(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

bool Exists(const std::string& native) {
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

// Calls f with each component of a DOS or Linux path, in order; separators
// of either kind, repeated or at either end, make no empty component.
template <class F>
void ForEachComponent(std::string_view rest, F f) {
    for (size_t at = 0; at < rest.size();) {
        if (rest[at] == '\\' || rest[at] == '/') {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < rest.size() && rest[end] != '\\' && rest[end] != '/') ++end;
        f(rest.substr(at, end - at));
        at = end;
    }
}

std::vector<std::string> SplitComponents(std::string_view rest) {
    std::vector<std::string> parts;
    ForEachComponent(rest, [&](std::string_view comp) { parts.emplace_back(comp); });
    return parts;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// File times tick coarsely (a few milliseconds): a file or directory changed
// just before it was read could change again with the same times, so only
// one left alone for a while is kept.
constexpr int64_t kSettledNanos = 100000000;   // 0.1 s
bool Settled(const struct stat& st) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto nanos = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return nanos(now) - std::max(nanos(st.st_mtim), nanos(st.st_ctim)) > kSettledNanos;
}

FileCacheCounts g_cache_counts;

struct KeptListing {
    dev_t device;
    ino_t inode;
    timespec modified, changed;
    std::vector<std::string> names;
};

std::unordered_map<std::string, KeptListing>& KeptListings() {
    static std::unordered_map<std::string, KeptListing> kept;
    return kept;
}

// The names in a directory, in the order the file system gives them, without
// "." and "..". Listing costs far more than a stat, and the program looks up
// many names whose case differs from the disk's (a mission set-up about a
// hundred): a directory is listed again only when its times have changed.
const std::vector<std::string>& DirectoryNames(const std::string& dir) {
    static std::vector<std::string> fresh;
    fresh.clear();
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return fresh;
    auto& kept = KeptListings();
    auto it = kept.find(dir);
    if (it != kept.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        SameTime(it->second.modified, st.st_mtim) && SameTime(it->second.changed, st.st_ctim))
        return it->second.names;
    if (DIR* d = opendir(dir.c_str())) {
        ++g_cache_counts.directoriesListed;
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            fresh.emplace_back(e->d_name);
        }
        closedir(d);
    } else {
        kept.erase(dir);
        return fresh;
    }
    // The times were taken before the listing: a change while listing moves
    // them, and the next look lists again.
    if (!Settled(st)) {
        kept.erase(dir);
        return fresh;
    }
    KeptListing& k = kept[dir];
    k = KeptListing{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, fresh};
    return k.names;
}

}  // namespace

void MapDrive(char letter, const std::string& directory) { g_drives[UpperDrive(letter)] = directory; }
void UnmapDrive(char letter) { g_drives.erase(UpperDrive(letter)); }
bool DriveMapped(char letter) { return g_drives.count(UpperDrive(letter)) != 0; }

std::string DriveDirectory(char letter) {
    auto it = g_drives.find(UpperDrive(letter));
    if (it != g_drives.end()) return it->second;
    return UpperDrive(letter) == 'C' ? std::string("/") : std::string();
}

ResolvedPath ResolveDosPath(std::string_view dos, bool forCreate) {
    ResolvedPath out;
    if (dos.empty()) {
        out.error = PathError::Empty;
        out.detail = "empty file name";
        return out;
    }
    std::string base;
    bool haveDrive = dos.size() >= 2 && dos[1] == ':' && std::isalpha(static_cast<unsigned char>(dos[0]));
    std::string_view rest = dos;
    if (haveDrive) {
        char letter = UpperDrive(dos[0]);
        rest = dos.substr(2);
        std::string root = DriveDirectory(letter);
        if (root.empty()) {
            out.error = PathError::NoDrive;
            out.detail = std::string("no drive ") + letter + ":";
            return out;
        }
        bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
        // A drive-relative name on the current drive is relative to the
        // working directory; on any other drive it starts at its root.
        base = (!absolute && letter == 'C' && !DriveMapped('C')) ? std::string(".") : root;
    } else if (rest[0] == '\\' || rest[0] == '/') {
        base = DriveDirectory('C');
    } else {
        base = ".";
    }

    // Most names are spelt as on the disk: when the whole path is there as
    // written, one look stands for a look at each of its components (and the
    // components are split out only when it is not).
    std::string whole = base;
    whole.reserve(base.size() + rest.size() + 1);
    bool anyComponent = false;
    ForEachComponent(rest, [&](std::string_view comp) {
        anyComponent = true;
        if (comp == ".") return;
        if (!whole.empty() && whole.back() != '/') whole += '/';
        whole += comp;
    });
    const bool spelt = anyComponent && Exists(whole);
    const std::vector<std::string> parts = spelt ? std::vector<std::string>() : SplitComponents(rest);
    std::string native = spelt ? std::move(whole) : base;
    bool asWritten = true;
    for (size_t i = 0; !spelt && i < parts.size(); ++i) {
        const std::string& comp = parts[i];
        bool last = i + 1 == parts.size();
        if (comp == ".") continue;
        if (comp == "..") {
            native = Join(native, comp);
            continue;
        }
        std::string exact = Join(native, comp);
        // With every component before it spelt as on the disk, the last one's
        // exact name is the whole path, looked at already.
        if (!(last && asWritten) && Exists(exact)) {
            native = exact;
            continue;
        }
        std::vector<std::string> matches;
        for (const std::string& name : DirectoryNames(native))
            if (SameIgnoringCase(name, comp)) matches.push_back(name);
        if (matches.size() > 1) {
            out.error = PathError::Ambiguous;
            out.detail = "names differ only in case: " + Join(native, matches[0]) + " and " + Join(native, matches[1]);
            out.native = exact;
            return out;
        }
        if (matches.size() == 1) {
            native = Join(native, matches[0]);
            asWritten = false;
            continue;
        }
        if (last && forCreate) {
            native = exact;
            continue;
        }
        out.error = last ? PathError::NotFound : PathError::DirNotFound;
        out.detail = "not found: " + exact;
        out.native = exact;
        return out;
    }
    while (native.size() > 2 && native.compare(0, 2, "./") == 0) native.erase(0, 2);
    out.native = std::move(native);
    return out;
}

FILE* OpenFile(const char* dosPath, const char* mode) {
    if (!dosPath || !mode) return nullptr;
    bool creates = std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr;
    ResolvedPath p = ResolveDosPath(dosPath, creates);
    if (!p.ok()) {
        errno = ENOENT;
        return nullptr;
    }
    // A folder opens for reading and then fails its first read: as on DOS,
    // it is no file to open (EISDIR), and the caller's stop says so.
    bool directory = false;
    return OpenResolvedFile(p, mode, &directory);
}

FILE* OpenResolvedFile(const ResolvedPath& path, const char* mode, bool* isDirectory) {
    *isDirectory = false;
    if (!path.ok() || !mode) return nullptr;
    // Opened first and asked after (one look-up of the name instead of two):
    // a directory opens for reading and fails with EISDIR for writing. The
    // open does not wait: a pipe nobody writes would hold it for ever.
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool update = std::strchr(mode, '+') != nullptr;
    if (mode[0] == 'r') flags |= update ? O_RDWR : O_RDONLY;
    else if (mode[0] == 'w') flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (mode[0] == 'a') flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    else {
        errno = EINVAL;
        return nullptr;
    }
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    errno = 0;
    const int fd = open(path.native.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == EISDIR) *isDirectory = true;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        *isDirectory = true;
        errno = EISDIR;
        return nullptr;
    }
    // A pipe or a device is no file of the program's: a read of one would
    // wait for a writer or never end (/dev/zero). The stops tell it by name.
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = kNotPlainFile;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char plain[8];
    size_t n = 0;
    for (const char* m = mode; *m && n + 1 < sizeof plain; ++m)
        if (*m != 'x' && *m != 'e') plain[n++] = *m;
    plain[n] = '\0';
    FILE* f = fdopen(fd, plain);
    if (!f) {
        const int why = errno;
        close(fd);
        errno = why;
    }
    return f;
}

bool PlainFileSize(FILE* f, uint64_t* size) {
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

namespace {

struct KeptFile {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified, changed;
    std::string bytes;
    uint64_t version;
};
// Numbers every read from the disk, so a reader that works on the bytes can
// tell a fresh read from the kept copy.
uint64_t g_readNumber = 0;

std::unordered_map<std::string, KeptFile>& KeptFiles() {
    static std::unordered_map<std::string, KeptFile> kept;
    return kept;
}

bool SameFile(const KeptFile& k, const struct stat& st) {
    return k.device == st.st_dev && k.inode == st.st_ino && k.size == st.st_size && SameTime(k.modified, st.st_mtim) &&
           SameTime(k.changed, st.st_ctim);
}

}  // namespace

const std::string* ReadFileCached(const char* dosPath, uint64_t* version) {
    if (!dosPath) return nullptr;
    ResolvedPath p = ResolveDosPath(dosPath, false);
    if (!p.ok()) return nullptr;
    struct stat st;
    if (stat(p.native.c_str(), &st) != 0) return nullptr;
    auto& kept = KeptFiles();
    auto it = kept.find(p.native);
    if (it != kept.end() && SameFile(it->second, st)) {
        if (version) *version = it->second.version;
        return &it->second.bytes;
    }
    // Only a plain file of a settings file's size: a pipe would hold the
    // read and an endless device or a huge file would fill the memory.
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kLargestKeptFile) return nullptr;
    bool folder = false;
    FILE* f = OpenResolvedFile(p, "rb", &folder);
    if (!f) return nullptr;
    ++g_cache_counts.filesRead;
    // The times are taken from the open file, so what is kept is what was read.
    if (fstat(fileno(f), &st) != 0) {
        std::fclose(f);
        return nullptr;
    }
    // A file not kept is given from here until the next call.
    static std::string unkept;
    std::string bytes;
    char chunk[4096];
    size_t n;
    while (bytes.size() <= kLargestKeptFile && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    const bool ok = std::ferror(f) == 0 && bytes.size() <= kLargestKeptFile;
    std::fclose(f);
    if (!ok) return nullptr;
    if (version) *version = ++g_readNumber;
    // Kept whatever its size: a large file read again for every setting
    // would keep the start-up busy for minutes.
    if (Settled(st) && S_ISREG(st.st_mode) && bytes.size() == static_cast<size_t>(st.st_size)) {
        KeptFile& k = kept[p.native];
        k = KeptFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, std::move(bytes), g_readNumber};
        return &k.bytes;
    }
    kept.erase(p.native);
    unkept = std::move(bytes);
    return &unkept;
}

void ForgetCachedFiles() {
    KeptFiles().clear();
    KeptListings().clear();
}

FileCacheCounts FileCacheCountsSoFar() { return g_cache_counts; }

bool FileExists(const char* dosPath) {
    if (!dosPath) return false;
    ResolvedPath p = ResolveDosPath(dosPath, false);
    if (!p.ok()) return false;
    struct stat st;
    return stat(p.native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const char* dosPath) {
    if (!dosPath) return false;
    ResolvedPath p = ResolveDosPath(dosPath, false);
    if (!p.ok()) return false;
    struct stat st;
    return stat(p.native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const char* dosPath) {
    if (!dosPath) return false;
    ResolvedPath p = ResolveDosPath(dosPath, false);
    if (!p.ok()) return false;
    struct stat st;
    return lstat(p.native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

FileLook LookAtFile(const char* dosPath) {
    FileLook look;
    const ResolvedPath p = ResolveDosPath(dosPath ? dosPath : "", false);
    if (p.error == PathError::Ambiguous) look.kind = FileLook::Ambiguous;
    if (!p.ok()) return look;
    struct stat st;
    if (stat(p.native.c_str(), &st) != 0) {
        look.error = errno;
        // A folder on the way that is a file is as good as none.
        if (errno == ELOOP) look.kind = FileLook::Loop;
        else if (errno != ENOENT && errno != ENOTDIR) look.kind = FileLook::Unreadable;
        return look;
    }
    if (S_ISDIR(st.st_mode)) {
        look.kind = FileLook::Folder;
        return look;
    }
    if (!S_ISREG(st.st_mode)) {
        look.kind = FileLook::Other;
        return look;
    }
    const int fd = open(p.native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        look.kind = FileLook::Unreadable;
        look.error = errno;
        return look;
    }
    close(fd);
    look.kind = FileLook::Plain;
    look.size = static_cast<uint64_t>(st.st_size);
    return look;
}

int RemoveFile(const char* dosPath) {
    ResolvedPath p = ResolveDosPath(dosPath ? dosPath : "", false);
    if (!p.ok()) return -1;
    return std::remove(p.native.c_str());
}

int RenameFile(const char* from, const char* to) {
    ResolvedPath a = ResolveDosPath(from ? from : "", false);
    ResolvedPath b = ResolveDosPath(to ? to : "", true);
    if (!a.ok() || !b.ok()) return -1;
    return std::rename(a.native.c_str(), b.native.c_str());
}

namespace {

// Everything up to and including the last separator or the drive colon.
std::string DosDirectoryPart(const std::string& p) {
    size_t cut = p.find_last_of("\\/");
    if (cut != std::string::npos) return p.substr(0, cut + 1);
    if (p.size() >= 2 && p[1] == ':') return p.substr(0, 2);
    return std::string();
}

// The directory's entry (the rename) reaches the disk too; a file system
// that cannot sync a directory has nothing more to do.
void SyncDirectoryOf(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

// Only a regular file (or none yet) is replaced: a rename would put a plain
// file in place of a device, a directory or whatever else stands there.
static bool Replaceable(const std::string& native) {
    struct stat st;
    if (lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// A replacement's temporary file is named after the process that writes it,
// KN<pid in 6 hex digits>.TMP (Linux pids stay below 2^22), and that process
// holds a lock on it while it writes: a file of that form whose process is
// gone and whose lock nobody holds is a leftover of a run that was killed
// between writing and renaming, and can be removed. A replacement begun while
// another of the same process is still open in that folder (the result's
// room is held for the whole flight) takes the next of .TM1 .. .TM9.
constexpr int kTempSlots = 10;

static std::string TempLeaf(unsigned pid, int slot) {
    char leaf[16];
    const char last = slot <= 0 || slot >= kTempSlots ? 'P' : static_cast<char>('0' + slot);
    std::snprintf(leaf, sizeof leaf, "KN%06X.TM%c", pid & 0xFFFFFFu, last);
    return leaf;
}

// The pid of a name of the temporary files' form, or -1.
static long TempFilePid(const char* name) {
    if (std::strlen(name) != 12 || std::toupper(static_cast<unsigned char>(name[0])) != 'K' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'N')
        return -1;
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(name[11])));
    if (!SameIgnoringCase(std::string(name + 8, 3), ".TM") || (last != 'P' && (last < '1' || last > '9')))
        return -1;
    long pid = 0;
    for (int i = 2; i < 8; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
        pid = pid * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return pid;
}

// Removes a temporary file unless somebody holds its lock (its writer, in
// this process or another).
static bool RemoveUnlocked(const std::string& native) {
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    bool removed = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = unlink(native.c_str()) == 0;
    close(fd);
    return removed;
}

bool BeginReplace(const char* dosPath, Replacement* r) {
    *r = Replacement{};
    if (!dosPath || !*dosPath) return false;
    const ResolvedPath target = ResolveDosPath(dosPath, true);
    if (!target.ok() || !Replaceable(target.native)) return false;
    int why = EEXIST;
    for (int slot = 0; slot < kTempSlots; ++slot) {
        const std::string temp = DosDirectoryPart(dosPath) + TempLeaf(static_cast<unsigned>(getpid()), slot);
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Exclusive: the temporary file can never be somebody else's file.
            if (FILE* f = OpenFile(temp.c_str(), "wbx")) {
                // Held until the file is closed: a running writer's file is
                // never taken for a leftover.
                if (flock(fileno(f), LOCK_EX | LOCK_NB) != 0) {
                    std::fclose(f);
                    RemoveFile(temp.c_str());
                    return false;
                }
                r->file = f;
                r->tempPath = temp;
                r->targetPath = dosPath;
                return true;
            }
            // The name is this process's: a file there is the leftover of a
            // process that had this pid before, unless it is locked (a
            // replacement of this process still under way: the next name).
            // Otherwise the caller learns why the file could not be made
            // (EACCES, ENOSPC), not why the leftover could not be opened.
            why = errno;
            if (why != EEXIST) return false;
            const ResolvedPath there = ResolveDosPath(temp, false);
            if (!there.ok() || !RemoveUnlocked(there.native)) break;
        }
    }
    errno = why;
    return false;
}

int RemoveStaleTempFiles(const char* dosDirectory) {
    const ResolvedPath dir = ResolveDosPath(dosDirectory && *dosDirectory ? dosDirectory : ".", false);
    if (!dir.ok()) return 0;
    DIR* d = opendir(dir.native.c_str());
    if (!d) return 0;
    std::vector<std::string> stale;
    const long self = static_cast<long>(getpid());
    while (const dirent* e = readdir(d)) {
        const long pid = TempFilePid(e->d_name);
        if (pid < 0) continue;
        // A process that still runs (or that this one may not signal) may be
        // writing it; pid 0 is no process's.
        if (pid != self && pid != 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        stale.push_back(Join(dir.native, e->d_name));
    }
    closedir(d);
    int removed = 0;
    for (const std::string& path : stale)
        if (RemoveUnlocked(path)) ++removed;
    return removed;
}

bool HoldRunLock() {
    static int held = -1;
    if (held >= 0) return true;
    struct stat here;
    if (stat(".", &here) != 0) return true;
    // A descriptor of this folder that came with the process (kn's): the
    // lock is held through it when taking it there succeeds.
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (const dirent* e = readdir(fds)) {
            char* end = nullptr;
            const long fd = std::strtol(e->d_name, &end, 10);
            if (end == e->d_name || *end != '\0' || fd == own || fd < 0 || fd > INT_MAX) continue;
            struct stat st;
            if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != here.st_dev ||
                st.st_ino != here.st_ino)
                continue;
            if (flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) == 0) {
                held = static_cast<int>(fd);
                break;
            }
        }
        closedir(fds);
        if (held >= 0) return true;
    }
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = fd;
        return true;
    }
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return !busy;
}

void AbandonReplace(Replacement* r) {
    if (r->file) std::fclose(r->file);
    if (!r->tempPath.empty()) RemoveFile(r->tempPath.c_str());
    *r = Replacement{};
}

bool FinishReplace(Replacement* r, bool wroteAll, bool makeWritable) {
    if (!r->file) return false;
    // The caller learns the first step's reason (a full disk), not what the
    // steps after it met.
    int why = 0;
    const auto step = [&why](bool done) {
        if (!done && why == 0) why = errno ? errno : EIO;
        return done;
    };
    bool ok = step(wroteAll) && step(std::fflush(r->file) == 0) && step(std::ferror(r->file) == 0);
    const int fd = fileno(r->file);
    const ResolvedPath target = ResolveDosPath(r->targetPath, true);
    ok = ok && step(target.ok() && Replaceable(target.native));
    struct stat st;
    if (ok && stat(target.native.c_str(), &st) == 0) {
        mode_t mode = st.st_mode & 07777;
        if (makeWritable) mode |= S_IWUSR;
        ok = step(fchmod(fd, mode) == 0);
    }
    ok = ok && step(fsync(fd) == 0);
    const bool closed = std::fclose(r->file) == 0;
    if (ok) ok = step(closed);
    r->file = nullptr;
    const ResolvedPath temp = ResolveDosPath(r->tempPath, false);
    ok = ok && step(temp.ok() && std::rename(temp.native.c_str(), target.native.c_str()) == 0);
    if (!ok) {
        AbandonReplace(r);
        errno = why;
        return false;
    }
    SyncDirectoryOf(target.native);
    *r = Replacement{};
    return true;
}

bool ReplaceWholeFile(const char* dosPath, const void* data, size_t n) {
    Replacement r;
    if (!BeginReplace(dosPath, &r)) return false;
    const bool wrote = n == 0 || std::fwrite(data, 1, n, r.file) == n;
    return FinishReplace(&r, wrote);
}

bool CommitFile(FILE* f) {
    if (!f || std::fflush(f) != 0) return false;
    return fsync(fileno(f)) == 0;
}

bool ReserveFileRoom(FILE* f, uint64_t bytes) {
    if (!f || bytes == 0 || bytes > static_cast<uint64_t>(INT64_MAX)) return false;
    int result;
    do {
        result = fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool RewriteOpenFile(FILE* f, const char* text, size_t n) {
    if (!f || (n > 0 && !text)) return false;
    std::fflush(f);
    std::rewind(f);
    const bool wrote = (n == 0 || std::fwrite(text, 1, n, f) == n) && std::fflush(f) == 0;
    // What is left of a longer earlier text goes; the room stays set aside.
    const long end = std::ftell(f);
    const bool cut = end >= 0 && ftruncate(fileno(f), static_cast<off_t>(end)) == 0;
    return wrote && cut;
}

bool SetReadOnly(const char* dosPath, bool readOnly) {
    ResolvedPath p = ResolveDosPath(dosPath ? dosPath : "", false);
    if (!p.ok()) return false;
    struct stat st;
    if (stat(p.native.c_str(), &st) != 0) return false;
    mode_t m = st.st_mode & 07777;
    m = readOnly ? (m & ~static_cast<mode_t>(0222)) : (m | S_IWUSR);
    return chmod(p.native.c_str(), m) == 0;
}

bool IsReadOnly(const char* dosPath) {
    ResolvedPath p = ResolveDosPath(dosPath ? dosPath : "", false);
    if (!p.ok()) return false;
    struct stat st;
    if (stat(p.native.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0;
}

uint64_t DiskFreeBytes(const char* dosPath) {
    ResolvedPath p = ResolveDosPath(dosPath && *dosPath ? dosPath : ".", true);
    std::string where = p.native.empty() ? std::string(".") : p.native;
    struct statvfs sv;
    // Walk up to the nearest existing directory of the path.
    while (statvfs(where.c_str(), &sv) != 0) {
        size_t slash = where.find_last_of('/');
        if (slash == std::string::npos) { where = "."; if (statvfs(".", &sv) != 0) return 0; break; }
        where = slash == 0 ? std::string("/") : where.substr(0, slash);
    }
    return static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize);
}

int FileHandleLimit() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
    if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > 0x7FFFFFFF) return 0x7FFFFFFF;
    return static_cast<int>(rl.rlim_cur);
}

}  // namespace host
