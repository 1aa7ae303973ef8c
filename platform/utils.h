// Small services used across the program: path joining, the free-space check,
// screenshots, the monochrome debug console and debug.err, palette helpers,
// whole-file copy, and the start-up check that the launcher started us.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- paths
constexpr size_t kPathBufferSize = 83;   // 82 characters and the NUL

// Joins directory, name and extension (no separator added) into one static
// buffer that the next call overwrites, and returns it. A join longer than
// 82 characters is fatal error 50 naming the path it would have made. Null
// parts count as empty.
char* MakePath(const char* directory, const char* name, const char* extension);

// ---------------------------------------------------------------- disk space
// 1 when the current drive has at least n + 1024 bytes free, else 0 (also
// when the query fails).
int32_t DiskFreeCheck(uint64_t n);

// Copies the source byte for byte into a newly created destination. 1 when
// done; 0 when the drive lacks 10000 + 1024 free bytes, either file cannot
// be opened, or a read or write fails (the partial destination is removed).
int32_t FileCopy(const char* source, const char* destination);

// ---------------------------------------------------------------- debug switch
// zq.ini [Backdoors] FullOnFlightModel as the start-up read it: the debug
// console and debug.err work only while it is on.
void SetDebugSwitch(int32_t on);
int32_t DebugSwitch();

// ---------------------------------------------------------------- debug console
// Formatted text (at most 1023 characters) on the monochrome console with the
// attribute byte, from (column, row); with both -1 at the console's current
// line from column 0, which then advances and scrolls the screen after row 24.
// Text beyond the 80 x 25 page is dropped. Nothing happens with the debug
// switch off or without a monochrome adapter (tested on first use).
void MonoPrintf(int32_t attribute, int32_t column, int32_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Clears the console and puts its line back to 0.
void MonoClear();
// MonoPrintf of the text, and the text as one line appended to debug.err.
void DebugPrintf(int32_t attribute, int32_t column, int32_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Forgets the adapter test and the console line (the next use tests again).
void MonoForgetAdapter();

// ---------------------------------------------------------------- palettes
// Palettes are 768 bytes: 256 entries of 6-bit red, green, blue.
constexpr int32_t kPaletteBytes = 768;

// Reads one entry of the palette the display shows into rgb[0..2]; the video
// layer installs the loaded display driver's read-colour operation here.
using ColourReadFn = void (*)(int32_t index, uint8_t* rgb);
void SetColourReader(ColourReadFn reader);

// Gamma correction in place with exponent 1.0 - 0.05 * k, k held to 0..15.
void PaletteGamma(uint8_t* palette, int32_t k);
// Entries first .. first + count - 1 (only those within 0..255) from the
// display into the palette at their own positions; untouched without a reader.
void PaletteRead(int32_t first, int32_t count, uint8_t* palette);
// The first display palette entry nearest to 0xRRGGBB, compared at 6 bits.
int32_t PaletteNearest(uint32_t rgb);

// ---------------------------------------------------------------- screenshots
// The screen's draw window: 8-bit pixels, rows `pitch` bytes apart.
struct ScreenImage {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
};
// Fills the image with the current screen; 0 when there is none. The video
// layer installs it.
using ScreenSourceFn = int (*)(ScreenImage* image);
void SetScreenSource(ScreenSourceFn source);

// Writes the screen with the display's palette as the next free
// "screen%02d.bmp". 1 when a file was written, else 0.
int32_t ScreenShot();
// The name of the last screenshot written ("" before the first).
const char* ScreenShotLastName();
// The same for a given image and 6-bit palette: an uncompressed 8-bit bitmap,
// 1078 bytes of headers and colours, then the rows bottom first (each filled
// to a multiple of 4 bytes). Needs 400000 free bytes; names from screen00.bmp
// to screen99.bmp. 1 when written, else 0 (nothing is left behind).
int32_t ScreenShotWrite(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        const uint8_t* palette);

// ---------------------------------------------------------------- launcher
// 0 when the argument is the launcher's mark "NULL". Otherwise sets the
// language from zq.ini [Init] Language, prints that language's variant of
// zq.ini [Init] KNM and a line feed, and exits with code 1.
int32_t CheckLauncherStart(const char* argument);

// Draws the text with the font centred on window point (x, y): its top-left
// at x - width / 2, y - height / 2, through the colour table when given.
struct Window;
void DrawTextCentred(Window* window, int32_t x, int32_t y, const void* font, const char* text,
                     const uint8_t* colours);
