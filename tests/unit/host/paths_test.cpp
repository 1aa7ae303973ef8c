#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>

#include "host/host.h"
#include "tests/support/tempdir.h"

namespace {

struct PathCase {
    const char* dos;
    bool forCreate;
    host::PathError error;
    const char* native;  // relative to the temp dir, or nullptr when not checked
};

TEST(DosPaths, ResolvesComponentByComponent) {
    TempDir dir;
    dir.write("bin/ZQ.INI", "x");
    dir.write("data/Mission/camp001.iff", "x");
    dir.write("data/Mission/Camp001.IFF.bak", "x");
    dir.write("twins/a.txt", "1");
    dir.write("twins/A.TXT", "2");
    dir.write("twins/exact", "3");

    const PathCase cases[] = {
        {"bin\\zq.ini", false, host::PathError::None, "bin/ZQ.INI"},
        {"BIN/ZQ.ini", false, host::PathError::None, "bin/ZQ.INI"},
        {"bin\\.\\..\\DATA\\mission\\CAMP001.IFF", false, host::PathError::None,
         "bin/../data/Mission/camp001.iff"},
        {".\\bin\\\\zq.ini", false, host::PathError::None, "bin/ZQ.INI"},
        {"c:bin\\zq.ini", false, host::PathError::None, "bin/ZQ.INI"},
        {"bin\\missing.ini", false, host::PathError::NotFound, nullptr},
        {"nodir\\new.ini", true, host::PathError::DirNotFound, nullptr},
        {"nodir\\old.ini", false, host::PathError::DirNotFound, nullptr},
        {"bin\\New.Ini", true, host::PathError::None, "bin/New.Ini"},
        {"bin\\zq.INI", true, host::PathError::None, "bin/ZQ.INI"},
        {"twins\\a.txt", false, host::PathError::None, "twins/a.txt"},
        {"twins\\A.txt", false, host::PathError::Ambiguous, nullptr},
        {"TWINS\\EXACT", false, host::PathError::None, "twins/exact"},
        {"bin\\ZQ.INI", false, host::PathError::None, "bin/ZQ.INI"},
        {"bin\\ZQ.INI", true, host::PathError::None, "bin/ZQ.INI"},
        {".\\data\\.\\..\\bin\\ZQ.INI", false, host::PathError::None, "data/../bin/ZQ.INI"},
        {"twins\\A.TXT", false, host::PathError::None, "twins/A.TXT"},
        {"bin\\ZQ.INI\\x", false, host::PathError::NotFound, nullptr},
        {"bin\\zq.ini\\x", true, host::PathError::None, "bin/ZQ.INI/x"},
        {"..", false, host::PathError::None, ".."},
        {"Q:\\x", false, host::PathError::NoDrive, nullptr},
        {"", false, host::PathError::Empty, nullptr},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.dos);
        host::ResolvedPath r = host::ResolveDosPath(c.dos, c.forCreate);
        EXPECT_EQ(r.error, c.error) << r.detail;
        if (c.native) {
            EXPECT_EQ(r.native, c.native);
        }
        if (c.error == host::PathError::Ambiguous) {
            EXPECT_NE(r.detail.find("differ only in case"), std::string::npos);
        }
    }
}

