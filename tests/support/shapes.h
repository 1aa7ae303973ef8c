// Shape fixtures: records encoded from small pictures, and tables built by
// the shape-file writer and opened over their bytes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/shape.h"
#include "graphics/shapewrite.h"
#include "tests/support/canvas.h"

// '.' 0, digits, letters from 10, '#' 255: the inverse of Canvas::Glyph.
inline uint8_t GlyphValue(char g) {
    if (g == '.') return 0;
    if (g >= '1' && g <= '9') return uint8_t(g - '0');
    if (g >= 'a' && g <= 'z') return uint8_t(10 + g - 'a');
    return 255;
}

inline std::unique_ptr<Canvas> Picture(const std::vector<std::string>& rows) {
    auto c = std::make_unique<Canvas>(int32_t(rows[0].size()), int32_t(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) c->At(int32_t(x), int32_t(y)) = GlyphValue(rows[y][x]);
    return c;
}

// Key 0 is transparent; the hot spot becomes the origin.
inline std::vector<uint8_t> RecordOf(const std::vector<std::string>& rows, int32_t hotX = 0, int32_t hotY = 0) {
    auto c = Picture(rows);
    return ShapeRecordFromPane(&c->pane, 0, hotX, hotY);
}

struct TestTable {
    std::vector<uint8_t> bytes;
    ShapeTable table{};
    explicit TestTable(std::vector<uint8_t> b) : bytes(std::move(b)) {
        EXPECT_EQ(ShapeTableOpen(&table, bytes.data(), uint32_t(bytes.size())), 0);
    }
    TestTable(const std::vector<ShapeFileEntry>& shapes, char variant = '0') : TestTable(ShapeFileBuild(shapes, variant)) {}
};

inline ShapeFileEntry Entry(std::vector<uint8_t> record) {
    ShapeFileEntry e;
    e.record = std::move(record);
    return e;
}
