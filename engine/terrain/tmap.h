// The terrain map: the grid of blocks read from the main MDF's "TMAPGRN_"
// chunk, answering ground height, class and line of sight, and driving the
// terrain's part of each camera frame.
//
// TMAPGRN_ (little-endian): s16 W, s16 H, u32 extent x, u32 extent y, two
// reserved u32, then W x H 8-character block IDs, row 0 first.
#pragma once

#include <cstdint>

#include "engine/render/haze.h"
#include "engine/terrain/tblock.h"

class MDF;
class RenderCamera;

// What the visible-block search needs of a camera.
struct TerrainView {
    int32_t position[3];
    int32_t right[3], forward[3], up[3];   // orientation rows, 20.12
    int32_t far_clip;
    int32_t window_width, window_height;   // pixels
    int32_t focal_shift;
};

struct TMapSpan {
    uint32_t min_column, max_column;   // empty: 0xFFFFFFFF, 0
};

class TMap {
public:
    TMap();
    ~TMap();
    TMap(const TMap&) = delete;
    TMap& operator=(const TMap&) = delete;

    static void Init(const char* iniFile, MDF* mdf);
    // Drops the grid and every block (with their fields and meshes), and the
    // mesh pool.
    static void Shutdown();
    // Drops the grid and every block, keeping the mesh pool.
    static void ReleaseMap();
    static bool Loaded() { return blocks != nullptr; }

    static int32_t GetHeight(int32_t x, int32_t y);
    static int32_t GetClass(int32_t x, int32_t y);
    // 1 clear, 0 blocked with the hit point filled in.
    static int32_t LineOfSight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                               int32_t hit[3]);
    // The incremental form: one point per call in block units.
    static int32_t LineOfSightStep(const double point[3], double hit[3]);

    // Marks the blocks under the view's pyramid into the row spans and hands
    // each its distance from the camera for its level of detail.
    static void FindVisibleBlocks(const TerrainView& view, RenderCamera* camera);
    static void MarkLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static void MarkCell(int32_t x, int32_t y);

    // The terrain's part of a camera frame: the blocks in view pick their
    // level and are drawn; after the frame, the mesh purge.
    static void PreRender(RenderCamera* camera);
    static void PostRender(RenderCamera* camera);
    // Every block of the current row spans, rows ascending.
    template <typename Fn>
    static void ForVisibleBlocks(Fn fn) {
        for (int32_t r = first_row; r <= last_row; ++r)
            for (uint32_t c = extrema[r].min_column; c <= extrema[r].max_column; ++c)
                fn(BlockAt(static_cast<int32_t>(c), r));
    }

    static void ReleaseFields();
    static void ReleaseMeshes();
    static void ReleaseClassFields();
    static void FreeCache();

    static TBlock* BlockAt(int32_t column, int32_t row) {
        // Below 0 compares as past the width or height (never negative).
        if (!blocks || static_cast<uint32_t>(column) >= static_cast<uint32_t>(width) ||
            static_cast<uint32_t>(row) >= static_cast<uint32_t>(height))
            return nullptr;
        return &blocks[row * width + column];
    }
    static int32_t ColumnOf(const TBlock* block);
    static int32_t RowOf(const TBlock* block);
    static void BringFieldLevelUp();

    static int32_t width, height;
    static int32_t extent_x, extent_y;
    static int32_t block_shift, block_size;
    static TBlock* blocks;
    static TMapSpan* extrema;
    // The rows whose spans may hold blocks (first_row > last_row: none); the
    // rest are empty, so the frame's walks over the spans pass them by.
    static int32_t first_row, last_row;
    static uint16_t mode;
    static char* ini_name;
    static MDF* mdf;
    static DitherTables dither;
    static bool exists;
    // The terrain system's mode word and how often it was set (nothing reads them).
    static int32_t system_mode;
    static int32_t mode_changes;
    static double los_point[3];
    static int32_t los_have_point;
};

// One TMap for the whole run.
extern TMap* terrain_map;
