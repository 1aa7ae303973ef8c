#include "tools/mkworld/world.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace mkworld {

namespace fs = std::filesystem;

namespace {

const std::vector<DataPath> kDataPaths = {
    {DataDir::Campaign, "Campaign", "..\\data\\iff"},     {DataDir::Font, "Font", "..\\data\\fonts"},
    {DataDir::Flyart, "Flyart", "..\\data\\art"},         {DataDir::Data, "Data", "..\\data"},
    {DataDir::Appearance, "Appearance", "..\\data\\appearnc"},
    {DataDir::Palette, "Palette", "..\\data\\palette"},  {DataDir::Terrain, "Terrain", "..\\data\\terrain"},
    {DataDir::Sfx, "Sfx", "..\\data\\sfx"},               {DataDir::Speech, "Speech", "..\\data\\speech"},
    {DataDir::Tutorial, "Tutorial", "..\\data\\tutorial"},
    {DataDir::System, "System", "..\\data\\system"},      {DataDir::Recorder, "Recorder", "..\\data\\record"},
    {DataDir::Script, "Script", "..\\data\\scripts"},     {DataDir::Wart, "Wart", "..\\data\\wart"},
    {DataDir::Movies, "Movies", "..\\data\\movies"},
};

std::vector<Family>& Registry() {
    static std::vector<Family> families;
    return families;
}


// One code point from UTF-8 at i; false for a malformed sequence.
bool NextCodePoint(const std::string& s, size_t* i, char32_t* cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(*i);
    int extra;
    if (b0 < 0x80) {
        *cp = b0;
        extra = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
        *cp = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        *cp = b0 & 0x0F;
        extra = 2;
    } else {
        return false;
    }
    if (*i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(*i + k);
        if ((b & 0xC0) != 0x80) return false;
        *cp = (*cp << 6) | (b & 0x3F);
    }
    *i += 1 + extra;
    return true;
}

}  // namespace

const std::vector<DataPath>& DataPaths() { return kDataPaths; }

const char* DataDirPath(DataDir dir) {
    for (const DataPath& p : kDataPaths)
        if (p.dir == dir) return p.path;
    return nullptr;
}

std::string DataFile(DataDir dir, const std::string& name) { return std::string(DataDirPath(dir)) + "\\" + name; }

Tree::Tree(std::string root) : root_(root), shown_(std::move(root)) {}
Tree::Tree(std::string root, std::string shownRoot) : root_(std::move(root)), shown_(std::move(shownRoot)) {}

std::string Tree::Shown(const std::string& hostPath) const {
    const std::string root = fs::path(root_).lexically_normal().string();
    if (shown_ == root_ || hostPath.compare(0, root.size(), root) != 0) return hostPath;
    return (fs::path(shown_) / fs::path(hostPath).lexically_relative(root)).lexically_normal().string();
}

std::string Tree::HostPath(const std::string& dosPath) const {
    fs::path bin = fs::path(root_) / "bin";
    fs::path p = bin;
    size_t start = 0;
    while (start <= dosPath.size()) {
        size_t sep = dosPath.find('\\', start);
        if (sep == std::string::npos) sep = dosPath.size();
        const std::string part = dosPath.substr(start, sep - start);
        if (part == "..") {
            p = p.parent_path();
        } else if (!part.empty() && part != ".") {
            if (part.find('/') != std::string::npos || part.find(':') != std::string::npos) return {};
            p /= part;
        }
        start = sep + 1;
    }
    const fs::path root = fs::path(root_).lexically_normal();
    const fs::path rel = p.lexically_normal().lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return {};
    return p.lexically_normal().string();
}

bool Tree::MakeDir(const std::string& dosPath, std::string* error) const {
    const std::string host = HostPath(dosPath);
    if (host.empty()) {
        *error = dosPath + " lies outside the tree";
        return false;
    }
    std::error_code ec;
    fs::create_directories(host, ec);
    if (ec) {
        *error = "cannot make the folder " + Shown(host) + ": " + ec.message();
        return false;
    }
    return true;
}

