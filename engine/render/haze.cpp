#include "engine/render/haze.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "platform/profile.h"

uintptr_t DitherIndexTable[4][256];

namespace {

void ReadExact(FILE* stream, void* buffer, size_t n) {
    if (std::fread(buffer, 1, n, stream) != n) ChkFileError(3);
}

}  // namespace

ColorTranslationTables::ColorTranslationTables(const char* iniFile, MDF* mdf) {
    on = 1;
    // Fewer than one table would divide by zero; more than the two-digit chunk
    // numbers can name would read chunks no builder writes.
    count = EngineIniSize("RENDERER ", "Haze", "NumHazeTables", 1, 1, kMaxHazeTables, iniFile);
    const size_t size = static_cast<size_t>(count) * 256 + 256;
    raw = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(size, "color translation tables", static_cast<int32_t>(size))));
    tables = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) & ~uintptr_t{255}) + 256);

    SetMaxDistance(EngineIniSize("RENDERER ", "Haze", "MaxHazeDistance", 400000, 0, INT32_MAX, iniFile));

    char name[9] = {};
    GetPrivateProfileString("Haze", "HazeChunkBase", "CM_HAZ__", name, sizeof name, iniFile);
    // The base names the tables' chunks in the terrain's MDF: one that names
    // none of them is the setting's fault, not the MDF's.
    char why[200];
    if (name[0] == '\0') {
        std::snprintf(why, sizeof why, "[Haze] HazeChunkBase= of %s is empty: it names the haze tables' chunks",
                      iniFile ? iniFile : "");
        EngineDataErrorExit("RENDERER ", why);
    }
    const std::string base = name;
    // A base shorter than 8 characters is blank-filled like every chunk name.
    for (int i = static_cast<int>(std::strlen(name)); i < 8; ++i) name[i] = ' ';
    name[8] = 0;
    for (int32_t i = 0; i < count; ++i) {
        name[6] = static_cast<char>('0' + i / 10);
        name[7] = static_cast<char>('0' + i % 10);
        MDFChunkPlace place;
        if (!mdf->Locate(name, &place, 0)) {
            std::snprintf(why, sizeof why, "%s has no haze table %.8s, named by [Haze] HazeChunkBase=%s of %s",
                          mdf->Name() ? mdf->Name() : "the MDF", name, base.c_str(), iniFile ? iniFile : "");
            EngineDataErrorExit("RENDERER ", why);
        }
        FILE* stream = mdf->SeekChunk(name, 1);
        // A chunk shorter than its table is a short read.
        if (mdf->ChunkSize(name) < 256) ChkFileError(3);
        ReadExact(stream, Table(i), 256);
    }
}

ColorTranslationTables::~ColorTranslationTables() { EngineFree(raw); }

void ColorTranslationTables::SetMaxDistance(int32_t distance) {
    max_distance = distance;
    step = count > 0 ? distance / count : 0;
}

DitherTables::~DitherTables() {
    // The spans must not go on reading freed tables through the index: an
    // index of zeros sends them to their own table of no offsets.
    if (raw && count > 0 && DitherIndexTable[0][0] == reinterpret_cast<uintptr_t>(Table(0)) / 64)
        std::memset(DitherIndexTable, 0, sizeof DitherIndexTable);
    EngineFree(raw);
}

void DitherTables::Load(MDF* mdf, const char* chunkName) {
    FILE* stream = mdf->SeekChunk(chunkName, 1);
    const uint32_t chunkSize = mdf->ChunkSize(chunkName);
    uint8_t n = 0;
    ReadExact(stream, &n, 1);
    // The renderer designates tables 0..15 whatever the count says; fewer
    // would send it past the block.
    if (n < kMinDitherTables)
        EngineErrorExit("TERRAIN ", "dither chunk holds fewer than 16 tables", __LINE__, __FILE__);
    if (chunkSize < 1 + static_cast<uint32_t>(n) * 32) ChkFileError(3);

    const size_t size = static_cast<size_t>(n) * 64 + 64;
    uint8_t* block = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(size, "DitherTables", static_cast<int32_t>(size))));
    EngineFree(raw);
    raw = block;
    count = n;
    tables = reinterpret_cast<int32_t*>((reinterpret_cast<uintptr_t>(raw) & ~uintptr_t{63}) + 64);
    for (int32_t t = 0; t < count; ++t) {
        uint8_t bytes[32];
        ReadExact(stream, bytes, sizeof bytes);
        for (int e = 0; e < 16; ++e)
            Table(t)[e] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * e] | (bytes[2 * e + 1] << 8)));
    }
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 256; ++i)
            DitherIndexTable[j][i] = reinterpret_cast<uintptr_t>(Table((j & 3) * 4 + (i & 3))) / 64;
}
