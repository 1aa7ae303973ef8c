// Compressed textures: the decoder at each level of detail, and the
// run-length unpacker beneath it.
#include <cstdint>
#include <vector>

#include "engine/render/texdecomp.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> output(256 * 256);
    const int k = size ? data[0] % 9 : 0;
    fuzz::Run([&] {
        RLEUnpack(data, size, output.data(), output.size());
        TextureDecompress(data, size, output.data(), k, "fuzz");
    });
    return 0;
}
