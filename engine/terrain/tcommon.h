// What the terrain modules share: the engine frame number every age is counted
// against, the bad-data stop naming the chunk, and checked chunk reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class MDF;

// The render system's frame number, which the terrain stamps and ages its
// fields and meshes with.
int32_t TerrainFrameNumber();
void SetTerrainFrameNumber(int32_t frame);

// "TERRAIN ERROR: "<chunk>: <what>"" on the engine error stream, exit -1.
[[noreturn]] void TerrainDataError(const char* chunk, const char* what, int line, const char* file);
#define TERRAIN_DATA_ERROR(chunk, what) TerrainDataError((chunk), (what), __LINE__, __FILE__)

// Seeks the chunk (a missing one is the MDF's fatal error), checks that it
// holds at least `need` bytes (else the terrain data error naming it) and
// returns the stream at its data.
FILE* TerrainSeekChunk(MDF* mdf, const char* chunk, uint64_t need, const char* what);
// Reads n bytes; a short read is the file-error report.
void TerrainRead(FILE* stream, void* buffer, size_t n);

// Number of halvings of v while it is above 1 (floor(log2 v) for v >= 1).
int32_t TerrainLog2(int32_t v);
// The two letter pairs of a block ID as the logs print them.
int32_t TerrainPairNumber(const char* id, int first);
