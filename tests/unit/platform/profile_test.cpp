#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <chrono>

#include "host/host.h"
#include "platform/profile.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/synccalls.h"
#include "tests/support/tempdir.h"

namespace {

struct ReadCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    const char* text;  // expected string value; the default "DEF" when missing
    int32_t number;    // expected integer value; the default is 77
};

TEST(ProfileRead, SectionKeyAndValueRules) {
    const ReadCase cases[] = {
        {"plain entry", "[Init]\nLanguage=1\n", "Init", "Language", "1", 1},
        {"blanks inside the brackets", "[ Init ]\nLanguage=1\n", "Init", "Language", "DEF", 77},
        {"section case differs", "[init]\nLanguage=1\n", "Init", "Language", "DEF", 77},
        {"comment after the header", "[Init] ; comment\nLanguage=1\n", "Init", "Language", "DEF", 77},
        {"blank before =", "[Init]\nLanguage = 1\n", "Init", "Language", " 1", 0},
        {"tab after key", "[Init]\nLanguage\t=3\n", "Init", "Language", "3", 3},
        {"longer key", "[Init]\nLanguages=1\n", "Init", "Language", "DEF", 77},
        {"key case differs", "[Init]\nlanguage=1\n", "Init", "Language", "DEF", 77},
        {"blank before key", "[Init]\n Language=1\n", "Init", "Language", "DEF", 77},
        {"value after last =", "[Init]\nKey=a=b\n", "Init", "Key", "b", 0},
        {"key after an empty line", "[Init]\nA=2\n\nLanguage=1\n", "Init", "Language", "DEF", 77},
        {"search runs into the next section", "[First]\nA=1\n[Second]\nLanguage=4\n", "First", "Language", "4", 4},
        {"last line without line feed", "[Init]\nA=1\nLanguage=5", "Init", "Language", "5", 5},
        {"sign is not a digit", "[Init]\nLanguage=-20\n", "Init", "Language", "-20", 0},
        {"empty value", "[Init]\nLanguage=\n", "Init", "Language", "", 77},
        {"leading digits only", "[Init]\nLanguage=12abc\n", "Init", "Language", "12abc", 12},
        {"no = at all", "[Init]\nLanguage 5\n", "Init", "Language", "DEF", 77},
        {"first match wins", "[Init]\nLanguage=1\nLanguage=2\n", "Init", "Language", "1", 1},
        {"DOS line ends", "[Init]\r\nLanguage=6\r\n", "Init", "Language", "6", 6},
        {"Ctrl-Z ends the file", "[Init]\r\nA=1\r\n\x1aLanguage=9\r\n", "Init", "Language", "DEF", 77},
        {"lone CR stays in the line", "[Init]\nLanguage=7\rx\n", "Init", "Language", "7\rx", 7},
        {"largest value", "[Init]\nLanguage=2147483647\n", "Init", "Language", "2147483647", INT32_MAX},
        {"too many digits saturate", "[Init]\nLanguage=2147483648\n", "Init", "Language", "2147483648", INT32_MAX},
        {"70 digits", "[Init]\nLanguage=" + std::string(70, '9') + "\n", "Init", "Language", nullptr, INT32_MAX},
        {"missing section", "[Other]\nLanguage=1\n", "Init", "Language", "DEF", 77},
        {"a long line is cut and its rest read as a line", "[Init]\n" + std::string(510, 'x') + "yLanguage=8\n",
         "Init", "Language", "8", 8},
        {"a line of the longest length", "[Init]\n" + std::string(510, 'x') + "\nLanguage=8\n", "Init", "Language",
         "8", 8},
        {"the longest line with CR LF", "[Init]\n" + std::string(510, 'x') + "\r\nLanguage=9\n", "Init", "Language",
         "9", 9},
        {"a cut before CR LF leaves an empty line", "[Init]\n" + std::string(511, 'x') + "\r\nLanguage=8\n", "Init",
         "Language", "DEF", 77},
        {"CR then Ctrl-Z", "[Init]\nLanguage=3\r\x1a\n", "Init", "Language", "3\r", 3},
        {"empty file", "", "Init", "Language", "DEF", 77},
    };
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("Test.INI", c.content);
        char buf[64];
        std::memset(buf, 'z', sizeof buf);
        int32_t len = GetPrivateProfileString(c.section, c.key, "DEF", buf, sizeof buf, "test.ini");
        if (c.text) {
            EXPECT_STREQ(buf, c.text);
            EXPECT_EQ(len, static_cast<int32_t>(std::strlen(c.text)));
        }
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 77, "TEST.ini"), c.number);
    }
}

