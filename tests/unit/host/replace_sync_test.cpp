// A whole-file save must survive a power cut: the data goes to a temporary
// file, that file reaches the disk (fsync), it is renamed over the target, and
// the folder's entry reaches the disk too. The test binary itself stands in
// for fsync and rename (its definitions win over the C library's for every
// caller in the program) and records each call with what it was made on.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/tempdir.h"

namespace {

bool g_recording = false;
std::vector<std::string> g_calls;

std::string Leaf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a descriptor names: "file LEAF SIZE" or "folder LEAF".
std::string Describe(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
    struct stat st {};
    if (fstat(fd, &st) != 0) return "unknown";
    if (S_ISDIR(st.st_mode)) return "folder " + Leaf(path);
    return "file " + Leaf(path) + " " + std::to_string(st.st_size);
}

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    if (g_recording) g_calls.push_back("fsync " + Describe(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    if (g_recording) g_calls.push_back("rename " + Leaf(from) + " " + Leaf(to));
    return real(from, to);
}

namespace {

std::vector<std::string> Record(const std::function<void()>& fn) {
    g_calls.clear();
    g_recording = true;
    fn();
    g_recording = false;
    return g_calls;
}

std::string TempLeaf() {
    char leaf[16];
    std::snprintf(leaf, sizeof leaf, "KN%06X.TMP", static_cast<unsigned>(getpid()) & 0xFFFFFFu);
    return leaf;
}

TEST(WholeFileSave, TheDataReachesTheDiskBeforeTheRenameAndTheRenameAfterIt) {
    TempDir dir;
    dir.write("CNTRL.DAT", "old");
    const std::string data(1000, 'x');
    bool ok = false;
    const std::vector<std::string> calls = Record([&] { ok = host::ReplaceWholeFile("CNTRL.DAT", data.data(), data.size()); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(dir.read("CNTRL.DAT"), data);
    // All 1000 bytes are in the temporary file when it is synced.
    const std::vector<std::string> want = {
        "fsync file " + TempLeaf() + " 1000",
        "rename " + TempLeaf() + " CNTRL.DAT",
        "fsync folder " + Leaf(dir.path()),
    };
    EXPECT_EQ(calls, want);
}

// A save into a sub-folder syncs that folder, where the entry changed.
TEST(WholeFileSave, TheFolderSyncedIsTheOneHoldingTheFile) {
    TempDir dir;
    dir.write("sub/keep", "");
    bool ok = false;
    const std::vector<std::string> calls = Record([&] { ok = host::ReplaceWholeFile("sub\\a.ini", "ab", 2); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "fsync file " + TempLeaf() + " 2");
    EXPECT_EQ(calls[1], "rename " + TempLeaf() + " a.ini");
    EXPECT_EQ(calls[2], "fsync folder sub");
}

// A folder the save may not write to is reported as such (EACCES), not as
// whatever a later clean-up step met.
TEST(WholeFileSaveDeathTest, AFolderThatCannotBeWrittenGivesEacces) {
    TempDir dir;
    dir.write("CNTRL.DAT", "old");
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_EXIT(
        {
            // The superuser may write anywhere: the child gives that up.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
            errno = 0;
            if (host::ReplaceWholeFile("CNTRL.DAT", "new", 3)) std::_Exit(3);
            std::_Exit(errno == EACCES ? 0 : 100 + errno % 100);
        },
        testing::ExitedWithCode(0), "");
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(dir.read("CNTRL.DAT"), "old");
}

}  // namespace
