// The public interface's terrain entries: ground queries, the terrain
// render-mode word and detail, the line-of-sight tolerance, the perspective
// depth, the terrain's hooks and the releases of its caches.
#include "engine/rendpub.h"
#include "engine/terrain/hfield.h"
#include "engine/terrain/tblock.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"

int32_t RendPub_GetTerrainHeight(int32_t x, int32_t y) { return TMap::GetHeight(x, y); }

int32_t RendPub_GetTerrainClass(int32_t x, int32_t y) { return TMap::GetClass(x, y); }

int32_t RendPub_TerrainLineOfSight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                                   int32_t* hit) {
    return TMap::LineOfSight(x1, y1, z1, x2, y2, z2, hit);
}

int32_t RendPub_GetLOSFudge() { return HField::LOSFudge(); }
// Writes the same variable that HField::ReadSettings fills, so whichever runs last decides the
// value.
void RendPub_SetLOSFudge(int32_t value) { HField::SetLOSFudge(value); }

uint16_t RendPub_GetTerrainFlags() { return TMap::mode; }
// Replaces the whole word, including the low four bits that hold the detail, so set the detail
// afterwards or carry those bits over.
void RendPub_SetTerrainFlags(uint16_t word) { TMap::mode = word; }

// Changes the low four bits and keeps the others: 0x0123 with n = 5 becomes 0x0125. n must be 0 to
// 15, since it is added and a larger value would carry into the next field.
void RendPub_SetTerrainDetail(int32_t n) { TMap::mode = static_cast<uint16_t>((TMap::mode & ~0xF) + n); }
int32_t RendPub_GetTerrainDetail() { return TMap::mode & 0xF; }
int32_t RendPub_GetTerrainDetail2() { return TMap::mode & 0xF; }
// Same scheme one hex digit up: 0x0123 with n = 4 becomes 0x0143.
void RendPub_SetTerrainDetail2(int32_t n) { TMap::mode = static_cast<uint16_t>((TMap::mode & ~0xF0) + n * 16); }

int32_t RendPub_GetPerspectiveDepth() { return TMesh::PerspectiveDepth(); }
void RendPub_SetPerspectiveDepth(int32_t distance) { TMesh::SetPerspectiveDepth(distance); }

// The table holds one hook of each kind, so setting a new one replaces the last.
void RendPub_SetTerrainBlockSource(TerrainBlockSource source) { TBlock::Table().load_hook = source; }
void RendPub_SetTerrainBlockRelease(TerrainBlockRelease release) { TBlock::Table().release_hook = release; }
int32_t RendPub_GetTerrainBlockSize() { return TMap::block_size; }

void RendPub_SetTerrainMode(int32_t mode) {
    TMap::system_mode = mode;
    // Counts every call, even one that sets the mode already in force, so a change in the counter
    // does not prove that the mode differs.
    ++TMap::mode_changes;
}

void RendPub_ReleaseTerrainFields() { TMap::ReleaseFields(); }
void RendPub_ReleaseTerrainFields2() { TMap::ReleaseFields(); }
void RendPub_ReleaseTerrainMeshes() { TMap::ReleaseMeshes(); }
void RendPub_ReleaseTerrainBlocks() { TMap::ReleaseMeshes(); }
void RendPub_FreeTerrainCache() { TMap::FreeCache(); }
void RendPub_AllocTerrainMeshPool() { TMesh::AllocPool(); }
