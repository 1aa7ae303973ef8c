/*
 * Tests path joining, disk space, file copies, palettes, screen captures, the monochrome debug
 * page and the launcher check. The file tests work inside a TempDir and use names relative to it,
 * then read back what was written. Palette reads and captures get their input through installed
 * callbacks, ReadDisplay and ProvideScreen, which serve globals that the tests fill first. The
 * console fixture switches its adapter through an environment variable and has to forget the
 * remembered adapter between set-ups. Refused launcher starts run in a child process, because they
 * end the program.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/mono.h"
#include "platform/langtext.h"
#include "platform/utils.h"
#include "tests/support/monopage.h"
#include "tests/support/tempdir.h"
#include "tests/support/fatal_capture.h"

namespace {

// ---------------------------------------------------------------- paths

struct PathCase {
    const char* directory;
    const char* name;
    const char* extension;
    const char* expected;
};

TEST(Utils, MakePathJoins) {
    const PathCase cases[] = {
        {"..\\data\\iff\\", "misctext", ".iff", "..\\data\\iff\\misctext.iff"},
        {".\\", "error", ".iff", ".\\error.iff"},
        {"", "zq", ".ini", "zq.ini"},
        {"dir", "name", "", "dirname"},
        {nullptr, "name", nullptr, "name"},
    };
    for (const PathCase& c : cases) EXPECT_STREQ(MakePath(c.directory, c.name, c.extension), c.expected);

    // Both calls return the same buffer, so the second overwrites the first; a caller that needs a
    // path for longer has to copy it.
    char* first = MakePath("a\\", "b", ".c");
    char* second = MakePath("x\\", "y", ".z");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "x\\y.z");

    // 80 + 1 + 1 = 82 characters, the longest path that still fits; the next test goes one over.
    const std::string longest(80, 'd');
    EXPECT_EQ(std::string(MakePath(longest.c_str(), "n", ".")), longest + "n.");
}

TEST(Utils, MakePathTooLongIsFatal50) {
    TempDir dir;
    fatal_capture::WriteErrorIff();
    static const std::string directory = std::string(70, 'd') + "\\";
    // 71 + 8 + 4 = 83 characters: one more than the buffer holds.
    EXPECT_FATAL(MakePath(directory.c_str(), "misctext", ".iff"), 50, "dddd\\\\misctext\\.iff");
}

// ---------------------------------------------------------------- disk space, copies

TEST(Utils, DiskFreeCheckBounds) {
    TempDir dir;
    // Even a request for 0 bytes needs 1024 free, the margin added on top of the size asked for.
    EXPECT_EQ(DiskFreeCheck(0), host::DiskFreeBytes(".") >= 1024 ? 1 : 0);
    // Sizes beyond 32 bits are compared whole, and the margin never wraps.
    EXPECT_EQ(DiskFreeCheck(uint64_t{1} << 62), 0);
    // Adding 1024 to this size in 64 bits would wrap round to 923 and pass on almost any disk.
    EXPECT_EQ(DiskFreeCheck(UINT64_MAX - 100), 0);
    EXPECT_EQ(DiskFreeCheck(UINT64_MAX), 0);
}

TEST(Utils, FileCopyIsByteExact) {
    TempDir dir;
    std::string bytes;
    // 37 is odd, so the low byte runs through all 256 values in every 256 steps.
    for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>((i * 37) & 0xFF));
    // The explicit length 9 keeps the embedded zero and takes in the literal's closing zero too.
    // The line ending and 0x1A are bytes that a text-mode copy could change or stop at.
    bytes += std::string("\r\n\0\x1a end", 9);
    dir.write("zq.ini", bytes);
    dir.write("zq.$02", std::string(50000, 'o'));   // an older, longer backup

    // The source is found although its case differs. The target must shrink from 50000 to 20009
    // bytes, so leftovers of the older backup would show in the comparison.
    EXPECT_EQ(FileCopy("ZQ.INI", "zq.$02"), 1);
    EXPECT_EQ(dir.read("zq.$02"), bytes);
    EXPECT_EQ(FileCopy("zq.$02", "copy.bin"), 1);
    EXPECT_EQ(dir.read("copy.bin"), bytes);

    dir.write("empty", "");
    EXPECT_EQ(FileCopy("empty", "empty2"), 1);
    EXPECT_TRUE(dir.exists("empty2"));
    EXPECT_EQ(dir.read("empty2"), "");

    // A source that cannot be opened must be noticed before the target is created, or an empty
    // file would be left behind.
    EXPECT_EQ(FileCopy("absent.ini", "never"), 0);
    EXPECT_FALSE(dir.exists("never"));
    EXPECT_EQ(FileCopy("zq.ini", "nodir\\x"), 0);
}

// ---------------------------------------------------------------- palettes

std::vector<uint8_t> Ramp() {
    std::vector<uint8_t> p(kPaletteBytes);
    // Colour components are 6-bit, so the ramp repeats 0 to 63; its first 64 bytes hold every
    // value once, in order.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i % 64);
    return p;
}

TEST(Utils, PaletteGamma) {
    std::vector<uint8_t> p = Ramp();
    // Zero and negative strengths leave the palette as it was.
    PaletteGamma(p.data(), 0);
    EXPECT_EQ(p, Ramp());
    PaletteGamma(p.data(), -4);
    EXPECT_EQ(p, Ramp());

    // The ends stay fixed: 0 remains 0 and 63 remains 63. Strength 20 lifts 1 to the same 22 as
    // strength 15 does.
    struct { int32_t k; uint8_t in, out; } cases[] = {
        {20, 63, 63}, {20, 1, 22}, {20, 0, 0}, {15, 1, 22}, {10, 16, 31}, {1, 32, 33}, {10, 63, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << " v " << int{c.in});
        // The whole palette holds one value, so checking the first and last byte shows that the
        // change reaches both ends.
        std::vector<uint8_t> one(kPaletteBytes, c.in);
        PaletteGamma(one.data(), c.k);
        EXPECT_EQ(one.front(), c.out);
        EXPECT_EQ(one.back(), c.out);
    }
    // Every result stays a 6-bit value and keeps the order of the inputs.
    for (int32_t k = 0; k < 16; ++k) {
        std::vector<uint8_t> q = Ramp();
        PaletteGamma(q.data(), k);
        for (int v = 1; v < 64; ++v) {
            EXPECT_LE(q[v], 63);
            EXPECT_GE(q[v], q[v - 1]);
        }
    }
}

// The colours the pretend display shows: 256 entries of red, green and blue, which tests may alter
// after SetUp.
uint8_t g_display[kPaletteBytes];
int g_reads = 0;
// Stands in for the hardware read and counts its calls, so tests can tell how many entries were
// asked for. A failed ASSERT returns from this function, so an index outside 0 to 255 is reported
// without touching g_display.
void ReadDisplay(int32_t index, uint8_t* rgb) {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 256);
    ++g_reads;
    std::memcpy(rgb, g_display + 3 * index, 3);
}

// Fills g_display with 256 distinct colours and installs ReadDisplay as the colour reader.
// TearDown removes the reader, so later tests do not read these globals by accident.
class DisplayPalette : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 256; ++i) {
            g_display[3 * i] = static_cast<uint8_t>(i & 63);
            g_display[3 * i + 1] = static_cast<uint8_t>((i >> 2) & 63);
            g_display[3 * i + 2] = static_cast<uint8_t>(63 - (i & 63));
        }
        g_reads = 0;
        SetColourReader(ReadDisplay);
    }
    void TearDown() override { SetColourReader(nullptr); }
};

TEST_F(DisplayPalette, ReadKeepsEntriesInPlaceAndInRange) {
    std::vector<uint8_t> p(kPaletteBytes, 0xEE);
    // Entries 10 and 11 occupy bytes 30 to 35. The 0xEE on either side must survive, since an
    // entry is stored at its own index and not at the start of the buffer.
    PaletteRead(10, 2, p.data());
    EXPECT_EQ(g_reads, 2);
    EXPECT_EQ(p[29], 0xEE);
    EXPECT_EQ(0, std::memcmp(p.data() + 30, g_display + 30, 6));
    EXPECT_EQ(p[36], 0xEE);

    g_reads = 0;
    // 250 + 20 runs past the last entry, so the count is cut to the six entries 250 to 255, which
    // are 18 bytes from offset 750.
    PaletteRead(250, 20, p.data());
    EXPECT_EQ(g_reads, 6);
    EXPECT_EQ(0, std::memcmp(p.data() + 750, g_display + 750, 18));
    g_reads = 0;
    // The range -5 to 1 overlaps the palette in entries 0 and 1, hence two reads.
    PaletteRead(-5, 7, p.data());
    EXPECT_EQ(g_reads, 2);
}

TEST_F(DisplayPalette, Nearest) {
    // Entries 5 and 9 are made the same white, so the search below has a tie, which the lower
    // index must win.
    g_display[3 * 5] = g_display[3 * 5 + 1] = g_display[3 * 5 + 2] = 63;
    g_display[3 * 9] = g_display[3 * 9 + 1] = g_display[3 * 9 + 2] = 63;
    EXPECT_EQ(PaletteNearest(0xFFFFFF), 5);
    // 0x40 >> 2 = 16: entry 16 is (16, 4, 47).
    EXPECT_EQ(PaletteNearest(0x4010BC), 16);
    // One step off in green still lands on it.
    EXPECT_EQ(PaletteNearest(0x4014BC), 16);
}

// ---------------------------------------------------------------- screenshots

uint32_t Le32At(const std::string& s, size_t at) {
    // Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise extend its sign into the higher bytes.
    return uint32_t{static_cast<uint8_t>(s[at])} | (uint32_t{static_cast<uint8_t>(s[at + 1])} << 8) |
           (uint32_t{static_cast<uint8_t>(s[at + 2])} << 16) | (uint32_t{static_cast<uint8_t>(s[at + 3])} << 24);
}
uint16_t Le16At(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// A test image whose rows are pad bytes longer than their visible part. The pixels vary with both
// x and y, so shifted or swapped rows show up, and the padding is 0xAB, so padding copied into a
// bitmap is noticed.
struct Screen {
    int32_t width, height, pitch;
    std::vector<uint8_t> pixels;
    Screen(int32_t w, int32_t h, int32_t pad) : width(w), height(h), pitch(w + pad), pixels(size_t(h) * (w + pad)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < pitch; ++x)
                pixels[size_t(y) * pitch + x] = x < w ? static_cast<uint8_t>(x * 7 + y * 13) : 0xAB;
    }
};

// Checks the file as any viewer reads it: headers, colours and every pixel.
void CheckBitmap(const std::string& file, const Screen& s, const uint8_t* palette) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 gives 8, while 320 stays
    // 320.
    const uint32_t rowBytes = (static_cast<uint32_t>(s.width) + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(s.height);
    // 14 bytes of file header, 40 of image header and 256 colours of 4 bytes make 1078. This is an
    // ASSERT because the reads below index the file on the strength of its size.
    ASSERT_EQ(file.size(), imageBytes + 1078u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le32At(file, 2), file.size());
    EXPECT_EQ(Le32At(file, 6), 0u);
    EXPECT_EQ(Le32At(file, 10), 1078u);
    EXPECT_EQ(Le32At(file, 14), 40u);
    EXPECT_EQ(Le32At(file, 18), static_cast<uint32_t>(s.width));
    EXPECT_EQ(Le32At(file, 22), static_cast<uint32_t>(s.height));
    EXPECT_EQ(Le16At(file, 26), 1);
    EXPECT_EQ(Le16At(file, 28), 8);
    EXPECT_EQ(Le32At(file, 30), 0u);
    EXPECT_EQ(Le32At(file, 34), imageBytes);
    EXPECT_EQ(Le32At(file, 38), 0u);
    EXPECT_EQ(Le32At(file, 42), 0u);
    EXPECT_EQ(Le32At(file, 46), 256u);
    EXPECT_EQ(Le32At(file, 50), 256u);
    for (int i = 0; i < 256; ++i) {
        // Colours follow the two headers at byte 54, stored as blue, green, red and zero. The
        // 6-bit components are shifted up to 8 bits, so 63 becomes 252.
        const size_t at = 54 + 4 * size_t(i);
        ASSERT_EQ(static_cast<uint8_t>(file[at]), palette[3 * i + 2] << 2) << i;
        ASSERT_EQ(static_cast<uint8_t>(file[at + 1]), palette[3 * i + 1] << 2) << i;
        ASSERT_EQ(static_cast<uint8_t>(file[at + 2]), palette[3 * i] << 2) << i;
        ASSERT_EQ(file[at + 3], 0) << i;
    }
    for (int32_t y = 0; y < s.height; ++y) {
        // Rows are stored bottom first.
        const size_t row = 1078 + size_t(s.height - 1 - y) * rowBytes;
        // The source advances by the pitch and the file by the padded row, but the comparison
        // covers just the visible width.
        ASSERT_EQ(0, std::memcmp(file.data() + row, s.pixels.data() + size_t(y) * s.pitch, size_t(s.width))) << y;
        // The fill bytes at the row end must be zeros, not whatever lies beyond the visible pixels
        // in the source.
        for (uint32_t x = static_cast<uint32_t>(s.width); x < rowBytes; ++x) ASSERT_EQ(file[row + x], 0);
    }
}

// The three components follow different patterns, so a writer that mixes up red, green and blue
// fails.
std::vector<uint8_t> TestPalette() {
    std::vector<uint8_t> p(kPaletteBytes);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i & 63);
        p[3 * i + 1] = static_cast<uint8_t>(63 - (i & 63));
        p[3 * i + 2] = static_cast<uint8_t>(i >> 2);
    }
    return p;
}

TEST(ScreenShots, BothScreenSizes) {
    TempDir dir;
    const std::vector<uint8_t> palette = TestPalette();
    // Sizes are pixels plus 1078: 320 * 240 + 1078 = 77878 and 640 * 480 + 1078 = 308278. Both
    // cases share one directory, so the second capture takes number 01. Its pitch of 768 is wider
    // than its rows.
    struct { int32_t w, h, pad; const char* name; size_t size; } cases[] = {
        {320, 240, 0, "screen00.bmp", 77878},
        {640, 480, 128, "screen01.bmp", 308278},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(c.w, c.h, c.pad);
        ASSERT_EQ(ScreenShotWrite(s.pixels.data(), s.width, s.height, s.pitch, palette.data()), 1);
        const std::string file = dir.read(c.name);
        EXPECT_EQ(file.size(), c.size);
        CheckBitmap(file, s, palette.data());
    }
}

TEST(ScreenShots, OddWidthRowsAreFilled) {
    TempDir dir;
    const std::vector<uint8_t> palette = TestPalette();
    // Width 5, pitch 7 and file rows of 8 all differ, so using one in place of another is caught.
    Screen s(5, 3, 2);
    ASSERT_EQ(ScreenShotWrite(s.pixels.data(), s.width, s.height, s.pitch, palette.data()), 1);
    CheckBitmap(dir.read("screen00.bmp"), s, palette.data());
}

TEST(ScreenShots, NamesCountUpAndRunOut) {
    TempDir dir;
    const std::vector<uint8_t> palette = TestPalette();
    Screen s(8, 2, 0);
    // Numbers 00 and 01 are taken, the second in upper case, so the capture must go to 02 and
    // leave both files alone.
    dir.write("screen00.bmp", "keep");
    dir.write("SCREEN01.BMP", "keep");
    ASSERT_EQ(ScreenShotWrite(s.pixels.data(), 8, 2, 8, palette.data()), 1);
    EXPECT_EQ(dir.read("screen00.bmp"), "keep");
    EXPECT_EQ(dir.read("SCREEN01.BMP"), "keep");
    EXPECT_EQ(dir.read("screen02.bmp").size(), 8u * 2 + 1078);

    // Fills the remaining numbers up to 99. With no two-digit name free the capture fails, neither
    // overwriting a file nor going on to 100.
    for (int i = 3; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "screen%02d.bmp", i);
        dir.write(name, "x");
    }
    EXPECT_EQ(ScreenShotWrite(s.pixels.data(), 8, 2, 8, palette.data()), 0);
    EXPECT_FALSE(dir.exists("screen100.bmp"));
    EXPECT_EQ(dir.read("screen99.bmp"), "x");
}

TEST(ScreenShots, RefusesBadImages) {
    TempDir dir;
    const std::vector<uint8_t> palette = TestPalette();
    Screen s(8, 2, 0);
    // Refused in turn: no pixels, no palette, zero width, negative height, and a pitch of 7 that
    // is shorter than the 8-pixel row. None may leave a file behind.
    EXPECT_EQ(ScreenShotWrite(nullptr, 8, 2, 8, palette.data()), 0);
    EXPECT_EQ(ScreenShotWrite(s.pixels.data(), 8, 2, 8, nullptr), 0);
    EXPECT_EQ(ScreenShotWrite(s.pixels.data(), 0, 2, 8, palette.data()), 0);
    EXPECT_EQ(ScreenShotWrite(s.pixels.data(), 8, -1, 8, palette.data()), 0);
    EXPECT_EQ(ScreenShotWrite(s.pixels.data(), 8, 2, 7, palette.data()), 0);
    EXPECT_FALSE(dir.exists("screen00.bmp"));
}

// Borrowed pointer to the image ProvideScreen hands out; null means there is no screen to capture.
// The test clears it before its local Screen goes away.
Screen* g_screen = nullptr;
int ProvideScreen(ScreenImage* image) {
    if (!g_screen) return 0;
    *image = ScreenImage{g_screen->pixels.data(), g_screen->width, g_screen->height, g_screen->pitch};
    return 1;
}

TEST_F(DisplayPalette, ScreenShotTakesTheScreenAndTheDisplayedPalette) {
    TempDir dir;
    // A capture fails both without a source and with a source that returns 0, and no file is made
    // in either case.
    SetScreenSource(nullptr);
    EXPECT_EQ(ScreenShot(), 0);
    Screen s(320, 240, 0);
    g_screen = nullptr;
    SetScreenSource(ProvideScreen);
    EXPECT_EQ(ScreenShot(), 0);
    EXPECT_FALSE(dir.exists("screen00.bmp"));
    g_screen = &s;
    EXPECT_EQ(ScreenShot(), 1);
    // No palette was passed in: the colours in the file must have come from g_display through the
    // installed reader.
    CheckBitmap(dir.read("screen00.bmp"), s, g_display);
    SetScreenSource(nullptr);
    g_screen = nullptr;
}

// ---------------------------------------------------------------- debug console

class MonoConsole : public ::testing::Test {
protected:
    void SetUp() override { Use(true); }
    void TearDown() override {
        unsetenv("KN_MONO");
        host::mono::Reset();
        MonoForgetAdapter();
        SetDebugSwitch(0);
    }
    // Sets up the console with or without an adapter. The variable changes first, then the
    // remembered adapter is forgotten, because its presence is tested once and kept; without that,
    // the previous answer would still hold.
    void Use(bool adapter) {
        if (adapter) {
            setenv("KN_MONO", (dir_ / "mono.txt").c_str(), 1);
        } else {
            unsetenv("KN_MONO");
        }
        host::mono::Reset();
        MonoForgetAdapter();
        SetDebugSwitch(1);
    }
    // Trailing blanks are cut. On a blank row the search returns npos, and npos + 1 wraps to 0,
    // giving an empty string.
    static std::string Row(int row) {
        const std::string s = MonoPageRow(row);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // A cell is two bytes, character then attribute, with 80 cells to a row: row 1, column 5 has
    // its attribute at (85 * 2) + 1 = 171.
    static uint8_t Attribute(int row, int col) { return host::mono::Page()[(row * 80 + col) * 2 + 1]; }
    static bool PageEmpty() {
        const uint8_t* page = host::mono::Page();
        for (size_t i = 0; i < host::mono::kPageSize; ++i)
            if (page[i]) return false;
        return true;
    }

    TempDir dir_;
};

TEST_F(MonoConsole, LinesAndPositions) {
    MonoClear();
    // Column and row -1 mean the next console line; other values place the text at that column and
    // row.
    MonoPrintf(7, -1, -1, "line %d", 1);
    MonoPrintf(0x0F, -1, -1, "%s", "second");
    MonoPrintf(0x70, 10, 3, "X%c", 'Y');
    EXPECT_EQ(Row(0), "line 1");
    EXPECT_EQ(Row(1), "second");
    EXPECT_EQ(Row(3), "          XY");
    EXPECT_EQ(Attribute(0, 0), 7);
    EXPECT_EQ(Attribute(1, 5), 0x0F);
    EXPECT_EQ(Attribute(3, 11), 0x70);
    // The positioned text does not move the console line.
    MonoPrintf(7, -1, -1, "third");
    EXPECT_EQ(Row(2), "third");
    // The file mirrors all 25 rows without their trailing blanks: four with text and 21 empty
    // ones.
    EXPECT_EQ(dir_.read("mono.txt"), "line 1\nsecond\nthird\n          XY\n" + std::string(21, '\n'));

    MonoClear();
    EXPECT_TRUE(PageEmpty());
    // Clearing also takes the console line back to row 0.
    MonoPrintf(7, -1, -1, "top again");
    EXPECT_EQ(Row(0), "top again");
}

TEST_F(MonoConsole, ScrollsAfterTheLastRow) {
    MonoClear();
    for (int i = 1; i <= 26; ++i) MonoPrintf(7, -1, -1, "line %d", i);
    EXPECT_EQ(Row(0), "line 3");
    EXPECT_EQ(Row(23), "line 26");
    EXPECT_EQ(Row(24), "");
    MonoPrintf(7, -1, -1, "next");
    EXPECT_EQ(Row(22), "line 26");
    EXPECT_EQ(Row(23), "next");
}

TEST_F(MonoConsole, TextOutsideThePageIsDropped) {
    MonoClear();
    const std::string wide(300, 'w');
    // From column 70 of the last row ten cells remain, so 290 of the 300 characters are dropped
    // and nothing scrolls.
    MonoPrintf(7, 70, 24, "%s", wide.c_str());
    EXPECT_EQ(Row(24), std::string(70, ' ') + std::string(10, 'w'));
    MonoPrintf(7, 0, 30, "far below");
    // The first five letters fall before the start of the page, so f lands in column 0.
    MonoPrintf(7, -5, 0, "abcdefgh");
    EXPECT_EQ(Row(0), "fgh");
    // A long text runs on into the following rows.
    MonoPrintf(7, 75, 5, "0123456789");
    EXPECT_EQ(Row(5), std::string(75, ' ') + "01234");
    EXPECT_EQ(Row(6), "56789");
    // Formatting stops at 1023 characters.
    MonoClear();
    const std::string huge(5000, 'h');
    MonoPrintf(7, 0, 0, "%s", huge.c_str());
    EXPECT_EQ(Row(11), std::string(80, 'h'));
    // Twelve full rows take 960 characters, which leaves 63 of the 1023 for this row.
    EXPECT_EQ(Row(12), std::string(1023 - 12 * 80, 'h'));
    EXPECT_EQ(Row(13), "");
}

TEST_F(MonoConsole, NothingWithoutTheSwitchOrTheAdapter) {
    SetDebugSwitch(0);
    MonoClear();
    MonoPrintf(7, -1, -1, "hidden");
    DebugPrintf(7, -1, -1, "hidden");
    EXPECT_TRUE(PageEmpty());
    EXPECT_FALSE(dir_.exists("mono.txt"));
    EXPECT_FALSE(dir_.exists("debug.err"));

    Use(false);
    MonoPrintf(7, -1, -1, "no adapter");
    EXPECT_TRUE(PageEmpty());
    // The adapter is tested once: one appearing later stays unseen.
    setenv("KN_MONO", (dir_ / "mono.txt").c_str(), 1);
    host::mono::Reset();
    MonoPrintf(7, -1, -1, "still none");
    EXPECT_TRUE(PageEmpty());
    EXPECT_FALSE(dir_.exists("mono.txt"));
    // debug.err does not need the adapter.
    DebugPrintf(7, -1, -1, "logged %d", 5);
    EXPECT_EQ(dir_.read("debug.err"), "logged 5\n");
}

TEST_F(MonoConsole, DebugPrintfShowsAndAppends) {
    MonoClear();
    // An existing log is kept and added to. Positioned text is logged as a plain line of its own,
    // without its position.
    dir_.write("debug.err", "earlier\n");
    DebugPrintf(7, -1, -1, "step %s", "one");
    DebugPrintf(7, 40, 10, "at %d", 40);
    EXPECT_EQ(dir_.read("debug.err"), "earlier\nstep one\nat 40\n");
    EXPECT_EQ(Row(0), "step one");
    EXPECT_EQ(Row(10), std::string(40, ' ') + "at 40");
}

// ---------------------------------------------------------------- launcher check

class LauncherCheck : public ::testing::Test {
protected:
    void SetUp() override {
        FreeTextFiles();
        SetLanguage(0);
    }
    void TearDown() override { SetLanguage(0); }
    TempDir dir_;
};

TEST_F(LauncherCheck, TheMarkPasses) {
    dir_.write("zq.ini", "[Init]\r\nLanguage=1\r\n");
    // The exact argument lets the start go on, and the language stays 0 although zq.ini asks for
    // 1.
    EXPECT_EQ(CheckLauncherStart("NULL"), 0);
    EXPECT_EQ(GetLanguage(), 0);
}

// A null ini means that no zq.ini exists; shown is the exact text expected on standard output.
struct LauncherCase {
    const char* ini;
    const char* argument;
    const char* shown;
};

TEST_F(LauncherCheck, AnythingElseShowsTheMessageAndExits1) {
    // The argument must match exactly, so other case or an extra character is refused. KNM holds
    // one text per language, split at ~ and counted from 0: Language=2 picks the third, and
    // Language=7 with two texts falls back to the first. Without KNM the text depends on the
    // language alone. The signs ^ and & are printed as they stand.
    const LauncherCase cases[] = {
        {nullptr, nullptr, "You must run Kestrin by typing KN\n"},
        {nullptr, "", "You must run Kestrin by typing KN\n"},
        {nullptr, "null", "You must run Kestrin by typing KN\n"},
        {nullptr, "NULL2", "You must run Kestrin by typing KN\n"},
        {"[Init]\r\nLanguage=1\r\n", "camp001.iff", "F\n"},
        {"[Init]\r\nLanguage=2\r\n", nullptr, "G\n"},
        {"[Init]\r\nLanguage=2\r\nKNM=Start with KN~Lancez par KN~Mit KN starten\r\n", nullptr, "Mit KN starten\n"},
        {"[Init]\r\nLanguage=7\r\nKNM=Start with KN~Lancez par KN\r\n", nullptr, "Start with KN\n"},
        {"[Init]\r\nKNM=Start^with &KN\r\n", nullptr, "Start^with &KN\n"},
    };
    for (const LauncherCase& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no zq.ini)");
        // Both files go first, so that a case cannot pass on the settings or output of the one
        // before it.
        std::remove("zq.ini");
        std::remove("stdout.txt");
        if (c.ini) dir_.write("zq.ini", c.ini);
        // The block runs in a child process, so redirecting stdout there leaves the test's own
        // output alone. Code 99 marks a failed redirection and 0 a check that returned; both
        // differ from the expected 1.
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                if (!std::freopen("stdout.txt", "w", stdout)) std::_Exit(99);
                CheckLauncherStart(c.argument);
                std::_Exit(0);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(dir_.read("stdout.txt"), c.shown);
    }
}

}  // namespace
