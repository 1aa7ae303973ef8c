// Settings files (.ini): lookups of strings and numbers, and the writer, which
// reads the file to put a key in its place.
// seeds: bin/*.ini bin/*.INI
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/profile.h"
#include "tests/fuzz/fuzz.h"

namespace {

struct Lookup {
    const char* section;
    const char* key;
};
constexpr Lookup kLookups[] = {
    {"Sound", "Volume"}, {"Backdoors", "FullOnFlightModel"}, {"FileCatalog", "Name"},
    {"CDEmulate", "CD001"}, {"a", "b"}, {"", ""}, {"Video", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("fuzz.ini", data, size);
    fuzz::Run([&] {
        // Each input tries one lookup of each kind, picked by its last byte.
        const Lookup& l = kLookups[(size ? data[size - 1] : 0) % std::size(kLookups)];
        const Lookup& m = kLookups[(size > 1 ? data[size - 2] : 0) % std::size(kLookups)];
        char buffer[128];
        GetPrivateProfileString(l.section, l.key, "none", buffer, (size & 1) ? 3 : sizeof buffer, "fuzz.ini");
        GetPrivateProfileInt(m.section, m.key, 7, "fuzz.ini");
        WritePrivateProfileString(m.section, m.key, (size & 2) ? "12" : nullptr, "fuzz.ini");
        GetPrivateProfileString(m.section, m.key, "", buffer, sizeof buffer, "fuzz.ini");
    }, [] {});
    return 0;
}
