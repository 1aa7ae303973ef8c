// Shape tables (.shp): opened over the bytes, then each shape measured, its
// colours read and the shape drawn plainly, remapped and transformed.
// seeds: data/art/*.shp
// max_len: 65536
#include <cstdint>
#include <vector>

#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "tests/fuzz/fuzz.h"

// Feeds one input through the shape calls, stopping at once if the table does not open. The table
// and canvas are shared by the whole loop, so each index runs after the draws and in-place remaps
// of those before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is const, while the remap at the loop's end works in place, so the table is opened
    // over a private copy.
    std::vector<uint8_t> bytes(data, data + size);
    fuzz::Canvas canvas;
    fuzz::Run([&] {
        ShapeTable table{};
        if (ShapeTableOpen(&table, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return;
        uint32_t count = 0;
        ShapeCount(&count, &table);
        const int32_t n = static_cast<int32_t>(ShapeTableCount(&table));
        std::vector<int32_t> distinct(static_cast<size_t>(n > 0 ? n : 1));
        ShapeDistinctList(&table, distinct.data());
        // Runs one index past each end on purpose: a count of 3 tries -1 to 3. Large tables stop
        // at 15.
        for (int32_t i = -1; i <= n && i < 16; ++i) {
            ShapeRecord record;
            ShapeRecordGet(&record, &table, i);
            ShapeInfo info;
            ShapeInfoGet(&info, &table, i);
            ColourListRef ref;
            ShapeColourList(&ref, &table, i);
            ShapeHandle handle;
            fShapeFindX(&handle, &table, i);
            uint8_t palette[768];
            ShapeColoursToPalette(&table, i, palette);
            // The null call only sizes the list; the extra entry keeps the buffer non-empty when
            // there are no colours.
            std::vector<ColourEntry> colours(size_t(ShapeColoursGet(&table, i, nullptr)) + 1);
            ShapeColoursGet(&table, i, colours.data());
            ShapeDraw(&canvas.pane, &table, i, 10, 10);
            ShapeDrawRemapped(&canvas.pane, &table, i, -5, 190);
            int32_t bounds[4];
            ShapeBounds(&table, i, 3, 4, 0, bounds);
            const uint32_t wh = ShapeSize(&table, i);
            const size_t area = size_t(wh >> 16) * size_t(wh & 0xFFFF);
            // Two 16-bit sides can multiply to nearly 4 GB, so work buffers stop at 1,048,576
            // bytes, as for 1024 by 1024.
            if (area <= 1u << 20) {
                std::vector<uint8_t> work(area + 1);
                ShapeDrawTransformed(&canvas.pane, &table, i, 160, 100, work.data(), 45, 0x18000, 0x8000, 0);
            }
            ShapeRemapInPlace(&table, i);
        }
    });
    return 0;
}
