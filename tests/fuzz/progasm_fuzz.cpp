// The AI program assembler's source text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "god/progasm.h"
#include "tests/fuzz/fuzz.h"

// Assembles the input as source text, copied by length so that zero bytes stay in it, into outputs
// that start empty for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bank;
    std::map<std::string, int32_t> offsets;
    std::string error;
    fuzz::Run([&] { ProgAssemble(text, &bank, &offsets, &error); });
    return 0;
}