// A directory left alone for a while is listed once for case-blind look-ups;
// any change to its entries is seen at the next look-up.
TEST(DosPaths, ACaseBlindLookUpSeesEveryChangeToAKeptDirectory) {
    TempDir dir;
    dir.write("data/Map.DAT", "m");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    auto listings = [] { return host::FileCacheCountsSoFar().directoriesListed; };
    EXPECT_EQ(host::ResolveDosPath("DATA\\map.dat", false).native, "data/Map.DAT");
    const uint64_t first = listings();
    EXPECT_EQ(host::ResolveDosPath("data\\MAP.DAT", false).native, "data/Map.DAT");
    EXPECT_EQ(host::ResolveDosPath("Data\\Map.dat", false).native, "data/Map.DAT");
    EXPECT_EQ(listings(), first) << "the settled directories are not listed again";
    ASSERT_EQ(std::rename((dir / "data/Map.DAT").c_str(), (dir / "data/other").c_str()), 0);
    EXPECT_EQ(host::ResolveDosPath("data\\map.dat", false).error, host::PathError::NotFound);
    EXPECT_GT(listings(), first) << "the changed directory is listed again";
    dir.write("data/map.Dat", "n");
    EXPECT_EQ(host::ResolveDosPath("data\\MAP.DAT", false).native, "data/map.Dat");
    dir.write("data/MAP.dat", "o");
    EXPECT_EQ(host::ResolveDosPath("data\\Map.dat", false).error, host::PathError::Ambiguous);
}

