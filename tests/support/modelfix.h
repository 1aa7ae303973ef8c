// A small engine set-up for drawing object models into a frame buffer: a
// texture heap, shade and filter tables, the frame arena, and a 64 x 64
// camera at the origin looking along +y (focal length 64 pixels) copied into
// the global render view.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/oa/iff/iff.h"
#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/modeldraw.h"
#include "engine/render/camera.h"
#include "engine/render/colour.h"
#include "engine/render/itempoly.h"
#include "engine/render/rendersys.h"
#include "engine/render/view.h"

// A camera over a whole w x h buffer at the origin, looking along +y, with
// the projection centre in the middle and a focal length of 2^shift pixels.
inline CameraBlock SmallCameraBlock(uint8_t* pixels, int32_t w, int32_t h, int32_t focalShift) {
    CameraBlock b{};
    b.buffer_x1 = w - 1;
    b.buffer_y1 = h - 1;
    b.row_pitch = w;
    b.pixels = pixels;
    b.near_clip = 64;
    b.far_clip = 1000000;
    b.focal_shift = focalShift;
    b.centre_x = w / 2 * 256;
    b.centre_y = h / 2 * 256;
    b.window_x1 = w - 1;
    b.window_y1 = h - 1;
    return b;
}

class ModelFixture {
public:
    static constexpr int32_t kSize = 64;
    static constexpr int32_t kShadeRows = 4;
    static constexpr uint8_t kBackground = 1;

    ModelFixture() {
        saved_heap_ = render_system.heap;
        render_system.heap = new TRSHeap(64, 1 << 20);
        // A world an earlier test loaded keeps its tables: they are put back
        // afterwards rather than lost (the leak checker of a later death test
        // would report them).
        saved_shades_ = {shade_tables.tables, shade_tables.count, shade_tables.shift};
        saved_filters_ = {filter_tables.tables, filter_tables.count, 0};
        // Shade row k maps colour c to 64 k + (c & 63): the level shows in the
        // top two bits.
        shade_tables.tables = static_cast<uint8_t*>(std::malloc(256 * kShadeRows));
        for (int k = 0; k < kShadeRows; ++k)
            for (int c = 0; c < 256; ++c) shade_tables.tables[256 * k + c] = static_cast<uint8_t>(64 * k + (c & 63));
        shade_tables.count = kShadeRows;
        shade_tables.shift = 2;
        // Filter row c paints colour c.
        filter_tables.tables = static_cast<uint8_t*>(std::malloc(256 * 256));
        for (int c = 0; c < 256; ++c) std::memset(filter_tables.tables + 256 * c, c, 256);
        filter_tables.count = 256;
        if (!frame_arena.block) frame_arena.Init(65536);
        scene_light.Set(0, 0, 1 << 16, 255);   // straight overhead
        ResetShadeDither();
        SetObjectColourTable(nullptr);
        pixels.assign(kSize * kSize, kBackground);
        const CameraBlock b = SmallCameraBlock(pixels.data(), kSize, kSize, 6);
        camera.Setup(b);
        Aim();
    }
    ~ModelFixture() {
        delete render_system.heap;
        render_system.heap = saved_heap_;
        std::free(shade_tables.tables);
        shade_tables.tables = saved_shades_.tables;
        shade_tables.count = saved_shades_.count;
        shade_tables.shift = saved_shades_.shift;
        std::free(filter_tables.tables);
        filter_tables.tables = saved_filters_.tables;
        filter_tables.count = saved_filters_.count;
        render_view.camera = nullptr;
        CurrentTextureList = nullptr;
    }
    ModelFixture(const ModelFixture&) = delete;
    ModelFixture& operator=(const ModelFixture&) = delete;

    // The view follows the camera; the far distance is the view's depth range.
    void Aim(int32_t farDistance = 1000000) {
        RenderViewFromCamera(render_view, camera, &target);
        render_view.depth_range = farDistance;
    }

    // One object's draw: items queued by the appearance, sorted and drawn.
    void DrawObject(Appearance& a, const FixMatrix& m, const FixVector& p) {
        frame_arena.Reset();
        ItemVertexPoolReset();
        const int32_t depth = p.y - camera.position.y;
        a.Draw(render_view, m, p, depth);
        render_view.DrawList(&target);
    }

    uint8_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * kSize + x]; }
    void Clear() { std::fill(pixels.begin(), pixels.end(), kBackground); }
    int32_t Count(uint8_t colour) const {
        int32_t n = 0;
        for (uint8_t p : pixels) n += p == colour;
        return n;
    }

    std::vector<uint8_t> pixels;
    RenderCamera camera;
    DrawRecord target{};

private:
    TRSHeap* saved_heap_ = nullptr;
    struct SavedTables {
        uint8_t* tables;
        int32_t count;
        uint8_t shift;
    };
    SavedTables saved_shades_{};
    SavedTables saved_filters_{};
};

// An appearance read from file bytes held in memory.
class MemoryForm {
    // Declared before the file: made first and closed last, also when the
    // first chunk's read ends in a fatal stop (the constructor then never
    // finishes and no destructor body runs).
    struct Stream {
        std::vector<uint8_t> bytes;
        FILE* stream;
        explicit Stream(const std::vector<uint8_t>& b) : bytes(b), stream(fmemopen(bytes.data(), bytes.size(), "rb")) {}
        ~Stream() {
            if (stream) std::fclose(stream);
        }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
    } memory_;

public:
    explicit MemoryForm(const std::vector<uint8_t>& bytes) : memory_(bytes) {
        file.Attach(memory_.stream, static_cast<int64_t>(memory_.bytes.size()), BaseFile::READ);
        file.FirstChunk();
    }
    ~MemoryForm() { file.Close(); }
    MemoryForm(const MemoryForm&) = delete;
    MemoryForm& operator=(const MemoryForm&) = delete;

    IFFFile file;
};
