/*
 * Fills the two global colour tables from disk and builds the identity table in memory. Both loads
 * check the count and size, read the rows into a new block, and only then free the old block and
 * store the new pointer and count. A pointer got from Table or Row therefore goes stale at the
 * next Load of the same object.
 */
#include "engine/render/colour.h"

#include <cstdlib>
#include <cstring>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/basefile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/utils.h"
#include "platform/bytes.h"

ShadeTables shade_tables;
FilterTables filter_tables;

ShadeTables::~ShadeTables() {
    EngineFree(tables);
    tables = nullptr;
    count = 0;
}

void ShadeTables::Load(BaseFile& file) {
    // The count is one byte: no shade file is larger than its 255 tables (a
    // huge or sparse file is no shade file).
    constexpr int64_t kLargestShadeFile = 4 + 255 * 256;
    if (file.Size() > kLargestShadeFile)
        EngineSetupError(-1, "Shade file %s: %lld bytes, more than the %lld bytes of 255 tables (the file is damaged)\n",
                         file.Name(), static_cast<long long>(file.Size()), static_cast<long long>(kLargestShadeFile));
    uint8_t head[4] = {};
    if (file.Read(head, 4) != 4) EngineSetupError(-1, "Shade file %s has no table count\n", file.Name());
    // The other three bytes are ignored; reading them puts the file at the first table.
    const int32_t n = head[0];
    if (n == 0) EngineSetupError(-1, "Shade file %s holds no tables\n", file.Name());
    uint8_t* t = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(static_cast<size_t>(n) * 256, "shade tables", n * 256)));
    if (file.Read(t, int64_t{n} * 256) != int64_t{n} * 256) {
        // The destructor frees only what tables points to, and this block is not stored there yet.
        EngineFree(t);
        EngineSetupError(-1, "Shade file %s is shorter than its %d tables\n", file.Name(), n);
    }
    EngineFree(tables);
    tables = t;
    count = n;
    shift = 0;
    // Leaves log2 of the count, rounded down: 1 table gives 0, 32 give 5, and 40 also give 5.
    for (int32_t v = n; v > 1; v >>= 1) ++shift;
}

FilterTables::~FilterTables() {
    EngineFree(tables);
    tables = nullptr;
    count = 0;
}

void FilterTables::Load(MDF* mdf, const char* chunkName) {
    const ObjectID name(chunkName);
    FILE* stream = mdf->SeekChunk(name.c_str(), 1);
    const uint32_t chunkSize = mdf->ChunkSize(name.c_str());
    uint8_t head[4];
    if (chunkSize < 4 || std::fread(head, 1, 4, stream) != 4) ChkFileError(3);
    const uint32_t rows = Le32(head);
    if (rows < static_cast<uint32_t>(kRequiredRows))
        EngineSetupError(-1, "Filter tables %s in %s have %u rows, 256 are needed\n", name.c_str(), mdf->Name() ? mdf->Name() : "", rows);
    // Rows past the colours cannot be indexed; a chunk short of its rows is a
    // short read.
    if (uint64_t{rows} * 256 > chunkSize - 4) ChkFileError(3);
    // A chunk of 300 rows must be long enough for all 300, yet only the first 256 are read and
    // kept.
    const int32_t keep = kRequiredRows;
    uint8_t* t = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(static_cast<size_t>(keep) * 256, "filter tables", keep * 256)));
    if (std::fread(t, 1, static_cast<size_t>(keep) * 256, stream) != static_cast<size_t>(keep) * 256) ChkFileError(3);
    EngineFree(tables);
    tables = t;
    count = keep;
}

const uint8_t* IdentityColourTable() {
    // Built on the first call and shared by later ones, so the returned pointer stays valid
    // between calls.
    static const struct Table {
        uint8_t bytes[256];
        Table() {
            for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
        }
    } table;
    return table.bytes;
}
