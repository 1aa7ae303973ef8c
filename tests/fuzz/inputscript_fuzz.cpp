// The headless input scripts (KN_INPUT).
// seeds: bin/*.kin
#include <cstdint>
#include <string>
#include <vector>

#include "host/input.h"
#include "tests/fuzz/fuzz.h"

// Parses the input, embedded zero bytes included, as one script; events and error start empty for
// each input and are dropped unread.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::input::ScriptEvent> events;
    std::string error;
    fuzz::Run([&] { host::input::ParseScript(text, "fuzz.kin", events, error); });
    return 0;
}
