// Chunked files: every chunk walked with each of the readers, from memory and
// from a file.
// seeds: data/iff/*.iff data/*.iff
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/alloc.h"
#include "platform/iffpc.h"
#include "tests/fuzz/fuzz.h"

namespace {

// Puts each input through the chunk readers twice: Walk() steps through the form in memory, then
// the same bytes are loaded from a file and the typed readers run in turn on one shared cursor.
void Walk(IffForm form) {
    IffChunk cursor = iffOpenForm(form);
    for (int n = 0; n < 64 && cursor.data; ++n) {
        uint32_t counted = 8;
        int kind = 0;
        while (!iffChunkEnd(&cursor, counted)) {
            // Kind restarts at 0 for each chunk and cycles byte, short, long, string, byte, so the
            // shorts and longs are read at varying offsets.
            switch (kind++ % 5) {
                case 0: iffCountByte(&cursor, &counted); break;
                case 1: iffCountShort(&cursor, &counted); break;
                case 2: iffCountLong(&cursor, &counted); break;
                case 3: iffCountString(&cursor, &counted); break;
                default: iffCountByte(&cursor, &counted); break;
            }
        }
        cursor = iffFindChunk("NULL", cursor, form);
    }
    cursor = iffOpenForm(form);
    IffChunk found = iffFindChunk("END ", cursor, form);
    if (found.data) {
        void* whole = iffReadWholeChunk(&found);
        FreeNamed(whole, "chunk");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    fuzz::Run([&] { Walk(iffFormFromMemory(copy.data(), static_cast<uint32_t>(copy.size()), "fuzz")); });
    fuzz::WriteFile("fuzz.iff", data, size);
    // Declared outside the reader so the reset can close the form even when a stop cuts the reads
    // short; if the load itself stops, buffer stays null and nothing is closed.
    IffForm loaded{};
    fuzz::Run([&] {
        loaded = iffLoadForm("fuzz.iff");
        IffChunk cursor = iffOpenForm(loaded);
        iffReadVector(&cursor);
        iffReadAngles(&cursor);
        iffReadRect(&cursor);
        iffReadString(&cursor);
        iffSkip(&cursor, 3);
        iffReadWord(&cursor);
    }, [&] {
        if (loaded.buffer) iffCloseForm(&loaded);
    });
    return 0;
}
