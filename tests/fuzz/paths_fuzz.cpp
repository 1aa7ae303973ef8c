// The engine's path list (paths.txt, named by the engine settings'
// PathsFile): read as the object system's start-up reads it, then each of
// its lines, and one past the end, looked up and joined to a file name.
#include <cstdint>
#include <cstdlib>

#include "engine/render/utils.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("paths.txt", data, size);
    fuzz::Run([] {
        LineList list;
        if (!list.Load("paths.txt")) return;
        for (int32_t n = -1; n <= list.count; ++n) {
            (void)list.GetLine(n);
            std::free(list.MakeString(n, "\\", "FUZZAPP0.IFF"));
        }
    });
    return 0;
}
