// Archive trees: mounting one, finding each of its entries by name and
// reading it, directly and through the whole-file loader.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/pellick.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz.h"

// Mounts the input as an archive, then looks up at most its first eight names plus one fixed name,
// reading each through its found entry and again by name alone through the whole-file loader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        fuzz::Run([] { PellickTreeInit(); });
        return true;
    }();
    (void)initialised;
    fuzz::WriteFile("fuzz.plk", data, size);
    fuzz::Run([&] {
        int32_t error = 0;
        PellickFile* tree = PellickTreeOpen(&error, "fuzz.plk");
        if (!tree) return;
        std::vector<std::string> names;
        for (uint32_t i = 0; i < tree->count && i < 8; ++i) names.emplace_back(tree->namePointers[i]);
        names.emplace_back("missing.dat");
        for (const std::string& n : names) {
            PellickEntry entry{};
            // Entries of 1 MiB or more skip the direct read, so a size taken from the input cannot
            // demand a huge buffer.
            if (PellickTreeFind(&entry, n.c_str()) && entry.size < (1u << 20)) {
                // The extra byte keeps the buffer non-empty for an entry of size 0.
                std::vector<uint8_t> buffer(entry.size + 1);
                PellickTreeRead(buffer.data(), &entry);
            }
            void* block = nullptr;
            if (LoadWholeFileAlloc(&block, n.c_str())) FreeNamed(block, n.c_str());
        }
    }, [] { PellickTreeCloseAll(); });
    return 0;
}