// A settings file read many times is read from a kept copy; the copy must
// follow every change: an outside rewrite of the same size, the writer, the
// file's removal.
TEST(ProfileRead, KeptCopyFollowsTheFile) {
    TempDir dir;
    dir.write("kept.ini", "[A]\nK=1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));   // old enough to be kept
    auto reads = [] { return host::FileCacheCountsSoFar().filesRead; };
    const uint64_t first = reads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "kept.ini"), 1);
    EXPECT_EQ(reads(), first + 1) << "read once, then taken from the kept copy";
    dir.write("kept.ini", "[A]\nK=2\n");
    // Stamped an hour ahead, the rewrite stays unsettled however long this
    // test waits for a core on a loaded machine; stamped back, it settles.
    const std::filesystem::path keptPath = std::filesystem::path(dir.path()) / "kept.ini";
    const auto stamped = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(keptPath, stamped + std::chrono::hours(1));
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "kept.ini"), 2);
    EXPECT_EQ(reads(), first + 2);
    std::filesystem::last_write_time(keptPath, stamped - std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "KEPT.INI"), 2);
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "kept.ini"), 2);
    EXPECT_EQ(reads(), first + 3) << "the settled rewrite is read once and kept";
    ASSERT_EQ(WritePrivateProfileString("A", "K", "3", "kept.ini"), 1);
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "kept.ini"), 3);
    char text[8];
    GetPrivateProfileString("A", "K", "", text, sizeof text, "kept.ini");
    EXPECT_STREQ(text, "3");
    std::filesystem::remove(std::filesystem::path(dir.path()) / "kept.ini");
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 9, "kept.ini"), 9);
    dir.write("kept.ini", "");
    EXPECT_EQ(GetPrivateProfileString("A", "K", "D", text, sizeof text, "kept.ini"), 1);
    EXPECT_STREQ(text, "D");
}

// A large settings file (a junk line of megabytes at its end) is read from
// the disk once and cut into its lines once, whatever is asked of it: keys of
// the sections before the junk, of the last section, of no section.
TEST(ProfileRead, ALargeFileIsReadOnce) {
    TempDir dir;
    const std::string junk(8u << 20, 'j');
    dir.write("big.ini", "[Init]\nLanguage=2\n\n[Last]\nKey=5\n" + junk + "\nTail=6\n");
    const std::filesystem::path bigPath = std::filesystem::path(dir.path()) / "big.ini";
    std::filesystem::last_write_time(bigPath, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));   // old enough to be kept
    auto reads = [] { return host::FileCacheCountsSoFar().filesRead; };
    const uint64_t first = reads();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(GetPrivateProfileInt("Init", "Language", 0, "big.ini"), 2);
        EXPECT_EQ(GetPrivateProfileInt("Last", "Key", 0, "big.ini"), 5);
        EXPECT_EQ(GetPrivateProfileInt("Last", "Tail", 0, "big.ini"), 6);
        EXPECT_EQ(GetPrivateProfileInt("Last", ("Missing" + std::to_string(i)).c_str(), 7, "big.ini"), 7);
        EXPECT_EQ(GetPrivateProfileInt("Nowhere", "Key", 8, "big.ini"), 8);
    }
    EXPECT_EQ(reads(), first + 1);
}