bool Tree::Write(const std::string& dosPath, const std::string& bytes, std::string* error) const {
    const std::string host = HostPath(dosPath);
    if (host.empty()) {
        *error = dosPath + " lies outside the tree";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(host).parent_path(), ec);
    if (ec) {
        *error = "cannot make the folder of " + Shown(host) + ": " + ec.message();
        return false;
    }
    errno = 0;
    FILE* out = std::fopen(host.c_str(), "wb");
    bool ok = out != nullptr;
    int why = ok ? 0 : errno;
    if (ok && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        ok = false;
        why = errno;
    }
    if (out && std::fclose(out) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        *error = "cannot write " + Shown(host) + ": " + std::strerror(why ? why : EIO);
        return false;
    }
    return true;
}

RegisterFamily::RegisterFamily(const char* name, FamilyWriter write) { Registry().push_back(Family{name, write}); }

std::vector<Family> Families() {
    std::vector<Family> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Family& a, const Family& b) { return std::string(a.name) < std::string(b.name); });
    return sorted;
}

namespace {

bool WriteFamilies(const Tree& tree, std::string* error) {
    std::string why;
    if (!tree.MakeDir(".", &why)) {
        *error = why;
        return false;
    }
    for (const Family& family : Families()) {
        if (!family.write(tree, &why)) {
            *error = std::string(family.name) + ": " + why;
            return false;
        }
    }
    return true;
}

// Trees written aside by runs that were killed (".NAME.mkworld-PID" beside
// the tree, their process gone) are removed; an old tree stepped aside by
// such a run (".NAME.mkworld-old-PID") goes back to NAME when the new one
// never arrived.
// A process that still runs: one that ended and nobody has reaped yet (its
// parent killed, an init that reaps late) writes nothing any more.
bool Running(long id) {
    if (id <= 0 || (kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM)) return false;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(id) + "/stat").c_str(), "r");
    if (!f) return true;
    char line[512];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return !(close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
}

void RemoveStaleAside(const fs::path& parent, const std::string& name) {
    const std::string prefix = "." + name + ".mkworld-";
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& e : fs::directory_iterator(parent, ec)) {
        const std::string leaf = e.path().filename().string();
        if (leaf.compare(0, prefix.size(), prefix) != 0) continue;
        std::string pid = leaf.substr(prefix.size());
        if (pid.compare(0, 4, "old-") == 0) pid = pid.substr(4);
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
        const long id = std::stol(pid);
        if (Running(id)) continue;
        stale.push_back(e.path());
    }
    for (const fs::path& p : stale) {
        std::error_code gone;
        if (p.filename().string().compare(prefix.size(), 4, "old-") == 0 && !fs::exists(fs::symlink_status(parent / name, gone))) {
            fs::rename(p, parent / name, gone);
            if (!gone) continue;
        }
        fs::remove_all(p, gone);
    }
}

