#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "platform/utils.h"
#include "tests/support/tempdir.h"

// Every test that initialises the module does so in a death-test child: the
// exit handler it registers must never run in the test binary itself.

namespace {

std::string Le32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
            static_cast<char>(u >> 24)};
}

std::string Be32(uint32_t u) {
    return {static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>(u & 0xFF)};
}

std::string Chunk(const std::string& id, const std::string& data) {
    std::string c = id + Be32(static_cast<uint32_t>(8 + data.size())) + data;
    while (c.size() % 4) c.push_back('\0');
    return c;
}

std::string Entries(const std::vector<std::pair<int32_t, std::string>>& entries) {
    std::string data;
    for (const auto& [number, text] : entries) data += Le32(number) + text + std::string(1, '\0');
    return data;
}

const std::vector<std::pair<int32_t, std::string>> kMessages = {
    {0, "Not enough memory~Memoire insuffisante~Zu wenig Speicher"},
    {1, "Out of memory~Plus de memoire~Kein Speicher mehr"},
    {50, "File not found~Fichier introuvable~Datei fehlt"},
    {53, "Message file missing~Fichier des messages absent~Meldungsdatei fehlt"},
    {99, "Internal error~Erreur interne~Interner Fehler"},
    {60, "Disk full~Disque plein ou prot\x82g\x82~Datentr\x84ger voll"},
    {1000, "End"},
};

// The child's standard output goes to a file the parent reads afterwards.
void CaptureStdout() {
    std::fflush(stdout);
    if (!std::freopen("stdout.txt", "w", stdout)) std::_Exit(99);
}

template <int N>
void PrintHook() {
    std::printf("hook %d\n", N);
}
void PrintLeaveMode() { std::printf("leave mode\n"); }
void PrintTextMode() { std::printf("text mode\n"); }
void PrintEarlyHandler() { std::printf("registered before\n"); }
void PrintLateHandler() { std::printf("registered after\n"); }
void FatalInHook() { FatalError(1, nullptr, "%s", "Child Node"); }
void NullFatalInHook() { FatalError(1, nullptr, nullptr); }
void FATALInHook() { FATAL("second %d", 2); }
void* FailingMalloc(size_t) { FatalError(1, nullptr, "%s", AllocLabel); }

class FatalDeathTest : public testing::Test {
protected:
    void SetUp() override { dir.write("error.iff", Chunk("ERRS", Entries(kMessages))); }
    void Reset() {
        std::remove("stdout.txt");
        std::remove("kestrin.err");
    }
    std::string Out() const { return dir.read("stdout.txt"); }
    std::string Log() const { return dir.read("kestrin.err"); }
    bool HasLog() const { return dir.exists("kestrin.err"); }

    TempDir dir;
};

struct ShownCase {
    int32_t number;
    const char* detail;
    const char* shown;
};

