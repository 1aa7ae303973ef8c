// Pictures: IFF (ILBM, PBM), PCX and GIF, sized, palettes read and drawn
// into a pane that is partly off its window.
// seeds: data/wart/*.pcx data/*/*.lbm data/*/*.gif data/*/*.iff
// max_len: 65536
#include <cstdint>
#include <memory>

#include "graphics/picture.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Canvas canvas;
    uint8_t palette[768];
    static auto workspace = std::make_unique<GIFWorkspace>();
    fuzz::Run([&] {
        ILBMSize(data, size);
        ILBMPalette(data, size, palette);
        ILBMDraw(&canvas.pane, data, size);
        PCXSize(data, size);
        PCXPalette(data, size, palette);
        PCXDraw(&canvas.pane, data, size);
        GIFSize(data, size);
        GIFPalette(data, size, palette);
        GIFDraw(&canvas.pane, data, size, workspace.get());
    });
    return 0;
}
