// CNTRL.DAT, the block the launcher hands over, as the set-up and the object
// load use it.
// seeds: bin/CNTRL.DAT
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MissionLoadInput({"CNTRL.DAT"}, data, size);
    return 0;
}
