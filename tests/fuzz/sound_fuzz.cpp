// sound.iff: the effect records the sound layer plays by.
// seeds: data/iff/sound.iff
#include <cstdint>
#include <vector>

#include "platform/iffpc.h"
#include "sound/sound.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    fuzz::Run([&] { SoundReadEffectForm(iffFormFromMemory(copy.data(), static_cast<uint32_t>(copy.size()), "sound.iff")); });
    return 0;
}
