/*
 * Serves path, disk, debug, palette, screenshot and text-drawing requests from state held in
 * file-level variables. The debug switch gates both the console and the log, and the adapter test
 * and console line persist between calls. Two installed callbacks supply the display: a screenshot
 * takes its pixels from the screen source and its colours through PaletteRead, then
 * ScreenShotWrite turns both into a file. Until they are installed, palette reads leave the buffer
 * alone and ScreenShot returns 0. Nothing here takes a lock, so calls from several threads need
 * ordering outside.
 */
#include "platform/utils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "graphics/font.h"
#include "graphics/window.h"
#include "host/mono.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

// Every MakePath result points here, so a caller that needs two paths at once must copy the first,
// as RegisterSystems does with KeepPath.
char g_path[kPathBufferSize];
int32_t g_debug = 0;

// Untested is kept apart from Absent so that a machine without the adapter is asked only once, not
// on every print.
enum class Adapter { Untested, Present, Absent };
Adapter g_adapter = Adapter::Untested;
int32_t g_monoLine = 0;

constexpr int32_t kRowBytes = host::mono::kColumns * 2;
constexpr int32_t kPageBytes = static_cast<int32_t>(host::mono::kPageSize);
constexpr size_t kFormatMax = 1024;

ColourReadFn g_colourReader = nullptr;
ScreenSourceFn g_screenSource = nullptr;

constexpr double kGammaExponents[16] = {1.0,  0.95, 0.9,  0.85, 0.8,  0.75, 0.7,  0.65,
                                        0.6,  0.55, 0.5,  0.45, 0.4,  0.35, 0.3,  0.25};

constexpr uint32_t kBmpHeaderBytes = 14 + 40 + 256 * 4;   // 1078
constexpr uint64_t kScreenShotRoom = 400000;
constexpr int kScreenShotNames = 100;
char g_lastScreenShot[16] = "";

// The adapter answers the display-combination query once per run.
bool MonoReady() {
    if (!g_debug) return false;
    if (g_adapter == Adapter::Untested) g_adapter = host::mono::Present() ? Adapter::Present : Adapter::Absent;
    return g_adapter == Adapter::Present;
}

// Writes character and attribute pairs from the page offset; whatever falls
// outside the page is dropped.
void PutText(int64_t offset, const char* text, uint8_t attribute) {
    // The page is addressed as one run of bytes, so text passing the right edge continues on the
    // next row: with 160-byte rows, the character after column 79 of row 0 (offset 158) lands at
    // 160, row 1 column 0. A negative offset skips characters until the text reaches the page.
    uint8_t* page = host::mono::Page();
    for (const char* p = text; *p; ++p, offset += 2) {
        if (offset < 0) continue;
        if (offset + 1 >= kPageBytes) break;
        page[offset] = static_cast<uint8_t>(*p);
        page[offset + 1] = attribute;
    }
}

void ScrollUp() {
    uint8_t* page = host::mono::Page();
    // Source and destination overlap by all but one row, which memmove allows and memcpy does not.
    std::memmove(page, page + kRowBytes, static_cast<size_t>(kPageBytes - kRowBytes));
    std::memset(page + kPageBytes - kRowBytes, 0, static_cast<size_t>(kRowBytes));
}

void MonoShow(int32_t attribute, int32_t column, int32_t row, const char* text) {
    const uint8_t attr = static_cast<uint8_t>(attribute);
    // Only the pair selects the running line. A single -1 is an ordinary coordinate: column -1 in
    // row 1 gives 160 - 2 = 158, the last cell of row 0.
    if (column == -1 && row == -1) {
        PutText(int64_t{g_monoLine} * kRowBytes, text, attr);
        // The line is written first and the page scrolled afterwards, so the running line stays
        // within the page and the next text finds a cleared bottom row.
        if (++g_monoLine >= host::mono::kRows) {
            g_monoLine = host::mono::kRows - 1;
            ScrollUp();
        }
    } else {
        PutText(int64_t{row} * kRowBytes + int64_t{column} * 2, text, attr);
    }
    host::mono::Refresh();
}

// Takes the pointer by reference and moves it past the bytes written, so successive calls lay out
// fields in order whatever the host's byte order. 1078 (0x0436) becomes 36 04.
void PutLe16(uint8_t*& p, uint32_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t*& p, uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p, v >> 16);
}

}  // namespace

char* MakePath(const char* directory, const char* name, const char* extension) {
    const char* parts[3] = {directory ? directory : "", name ? name : "", extension ? extension : ""};
    size_t total = 0;
    for (const char* part : parts) total += std::strlen(part);
    // Equality is already too long because the NUL needs a byte. The copy below has no check of
    // its own and relies on FatalError not returning. No part may point into g_path, which is
    // overwritten as the parts are copied.
    if (total >= kPathBufferSize) {
        char attempted[1024];
        std::snprintf(attempted, sizeof attempted, "%s%s%s", parts[0], parts[1], parts[2]);
        FatalError(50, attempted, "Path of %u characters, longer than %u: %s", static_cast<unsigned>(total),
                   static_cast<unsigned>(kPathBufferSize - 1), attempted);
    }
    size_t at = 0;
    for (const char* part : parts) {
        const size_t n = std::strlen(part);
        std::memcpy(g_path + at, part, n);
        at += n;
    }
    g_path[at] = '\0';
    return g_path;
}