// Sizes are range-checked: a value outside the range (one too big for 32
// bits included) is refused with a text naming the file, the section and the
// key; an absent or empty value gives the default. A value the plain reader
// would read as 0 or as its first digits only (a sign, a blank or a word in
// front, more than blanks after the digits) is refused even where 0 or those
// digits lie in the range.
TEST(ProfileRead, SizesOutsideTheirRangeAreNamed) {
    struct Case {
        const char* line;
        int32_t lowest;
        bool ok;
        int32_t value;
        const char* why;
    };
    const Case cases[] = {
        {"MemNeeded=5300000", 100, true, 5300000, ""},
        {"MemNeeded=2147483647", 100, true, INT32_MAX, ""},
        {"MemNeeded=", 100, true, 77, ""},
        {"Other=1", 100, true, 77, ""},
        {"MemNeeded=0", 0, true, 0, ""},
        {"MemNeeded=5300000 \t", 0, true, 5300000, ""},
        {"MemNeeded=99999999999", 100, false, 77, "[Init] MemNeeded=99999999999 of zq.ini must be 100 to 2147483647"},
        {"MemNeeded=2147483648", 100, false, 77, "[Init] MemNeeded=2147483648 of zq.ini must be 100 to 2147483647"},
        {"MemNeeded=99", 100, false, 77, "[Init] MemNeeded=99 of zq.ini must be 100 to 2147483647"},
        {"MemNeeded=abc", 100, false, 77, "[Init] MemNeeded=abc of zq.ini must be a number 100 to 2147483647"},
        {"MemNeeded=abc", 0, false, 77, "[Init] MemNeeded=abc of zq.ini must be a number 0 to 2147483647"},
        {"MemNeeded=-1", 0, false, 77, "[Init] MemNeeded=-1 of zq.ini must be a number 0 to 2147483647"},
        {"MemNeeded=+5", 0, false, 77, "[Init] MemNeeded=+5 of zq.ini must be a number 0 to 2147483647"},
        {"MemNeeded= 5300000", 0, false, 77, "[Init] MemNeeded= 5300000 of zq.ini must be a number 0 to 2147483647"},
        {"MemNeeded=5,300,000", 0, false, 77, "[Init] MemNeeded=5,300,000 of zq.ini must be a number 0 to 2147483647"},
        {"MemNeeded=12abc", 0, false, 77, "[Init] MemNeeded=12abc of zq.ini must be a number 0 to 2147483647"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dir.write("zq.ini", std::string("[Init]\n") + c.line + "\n");
        host::ForgetCachedFiles();
        int32_t value = -1;
        char why[160] = "unset";
        EXPECT_EQ(GetPrivateProfileIntInRange("Init", "MemNeeded", 77, c.lowest, INT32_MAX, "zq.ini", &value, why,
                                              sizeof why),
                  c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(why, c.why);
        // The plain reader keeps reading the leading digits.
        if (!c.ok && std::strchr(c.line, '-')) {
            EXPECT_EQ(GetPrivateProfileInt("Init", "MemNeeded", 77, "zq.ini"), 0);
        }
    }
}

TEST(ProfileReadDeathTest, ASizeOutOfRangeStopsNamingTheFileAndKey) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    dir.write("zq.ini", "[Init]\nMemNeeded=99999999999\n");
    EXPECT_FATAL(GetPrivateProfileSize("Init", "MemNeeded", 4300000, 0, INT32_MAX, "zq.ini"), 101,
                 "\\[Init\\] MemNeeded=99999999999 of zq\\.ini must be 0 to 2147483647\nError Number(.|\n)* - zq\\.ini "
                 "\\[Init\\] MemNeeded\\.");
}

TEST(ProfileRead, MissingFileAndBadArguments) {
    TempDir dir;
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("Init", "Language", "abc", buf, sizeof buf, "none.ini"), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(GetPrivateProfileInt("Init", "Language", -3, "none.ini"), -3);
    EXPECT_EQ(GetPrivateProfileString("Init", "Language", "abc", nullptr, 16, "none.ini"), 0);

    std::string longName(512, 'S');
    dir.write("a.ini", "[" + longName + "]\nK=1\n");
    EXPECT_EQ(GetPrivateProfileString(longName.c_str(), "K", "abc", buf, sizeof buf, "a.ini"), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(GetPrivateProfileInt(longName.c_str(), "K", 5, "a.ini"), 5);
}

TEST(ProfileRead, BufferSizeBoundsValueAndDefault) {
    TempDir dir;
    dir.write("a.ini", "[S]\nK=abcdef\n");
    char buf[8];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "x", buf, 4, "a.ini"), 3);
    EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
    EXPECT_EQ(buf[4], 'z');  // nothing written past the size given
    EXPECT_EQ(GetPrivateProfileString("S", "missing", "defaultlong", buf, 4, "a.ini"), 3);
    EXPECT_STREQ(buf, "def");
}

