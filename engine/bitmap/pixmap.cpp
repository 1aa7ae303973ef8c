/*
 * Fills pixel mapping records from the resource file: a kind for every colour, then a table for
 * each colour of kind 2, and last the codes the drawing goes by. The sky number, shared by every
 * record, picks the table inside a longer chunk, so a change of sky reaches a loaded record only
 * through Reread.
 */
#include "engine/bitmap/pixmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/utils.h"

namespace {
int32_t g_sky = 0;
}  // namespace

void SetPixelMappingSky(int32_t sky) { g_sky = sky > 0 ? sky : 0; }
int32_t PixelMappingSky() { return g_sky; }

PixelMapping::~PixelMapping() {
    for (uint8_t*& t : tables) {
        EngineFree(t);
        t = nullptr;
    }
}

void PixelMapping::Reread(MDF* mdf) {
    // A type kept past the file it was read from reads the one open now.
    if (!mdf || !sourceName_[0] || !mdf->SeekChunk(sourceName_, 0)) return;
    // Read prints into sourceName_, so it is handed a copy of the name rather than the buffer it
    // writes.
    char name[9];
    std::memcpy(name, sourceName_, sizeof name);
    Read(mdf, name);
}

void PixelMapping::Read(MDF* mdf, const char* chunkName) {
    const ObjectID name(chunkName);
    std::snprintf(sourceName_, sizeof sourceName_, "%s", name.c_str());
    FILE* stream = mdf->SeekChunk(name.c_str(), 1);
    if (mdf->ChunkSize(name.c_str()) < kPixelMappingChunkSize) ChkFileError(3);
    if (std::fread(kinds, 1, 256, stream) != 256) ChkFileError(3);
    char names[256][8];
    if (std::fread(names, 8, 256, stream) != 256) ChkFileError(3);
    for (int c = 0; c < 256; ++c) {
        if (kinds[c] != kPixelMapTable) continue;
        // On a Reread the colour still holds its earlier table, which is released before the
        // pointer is replaced.
        EngineFree(tables[c]);
        tables[c] = static_cast<uint8_t*>(EngineCharge(std::malloc(kPixelTableSize)));
        if (!tables[c]) {
            ReportAllocFailure("pixel mapping", static_cast<int32_t>(kPixelTableSize));
            continue;
        }
        char id[9];
        std::memcpy(id, names[c], 8);
        ObjectID::Normalise(id);
        FILE* table = mdf->SeekChunk(id, 1);
        const uint32_t size = mdf->ChunkSize(id);
        if (size < kPixelTableSize) ChkFileError(3);
        // Sky 2 skips 512 bytes and so needs a chunk of at least 768; with a shorter one the
        // stream stays at the first table.
        const uint32_t skyTable = static_cast<uint32_t>(g_sky) * kPixelTableSize;
        if (g_sky > 0 && size >= skyTable + kPixelTableSize && std::fseek(table, static_cast<long>(skyTable), SEEK_CUR) != 0)
            ChkFileError(3);
        if (std::fread(tables[c], 1, kPixelTableSize, table) != kPixelTableSize) ChkFileError(3);
    }
    // Worked out after the loading, because a colour whose table could not be allocated has to
    // leave the background.
    for (int c = 0; c < 256; ++c)
        puts[c] = kinds[c] == 0 ? kPutColour : kinds[c] != 1 && tables[c] ? kPutThrough : kPutNothing;
}