// Gives the tree written aside what the existing tree holds beyond it (the
// player's own files and folders, linked, not copied), so that the two can
// change places in one step. A file where the new tree has a folder, or the
// other way round, stops it before anything changed.
bool TakeOwnFiles(const fs::path& dest, const fs::path& aside, std::string* error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dest, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(dest);
        const fs::path mine = aside / rel;
        std::error_code st;
        const fs::file_status old = it->symlink_status(st);
        const fs::file_status fresh = fs::symlink_status(mine, st);
        if (fs::exists(fresh)) {
            if (fs::is_directory(fresh) != fs::is_directory(old)) {
                *error = it->path().string() +
                         (fs::is_directory(fresh) ? " is there and is not a folder" : " is a folder where a file belongs");
                return false;
            }
            continue;
        }
        if (fs::is_directory(old)) {
            fs::create_directory(mine, it->path(), ec);
            // The folder keeps its owner too (only root can give it away).
            struct stat st;
            if (!ec && geteuid() == 0 && lstat(it->path().c_str(), &st) == 0 &&
                lchown(mine.c_str(), st.st_uid, st.st_gid) != 0)
                ec = std::error_code(errno, std::generic_category());
        } else if (link(it->path().c_str(), mine.c_str()) != 0) {
            // Where a link is refused (a file of another user's), a copy.
            if (fs::is_symlink(old))
                fs::copy_symlink(it->path(), mine, ec);
            else
                fs::copy_file(it->path(), mine, ec);
        }
        if (ec) {
            *error = "cannot keep " + it->path().string() + " in the new tree: " + ec.message();
            return false;
        }
    }
    if (ec) {
        *error = "cannot read " + dest.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Moves the files of the whole tree written aside over an existing tree,
// each by a rename; only where the tree cannot change places with it (a
// mount point).
bool MoveOver(const fs::path& aside, const fs::path& dest, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(aside, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(aside);
        if (it->is_directory()) {
            fs::create_directories(dest / rel, ec);
            if (ec) break;
        } else {
            files.push_back(rel);
        }
    }
    if (ec) {
        *error = "cannot read back " + aside.string() + ": " + ec.message();
        return false;
    }
    for (const fs::path& rel : files) {
        fs::rename(aside / rel, dest / rel, ec);
        if (ec) {
            *error = "cannot move " + (dest / rel).string() + " into place: " + ec.message();
            return false;
        }
    }
    return true;
}

// The whole tree written aside takes the existing tree's place in one step,
// so a kill leaves the old tree or the new, never a mix of the two.
bool SwapIn(const fs::path& aside, const fs::path& dest, std::string* error) {
    if (!TakeOwnFiles(dest, aside, error)) return false;
    std::error_code ec;
    if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, dest.c_str(), RENAME_EXCHANGE) == 0) return true;
    const int why = errno;
    if (why == EXDEV || why == EBUSY) return MoveOver(aside, dest, error);
    if (why != EINVAL && why != ENOSYS) {
        *error = "cannot move the tree into place at " + dest.string() + ": " + std::strerror(why);
        return false;
    }
    // A file system that cannot exchange two names: the old tree steps aside
    // first, and a run that finds it there without a tree at DIR puts it back.
    const fs::path old = aside.parent_path() / ("." + dest.filename().string() + ".mkworld-old-" + std::to_string(getpid()));
    fs::rename(dest, old, ec);
    if (!ec) {
        fs::rename(aside, dest, ec);
        if (ec) fs::rename(old, dest, ec);
    }
    if (ec) {
        *error = "cannot move the tree into place at " + dest.string() + ": " + ec.message();
        return false;
    }
    fs::rename(old, aside, ec);
    return true;
}

}  // namespace

bool WriteWorld(const std::string& root, std::string* error) { return WriteFamilies(Tree(root), error); }

namespace {

// The folder the tree goes to, as WriteWorldWhole and CleanUpAfter see root.
fs::path Destination(const std::string& root) {
    fs::path dest = fs::path(root).lexically_normal();
    if (!dest.has_filename()) dest = dest.parent_path();
    if (dest.empty() || dest.filename() == "." || dest.filename() == "..") {
        std::error_code ec;
        dest = fs::absolute(root, ec).lexically_normal();
        if (!dest.has_filename()) dest = dest.parent_path();
    }
    std::error_code ec;
    // A DIR that is a link to a folder keeps its link; the folder it names changes.
    if (fs::is_symlink(fs::symlink_status(dest, ec)) && fs::is_directory(fs::status(dest, ec)))
        dest = fs::canonical(dest, ec);
    return dest;
}

// The new tree's top folder takes the old one's mode and owner (a private
// folder stays private), as TakeOwnFiles' folders take theirs.
void KeepModeAndOwner(const fs::path& from, const fs::path& to) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return;
    if (chmod(to.c_str(), st.st_mode & 07777) != 0) return;
    // Only the superuser may give a folder away; anybody else's is his own.
    if (geteuid() == 0 && lchown(to.c_str(), st.st_uid, st.st_gid) != 0) return;
}

}  // namespace

std::string SpeechFilePrefix(long pid) { return "/tmp/mkworld-speech-" + std::to_string(pid) + "-"; }

