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

namespace {

constexpr size_t kPalette768 = 768;

// The fixed palette error lines; the palette file is named after them.
[[noreturn]] void PaletteError(const char* message, int line, const char* paletteFile) {
    FILE* out = EngineErrorStream();
    std::fprintf(out, "\nERROR: \"%s\"\n Line: %d\n File: %s\n", message, line, __FILE__);
    if (paletteFile) std::fprintf(out, "Palette file: %s\n", paletteFile);
    std::fflush(out);
    std::exit(-1);
}

void ReadPaletteFile(const char* fileName, uint8_t* out, bool toSixBits) {
    FILE* f = host::OpenFile(fileName ? fileName : "", "rb");
    if (!f) PaletteError("Couldn't open palette file", __LINE__, fileName);
    uint8_t bytes[kPalette768];
    const size_t got = std::fread(bytes, 1, kPalette768, f);
    std::fclose(f);
    // Nothing of a short palette is used.
    if (got != kPalette768) PaletteError("Couldn't read palette from disk", __LINE__, fileName);
    for (size_t i = 0; i < kPalette768; ++i) out[i] = toSixBits ? static_cast<uint8_t>(bytes[i] >> 2) : bytes[i];
}

}  // namespace

void RendPub_LoadPalette(const char* fileName) { ReadPaletteFile(fileName, render_system.palette, true); }
void RendPub_LoadPaletteInto(const char* fileName, uint8_t* palette768) { ReadPaletteFile(fileName, palette768, true); }
void RendPub_LoadRawPalette(const char* fileName) { ReadPaletteFile(fileName, render_system.palette, false); }

void RendPub_ReadPalette(FILE* stream, uint8_t* palette768) {
    if (!stream) PaletteError("Couldn't open palette file", __LINE__, nullptr);
    if (std::fread(palette768, 1, kPalette768, stream) != kPalette768)
        PaletteError("Couldn't read palette from disk", __LINE__, nullptr);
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
