/*
 * Turns panes into shape records and lays them out as a file image: tag, count, a table of 8 bytes
 * per shape, then the bodies. Table slots are reserved first and filled once each body's offset is
 * known. An empty vector carries failure through to ShapeFileSave, which returns 0.
 */
#include "graphics/shapewrite.h"

#include "platform/stream.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> ShapeRecordFromPane(const Pane* pane, uint8_t key, int32_t hotX, int32_t hotY) {
    // The null destination yields the size; the second call, with the same arguments, fills the
    // buffer.
    const int32_t size = PaneToShape(pane, key, hotX, hotY, nullptr);
    if (size < 0) return {};
    std::vector<uint8_t> record(static_cast<size_t>(size));
    PaneToShape(pane, key, hotX, hotY, record.data());
    return record;
}

std::vector<uint8_t> ShapeFileBuild(const std::vector<ShapeFileEntry>& shapes, char variant) {
    const bool placement = variant == '1';
    std::vector<uint8_t> out = {'1', '.', '1', static_cast<uint8_t>(variant)};
    PutU32(out, static_cast<uint32_t>(shapes.size()));
    // Two shapes reserve bytes 8 to 23, so bodies start at 24. The zero fill leaves colour offset
    // 0 for shapes without colours.
    out.resize(8 + 8 * shapes.size(), 0);
    std::vector<uint32_t> recordAt(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ShapeFileEntry& s = shapes[i];
        if (s.sameAs >= 0) {
            // Only an earlier entry has its offset settled.
            if (static_cast<size_t>(s.sameAs) >= i) return {};
            recordAt[i] = recordAt[static_cast<size_t>(s.sameAs)];
        } else {
            if (placement) {
                PutU32(out, static_cast<uint32_t>(s.placeX));
                PutU32(out, static_cast<uint32_t>(s.placeY));
            }
            // Taken after the placement words: 32, not 24, for the first of two shapes in variant
            // '1'.
            recordAt[i] = static_cast<uint32_t>(out.size());
            out.insert(out.end(), s.record.begin(), s.record.end());
        }
        SetU32(out, 8 + 8 * i, recordAt[i]);
        if (s.hasColours) {
            SetU32(out, 12 + 8 * i, static_cast<uint32_t>(out.size()));
            PutU32(out, static_cast<uint32_t>(s.colours.size()));
            for (const ColourEntry& c : s.colours) out.insert(out.end(), {c.index, c.red, c.green, c.blue});
        }
    }
    return out;
}

int ShapeFileSave(const char* name, const std::vector<ShapeFileEntry>& shapes, char variant) {
    const std::vector<uint8_t> bytes = ShapeFileBuild(shapes, variant);
    if (bytes.empty()) return 0;
    return SaveWholeFile(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