int32_t DiskFreeCheck(uint64_t n) {
    const uint64_t free = host::DiskFreeBytes(".");
    // The first test keeps n + 1024 from wrapping: UINT64_MAX would otherwise become a request for
    // 1023 bytes and pass.
    return (n <= UINT64_MAX - 1024 && free >= n + 1024) ? 1 : 0;
}

int32_t FileCopy(const char* source, const char* destination) {
    if (!DiskFreeCheck(10000)) return 0;
    FILE* in = host::OpenFile(source, "rb");
    if (!in) return 0;
    // A failed copy leaves an existing destination as it was.
    host::Replacement out;
    // The source is opened first, so a missing source returns before the destination is involved.
    if (!host::BeginReplace(destination, &out)) {
        std::fclose(in);
        return 0;
    }
    char buffer[8192];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got > 0 && std::fwrite(buffer, 1, got, out.file) != got) {
            ok = false;
            break;
        }
        // A short read means end of file or an error, and ferror tells them apart. A file of
        // exactly 8192 bytes takes a second read of 0 bytes and still ends well.
        if (got < sizeof buffer) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return host::FinishReplace(&out, ok) ? 1 : 0;
}

void SetDebugSwitch(int32_t on) { g_debug = on; }
int32_t DebugSwitch() { return g_debug; }

void MonoPrintf(int32_t attribute, int32_t column, int32_t row, const char* format, ...) {
    if (!MonoReady() || !format) return;
    char text[kFormatMax];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    MonoShow(attribute, column, row, text);
}

void MonoClear() {
    if (!MonoReady()) return;
    std::memset(host::mono::Page(), 0, host::mono::kPageSize);
    g_monoLine = 0;
    host::mono::Refresh();
}

void DebugPrintf(int32_t attribute, int32_t column, int32_t row, const char* format, ...) {
    if (!g_debug || !format) return;
    char text[kFormatMax];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The text is formatted before the adapter is considered, so the log gets its line even on a
    // machine without the console.
    if (MonoReady()) MonoShow(attribute, column, row, text);
    if (FILE* f = host::OpenFile("debug.err", "a")) {
        std::fprintf(f, "%s\n", text);
        // Closing after each line flushes it, so lines already logged outlast a later crash of the
        // program.
        std::fclose(f);
    }
}

void MonoForgetAdapter() {
    g_adapter = Adapter::Untested;
    g_monoLine = 0;
}

void SetColourReader(ColourReadFn reader) { g_colourReader = reader; }

void PaletteGamma(uint8_t* palette, int32_t k) {
    if (k < 0) k = 0;
    if (k > 15) k = 15;
    const double exponent = kGammaExponents[k];
    for (int32_t i = 0; i < kPaletteBytes; ++i) {
        const uint8_t v = palette[i];
        if (v == 0) continue;
        // Exponents below 1 brighten the middle values and leave the ends in place. With k = 10
        // the exponent is 0.5, and 16 becomes floor(sqrt(16 / 63) * 63) = 31.
        const double corrected = std::floor(std::pow(v / 63.0, exponent) * 63.0);
        palette[i] = corrected >= 63.0 ? 63 : static_cast<uint8_t>(corrected);
    }
}

void PaletteRead(int32_t first, int32_t count, uint8_t* palette) {
    if (!g_colourReader || !palette) return;
    // The sum is taken in 64 bits so that a large first plus count cannot overflow. First -2 with
    // count 5 gives last = 3 and reads entries 0 to 2.
    const int64_t last = int64_t{first} + count;
    for (int64_t i = first < 0 ? 0 : first; i < last && i < 256; ++i)
        g_colourReader(static_cast<int32_t>(i), palette + 3 * i);
}

