// A whole-file save must survive a power cut: the data goes to a temporary
// file, that file reaches the disk (fsync), it is renamed over the target, and
// the folder's entry reaches the disk too. The test program records each fsync
// and rename with what it was made on (tests/support/synccalls.h).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/synccalls.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<std::string> Record(const std::function<void()>& fn) { return RecordSyncCalls(fn); }
std::string Leaf(const std::string& path) { return PathLeaf(path); }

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
