/*
 * Small helpers over the render system's frame counter, the MDF chunk reader and the engine's
 * fatal error exit, with two pieces of integer arithmetic.
 */
#include "engine/terrain/tcommon.h"

#include <cstdio>
#include <cstdlib>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"

int32_t TerrainFrameNumber() { return static_cast<int32_t>(render_system.frame_number); }
void SetTerrainFrameNumber(int32_t frame) { render_system.SetFrameNumber(static_cast<uint32_t>(frame)); }

void TerrainDataError(const char* chunk, const char* what, int line, const char* file) {
    char text[160];
    std::snprintf(text, sizeof text, "%.8s: %s", chunk, what);
    EngineErrorExit("TERRAIN ", text, line, file);
}

FILE* TerrainSeekChunk(MDF* mdf, const char* chunk, uint64_t need, const char* what) {
    FILE* stream = mdf->SeekChunk(chunk, 1);
    if (mdf->ChunkSize(chunk) < need) TerrainDataError(chunk, what, __LINE__, __FILE__);
    return stream;
}

void TerrainRead(FILE* stream, void* buffer, size_t n) {
    if (n && std::fread(buffer, 1, n, stream) != n) ChkFileError(3);
}

// Zero and negative values give 0; 6 goes through 3 to 1 and gives 2.
int32_t TerrainLog2(int32_t v) {
    int32_t k = 0;
    while (v > 1) {
        v >>= 1;
        ++k;
    }
    return k;
}

// Base 26 with A as 0, so "BC" gives 1 * 26 + 2 = 28; both letters must be capitals.
int32_t TerrainPairNumber(const char* id, int first) {
    return (id[first] - 'A') * 26 + (id[first + 1] - 'A');
}