int32_t PaletteNearest(uint32_t rgb) {
    // Keeps the top six bits of each component, the palette's own scale: 0xFFFF7F becomes 63, 63,
    // 31.
    const int32_t red = static_cast<int32_t>((rgb >> 18) & 0x3F);
    const int32_t green = static_cast<int32_t>((rgb >> 10) & 0x3F);
    const int32_t blue = static_cast<int32_t>((rgb >> 2) & 0x3F);
    uint8_t palette[kPaletteBytes] = {};
    PaletteRead(0, 256, palette);
    int32_t best = 0;
    // Above the largest possible distance between 6-bit colours, 3 * 63 = 189, so some entry
    // always wins. The strict comparison below keeps the lowest index on a tie.
    int32_t bestDistance = 200;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t d = std::abs(palette[3 * i] - red) + std::abs(palette[3 * i + 1] - green) +
                          std::abs(palette[3 * i + 2] - blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void SetScreenSource(ScreenSourceFn source) { g_screenSource = source; }

const char* ScreenShotLastName() { return g_lastScreenShot; }

int32_t ScreenShot() {
    ScreenImage image{};
    if (!g_screenSource || !g_screenSource(&image)) return 0;
    // Zeroed so that without a colour reader the picture is written with an all-black palette
    // instead of stack contents.
    uint8_t palette[kPaletteBytes] = {};
    PaletteRead(0, 256, palette);
    return ScreenShotWrite(image.pixels, image.width, image.height, image.pitch, palette);
}

int32_t ScreenShotWrite(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        const uint8_t* palette) {
    if (!pixels || !palette || width <= 0 || height <= 0 || pitch < width) return 0;
    // Rounds up to a multiple of four: a width of 318 gives 320 and two fill bytes per row, while
    // 320 stays as it is.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) + 3) & ~3u;
    const uint64_t imageBytes = uint64_t{rowBytes} * static_cast<uint32_t>(height);
    // The file size is stored in a 32-bit header field, so image and headers together must fit it.
    if (imageBytes > UINT32_MAX - kBmpHeaderBytes) return 0;
    if (!DiskFreeCheck(kScreenShotRoom)) return 0;

    char name[16];
    int number = 0;
    // Takes the lowest unused number, so gaps are filled: with 00 and 02 present the next file is
    // 01.
    for (; number < kScreenShotNames; ++number) {
        std::snprintf(name, sizeof name, "screen%02d.bmp", number);
        if (!FileExists(name)) break;
    }
    if (number == kScreenShotNames) return 0;

    uint8_t header[kBmpHeaderBytes];
    uint8_t* p = header;
    *p++ = 'B';
    *p++ = 'M';
    PutLe32(p, static_cast<uint32_t>(imageBytes) + kBmpHeaderBytes);
    PutLe16(p, 0);
    PutLe16(p, 0);
    PutLe32(p, kBmpHeaderBytes);
    PutLe32(p, 40);
    PutLe32(p, static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, which the descending write loop must match.
    PutLe32(p, static_cast<uint32_t>(height));
    PutLe16(p, 1);
    PutLe16(p, 8);
    PutLe32(p, 0);
    PutLe32(p, static_cast<uint32_t>(imageBytes));
    PutLe32(p, 0);
    PutLe32(p, 0);
    PutLe32(p, 256);
    PutLe32(p, 256);
    // Bitmap colours are stored blue, green, red and a zero byte, the reverse of the palette's
    // order. The shift widens 6 bits to 8, so 63 becomes 252.
    for (int i = 0; i < 256; ++i) {
        *p++ = static_cast<uint8_t>((palette[3 * i + 2] & 0x3F) << 2);
        *p++ = static_cast<uint8_t>((palette[3 * i + 1] & 0x3F) << 2);
        *p++ = static_cast<uint8_t>((palette[3 * i] & 0x3F) << 2);
        *p++ = 0;
    }

    FILE* f = host::OpenFile(name, "wb");
    if (!f) return 0;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    const uint8_t fill[3] = {0, 0, 0};
    const size_t padding = rowBytes - static_cast<uint32_t>(width);
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        ok = std::fwrite(row, 1, static_cast<size_t>(width), f) == static_cast<size_t>(width) &&
             (padding == 0 || std::fwrite(fill, 1, padding, f) == padding);
    }
    // Buffered data may reach the disk only at the close, so its result counts before the file is
    // kept or removed.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        host::RemoveFile(name);
        return 0;
    }
    std::snprintf(g_lastScreenShot, sizeof g_lastScreenShot, "%s", name);
    return 1;
}

int32_t CheckLauncherStart(const char* argument) {
    if (argument && std::strcmp(argument, "NULL") == 0) return 0;
    // The language is set before LangTextCopy runs, since that call picks the variant to show.
    SetLanguage(GetPrivateProfileInt("Init", "Language", 0, "zq.ini"));
    char message[kFormatMax];
    GetPrivateProfileString("Init", "KNM", "You must run Kestrin by typing KN~F~G", message,
                            static_cast<int32_t>(sizeof message), "zq.ini");
    char shown[kFormatMax];
    LangTextCopy(shown, message);
    std::printf("%s\n", shown);
    std::exit(1);
}

void DrawTextCentred(Window* window, int32_t x, int32_t y, const void* font, const char* text,
                     const uint8_t* colours) {
    if (!window || !font || !text) return;
    int32_t width = 0;
    // The cast keeps character codes above 127 from turning negative where char is signed.
    for (const char* c = text; *c; ++c) width += FontCharWidth(font, static_cast<uint8_t>(*c));
    Pane whole{window, 0, 0, window->maxX, window->maxY};
    // Halves are truncated: a text 25 wide centred on x = 100 starts at 88.
    FontDrawString(&whole, x - width / 2, y - FontHeight(font) / 2, font, text, colours);
}
