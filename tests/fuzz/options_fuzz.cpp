// The options screen's files: the pages of menu.iff (titles, items, their
// places, kinds and parameters) and the key names of keytrans.iff, each read
// as the screen reads it, then every key code's text made.
// seeds: data/iff/menu.iff data/iff/keytrans.iff
#include <cstdint>
#include <cstring>

#include "options/options.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("menu.iff", data, size);
    fuzz::Run([] { OptionsLoadPages("menu.iff"); });
    fuzz::Run([] {
        OptionsLoadKeyNames("menu.iff");
        for (uint32_t code = 0; code < 0x10000; code += 0x0101) {
            char text[40];
            OptionsKeyText(static_cast<uint16_t>(code), text, sizeof text);
            if (std::memchr(text, 0, sizeof text) == nullptr) __builtin_trap();
        }
    });
    return 0;
}
