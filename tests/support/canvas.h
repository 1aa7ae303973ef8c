// A small window for golden pixel checks, with guard bytes on both sides of
// its pixel block so that a write outside the window shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/window.h"
#include "platform/random.h"

class Canvas {
public:
    static constexpr size_t kGuard = 256;
    static constexpr uint8_t kGuardByte = 0xA5;

    Canvas(int32_t width, int32_t height, uint8_t fill = 0)
        : store_(kGuard * 2 + size_t(width) * size_t(height), kGuardByte), width_(width), height_(height) {
        window = Window{store_.data() + kGuard, width - 1, height - 1, nullptr, 0};
        pane = Pane{&window, 0, 0, width - 1, height - 1};
        Fill(fill);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(uint8_t v) {
        for (size_t i = 0; i < size_t(width_) * size_t(height_); ++i) window.pixels[i] = v;
    }
    uint8_t& At(int32_t x, int32_t y) { return window.pixels[size_t(y) * size_t(width_) + size_t(x)]; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (store_[i] != kGuardByte || store_[store_.size() - 1 - i] != kGuardByte) return false;
        return true;
    }
    // One string per row: '.' for 0, digits 1..9, letters from 10, '#' beyond.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height_; ++y) {
            std::string r;
            for (int32_t x = 0; x < width_; ++x) r += Glyph(At(x, y));
            rows.push_back(r);
        }
        return rows;
    }
    // The pixels themselves, row after row.
    std::vector<uint8_t> Pixels() const {
        return std::vector<uint8_t>(store_.begin() + kGuard, store_.end() - kGuard);
    }
    static char Glyph(uint8_t v) {
        if (v == 0) return '.';
        if (v < 10) return char('0' + v);
        if (v < 36) return char('a' + v - 10);
        return '#';
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    Window window;
    Pane pane;

private:
    std::vector<uint8_t> store_;
    int32_t width_, height_;
};

// 32 random bits from the game's generator.
inline uint32_t TestRand32() {
    return uint32_t(GameRand()) << 17 ^ uint32_t(GameRand()) << 2 ^ uint32_t(GameRand());
}
// Coordinates from small to extreme, mostly near the window.
inline int32_t TestCoordinate() {
    switch (GameRand() % 4) {
        case 0: return int32_t(TestRand32());
        case 1: return GameRand() % 4001 - 2000;
        default: return GameRand() % 61 - 20;
    }
}
