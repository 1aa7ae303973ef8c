// Palette files (.pal), through the 2D library's reader and the render
// engine's loaders.
// seeds: data/palette/*.pal bin/*.pal
#include <cstdint>

#include "engine/rendpub.h"
#include "graphics/palette.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("fuzz.pal", data, size);
    uint8_t palette[768] = {};
    fuzz::Run([&] {
        PaletteFileRead("fuzz.pal", palette);
        RendPub_LoadPaletteInto("fuzz.pal", palette);
    });
    return 0;
}