TEST(ProfileRead, LongLinesComeInPieces) {
    TempDir dir;
    dir.write("a.txt", "abcdefghij\nxy");
    FILE* f = std::fopen("a.txt", "r");
    ASSERT_NE(f, nullptr);
    char buf[8];
    ASSERT_EQ(ReadProfileLine(f, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "abcdef");  // 'g' is dropped where the line is cut
    ASSERT_EQ(ReadProfileLine(f, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "hij");
    ASSERT_EQ(ReadProfileLine(f, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "xy");
    EXPECT_EQ(ReadProfileLine(f, buf, sizeof buf), 0);
    EXPECT_EQ(ReadProfileLine(f, buf, sizeof buf), 0);
    std::fclose(f);
}

TEST(ProfileRead, ReportsMissingEntry) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ReportProfileError(f, "RenderSystem", "Heap", "engine.ini");
    std::rewind(f);
    char buf[128] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "ERROR: Couldn't read entry Heap in [RenderSystem] section of engine.ini\n");
    std::fclose(f);
}

struct WriteCase {
    const char* what;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(ProfileWrite, RewritesFiles) {
    const WriteCase cases[] = {
        {"new file", nullptr, "S", "K", "v", "[S]\nK=v\n"},
        {"section appended after an empty line", "[A]\nx=1\n", "S", "K", "v", "[A]\nx=1\n\n[S]\nK=v\n"},
        {"key replaced, rest copied", "[S]\nK=old\nL=2\n\n[T]\nK=3\n", "S", "K", "v",
         "[S]\nK=v\nL=2\n\n[T]\nK=3\n"},
        {"key with blanks replaced", "[S]\nK = old\n", "S", "K", "new value", "[S]\nK=new value\n"},
        {"inserted before the empty line", "[S]\nL=2\n\n[T]\n", "S", "K", "v", "[S]\nL=2\nK=v\n\n[T]\n"},
        {"appended at the end, last line kept", "[S]\nL=2", "S", "K", "v", "[S]\nL=2\nK=v\n"},
        {"longer key is not the key", "[S]\nKK=1\n", "S", "K", "v", "[S]\nKK=1\nK=v\n"},
        // A DOS file stays one: every line keeps its own end, and the lines
        // the writer adds take the file's first one.
        {"DOS line ends kept, Ctrl-Z dropped", "[S]\r\nK=old\r\n\x1a", "S", "K", "v", "[S]\r\nK=v\r\n"},
        {"DOS section appended", "[A]\r\nx=1\r\n", "S", "K", "v", "[A]\r\nx=1\r\n\r\n[S]\r\nK=v\r\n"},
        {"DOS inserted before the empty line", "[S]\r\nL=2\r\n\r\n[T]\r\n", "S", "K", "v",
         "[S]\r\nL=2\r\nK=v\r\n\r\n[T]\r\n"},
        {"DOS last line without its end", "[S]\r\nL=2", "S", "K", "v", "[S]\r\nL=2\r\nK=v\r\n"},
        {"mixed ends each kept", "[S]\nK=1\r\nL=2\n\n[T]\r\nM=3\r\n", "S", "K", "v",
         "[S]\nK=v\r\nL=2\n\n[T]\r\nM=3\r\n"},
        {"lone CR stays inside its line", "[S]\nA=1\rB\r\n", "S", "K", "v", "[S]\nA=1\rB\r\nK=v\n"},
        {"empty value", "[S]\nK=old\n", "S", "K", "", "[S]\nK=\n"},
        {"long lines survive", nullptr, "S", "K", "v", ""},  // filled below
    };
    std::string longLine(700, 'x');
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string before = c.before ? c.before : "";
        std::string after = c.after;
        if (after.empty()) {
            before = "[A]\n" + longLine + "\n[S]\nK=1\n";
            after = "[A]\n" + longLine + "\n[S]\nK=v\n";
        }
        bool existed = c.before || c.after.empty();
        if (existed) dir.write("zq.ini", before);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "ZQ.INI"), 1);
        // An existing file keeps its on-disk name; a new one gets the name given.
        EXPECT_EQ(dir.read(existed ? "zq.ini" : "ZQ.INI"), after);
        EXPECT_FALSE(dir.exists(existed ? "ZQ.INI" : "zq.ini"));
        EXPECT_TRUE(NoTempFilesIn(dir.path()));
    }
}