TEST_F(FatalDeathTest, ShowsTheEntryForTheNumber) {
    const ShownCase cases[] = {
        {50, "zq.ini", "File not found - zq.ini.\n\n"},
        {0, nullptr, "Not enough memory.\n\n"},
        {1, "", "Out of memory.\n\n"},
        {99, nullptr, "Internal error.\n\n"},
        {250, "terrain.iff", "Internal error - terrain.iff.\n\n"},
        {7, "x", " - x.\n\n"},
        {-5, nullptr, ".\n\n"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.number);
        Reset();
        EXPECT_EXIT(
            {
                CaptureStdout();
                FatalError(c.number, c.detail, nullptr);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(Out(), std::string(c.shown) + "\n\n");
        // A stop that names a file leaves the screen's words in the log.
        const std::string words = std::string(c.shown).substr(std::string(c.shown).find_first_not_of(' '));
        if (c.detail && *c.detail)
            EXPECT_EQ(Log(), words.substr(0, words.size() - 2) + "\nError Number:  " + std::to_string(c.number) + "\n");
        else
            EXPECT_FALSE(HasLog());
    }
}

// The message is shown in the language chosen; the message file's French and
// German texts are in the DOS character set, which a Linux terminal is shown
// in UTF-8.
TEST_F(FatalDeathTest, ShowsTheCurrentLanguage) {
    const struct {
        int32_t language;
        ShownCase shown;
    } cases[] = {
        {0, {50, "zq.ini", "File not found - zq.ini.\n\n"}},
        {1, {50, "zq.ini", "Fichier introuvable - zq.ini.\n\n"}},
        {2, {50, "zq.ini", "Datei fehlt - zq.ini.\n\n"}},
        {0, {60, nullptr, "Disk full.\n\n"}},
        {1, {60, nullptr, "Disque plein ou prot\u00e9g\u00e9.\n\n"}},
        {2, {60, nullptr, "Datentr\u00e4ger voll.\n\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << ", message " << c.shown.number);
        Reset();
        EXPECT_EXIT(
            {
                CaptureStdout();
                SetLanguage(c.language);
                FatalError(c.shown.number, c.shown.detail, nullptr);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(Out(), std::string(c.shown.shown) + "\n\n");
    }
}

TEST_F(FatalDeathTest, LogsTheFormattedText) {
    EXPECT_EXIT(FatalError(0, nullptr, "%d", 4000000), testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), "4000000\nError Number:  0\n");
    EXPECT_EXIT(FatalError(101, "weapon.iff", "%s, %s, #%d", "weapon.iff", "HELL", 3), testing::ExitedWithCode(1),
                "");
    EXPECT_EQ(Log(), "weapon.iff, HELL, #3\nError Number:  101\n");
}

// The log is read alone: a text that does not name what the screen names
// (the damaged file) gets it in front; one that names it (in any letter case)
// is logged as it is.
TEST_F(FatalDeathTest, TheLogNamesWhatTheScreenNames) {
    struct Case {
        int32_t number;
        const char* detail;
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {101, "..\\data\\iff\\weaptype.iff", "SAMR", "..\\data\\iff\\weaptype.iff: SAMR"},
        {101, "legos.iff (cut)", "Record 3 is too short", "legos.iff (cut): Record 3 is too short"},
        {101, "weapon.iff", "weapon.iff, HELL", "weapon.iff, HELL"},
        {101, "WEAPON.IFF", "..\\data\\weapon.iff: no chunk HELL", "..\\data\\weapon.iff: no chunk HELL"},
        {52, "CNTRL.DAT (No space left on device)", "CNTRL.DAT: No space left on device: not written back",
         "CNTRL.DAT: No space left on device: not written back"},
        {0, nullptr, "4000000", "4000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        EXPECT_EXIT(FatalError(c.number, c.detail, "%s", c.text), testing::ExitedWithCode(1), "");
        EXPECT_EQ(Log(), std::string(c.logged) + "\nError Number:  " + std::to_string(c.number) + "\n");
    }
}

// Bytes from a damaged file (a chunk name, a file name) are shown as \xNN,
// on the screen and in the log; the log keeps its own line breaks and tabs.
TEST_F(FatalDeathTest, UnprintableBytesAreShownEscaped) {
    struct Case {
        const char* detail;
        const char* value;
        const char* shown;
        const char* logged;
    };
    const Case cases[] = {
        {"TAN\x01", "TAN\x9A", "File not found - TAN\\x01.\n\n", "TAN\\x01: chunk TAN\\x9A\n"},
        {"a\nb\tc\x7F", "x\ty\nz", "File not found - a\\x0Ab\\x09c\\x7F.\n\n", "a\\x0Ab\\x09c\\x7F: chunk x\ty\nz\n"},
        {"plain.iff", "\xFF\x1B[2J", "File not found - plain.iff.\n\n", "plain.iff: chunk \\xFF\\x1B[2J\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        Reset();
        EXPECT_EXIT(
            {
                CaptureStdout();
                FatalError(50, c.detail, "chunk %s", c.value);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(Out(), std::string(c.shown) + "\n\n");
        EXPECT_EQ(Log(), std::string(c.logged) + "Error Number:  50\n");
    }
}

// A detail or value built in the path buffer survives the stop building
// error.iff's path in the same buffer.
TEST_F(FatalDeathTest, ANameInThePathBufferNamesItself) {
    Reset();
    EXPECT_EXIT(
        {
            CaptureStdout();
            const char* name = MakePath("..\\art\\", "GCLUT", ".LUT");
            FatalError(50, name, "%s", name);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "File not found - ..\\art\\GCLUT.LUT.\n\n\n\n");
    // The log says what is wrong with the file as well.
    EXPECT_EQ(Log(), "..\\art\\GCLUT.LUT: missing\nError Number:  50\n");
}

// A file missing in a folder a setting names: when the folder is not there
// (or the setting is empty) the stop names the setting, not the file; in a
// folder that is there the file is missing and the log says so.
TEST_F(FatalDeathTest, AFileInAFolderASettingNamesWronglyNamesTheSetting) {
    std::filesystem::create_directory(dir / "fonts");
    const struct {
        const char* folder;
        const char* file;
        int number;
        const char* out;
        const char* log;
    } cases[] = {
        {"nonsense", "nonsense\\std8.fnt", 101, " - zq.ini [Path] Font.\n",
         "[Path] Font=nonsense of zq.ini: there is no folder nonsense (nonsense\\std8.fnt is looked for there)\n"},
        {"", "std8.fnt", 101, " - zq.ini [Path] Font.\n", "[Path] Font of zq.ini is empty (std8.fnt is looked for there)\n"},
        {"fonts\\", "fonts\\std8.fnt", 50, " - fonts\\std8.fnt.\n", "fonts\\std8.fnt: missing\n"},
    };
    for (const auto& c : cases) {
        Reset();
        EXPECT_EXIT(
            {
                CaptureStdout();
                FatalNoteSetting(c.folder, true, "zq.ini", "Path", "Font");
                FatalError(50, c.file, "%s", c.file);
            },
            testing::ExitedWithCode(1), "")
            << c.folder;
        EXPECT_NE(Out().find(c.out), std::string::npos) << Out();
        EXPECT_EQ(Log(), std::string(c.log) + "Error Number:  " + std::to_string(c.number) + "\n");
    }
}

// A file that a stop could not use but that is there is not told as
// missing: the screen names it with what is wrong under the message that
// points to the log (number 101), and the log says it whole; with the
// caller's own text, that is logged. A missing file keeps number 50.
TEST_F(FatalDeathTest, AFileThatIsThereIsToldByWhatIsWrongWithIt) {
    dir.mkdir("folder.iff");
    dir.write("empty.iff", "");
    dir.write("half.iff", std::string(300, 'x'));
    ASSERT_EQ(symlink("loop.iff", (dir / "loop.iff").c_str()), 0);
    dir.write("locked.iff", "FORM");
    ASSERT_EQ(chmod((dir / "locked.iff").c_str(), 0), 0);
    const bool root = geteuid() == 0;
    const struct {
        const char* file;
        int number;
        const char* shown;
        const char* logged;
    } cases[] = {
        {"folder.iff", 101, "Internal error - folder.iff (a folder).", "folder.iff: a folder, not a file"},
        {"empty.iff", 101, "Internal error - empty.iff (empty).", "empty.iff: the file is empty"},
        {"half.iff", 101, "Internal error - half.iff (300 bytes, damaged or cut short).",
         "half.iff: 300 bytes, damaged or cut short (its contents cannot be used)"},
        {"loop.iff", 101, "Internal error - loop.iff (a symbolic link in a loop).",
         "loop.iff: a symbolic link that leads round in a loop, to no file"},
        {"locked.iff", 101,
         root ? "Internal error - locked.iff (4 bytes, damaged or cut short)." : "Internal error - locked.iff (Permission denied).",
         root ? "locked.iff: 4 bytes, damaged or cut short (its contents cannot be used)"
              : "locked.iff: cannot be read: Permission denied"},
        {"none.iff", 50, "File not found - none.iff.", "none.iff: missing"},
    };
    for (const auto& c : cases) {
        for (const bool text : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (text ? " with its name as text" : " alone"));
            Reset();
            EXPECT_EXIT(
                {
                    CaptureStdout();
                    if (text) FatalError(50, c.file, "%s", c.file);
                    else FatalError(50, c.file, nullptr);
                },
                testing::ExitedWithCode(1), "");
            EXPECT_EQ(Out(), std::string(c.shown) + "\n\n\n\n");
            // A missing file's stop without a text logs the screen's words.
            const std::string logged = c.number == 50 && !text ? std::string(c.shown) : std::string(c.logged);
            EXPECT_EQ(Log(), logged + "\nError Number:  " + std::to_string(c.number) + "\n");
        }
    }
    // The caller's own reason is kept in the log; the screen still says it.
    Reset();
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalError(50, "half.iff", "half.iff: the key tables need %d bytes", 400);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "Internal error - half.iff (300 bytes, damaged or cut short).\n\n\n\n");
    EXPECT_EQ(Log(), "half.iff: the key tables need 400 bytes\nError Number:  101\n");
}

TEST_F(FatalDeathTest, WithoutTextOrFileOldLogSurvives) {
    dir.write("kestrin.err", "from an earlier run\n");
    EXPECT_EXIT(FatalError(50, nullptr, nullptr), testing::ExitedWithCode(1), "");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    EXPECT_EXIT(FatalError(50, "", ""), testing::ExitedWithCode(1), "");
#pragma GCC diagnostic pop
    EXPECT_EQ(Log(), "from an earlier run\n");
    // A file named without a text is logged with the screen's words, its
    // odd bytes escaped as there.
    EXPECT_EXIT(FatalError(50, "gr\x81n.iff", nullptr), testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), "File not found - gr\\x81n.iff.\nError Number:  50\n");
}

// The run's log is opened empty with disk room already taken behind it, and
// a stop's reason is written into that room in place of the notes before it
// (a flight that filled the disk would leave no block for a new write).
TEST_F(FatalDeathTest, TheRunsLogKeepsRoomForAStopsReason) {
    // A file system that sets no room aside (fallocate refused) cannot show it.
    {
        FILE* probe = std::fopen("probe", "w");
        ASSERT_NE(probe, nullptr);
        const int refused = fallocate(fileno(probe), FALLOC_FL_KEEP_SIZE, 0, 4096);
        std::fclose(probe);
        std::remove("probe");
        if (refused != 0) GTEST_SKIP() << "this file system sets no room aside";
    }
    dir.write("kestrin.err", "from an earlier run\n");
    EXPECT_EXIT(
        {
            FILE* f = ErrorLogOpen();
            if (!f) std::_Exit(2);
            struct stat st {};
            if (fstat(fileno(f), &st) != 0) std::_Exit(3);
            if (st.st_size != 0) std::_Exit(4);                       // not emptied
            if (static_cast<int64_t>(st.st_blocks) * 512 < 4096) std::_Exit(5);  // no room set aside
            ErrorLogSetStream(f);
            ErrorLogNote("a note before the stop");
            FatalError(0, nullptr, "%s", "the reason");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), "the reason\nError Number:  0\n");
}

TEST_F(FatalDeathTest, LongTextsAreCutNotOverrun) {
    static const std::string longDetail(2000, 'd');
    static const std::string longText(3000, 't');
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalError(50, longDetail.c_str(), "%s", longText.c_str());
        },
        testing::ExitedWithCode(1), "");
    std::string shown = "File not found - " + longDetail;
    shown.resize(511);
    EXPECT_EQ(Out(), shown + "\n\n");
    // The log names the file first (a name cut shorter), then the whole text.
    EXPECT_EQ(Log(), std::string(255, 'd') + ": " + std::string(1023, 't') + "\nError Number:  50\n");
}

TEST_F(FatalDeathTest, DamagedMessageFileShowsOnlyTheDetail) {
    const std::string list = Entries(kMessages);
    const std::string cases[] = {
        "",
        "ERR",
        "ERRS" + Be32(8),
        "ERRS" + Be32(4) + Entries({{50, "File not found"}}),
        "ERRS" + Be32(100) + Le32(50) + "File not found",              // text runs off the file
        "ERRS" + Be32(8 + 4 + 5) + Entries({{50, "File not found"}}),  // text runs off the chunk
        "ERRS" + Be32(14) + Entries({{1, "a"}}) + Le32(50).substr(0, 2),
        Chunk("ERRS", Entries({{1000, "End"}, {50, "File not found"}})),
        Chunk("FRST", Entries({{1, "a"}, {1000, "End"}})) + Chunk("ERRS", list),
    };
    for (const std::string& image : cases) {
        SCOPED_TRACE(testing::PrintToString(image));
        Reset();
        dir.write("error.iff", image);
        EXPECT_EXIT(
            {
                CaptureStdout();
                FatalError(50, "zq.ini", nullptr);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(Out(), " - zq.ini.\n\n\n\n");
    }
}

TEST_F(FatalDeathTest, MissingMessageFile) {
    std::remove("error.iff");
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalInit();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "\nCan't open .\\error.iff!\n - platform/ferror.cpp.\n\n\n\n");
    EXPECT_EQ(Log(), "Can't open .\\error.iff!\n - platform/ferror.cpp.\nError Number:  53\n");

    // The set-up's check comes first, so an early stop shows number 53.
    Reset();
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalError(50, "zq.ini", "%s", "zq.ini");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "\nCan't open .\\error.iff!\n - platform/ferror.cpp.\n\n\n\n");
    EXPECT_EQ(Log(), "Can't open .\\error.iff!\n - platform/ferror.cpp.\nError Number:  53\n");
}

TEST_F(FatalDeathTest, MessageFileGoneAfterStartUp) {
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalInit();
            std::remove("error.iff");
            FatalError(50, "zq.ini", nullptr);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "\nCan't open .\\error.iff!\n - zq.ini.\n\n\n\n");
}

TEST_F(FatalDeathTest, NormalEndPrintsTwoEmptyLines) {
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalInit();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Out(), "\n\n");
}

struct AssertCase {
    int kind;
    const char* name;
};

TEST_F(FatalDeathTest, AssertionReport) {
    const AssertCase cases[] = {{0, "ASSERT"}, {1, "SYSERR"}, {2, "LASSERT"}, {9, "ASSERT"}};
    for (const AssertCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Reset();
        EXPECT_EXIT(
            {
                CaptureStdout();
                AssertFailed(c.kind, "src\\iffpc", 310, "%s", "cur_chunk.data != 0");
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(Out(), "Internal error.\n\n\n");  // no trailer line after a report, even before set-up
        EXPECT_EQ(Log(), std::string("\n-- ASSERTION FAILED -- src\\iffpc : 310\n-- ") + c.name +
                             "( cur_chunk.data != 0 );\n-- fErr = 0\n\nError Number:  108\n");
    }
}

TEST_F(FatalDeathTest, FATALAndFatalAssert) {
    EXPECT_EXIT(
        {
            CaptureStdout();
            FATAL("Bad %s %d", "thing", 7);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "Bad thing 7\nProgram Halted by Code.\n\n");
    EXPECT_FALSE(HasLog());

    Reset();
    EXPECT_EXIT(
        {
            CaptureStdout();
            FatalAssert(2, "src\\trees", 5, "n < %d", 3);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "\n-- ASSERTION FAILED -- src\\trees : 5\n-- LASSERT( n < 3 );\n-- fErr = 0\n\n");
    EXPECT_FALSE(HasLog());
}

TEST_F(FatalDeathTest, ExitOrderHooksAndWatches) {
    static int32_t speed = -2;
    static int32_t altitude = 100;
    static int32_t dropped = 5;
    EXPECT_EXIT(
        {
            CaptureStdout();
            std::atexit(PrintEarlyHandler);
            FatalInit();
            std::atexit(PrintLateHandler);
            FatalSetLeaveModeHook(PrintLeaveMode);
            FatalSetTextModeHook(PrintTextMode);
            FatalAddHook(PrintHook<0>);
            FatalAddHook(PrintHook<1>);
            FatalAddHook(PrintHook<2>);
            FatalAddHook(PrintHook<3>);
            FatalAddHook(PrintHook<4>);
            FatalAddHook(PrintHook<5>);
            FatalAddHook(PrintHook<6>);
            FatalAddHook(PrintHook<7>);
            FatalWatchVar("speed", &speed);
            FatalUnwatchVar(FatalWatchVar("dropped", &dropped));
            FatalWatchVar("altitude", &altitude);
            FATAL("stop");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(),
              "registered after\n"
              "hook 7\nhook 6\nhook 5\nhook 4\nhook 3\nhook 2\nhook 1\nhook 0\n"
              "leave mode\ntext mode\n"
              "stop\n"
              "speed = 0xFFFFFFFE,  (uint) 4294967294,  (int) -2\n"
              "altitude = 0x00000064,  (uint) 100,  (int) 100\n"
              "Program Halted by Code.\n\n"
              "registered before\n");
}

TEST_F(FatalDeathTest, RegistryLimits) {
    EXPECT_EXIT(
        {
            FatalInit();
            int32_t v = 0;
            std::string r;
            for (int i = 0; i < 17; ++i) r += std::to_string(FatalWatchVar("v", &v)) + " ";
            FatalUnwatchVar(3);
            r += std::to_string(FatalWatchVar("w", &v)) + " ";
            FatalUnwatchFrom(10);
            r += std::to_string(FatalWatchVar("w", &v)) + " ";
            FatalUnwatchAll();
            r += std::to_string(FatalWatchVar("w", &v)) + " |";
            for (int i = 0; i < 9; ++i) r += " " + std::to_string(FatalAddHook(PrintHook<0>));
            std::fprintf(stderr, "[%s]", r.c_str());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 -1 3 10 0 \\| 1 1 1 1 1 1 1 1 0\\]");
}

TEST(FatalRegistry, RefusesBeforeInit) {
    int32_t v = 0;
    EXPECT_EQ(FatalWatchVar("v", &v), -1);
    EXPECT_EQ(FatalAddHook(PrintHook<0>), 0);
}

TEST_F(FatalDeathTest, FatalInsideAFatalStopEndsAtOnce) {
    // A hook that fails while the first stop is being printed.
    EXPECT_EXIT(
        {
            CaptureStdout();
            std::atexit(PrintEarlyHandler);
            FatalInit();
            FatalAddHook(FatalInHook);
            FatalError(50, "zq.ini", "%s", "first");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Log(), "Child Node\nError Number:  109\n");

    Reset();
    EXPECT_EXIT(
        {
            FatalInit();
            FatalAddHook(NullFatalInHook);
            FatalError(50, "zq.ini", nullptr);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), "\nError Number:  109\n");

    // A hook that fails during a normal end must not call exit() again from
    // inside the exit handlers.
    Reset();
    EXPECT_EXIT(
        {
            FatalInit();
            FatalAddHook(FatalInHook);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Log(), "Child Node\nError Number:  109\n");

    // The message file is read outside the allocation hooks: allocations
    // that fail (memory run out) do not keep the stop from showing its text.
    Reset();
    EXPECT_EXIT(
        {
            CaptureStdout();
            std::atexit(PrintEarlyHandler);
            FatalInit();
            generalmalloc = FailingMalloc;
            FatalError(50, "zq.ini", "%s", "first");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out().rfind("File not found - zq.ini.\n", 0), 0u) << Out();
    EXPECT_EQ(Log(), "zq.ini: first\nError Number:  50\n");
}

TEST_F(FatalDeathTest, FATALInsideAFatalStop) {
    EXPECT_EXIT(
        {
            CaptureStdout();
            std::atexit(PrintEarlyHandler);
            FatalInit();
            FatalAddHook(FATALInHook);
            FATAL("first");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Out(), "first\n\n*** RE-ENTERED FATAL():\nsecond 2\n");
    EXPECT_FALSE(HasLog());
}

}  // namespace