namespace {

// Speech files an mkworld run left in the temporary folder when it ended
// without cleaning up: only this user's, only of a process that is gone.
void RemoveStaleSpeech() {
    const fs::path folder = fs::path(SpeechFilePrefix(0)).parent_path();
    const std::string prefix = "mkworld-speech-";
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string leaf = e.path().filename().string();
        if (leaf.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t dash = leaf.find('-', prefix.size());
        const std::string pid = leaf.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (Running(std::stol(pid))) continue;
        stale.push_back(e.path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

}  // namespace

void CleanUpAfter(const std::string& root, long pid) {
    std::error_code ec;
    const fs::path dest = Destination(root);
    fs::path parent = dest.parent_path();
    if (parent.empty()) parent = ".";
    const std::string name = dest.filename().string(), id = std::to_string(pid);
    const fs::path aside = parent / ("." + name + ".mkworld-" + id), old = parent / ("." + name + ".mkworld-old-" + id);
    // An old tree stepped aside goes back where the new one never arrived.
    if (fs::exists(fs::symlink_status(old, ec)) && !fs::exists(fs::symlink_status(dest, ec))) fs::rename(old, dest, ec);
    fs::remove_all(aside, ec);
    fs::remove_all(old, ec);
    RemoveStaleAside(parent, name);
    const std::string prefix = fs::path(SpeechFilePrefix(pid)).filename().string();
    std::vector<fs::path> speech;
    for (const fs::directory_entry& e : fs::directory_iterator("/tmp", ec))
        if (e.path().filename().string().compare(0, prefix.size(), prefix) == 0) speech.push_back(e.path());
    for (const fs::path& p : speech) fs::remove(p, ec);
}

namespace {

bool WriteWorldWholeOrThrow(const std::string& root, std::string* error) {
    fs::path dest = Destination(root);
    std::error_code ec;
    const fs::file_status there = fs::status(dest, ec);
    if (ec && ec.value() == ELOOP) {
        *error = root + " is a symbolic link that leads round in a loop, to no folder";
        return false;
    }
    if (fs::exists(there) && !fs::is_directory(there)) {
        *error = root + " is there and is not a folder";
        return false;
    }
    fs::path parent = dest.parent_path();
    if (parent.empty()) parent = ".";
    fs::create_directories(parent, ec);
    if (ec) {
        *error = "cannot make the folder " + parent.string() + ": " + ec.message();
        return false;
    }
    RemoveStaleAside(parent, dest.filename().string());
    RemoveStaleSpeech();
    const fs::path aside = parent / ("." + dest.filename().string() + ".mkworld-" + std::to_string(getpid()));
    fs::remove_all(aside, ec);
    // The tree is written beside DIR: a folder that cannot be written in is
    // told as such, not as the first file of the tree.
    if (!fs::create_directory(aside, ec) || ec) {
        *error = "cannot write in the folder " + parent.string() + ": " + (ec ? ec.message() : "it cannot be made");
        return false;
    }
    bool ok = WriteFamilies(Tree(aside.string(), dest.string()), error);
    const bool exists = fs::exists(fs::symlink_status(dest, ec));
    if (ok && !exists) {
        fs::rename(aside, dest, ec);
        if (ec) {
            *error = "cannot move the tree into place at " + dest.string() + ": " + ec.message();
            ok = false;
        }
    } else if (ok) {
        KeepModeAndOwner(dest, aside);
        ok = SwapIn(aside, dest, error);
    }
    fs::remove_all(aside, ec);
    return ok;
}

}  // namespace

bool WriteWorldWhole(const std::string& root, std::string* error) {
    // Whatever the file system throws ends in a sentence, the work aside removed.
    try {
        return WriteWorldWholeOrThrow(root, error);
    } catch (const std::exception& e) {
        *error = e.what();
    }
    CleanUpAfter(root, static_cast<long>(getpid()));
    return false;
}

bool ToCp437(const std::string& utf8, std::string* out, std::string* error) {
    static const std::map<char32_t, char> high = [] {
        std::map<char32_t, char> m;
        for (int k = 0; k < 128; ++k) m[kCp437High[k]] = static_cast<char>(0x80 + k);
        return m;
    }();
    std::string result;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!NextCodePoint(utf8, &i, &cp)) {
            *error = "malformed UTF-8 in '" + utf8 + "'";
            return false;
        }
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
            continue;
        }
        auto it = high.find(cp);
        if (it == high.end()) {
            *error = "'" + utf8 + "' has a character outside code page 437";
            return false;
        }
        result.push_back(it->second);
    }
    *out = result;
    return true;
}

}  // namespace mkworld
