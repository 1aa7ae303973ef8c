// Appearance files (SPLY and MPLY forms): the header as the object system
// creates an appearance, the data as its load reads it, then a draw at
// several depths (every level of a multi-level one) into a small camera.
// seeds: data/appearnc/*.iff
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/oa/oa/appearance.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/modelfix.h"

namespace {
std::unique_ptr<Appearance> held;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ModelFixture* fixture = new ModelFixture;
    const std::vector<uint8_t> bytes(data, data + size);
    fuzz::Run([&] {
        MemoryForm form(bytes);
        held.reset(CreateAppearance(form.file, "FUZZAPP0"));
        if (!held || held->LoadFrom(form.file) != 0) return;
        for (int32_t depth : {100, 1000, 6000, 30000, 400000}) {
            fixture->Clear();
            fixture->DrawObject(*held, kFixIdentity, FixVector{0, depth, 0});
            fixture->DrawObject(*held, kFixIdentity, FixVector{depth / 3, depth, -depth / 4});
        }
        held->Unload();
    }, [] { held.reset(); });
    return 0;
}
