// ZU64AERO.DAT, the flight model's aerodynamic table, and lookups across and
// beyond each of its tables.
// seeds: bin/ZU64AERO.DAT
#include <cmath>
#include <cstdint>
#include <string>

#include "legos/mcontrol/aerotable.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AeroTable table{};
    std::string error;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::Run([&] {
        if (!AeroTableRead(bytes, &table, &error)) return;
        for (int first : {AERO_LIFT_TABLE, AERO_INFLOW_TABLE}) {
            for (float x : {-1e30f, -1.0f, 0.0f, 0.5f, 3.0f, 1e9f, 1e30f, NAN, INFINITY}) {
                volatile float v = table.Lookup(first, x);
                (void)v;
            }
        }
    });
    return 0;
}
