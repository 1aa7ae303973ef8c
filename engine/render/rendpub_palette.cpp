// The public interface's palette family: palette files into the engine's
// palette or a caller's buffer, the upload to the display, buffer remapping
// and the MDF listing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/rendpub.h"
#include "graphics/palette.h"
#include "host/host.h"
#include "platform/ferror.h"

namespace {

constexpr size_t kPalette768 = 768;

// The fixed palette error line, then the palette file with what is wrong
// with it: a stop on a data file shows no place in the program's source.
[[noreturn]] void PaletteError(const char* message, const char* paletteFile, size_t got) {
    FILE* out = EngineErrorStream();
    std::fprintf(out, "\nERROR: \"%s\"\n", message);
    if (paletteFile) {
        const FileTroubleWords trouble = FileTroubleOf(paletteFile);
        // A file that opened and gave fewer bytes is told by what it gave.
        if (trouble.present && got > 0 && got < kPalette768)
            std::fprintf(out, "Palette file: %s: %zu bytes, cut short or damaged (a palette is %zu bytes)\n", paletteFile,
                         got, kPalette768);
        else if (trouble.opens && trouble.size > kPalette768)
            std::fprintf(out, "Palette file: %s: %llu bytes, more than a palette's %zu (the file is damaged)\n",
                         paletteFile, static_cast<unsigned long long>(trouble.size), kPalette768);
        else
            std::fprintf(out, "Palette file: %s: %s (a palette is %zu bytes)\n", paletteFile, trouble.log.c_str(),
                         kPalette768);
    }
    std::fflush(out);
    std::exit(-1);
}

void ReadPaletteFile(const char* fileName, uint8_t* out, bool toSixBits) {
    FILE* f = host::OpenFile(fileName ? fileName : "", "rb");
    if (!f) PaletteError("Couldn't open palette file", fileName, 0);
    // A palette file holds one palette: anything longer (a huge or sparse
    // file among them) is not one.
    uint64_t size = 0;
    if (host::PlainFileSize(f, &size) && size > kPalette768) {
        std::fclose(f);
        PaletteError("Couldn't read palette from disk", fileName, 0);
    }
    uint8_t bytes[kPalette768];
    const size_t got = std::fread(bytes, 1, kPalette768, f);
    std::fclose(f);
    // Nothing of a short palette is used.
    if (got != kPalette768) PaletteError("Couldn't read palette from disk", fileName, got);
    for (size_t i = 0; i < kPalette768; ++i) out[i] = toSixBits ? static_cast<uint8_t>(bytes[i] >> 2) : bytes[i];
}

}  // namespace

void RendPub_LoadPalette(const char* fileName) { ReadPaletteFile(fileName, render_system.palette, true); }
void RendPub_LoadPaletteInto(const char* fileName, uint8_t* palette768) { ReadPaletteFile(fileName, palette768, true); }
void RendPub_LoadRawPalette(const char* fileName) { ReadPaletteFile(fileName, render_system.palette, false); }

void RendPub_ReadPalette(FILE* stream, uint8_t* palette768) {
    if (!stream) PaletteError("Couldn't open palette file", nullptr, 0);
    if (std::fread(palette768, 1, kPalette768, stream) != kPalette768)
        PaletteError("Couldn't read palette from disk", nullptr, 0);
}

void RendPub_SetHardwarePalette() { PaletteSet(0, 256, render_system.palette); }
void RendPub_SetHardwarePaletteFrom(const uint8_t* palette768) { PaletteSet(0, 256, palette768); }
const uint8_t* RendPub_GetPalette() { return render_system.palette; }

void RendPub_RemapBuffer(const uint8_t* source, int32_t count, uint8_t* destination, const uint8_t* table) {
    // Whole groups of four; the bytes of a last partial group stay as they are.
    const int32_t n = count > 0 ? count & ~3 : 0;
    for (int32_t i = 0; i < n; ++i) destination[i] = table[source[i]];
}

void RendPub_DumpMDF(const char* fileName) {
    MDF mdf(fileName);
    mdf.ReadDirectory();
    mdf.Dump(0);
}