TEST(ProfileWrite, RoundTripInSubdirectoryAndReadOnlyFile) {
    TempDir dir;
    dir.write("Bin/cfg.ini", "[Init]\nLanguage=0\n\n[Other]\nA=1\n");
    std::filesystem::permissions(dir / "Bin/cfg.ini", std::filesystem::perms::owner_read);
    ASSERT_EQ(WritePrivateProfileString("Init", "Language", "2", "bin\\CFG.INI"), 1);
    ASSERT_EQ(WritePrivateProfileString("Other", "B", "3", "bin\\CFG.INI"), 1);
    EXPECT_EQ(GetPrivateProfileInt("Init", "Language", -1, "bin\\cfg.ini"), 2);
    EXPECT_EQ(GetPrivateProfileInt("Other", "B", -1, "bin\\cfg.ini"), 3);
    EXPECT_EQ(dir.read("Bin/cfg.ini"), "[Init]\nLanguage=2\n\n[Other]\nA=1\nB=3\n");
    EXPECT_TRUE(NoTempFilesIn(dir / "Bin"));
}

// A rewrite keeps the file's permissions; only one that met the key's line or
// the section's empty line clears a read-only file's protection, any other
// leaves a read-only file as it was.
TEST(ProfileWrite, ModeAndTheReadOnlyRule) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string text = "[Init]\nLanguage=0\n\n[Other]\nA=1\n";
    dir.write("own.ini", text);
    fs::permissions(dir / "own.ini", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(WritePrivateProfileString("Other", "B", "3", "own.ini"), 1);
    EXPECT_EQ(fs::status(dir / "own.ini").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);

    dir.write("ro.ini", text);
    fs::permissions(dir / "ro.ini", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(WritePrivateProfileString("Other", "B", "3", "ro.ini"), 0);   // appended at the end
    EXPECT_EQ(WritePrivateProfileString("New", "C", "4", "ro.ini"), 0);     // a new section
    EXPECT_EQ(dir.read("ro.ini"), text);
    EXPECT_EQ(fs::status(dir / "ro.ini").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(WritePrivateProfileString("Init", "Language", "2", "ro.ini"), 1);   // in place
    EXPECT_EQ(fs::status(dir / "ro.ini").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// Several settings written in one rewrite leave the file as writing them one
// at a time does (line ends, new sections, the empty line of a section, a
// read-only file, a missing file, settings left out), in one rename.
TEST(ProfileWrite, SeveralSettingsInOneRewriteAsOneAtATime) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* file;   // nullptr: no file
        bool readOnly;
    };
    const Case cases[] = {
        {"DOS line ends and a Ctrl-Z", "[Init]\r\nLanguage=0\r\n\r\n[Other]\r\nA=1\r\n\x1A junk", false},
        {"last line without its end", "[Other]\nA=1", false},
        {"no file", nullptr, false},
        {"empty file", "", false},
        {"read-only, appends before the first in-place key", "[Init]\nLanguage=0\n\n[Other]\nA=1\n", true},
    };
    const ProfileSetting settings[] = {
        {"Other", "B", "3"}, {"New", "C", "4"}, {"Init", "Language", "2"}, {"Other", "A", "5"},
        {"Bad", "K", "1\n[T]"}, {"New", "D", nullptr}, {"Init", "Extra", "6"}, {"New", "C", "7"},
    };
    const int32_t count = static_cast<int32_t>(std::size(settings));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const char* name : {"one.ini", "all.ini"}) {
            if (!c.file) continue;
            dir.write(name, c.file);
            if (c.readOnly) fs::permissions(dir / name, fs::perms::owner_read);
        }
        int32_t written = 0;
        for (const ProfileSetting& s : settings) written += WritePrivateProfileString(s.section, s.key, s.value, "one.ini");
        int32_t together = -1;
        const std::vector<std::string> calls =
            RecordSyncCalls([&] { together = WritePrivateProfileStrings(settings, count, "all.ini"); });
        EXPECT_EQ(together, written);
        EXPECT_EQ(dir.read("all.ini"), dir.read("one.ini"));
        EXPECT_EQ(fs::status(dir / "all.ini").permissions(), fs::status(dir / "one.ini").permissions());
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& k) { return k.rfind("rename ", 0) == 0; }),
                  1);
        EXPECT_TRUE(NoTempFilesIn(dir.path()));
    }
}