// A stop on a file tells what stands at its name: each kind of thing there,
// found through a DOS name in any letter case; a folder is no file to open.
TEST(DosPaths, WhatStandsAtANameIsToldApart) {
    TempDir dir;
    dir.write("plain.dat", "12345");
    dir.write("empty.dat", "");
    dir.mkdir("folder.dat");
    dir.write("twin.dat", "a");
    dir.write("TWIN.DAT", "b");
    ASSERT_EQ(symlink("loop.dat", (dir / "loop.dat").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.dat", (dir / "dangling.dat").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    dir.write("locked.dat", "secret");
    ASSERT_EQ(chmod((dir / "locked.dat").c_str(), 0), 0);
    using K = host::FileLook;
    const struct {
        const char* name;
        K::Kind kind;
        uint64_t size;
    } cases[] = {
        {"PLAIN.DAT", K::Plain, 5},        {"empty.dat", K::Plain, 0},        {".\\Folder.dat", K::Folder, 0},
        {"loop.dat", K::Loop, 0},          {"dangling.dat", K::Missing, 0},   {"none.dat", K::Missing, 0},
        {"none\\plain.dat", K::Missing, 0}, {"plain.dat\\x", K::Missing, 0}, {"Twin.dat", K::Ambiguous, 0},
        {"pipe.dat", K::Other, 0},         {"locked.dat", root ? K::Plain : K::Unreadable, root ? 6u : 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const host::FileLook look = host::LookAtFile(c.name);
        EXPECT_EQ(look.kind, c.kind);
        EXPECT_EQ(look.size, c.size);
        if (c.kind == K::Unreadable) {
            EXPECT_EQ(look.error, EACCES);
        }
    }
    errno = 0;
    EXPECT_EQ(host::OpenFile("folder.dat", "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    FILE* f = host::OpenFile("plain.dat", "rb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

TEST(DosPaths, DriveLettersMapToDirectories) {
    TempDir dir;
    dir.write("cd1/DATA/Sky.Raw", "s");
    host::MapDrive('e', dir / "cd1");
    host::ResolvedPath r = host::ResolveDosPath("E:\\data\\sky.raw", false);
    EXPECT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(r.native, dir / "cd1/DATA/Sky.Raw");
    host::UnmapDrive('E');
    EXPECT_EQ(host::ResolveDosPath("E:\\data\\sky.raw", false).error, host::PathError::NoDrive);
    // An absolute name on the current drive starts at the root.
    EXPECT_EQ(host::ResolveDosPath("C:\\", false).native, "/");
}

TEST(DosPaths, WritesReuseTheOnDiskName) {
    TempDir dir;
    dir.write("CNTRL.DAT", "old");
    FILE* f = host::OpenFile("cntrl.dat", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(dir.read("CNTRL.DAT"), "new");
    EXPECT_FALSE(dir.exists("cntrl.dat"));

    f = host::OpenFile("Fresh.Log", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(dir.exists("Fresh.Log"));
    EXPECT_TRUE(host::FileExists("FRESH.LOG"));
    EXPECT_FALSE(host::FileExists("."));
    EXPECT_TRUE(host::IsDirectory("."));

    EXPECT_EQ(host::RenameFile("fresh.log", "Other.log"), 0);
    EXPECT_TRUE(dir.exists("Other.log"));
    EXPECT_TRUE(host::SetReadOnly("OTHER.LOG", true));
    EXPECT_TRUE(host::IsReadOnly("other.log"));
    EXPECT_TRUE(host::SetReadOnly("OTHER.LOG", false));
    EXPECT_FALSE(host::IsReadOnly("other.log"));
    EXPECT_EQ(host::RemoveFile("OTHER.LOG"), 0);
    EXPECT_FALSE(dir.exists("Other.log"));
}

// The free bytes a file system gives a user, as df shows them.
uint64_t UserFreeBytes(const std::string& native) {
    struct statvfs sv;
    if (statvfs(native.c_str(), &sv) != 0) return UINT64_MAX;
    return uint64_t{sv.f_bavail} * sv.f_frsize;
}

// The free space is that of the file system the path lies in (of its
// nearest folder that exists), as a 64-bit figure; the handle limit is the
// process's own.
TEST(DosPaths, DiskAndHandleFigures) {
    TempDir dir;
    ASSERT_EQ(symlink("/proc", "elsewhere"), 0);   // a file system with no free bytes
    for (const char* path : {".", "no\\such\\dir\\file"}) {
        // Others write to the disk meanwhile: the figure lies between two
        // looks taken around it (tried a few times).
        bool between = false;
        uint64_t got = 0, lo = 0, hi = 0;
        for (int attempt = 0; attempt < 5 && !between; ++attempt) {
            const uint64_t a = UserFreeBytes(dir.path());
            got = host::DiskFreeBytes(path);
            const uint64_t b = UserFreeBytes(dir.path());
            lo = std::min(a, b);
            hi = std::max(a, b);
            between = got >= lo && got <= hi;
        }
        EXPECT_TRUE(between) << path << ": " << got << " outside " << lo << ".." << hi;
    }
    EXPECT_GT(host::DiskFreeBytes("."), 0u);
    EXPECT_EQ(host::DiskFreeBytes("ELSEWHERE\\no\\such\\file"), 0u);
    EXPECT_EQ(host::DiskFreeBytes("elsewhere"), 0u);

    struct rlimit kept;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kept), 0);
    for (rlim_t limit : {rlim_t{40}, rlim_t{77}}) {
        if (kept.rlim_max != RLIM_INFINITY && limit > kept.rlim_max) continue;
        struct rlimit low = kept;
        low.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        EXPECT_EQ(host::FileHandleLimit(), static_cast<int>(limit));
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &kept), 0);
}

// The temporary file name of a whole-file replace made by process `pid`.
std::string TempName(long pid) {
    char name[16];
    std::snprintf(name, sizeof name, "KN%06lX.TMP", pid);
    return name;
}

// A pid that no process has: a child that has ended and been reaped.
pid_t EndedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Start-up removes what a killed save left behind, and nothing that a
// running process may still be writing or that is not of its own naming.
TEST(TempFiles, StaleOnesAreRemovedLiveOnesKept) {
    TempDir dir;
    const pid_t gone = EndedPid();
    const pid_t live = fork();   // runs until the test ends it
    if (live == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(live, 0);
    dir.write(TempName(gone), "left by a killed save");
    dir.write(TempName(live), "being written");
    std::string lower = TempName(EndedPid());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dir.write(lower, "left, in lower case");
    // A second replacement's name of a killed run.
    std::string second = TempName(gone);
    second.back() = '3';
    dir.write(second, "left by a killed save's second file");
    // Locked by its writer: another pid namespace's process may look dead.
    const std::string locked = TempName(EndedPid());
    dir.write(locked, "locked");
    const int lockFd = open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    const char* others[] = {"KN12345.TMP", "KNXYZXYZ.TMP", "ZZ000001.TMP", "KN000001.TXT", "KN0000012.TMP", "KN000001.TM0", "KN000001.TMX", "CNTRL.DAT"};
    for (const char* o : others) dir.write(o, "not a leftover");

    EXPECT_EQ(host::RemoveStaleTempFiles(""), 3);
    EXPECT_FALSE(dir.exists(TempName(gone)));
    EXPECT_FALSE(dir.exists(second));
    EXPECT_FALSE(dir.exists(lower));
    EXPECT_TRUE(dir.exists(TempName(live)));
    EXPECT_TRUE(dir.exists(locked));
    for (const char* o : others) EXPECT_TRUE(dir.exists(o)) << o;
    close(lockFd);
    EXPECT_EQ(host::RemoveStaleTempFiles("."), 1);   // its lock is gone now
    EXPECT_FALSE(dir.exists(locked));

    // A replacement under way in this process is its own file, kept.
    host::Replacement r;
    ASSERT_TRUE(host::BeginReplace("CNTRL.DAT", &r));
    EXPECT_EQ(r.tempPath, TempName(getpid()));
    EXPECT_EQ(host::RemoveStaleTempFiles(""), 0);
    EXPECT_TRUE(dir.exists(r.tempPath));
    std::fputs("new", r.file);
    EXPECT_TRUE(host::FinishReplace(&r, true));
    EXPECT_EQ(dir.read("CNTRL.DAT"), "new");

    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    EXPECT_EQ(host::RemoveStaleTempFiles(""), 1);
    EXPECT_FALSE(dir.exists(TempName(live)));
    for (const char* o : others) EXPECT_TRUE(dir.exists(o)) << o;
}

// A leftover under this process's own name (an earlier process had the pid)
// does not stop a save; a second replacement while one is under way (the
// result's room is held for the whole flight while the options screen saves
// its files) takes a name of its own rather than share or refuse.
TEST(TempFiles, OwnNameLeftoverIsTakenOver) {
    TempDir dir;
    dir.write(TempName(getpid()), "an earlier process's");
    ASSERT_TRUE(host::ReplaceWholeFile("a.dat", "A", 1));
    EXPECT_EQ(dir.read("a.dat"), "A");
    EXPECT_TRUE(NoTempFilesIn(dir.path()));

    host::Replacement first, second;
    ASSERT_TRUE(host::BeginReplace("a.dat", &first));
    ASSERT_TRUE(host::BeginReplace("b.dat", &second));
    EXPECT_NE(first.tempPath, second.tempPath);
    EXPECT_TRUE(dir.exists(first.tempPath));
    // Neither is taken for a leftover while its writer holds it.
    EXPECT_EQ(host::RemoveStaleTempFiles(""), 0);
    std::fputs("B", second.file);
    EXPECT_TRUE(host::FinishReplace(&second, true));
    EXPECT_EQ(dir.read("b.dat"), "B");
    host::AbandonReplace(&first);
    EXPECT_EQ(dir.read("a.dat"), "A");
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// The recorder's commit: buffered bytes reach the file and the disk, and a
// failure of either step is reported.
TEST(CommitFile, FlushesAndSyncs) {
    TempDir dir;
    FILE* f = std::fopen("rec.rcd", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("frame", f);
    EXPECT_TRUE(host::CommitFile(f));
    EXPECT_EQ(dir.read("rec.rcd"), "frame");
    std::fclose(f);

    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::fputs("frame", full);
    EXPECT_FALSE(host::CommitFile(full));   // the flush fails
    std::fclose(full);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* pipeEnd = fdopen(fds[1], "wb");
    EXPECT_FALSE(host::CommitFile(pipeEnd));   // a pipe cannot be synced
    std::fclose(pipeEnd);
    close(fds[0]);
    EXPECT_FALSE(host::CommitFile(nullptr));
}

}  // namespace
