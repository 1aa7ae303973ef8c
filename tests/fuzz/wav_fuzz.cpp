// .wav images as the voices take them.
// seeds: data/*.wav data/*.WAV data/*/*.wav data/*/*.WAV
#include <cstdint>
#include <string>

#include "host/wav.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::audio::WavImage image;
    std::string why;
    if (host::audio::ParseWav(data, size, &image, &why)) {
        // The samples must lie inside the image.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < image.length; ++i) sum = uint8_t(sum + image.data[i]);
        if (image.length && (image.data < data || image.data + image.length > data + size)) __builtin_trap();
    }
    return 0;
}