TEST(ProfileWrite, RefusesWhatItCannotWriteSafely) {
    TempDir dir;
    dir.write("a.ini", "[S]\nK=1\n");
    EXPECT_EQ(WritePrivateProfileString("S", "K", "1\n[T]", "a.ini"), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "K\r", "1", "a.ini"), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "K", nullptr, "a.ini"), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", "nodir\\a.ini"), 0);
    dir.mkdir("sub.ini");
    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", "sub.ini"), 0);
    EXPECT_EQ(dir.read("a.ini"), "[S]\nK=1\n");
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

int WriteUnderSizeLimit(rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    return WritePrivateProfileString("S", "K", "2", "a.ini");
}

// A write that fails part-way (here the file-size limit) must leave the
// settings file exactly as it was and report failure.
TEST(ProfileWriteDeathTest, FailedWriteKeepsOriginal) {
    TempDir dir;
    std::string original = "[S]\nK=1\n" + std::string(3000, '#') + "\n";
    dir.write("a.ini", original);
    EXPECT_EXIT(
std::_Exit(10 + WriteUnderSizeLimit(1024)), testing::ExitedWithCode(10), "");
    EXPECT_EQ(dir.read("a.ini"), original);
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

// The options screen writes a change to both settings files: a cut at any
// moment of the pair's rewrite leaves, once the next start has finished what
// was begun, either both files changed or neither.
TEST(ProfileWriteDeathTest, APairCutAtAnyMomentIsWholeAfterTheNextStart) {
    const std::string zq = "[GRAPHICS]\r\nFarClip=400000\r\n\r\n[SOUND]\r\nSFXOn=1\r\n";
    const std::string tut = "[GRAPHICS]\r\nFarClip=400000\r\n";
    const ProfileSetting both[] = {{"GRAPHICS", "FarClip", "250000"}};
    const ProfileSetting own[] = {{"GRAPHICS", "FarClip", "250000"}, {"SOUND", "SFXOn", "0"}};
    const auto write = [&] { return WritePrivateProfileStringsPair(both, 1, "tut.ini", own, 2, "zq.ini"); };
    std::string newZq, newTut;
    {
        TempDir dir;
        dir.write("zq.ini", zq);
        dir.write("tut.ini", tut);
        const std::vector<std::string> calls = RecordSyncCalls([&] { EXPECT_EQ(write(), 1); });
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& k) { return k.rfind("rename ", 0) == 0; }),
                  3);
        newZq = dir.read("zq.ini");
        newTut = dir.read("tut.ini");
        EXPECT_EQ(newZq, "[GRAPHICS]\r\nFarClip=250000\r\n\r\n[SOUND]\r\nSFXOn=0\r\n");
        EXPECT_EQ(newTut, "[GRAPHICS]\r\nFarClip=250000\r\n");
        EXPECT_FALSE(dir.exists("settings.jnl"));
        EXPECT_EQ(ProfileFinishPairWrite(), 0);
    }
    // Cut after the journal, after the first file, after the second.
    for (int cut = 1; cut <= 3; ++cut) {
        SCOPED_TRACE("cut after rename " + std::to_string(cut));
        TempDir dir;
        dir.write("zq.ini", zq);
        dir.write("tut.ini", tut);
        EXPECT_EXIT(
            {
                EndAfterRename(cut);
                RecordSyncCalls(write);
                std::_Exit(1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_TRUE(dir.exists("settings.jnl"));
        if (cut == 2) {
            EXPECT_NE(dir.read("zq.ini"), newZq);   // the files disagree until the next start
        }
        EXPECT_EQ(ProfileFinishPairWrite(), 1);
        EXPECT_EQ(dir.read("zq.ini"), newZq);
        EXPECT_EQ(dir.read("tut.ini"), newTut);
        EXPECT_FALSE(dir.exists("settings.jnl"));
        EXPECT_TRUE(NoTempFilesIn(dir.path()));
    }
}

// One of the pair that cannot be replaced (the second made immutable, or the
// first): neither file changes, read-only stays read-only, a file that was
// not there is not left behind, no journal redoes half of it at the next
// start, and the reason is kept for the message.
TEST(ProfileWrite, APairThatCannotBeWrittenWholeChangesNeither) {
    namespace fs = std::filesystem;
    const ProfileSetting both[] = {{"GRAPHICS", "GammaCorrection", "8"}};
    const struct {
        int failAt;   // the journal is rename 1, tut.ini 2, zq.ini 3
        bool tutThere, tutReadOnly;
    } cases[] = {{3, true, false}, {3, true, true}, {3, false, false}, {2, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rename " << c.failAt << " fails, tut.ini there " << c.tutThere
                                        << ", read-only " << c.tutReadOnly);
        TempDir dir;
        const std::string zq = "[GRAPHICS]\r\nGammaCorrection=0\r\n", tut = "[GRAPHICS]\nGammaCorrection=0";
        dir.write("zq.ini", zq);
        if (c.tutThere) dir.write("tut.ini", tut);
        if (c.tutReadOnly) fs::permissions(dir / "tut.ini", fs::perms::owner_write, fs::perm_options::remove);
        int32_t written = -1;
        int why = 0;
        FailRename(c.failAt);
        RecordSyncCalls([&] {
            written = WritePrivateProfileStringsPair(both, 1, "tut.ini", both, 1, "zq.ini");
            why = errno;
        });
        FailRename(0);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(why, EPERM);
        EXPECT_EQ(dir.read("zq.ini"), zq);
        if (c.tutThere) {
            EXPECT_EQ(dir.read("tut.ini"), tut);
        } else {
            EXPECT_FALSE(dir.exists("tut.ini"));
        }
        if (c.tutReadOnly) {
            EXPECT_TRUE(host::IsReadOnly("tut.ini"));
        }
        EXPECT_FALSE(dir.exists("settings.jnl"));
        EXPECT_EQ(ProfileFinishPairWrite(), 0);
        EXPECT_EQ(dir.read("zq.ini"), zq);
        EXPECT_TRUE(NoTempFilesIn(dir.path()));
    }
}

// A journal that is not whole (cut short, damaged, naming a file elsewhere)
// changes nothing and is dropped.
TEST(ProfileWrite, AJournalThatIsNotWholeChangesNothing) {
    const std::string good = "KNPAIR 1\ntut.ini 0 4\nA=1\nzq.ini 0 4\nB=2\nEND\n";
    const std::string cases[] = {
        good.substr(0, good.size() - 4),
        good.substr(0, 20),
        "KNPAIR 2" + good.substr(8),
        "KNPAIR 1\ntut.ini 0 400\nA=1\nEND\n",
        "KNPAIR 1\n../tut.ini 0 4\nA=1\nEND\n",
        "KNPAIR 1\nsub/zq.ini 0 4\nB=2\nEND\n",
        "KNPAIR 1\ntut.ini 2 4\nA=1\nEND\n",
        "KNPAIR 1\nEND\n",
        good + "x",
        "",
    };
    for (const std::string& journal : cases) {
        SCOPED_TRACE(journal);
        TempDir dir;
        dir.write("zq.ini", "old zq");
        dir.write("tut.ini", "old tut");
        dir.write("settings.jnl", journal);
        EXPECT_EQ(ProfileFinishPairWrite(), -1);
        EXPECT_EQ(dir.read("zq.ini"), "old zq");
        EXPECT_EQ(dir.read("tut.ini"), "old tut");
        EXPECT_FALSE(dir.exists("settings.jnl"));
    }
    TempDir dir;
    dir.write("settings.jnl", good);
    EXPECT_EQ(ProfileFinishPairWrite(), 1);
    EXPECT_EQ(dir.read("tut.ini"), "A=1\n");
    EXPECT_EQ(dir.read("zq.ini"), "B=2\n");
}

}  // namespace
