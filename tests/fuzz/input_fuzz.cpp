// input.iff: the key tables, joystick map, button codes and names, through
// the start-up's InputInit (which also reads joycal.dat and the map files
// when they are there; here they are not).
// seeds: data/iff/input.iff
#include <cstdint>

#include "input/keytable.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool settings = [] {
        fuzz::WriteFile("fuzz.ini", std::string("[Path]\r\nCampaign=.\r\n"));
        return true;
    }();
    (void)settings;
    fuzz::WriteFile("input.iff", data, size);
    fuzz::Run([] { InputInit("input", "fuzz.ini", true); });
    return 0;
}
