// Fixtures of the span tests: a 64 KB-aligned texture page, a colour table
// that tells a texel from its colour, and dither tables whose offsets say
// which table and which entry a sample used.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/render/haze.h"

// Texel (u, v) = (u & 15) | (v & 15) << 4 unless a test fills its own.
struct TexturePage {
    TexturePage() : texels(static_cast<uint8_t*>(std::aligned_alloc(65536, 65536))) {
        Fill([](int u, int v) { return (u & 15) | ((v & 15) << 4); });
    }
    ~TexturePage() { std::free(texels); }
    TexturePage(const TexturePage&) = delete;
    TexturePage& operator=(const TexturePage&) = delete;
    void Fill(const std::function<int(int, int)>& f) {
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) texels[v * 256 + u] = static_cast<uint8_t>(f(u, v));
    }
    const uint8_t* At(int u, int v) const { return texels + v * 256 + u; }
    uint8_t* texels;
};

// The colours InvertTable gives for these texels.
inline std::vector<uint8_t> Inverted(std::initializer_list<int> texels) {
    std::vector<uint8_t> out;
    for (int t : texels) out.push_back(static_cast<uint8_t>(255 - t));
    return out;
}

// colour = 255 - texel.
struct InvertTable {
    InvertTable() {
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(255 - i);
    }
    alignas(256) uint8_t t[256];
};

// Table k, entry e holds k * 256 + e: the read moves k rows down and e
// columns right. Installed for the test's lifetime, the previous index kept.
struct MarkedDither {
    explicit MarkedDither(bool zero = false) {
        std::memcpy(saved, DitherIndexTable, sizeof saved);
        for (int k = 0; k < 16; ++k)
            for (int e = 0; e < 16; ++e) tables[k * 16 + e] = zero ? 0 : k * 256 + e;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 256; ++i)
                DitherIndexTable[j][i] = reinterpret_cast<uintptr_t>(tables + ((j & 3) * 4 + (i & 3)) * 16) / 64;
    }
    ~MarkedDither() { std::memcpy(DitherIndexTable, saved, sizeof saved); }
    MarkedDither(const MarkedDither&) = delete;
    MarkedDither& operator=(const MarkedDither&) = delete;
    alignas(64) int32_t tables[256];
    uintptr_t saved[4][256];
};

// A row with guard bytes on both sides of the pixels a test may write.
struct GuardedRow {
    explicit GuardedRow(int n, int guard = 16) : bytes(static_cast<size_t>(n + 2 * guard), 0xEE), guard(guard), n(n) {}
    uint8_t* data() { return bytes.data() + guard; }
    std::vector<uint8_t> Pixels() const { return {bytes.begin() + guard, bytes.begin() + guard + n}; }
    bool GuardsIntact() const {
        for (int i = 0; i < guard; ++i)
            if (bytes[i] != 0xEE || bytes[bytes.size() - 1 - i] != 0xEE) return false;
        return true;
    }
    std::vector<uint8_t> bytes;
    int guard;
    int n;
};
