// The mission-flow assembler's source text.
#include <cstdint>
#include <string>
#include <vector>

#include "god/flowasm.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built from pointer and length, so a zero byte in the input does not cut the source text
    // short.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> words;
    std::string error;
    fuzz::Run([&] { FlowAssemble(text, &words, &error); });
    return 0;
}
