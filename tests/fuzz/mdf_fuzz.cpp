// MDF resource files: attached to an open file, each chunk of the directory found and
// read, then a chunk added and one removed (both read the file first).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("fuzz.mdf", data, size);
    FILE* stream = std::fopen("fuzz.mdf", "r+b");
    if (!stream) return 0;
    fuzz::Run([&] {
        // Made whole before the file is read, so a stop unwinds through its
        // destructor (as the program's exit would have freed it).
        MDF m;
        m.Attach(stream);
        m.CheckMagic();
        m.ReadDirectory();
        for (int i = 0; i < 8; ++i) {
            FILE* f = m.SeekChunkByIndex(i, 0);
            if (!f) break;
        }
        for (const char* name : {"PAL ", "WRLD", "x"}) {
            m.ChunkSize(name);
            m.ChunkOffset(name);
            m.SeekChunk(name, 0);
        }
        const char bytes[] = "abcdefgh";
        m.AddChunk("NEW!", sizeof bytes, bytes, 1);
        m.AppendToChunk("NEW!", 4, bytes);
        m.RemoveChunk("NEW!");
    }, [&] { std::fclose(stream); });
    return 0;
}
