// LX images (the display-driver format): the size the image needs, then the
// load and relocation both into a block of the loader's own and into one of
// the caller's of exactly that size, from memory and from a file. Images
// asking for more than 1 MB are sized only: past that the loads would differ
// in nothing but the zero fill of a larger block, which took most of the
// target's time.
#include <cstdint>
#include <vector>

#include "platform/alloc.h"
#include "platform/dos.h"
#include "tests/fuzz/fuzz.h"

constexpr uint32_t kLargest = 1u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader reads only what lies inside the image: a copy of exactly
    // its size shows any read beyond it.
    std::vector<uint8_t> image(data, data + size);
    fuzz::Run([&] {
        const uint32_t need = LXImageSize(image.data(), kLXInMemory, image.size());
        fuzz::WriteFile("DRIVER.DLL", image.data(), image.size());
        if (LXImageSize("DRIVER.DLL", 0) != need) __builtin_trap();
        if (need > kLargest) return;
        if (void* block = LoadLXImage(image.data(), kLXInMemory | kLXAllocate, nullptr, image.size())) {
            if (need == 0) __builtin_trap();
            generalfree(block);
        }
        if (need > 0) {
            std::vector<uint8_t> own(need);
            void* block = LoadLXImage(image.data(), kLXInMemory, own.data(), image.size());
            if (block && block != own.data()) __builtin_trap();
        }
        if (void* block = LoadLXImage("DRIVER.DLL", kLXAllocate, nullptr)) generalfree(block);
    });
    return 0;
}
